// POSIX files and folders: opening, identity, making and removing, copying.
//
// Paths are used as the bytes they are. Only regular files are opened, and
// never in a way that can wait: a FIFO, a device or a folder under a file's
// name is refused at once. The one exception is output that the user names
// (platform_fopen_any), opened as any command-line tool opens it. A copy
// keeps the source's permission bits and refuses to copy a file onto
// itself, as Windows does; deleting refuses a folder.
#include "posix_shared.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

int platform_open_file(const char* path, int flags, mode_t mode, struct stat* st)
{
    // O_NONBLOCK: opening a FIFO would otherwise wait for its other end, for
    // ever, and a device may wait too. Whatever is not a regular file is
    // refused once it is open; for a regular file the flag is cleared again.
    int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat own;
    if (!st)
        st = &own;
    int status = fstat(fd, st) == 0 ? fcntl(fd, F_GETFL) : -1;
    if (status < 0 || !S_ISREG(st->st_mode) || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        int refused = status >= 0 && S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = refused;
        return -1;
    }
    return fd;
}

// The open flags of an fopen mode: r, w, a, each with "+" for both ways,
// "b" (no meaning here) and "x" (the file must be new). 0 for any other
// mode, with errno set.
static int platform_mode_flags(const char* mode, int* flags)
{
    switch (mode[0]) {
    case 'r':
        *flags = 0;
        break;
    case 'w':
        *flags = O_CREAT | O_TRUNC;
        break;
    case 'a':
        *flags = O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return 0;
    }
    const char* rest = mode + 1;
    if (strchr(rest, '+'))
        *flags |= O_RDWR;
    else
        *flags |= mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (strchr(rest, 'x') && mode[0] != 'r')
        *flags |= O_EXCL;
    return 1;
}

// A stream on an open descriptor, which is closed when that fails.
static FILE* platform_stream(int fd, const char* mode)
{
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

FILE* platform_fopen(const char* path, const char* mode)
{
    int flags;
    if (!platform_mode_flags(mode, &flags))
        return nullptr;
    return platform_stream(platform_open_file(path, flags, 0666, nullptr), mode);
}

FILE* platform_fopen_any(const char* path, const char* mode)
{
    // A plain open, as any command-line tool makes it: a FIFO waits here for
    // its reader, and a device is taken as it is.
    int flags;
    if (!platform_mode_flags(mode, &flags))
        return nullptr;
    return platform_stream(open(path, flags | O_NOCTTY | O_CLOEXEC, 0666), mode);
}

FILE* platform_open_regular(const char* path, int64_t* size)
{
    *size = 0;
    struct stat st;
    int fd = platform_open_file(path, O_RDONLY, 0, &st);
    if (fd < 0)
        return nullptr;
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
    if (stat(path, &st) != 0 || !platform_file_id_usable((uint64_t)st.st_dev, (uint64_t)st.st_ino))
        return 0;
    out->volume = (uint64_t)st.st_dev;
    out->index = (uint64_t)st.st_ino;
    return 1;
}

int platform_presence(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0)
        return PlatformPresent;
    return errno == ENOENT || errno == ENOTDIR ? PlatformGone : PlatformUnknown;
}

int platform_is_folder(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int platform_make_folder(const char* path)
{
    platform_change_point("make folder", path);
    return mkdir(path, 0777) == 0;
}

int platform_remove_folder(const char* path)
{
    platform_change_point("remove folder", path);
    return rmdir(path) == 0;
}

int platform_delete_file(const char* path)
{
    struct stat st;
    // A folder is not a file (unlink of a folder fails on Linux anyway).
    if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    platform_change_point("delete", path);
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

char* platform_read_small_file(const char* path, size_t max, int follow)
{
    struct stat st;
    int fd = platform_open_file(path, O_RDONLY | (follow ? 0 : O_NOFOLLOW), 0, &st);
    if (fd < 0)
        return nullptr;
    // One byte more than allowed is asked for, so a longer file is told.
    char* data = (char*)malloc(max + 2);
    size_t length = 0;
    int failed = !data;
    while (!failed && length <= max) {
        ssize_t n = read(fd, data + length, max + 1 - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = 1;
        if (n <= 0)
            break;
        length += (size_t)n;
    }
    close(fd);
    if (failed || length > max) {
        free(data);
        return nullptr;
    }
    data[length] = 0;
    return data;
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

// Copies what is left to read of in to out: 0 when all of it went, else
// the system's error.
static int platform_copy_bytes(int in, int out)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno ? errno : EIO;
        if (n == 0)
            return 0;
        errno = 0;
        if (!platform_write_all(out, buffer, (size_t)n))
            return errno ? errno : EIO;
    }
}

int platform_copy_file(const char* from, const char* to)
{
    struct stat src;
    int in = platform_open_file(from, O_RDONLY, 0, &src);
    if (in < 0)
        return 0;
    // Copying a file onto itself would empty it: refuse, as Windows does.
    struct stat dst;
    if (stat(to, &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        close(in);
        return 0;
    }
    platform_change_point("copy", to);
    int out = platform_open_file(to, O_WRONLY | O_CREAT | O_TRUNC, src.st_mode & 0777, nullptr);
    if (out < 0) {
        close(in);
        return 0;
    }
    // The copy keeps the source's permission bits (a program stays runnable).
    int ok = fchmod(out, src.st_mode & 0777) == 0;
    if (platform_copy_bytes(in, out) != 0)
        ok = 0;
    close(in);
    if (close(out) != 0)
        ok = 0;
    return ok;
}

int platform_copy_new(const char* from, const char* to, int* error)
{
    int in = platform_open_file(from, O_RDONLY, 0, nullptr);
    if (in < 0) {
        *error = errno;
        return 0;
    }
    // O_EXCL: whatever is at to (a link even to nothing) fails the open.
    platform_change_point("create", to);
    int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (out < 0) {
        *error = errno;
        close(in);
        return 0;
    }
    int failed = fchmod(out, 0755) != 0 ? errno : 0; // the umask may have taken bits
    if (!failed)
        failed = platform_copy_bytes(in, out);
    close(in);
    if (close(out) != 0 && !failed)
        failed = errno;
    if (failed) {
        unlink(to);
        *error = failed;
        return 0;
    }
    return 1;
}

FILE* platform_create_file(const char* path, int executable)
{
    // O_EXCL: a file, a folder or a link (even one to nothing) at path fails
    // the open; what is there is never opened or followed.
    mode_t mode = executable ? 0755 : 0644;
    platform_change_point("create", path);
    int fd = platform_open_file(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode, nullptr);
    if (fd < 0)
        return nullptr;
    if (executable)
        fchmod(fd, mode); // the umask may have taken the execute bits
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(path);
    }
    return f;
}

FILE* platform_open_append(const char* path)
{
    int fd = platform_open_file(path, O_WRONLY | O_APPEND | O_NOFOLLOW, 0, nullptr);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, "ab");
    if (!f)
        close(fd);
    return f;
}

int platform_replace_file(const char* from, const char* to)
{
    // rename replaces the name: a link at to goes, what it leads to stays.
    struct stat st;
    if (lstat(to, &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    platform_change_point("replace", to);
    return rename(from, to) == 0;
}

int platform_truncate(FILE* f, int64_t length)
{
    if (!f || length < 0 || fflush(f) != 0)
        return 0;
    platform_change_point("truncate", "");
    return ftruncate(fileno(f), (off_t)length) == 0;
}
