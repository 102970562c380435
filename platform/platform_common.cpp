// What both implementations of the platform interface share: calls made
// of other calls of the interface, written once.
#include "platform.h"

#include <errno.h>
#include <string.h>

#include "platform_internal.h"

FILE* platform_fopen_output(const char* path, const char* mode)
{
    errno = 0;
    FILE* f = path[0] ? platform_fopen_any(path, mode) : nullptr;
    if (!f)
        fprintf(stderr, "Could not write \"%s\": %s\n", path,
                !path[0] ? "no file name" : strerror(errno ? errno : EINVAL));
    return f;
}

int platform_close_output(FILE* f, const char* path)
{
    // A write that failed earlier leaves the stream's error flag; the
    // reason is known only when the flush or the close fails too.
    int failed = ferror(f) != 0;
    int error = 0;
    if (fflush(f) != 0) {
        failed = 1;
        error = errno;
    }
    if (fclose(f) != 0) {
        failed = 1;
        if (!error)
            error = errno;
    }
    if (failed)
        fprintf(stderr, "Could not write \"%s\": %s\n", path,
                error ? strerror(error) : "a write failed");
    return !failed;
}

int platform_file_ids_withheld;

int platform_file_id_usable(uint64_t volume, uint64_t index)
{
    return !platform_file_ids_withheld && volume != 0 && index != 0;
}

int platform_same_file(const char* a, const char* b)
{
    if (!a || !b || !a[0] || !b[0])
        return 0;
    PlatformFileId x, y;
    if (platform_file_id(a, &x) && platform_file_id(b, &y))
        return x.volume == y.volume && x.index == y.index;
    // Not both known: only the same path is the same file.
    return platform_same_path(a, b);
}

void (*platform_change_hook)(const char* what, const char* path);

void platform_change_point(const char* what, const char* path)
{
    if (platform_change_hook)
        platform_change_hook(what, path);
}
