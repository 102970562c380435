// POSIX files and folders: opening, identity, making and removing, copying.
//
// Paths are used as the bytes they are. A copy keeps the source's
// permission bits and refuses to copy a file onto itself, as Windows does;
// deleting refuses a folder.
#include "posix_shared.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

FILE* platform_fopen(const char* path, const char* mode)
{
    return fopen(path, mode);
}

FILE* platform_open_regular(const char* path, int64_t* size)
{
    *size = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer, for ever. The flag is cleared again once the type is known.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return nullptr;
    }
    *size = (int64_t)st.st_size;
    return f;
}

int platform_file_id(const char* path, PlatformFileId* out)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return 0;
    out->volume = (uint64_t)st.st_dev;
    out->index = (uint64_t)st.st_ino;
    return 1;
}

int platform_is_folder(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int platform_make_folder(const char* path)
{
    return mkdir(path, 0777) == 0;
}

int platform_remove_folder(const char* path)
{
    return rmdir(path) == 0;
}

int platform_delete_file(const char* path)
{
    struct stat st;
    // A folder is not a file (unlink of a folder fails on Linux anyway).
    if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    return unlink(path) == 0;
}

int platform_make_folders(const char* path, mode_t mode)
{
    char part[PLATFORM_PATH_MAX];
    if (!platform_copy_text(part, sizeof part, path))
        return 0;
    for (char* p = part + 1; *p; p++) {
        if (*p != '/')
            continue;
        *p = 0;
        mkdir(part, mode);
        *p = '/';
    }
    mkdir(part, mode);
    return platform_is_folder(path);
}

int platform_write_all(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        data += n;
        length -= (size_t)n;
    }
    return 1;
}

int platform_mark_executable(const char* path)
{
    return chmod(path, 0755) == 0;
}

int platform_copy_file(const char* from, const char* to)
{
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 0;
    struct stat src;
    if (fstat(in, &src) != 0 || !S_ISREG(src.st_mode)) {
        close(in);
        return 0;
    }
    // Copying a file onto itself would empty it: refuse, as Windows does.
    struct stat dst;
    if (stat(to, &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        close(in);
        return 0;
    }
    int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, src.st_mode & 0777);
    if (out < 0) {
        close(in);
        return 0;
    }
    // The copy keeps the source's permission bits (a program stays runnable).
    int ok = fchmod(out, src.st_mode & 0777) == 0;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = 0;
        if (n <= 0)
            break;
        if (!platform_write_all(out, buffer, (size_t)n)) {
            ok = 0;
            break;
        }
    }
    close(in);
    if (close(out) != 0)
        ok = 0;
    return ok;
}
