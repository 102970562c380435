// What the Win32 files of the platform layer share: the conversions between
// UTF-8 and UTF-16 and entering and leaving a COM apartment (here, as
// inline functions), and the long "\\?\" form of paths for the file calls
// (win32_paths.cpp). Private to platform/: the programs include platform.h
// only.
//
// Every call takes UTF-8 and converts each path and text to UTF-16 for the
// wide Windows calls (platform_utf8_to_wide), and the results back to UTF-8;
// no ANSI call is made, so the ANSI code page never matters.
#pragma once

#include "platform.h"
#include "platform_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>
#include <objbase.h>

// The longest module path asked for, in UTF-16 units.
enum { PLATFORM_MODULE_UNITS = 32768 };

// ---- text ----

// A newly allocated UTF-16 copy of a UTF-8 text, which the caller frees; an
// empty string when the text cannot be converted; null only when memory runs
// out.
inline wchar_t* platform_utf8_to_wide(const char* text)
{
    int units = text ? MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0) : 0;
    wchar_t* wide = (wchar_t*)malloc((size_t)(units > 0 ? units : 1) * sizeof(wchar_t));
    if (!wide)
        return nullptr;
    wide[0] = 0;
    if (units > 0 && MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, units) == 0)
        wide[0] = 0;
    return wide;
}

// Converts a UTF-16 text to UTF-8 into out (size bytes); 1 when it fitted,
// else 0 with out empty.
inline int platform_wide_to_utf8(const wchar_t* wide, char* out, int size)
{
    if (size <= 0)
        return 0;
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, size, nullptr, nullptr);
    if (n <= 0) {
        out[0] = 0;
        return 0;
    }
    out[size - 1] = 0;
    return 1;
}

// ---- paths for the file calls (win32_paths.cpp) ----

// A newly allocated UTF-16 copy of a path for the file calls, which the
// caller frees (null only when memory runs out). A path that may be longer
// than the plain calls take (MAX_PATH, less the 12 units CreateDirectoryW
// keeps for a name inside) and is absolute goes in the "\\?\" form made from
// its full path ("\\?\UNC\server\share\..." for a share), which the system
// takes as it stands, up to 32,767 units; every other path is left as it is.
wchar_t* platform_path_to_wide(const char* path);

// ---- COM (shortcuts, the folder picker) ----

// Enters a single-threaded apartment; the result says whether it must be
// left again (a thread already in another apartment keeps it).
inline int platform_com_enter()
{
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(hr);
}

inline void platform_com_leave(int entered)
{
    if (entered)
        CoUninitialize();
}
