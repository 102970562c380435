// What both implementations of the platform interface share: calls made
// of other calls of the interface, written once.
#include "platform.h"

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
