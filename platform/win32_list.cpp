// Win32 folder listings: the wildcard listing (platform_find_*) and the
// listing of every entry of a folder (platform_dir_*), both through
// FindFirstFileW and FindNextFileW.
//
// The system matches the pattern, and the entries come in the order the
// file system gives them.
#include "win32_shared.h"

#include <stdio.h>

// ---- folder listing with a wildcard ----

int platform_find_first(const char* pattern, PlatformFind* find)
{
    find->handle = nullptr;
    find->name[0] = 0;
    wchar_t* wpattern = platform_path_to_wide(pattern);
    if (!wpattern)
        return 0;
    WIN32_FIND_DATAW data;
    HANDLE h = wpattern[0] ? FindFirstFileW(wpattern, &data) : INVALID_HANDLE_VALUE;
    free(wpattern);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    find->handle = h;
    platform_wide_to_utf8(data.cFileName, find->name, (int)sizeof find->name);
    return 1;
}

int platform_find_next(PlatformFind* find)
{
    WIN32_FIND_DATAW data;
    if (!find->handle || !FindNextFileW((HANDLE)find->handle, &data))
        return 0;
    platform_wide_to_utf8(data.cFileName, find->name, (int)sizeof find->name);
    return 1;
}

void platform_find_close(PlatformFind* find)
{
    if (find->handle)
        FindClose((HANDLE)find->handle);
    find->handle = nullptr;
}

// ---- folder listing ----

static void platform_dir_fill(const WIN32_FIND_DATAW* data, PlatformDir* dir)
{
    platform_wide_to_utf8(data->cFileName, dir->name, (int)sizeof dir->name);
    dir->is_folder = (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    dir->size_low = (uint32_t)data->nFileSizeLow;
}

int platform_dir_first(const char* folder, PlatformDir* dir)
{
    dir->handle = nullptr;
    dir->name[0] = 0;
    dir->is_folder = 0;
    dir->size_low = 0;
    char pattern[2048];
    int n = snprintf(pattern, sizeof pattern, "%s\\*", folder);
    if (n < 0 || n >= (int)sizeof pattern)
        return 0;
    wchar_t* wpattern = platform_path_to_wide(pattern);
    if (!wpattern)
        return 0;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(wpattern, &data);
    free(wpattern);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    dir->handle = h;
    platform_dir_fill(&data, dir);
    return 1;
}

int platform_dir_next(PlatformDir* dir)
{
    WIN32_FIND_DATAW data;
    if (!dir->handle || !FindNextFileW((HANDLE)dir->handle, &data))
        return 0;
    platform_dir_fill(&data, dir);
    return 1;
}

void platform_dir_close(PlatformDir* dir)
{
    if (dir->handle)
        FindClose((HANDLE)dir->handle);
    dir->handle = nullptr;
}
