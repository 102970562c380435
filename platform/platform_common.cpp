// What both implementations of the platform interface share: calls made
// of other calls of the interface, written once.
#include "platform.h"

int platform_same_file(const char* a, const char* b)
{
    PlatformFileId x, y;
    return a && b && platform_file_id(a, &x) && platform_file_id(b, &y) && x.volume == y.volume &&
           x.index == y.index;
}
