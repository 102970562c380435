// What the POSIX files of the platform layer share: the path limit, the
// small text helpers (here, as inline functions), writing and making folders
// (posix_files.cpp), and the home and XDG base folders (posix_env.cpp).
// Private to platform/: the programs include platform.h only.
#pragma once

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform.h"
#include "platform_internal.h"

// Path buffers of these files: longer paths are refused rather than cut.
enum { PLATFORM_PATH_MAX = 4096 };

// ---- text ----

inline int platform_ascii_lower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// Copies text into out (size bytes); 1 when it fitted, else 0 with out empty.
inline int platform_copy_text(char* out, int size, const char* text)
{
    if (size <= 0)
        return 0;
    size_t n = strlen(text);
    if (n >= (size_t)size) {
        out[0] = 0;
        return 0;
    }
    memcpy(out, text, n + 1);
    return 1;
}

// Joins folder and name with a separator into out; 1 when it fitted.
inline int platform_join(char* out, size_t size, const char* folder, const char* name)
{
    int n = snprintf(out, size, "%s/%s", folder, name);
    if (n < 0 || (size_t)n >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

// path made absolute into out: as it stands when it starts with "/", else
// after the current folder; 1 when it fitted.
inline int platform_absolute(char* out, size_t size, const char* path)
{
    if (path[0] == '/')
        return platform_copy_text(out, (int)size, path);
    char here[PLATFORM_PATH_MAX];
    return getcwd(here, sizeof here) && here[0] == '/' && platform_join(out, size, here, path);
}

// Appends text to the growing buffer (*buffer, *length, *capacity); 1 on success.
inline int platform_append(char** buffer, size_t* length, size_t* capacity,
                           const char* text, size_t n)
{
    if (*length + n + 1 > *capacity) {
        size_t grown = *capacity ? *capacity : 256;
        while (*length + n + 1 > grown)
            grown *= 2;
        char* bigger = (char*)realloc(*buffer, grown);
        if (!bigger)
            return 0;
        *buffer = bigger;
        *capacity = grown;
    }
    memcpy(*buffer + *length, text, n);
    *length += n;
    (*buffer)[*length] = 0;
    return 1;
}

// ---- files and folders (posix_files.cpp) ----

// Opens path with flags (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT, O_TRUNC,
// O_APPEND or O_EXCL as wanted; mode for a new file) only when it is a
// regular file, without waiting for anything: a FIFO, a device or a folder
// is refused at once. Returns the descriptor (close-on-exec, blocking again)
// with the file's status in *st when st is not null, or -1.
int platform_open_file(const char* path, int flags, mode_t mode, struct stat* st);

// The whole of a regular file of at most max bytes, newly allocated (freed
// with free) and ended by a NUL; null when it cannot be read whole or is
// longer. follow: 0 refuses a link at path itself.
char* platform_read_small_file(const char* path, size_t max, int follow);

// Writes all of length bytes; 1 on success.
int platform_write_all(int fd, const char* data, size_t length);

// Creates every missing folder of path (mode for the new ones); 1 when path
// is a folder afterwards.
int platform_make_folders(const char* path, mode_t mode);

// ---- the uninstall entry store (posix_keys.cpp) ----

// The store's root folder, $XDG_DATA_HOME/qlbk-registry; 1 when known.
int platform_key_root(char* out, size_t size);

// ---- the home and XDG base folders (posix_env.cpp) ----

// The home folder: $HOME when it holds an absolute path; 1 when known.
int platform_home(char* out, size_t size);

// An XDG base folder: the variable when it holds an absolute path, else
// $HOME followed by fallback.
int platform_xdg_base(const char* variable, const char* fallback, char* out, size_t size);
