// Win32 implementation of the platform interface.
#include "platform.h"

#include <stdio.h>

#include <windows.h>

int platform_find_first(const char* pattern, PlatformFind* find)
{
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    find->handle = nullptr;
    find->name[0] = 0;
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    find->handle = h;
    snprintf(find->name, sizeof find->name, "%s", data.cFileName);
    return 1;
}

int platform_find_next(PlatformFind* find)
{
    WIN32_FIND_DATAA data;
    if (!find->handle || !FindNextFileA((HANDLE)find->handle, &data))
        return 0;
    snprintf(find->name, sizeof find->name, "%s", data.cFileName);
    return 1;
}

void platform_find_close(PlatformFind* find)
{
    if (find->handle)
        FindClose((HANDLE)find->handle);
    find->handle = nullptr;
}
