// Win32 paths: the full path of a name, whether two names are one path, and
// links.
//
// The full path comes from GetFullPathNameW, which works on the text (and
// the current folder) alone, so a folder that does not exist yet has one
// too. Two paths are the same when their full paths are, with names compared
// ignoring case as the file system compares them. A link is any reparse
// point. The long "\\?\" form in which the file calls take a path past
// MAX_PATH is made here too.
#include "win32_shared.h"

// ---- paths for the file calls ----

wchar_t* platform_path_to_wide(const char* path)
{
    wchar_t* wide = platform_utf8_to_wide(path);
    if (!wide || wcslen(wide) < MAX_PATH - 12 || wcsncmp(wide, L"\\\\?\\", 4) == 0 ||
        wcsncmp(wide, L"\\\\.\\", 4) == 0)
        return wide;
    int drive = iswalpha(wide[0]) && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/');
    int share = (wide[0] == L'\\' || wide[0] == L'/') && (wide[1] == L'\\' || wide[1] == L'/');
    if (!drive && !share)
        return wide;
    DWORD units = GetFullPathNameW(wide, 0, nullptr, nullptr);
    if (units == 0)
        return wide;
    wchar_t* full = (wchar_t*)malloc(((size_t)units + 8) * sizeof(wchar_t));
    if (!full)
        return wide;
    // "\\?\" before a drive path; "\\?\UNC" in place of the first "\" of
    // "\\server\share".
    const wchar_t* head = drive ? L"\\\\?\\" : L"\\\\?\\UNC";
    size_t skip = drive ? 0 : 1;
    wchar_t* buffer = (wchar_t*)malloc(((size_t)units + 1) * sizeof(wchar_t));
    DWORD got = buffer ? GetFullPathNameW(wide, units + 1, buffer, nullptr) : 0;
    if (got == 0 || got > units) {
        free(buffer);
        free(full);
        return wide;
    }
    _snwprintf(full, (size_t)units + 8, L"%ls%ls", head, buffer + skip);
    full[units + 7] = 0;
    free(buffer);
    free(wide);
    return full;
}

// ---- full paths and links ----

int platform_full_path(const char* path, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    wchar_t* wide = platform_utf8_to_wide(path);
    int ok = 0;
    DWORD units = (wide && wide[0]) ? GetFullPathNameW(wide, 0, nullptr, nullptr) : 0;
    wchar_t* full = units ? (wchar_t*)malloc((size_t)units * sizeof(wchar_t)) : nullptr;
    if (full) {
        DWORD got = GetFullPathNameW(wide, units, full, nullptr);
        ok = got > 0 && got < units && platform_wide_to_utf8(full, out, size);
        free(full);
    }
    free(wide);
    if (!ok && size > 0)
        out[0] = 0;
    return ok;
}

int platform_is_link(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    DWORD attributes = (wpath && wpath[0]) ? GetFileAttributesW(wpath) : INVALID_FILE_ATTRIBUTES;
    free(wpath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The full path of path in UTF-16 without a trailing separator (but a
// root's), newly allocated; null when it cannot be had.
static wchar_t* platform_full_wide(const char* path)
{
    char full[4096];
    if (!platform_full_path(path, full, sizeof full))
        return nullptr;
    wchar_t* wide = platform_utf8_to_wide(full);
    size_t length = wide ? wcslen(wide) : 0;
    if (length > 3 && (wide[length - 1] == L'\\' || wide[length - 1] == L'/'))
        wide[length - 1] = 0;
    return wide;
}

int platform_same_path(const char* a, const char* b)
{
    wchar_t* x = platform_full_wide(a);
    wchar_t* y = platform_full_wide(b);
    // Names compare as the file system does: ignoring case.
    int same = x && y && x[0] && CompareStringOrdinal(x, -1, y, -1, TRUE) == CSTR_EQUAL;
    free(x);
    free(y);
    return same;
}
