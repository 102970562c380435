// Win32 implementation of the platform interface.
//
// Every call takes UTF-8 and converts each path and text to UTF-16 for the
// wide Windows calls (platform_utf8_to_wide), and the results back to UTF-8;
// no ANSI call is made, so the ANSI code page never matters. The shell link
// and the folder picker are COM objects; each call enters and leaves its own
// single-threaded apartment. The dialogs are owned by the native window that
// SDL gives for the SDL window passed in, the one use of SDL here.
#include "platform.h"
#include "platform_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fcntl.h>
#include <io.h>

#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <SDL_syswm.h>

#ifdef _WIN64
static_assert(sizeof(OPENFILENAMEW) == 152, "OPENFILENAMEW is 152 bytes on x86-64");
#endif

// The registry value buffer: 1,024 UTF-16 units (2,048 bytes).
enum { PLATFORM_REG_UNITS = 1024 };
// The open-file dialog's name buffer, in UTF-16 units.
enum { PLATFORM_PICK_UNITS = 4096 };
// The longest module path asked for, in UTF-16 units.
enum { PLATFORM_MODULE_UNITS = 32768 };

// A newly allocated UTF-16 copy of a UTF-8 text, which the caller frees; an
// empty string when the text cannot be converted; null only when memory runs
// out.
static wchar_t* platform_utf8_to_wide(const char* text)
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
static int platform_wide_to_utf8(const wchar_t* wide, char* out, int size)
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

// A newly allocated UTF-16 copy of a path for the file calls, which the
// caller frees (null only when memory runs out). A path that may be longer
// than the plain calls take (MAX_PATH, less the 12 units CreateDirectoryW
// keeps for a name inside) and is absolute goes in the "\\?\" form made from
// its full path ("\\?\UNC\server\share\..." for a share), which the system
// takes as it stands, up to 32,767 units; every other path is left as it is.
static wchar_t* platform_path_to_wide(const char* path)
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

// ---- the environment ----

char* platform_env_copy(const char* name)
{
    wchar_t* wname = platform_utf8_to_wide(name);
    char* value = nullptr;
    // The first call gives the size with its terminator (1 for an empty
    // value, 0 when the variable is missing). A value that grew between the
    // two calls is asked for again at its new size.
    DWORD units = (wname && wname[0]) ? GetEnvironmentVariableW(wname, nullptr, 0) : 0;
    while (units > 0) {
        wchar_t* wide = (wchar_t*)malloc((size_t)units * sizeof(wchar_t));
        if (!wide)
            break;
        SetLastError(ERROR_SUCCESS);
        DWORD got = GetEnvironmentVariableW(wname, wide, units);
        if (got < units && (got > 0 || GetLastError() == ERROR_SUCCESS)) {
            wide[got] = 0;
            int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
            value = bytes > 0 ? (char*)malloc((size_t)bytes) : nullptr;
            if (value && WideCharToMultiByte(CP_UTF8, 0, wide, -1, value, bytes, nullptr,
                                             nullptr) <= 0)
                value[0] = 0;
            free(wide);
            break;
        }
        free(wide);
        units = got; // grown: the new size; removed meanwhile: 0
    }
    free(wname);
    return value;
}

// ---- the setup program's services ----

int platform_known_folder(int csidl, char* out, int size)
{
    wchar_t path[MAX_PATH];
    if (size > 0)
        out[0] = 0;
    path[0] = 0;
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return 0;
    path[MAX_PATH - 1] = 0;
    return path[0] != 0 && platform_wide_to_utf8(path, out, size);
}

int platform_module_path(char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    // A full buffer means the path was cut: ask again with twice the room,
    // up to the longest path the system has.
    for (DWORD units = MAX_PATH; units <= PLATFORM_MODULE_UNITS; units *= 2) {
        wchar_t* path = (wchar_t*)malloc((size_t)units * sizeof(wchar_t));
        if (!path)
            return 0;
        DWORD n = GetModuleFileNameW(nullptr, path, units);
        if (n > 0 && n < units) {
            path[n] = 0;
            // The long form "\\?\C:\..." is named as the other paths are.
            const wchar_t* plain = path;
            if (wcsncmp(path, L"\\\\?\\UNC\\", 8) == 0) {
                plain = path + 6;
                path[6] = L'\\';
            } else if (wcsncmp(path, L"\\\\?\\", 4) == 0) {
                plain = path + 4;
            }
            int ok = platform_wide_to_utf8(plain, out, size);
            free(path);
            return ok;
        }
        free(path);
        if (n == 0)
            return 0;
    }
    return 0;
}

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

// ---- files ----

FILE* platform_fopen(const char* path, const char* mode)
{
    return platform_fopen_any(path, mode);
}

FILE* platform_fopen_any(const char* path, const char* mode)
{
    wchar_t* wpath = platform_path_to_wide(path);
    wchar_t* wmode = platform_utf8_to_wide(mode);
    FILE* f = (wpath && wmode && wpath[0]) ? _wfopen(wpath, wmode) : nullptr;
    free(wpath);
    free(wmode);
    return f;
}

FILE* platform_open_regular(const char* path, int64_t* size)
{
    *size = 0;
    wchar_t* wpath = platform_path_to_wide(path);
    HANDLE h = INVALID_HANDLE_VALUE;
    if (wpath && wpath[0]) {
        DWORD attributes = GetFileAttributesW(wpath);
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
            h = CreateFileW(wpath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    free(wpath);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    // A name that opens a pipe or a character device is no file to read.
    LARGE_INTEGER length;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &length) || length.QuadPart < 0) {
        CloseHandle(h);
        return nullptr;
    }
    int fd = _open_osfhandle((intptr_t)h, _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* f = _fdopen(fd, "rb");
    if (!f) {
        _close(fd); // closes the handle too
        return nullptr;
    }
    *size = (int64_t)length.QuadPart;
    return f;
}

int platform_file_id(const char* path, PlatformFileId* out)
{
    wchar_t* wpath = platform_path_to_wide(path);
    if (!wpath || !wpath[0]) {
        free(wpath);
        return 0;
    }
    // Folders open only with backup semantics; links are followed.
    HANDLE h = CreateFileW(wpath, FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    free(wpath);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    int ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok)
        return 0;
    uint64_t volume = info.dwVolumeSerialNumber;
    uint64_t index = ((uint64_t)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    if (!platform_file_id_usable(volume, index))
        return 0;
    out->volume = volume;
    out->index = index;
    return 1;
}

int platform_presence(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    if (!wpath)
        return PlatformUnknown;
    DWORD attributes = wpath[0] ? GetFileAttributesW(wpath) : INVALID_FILE_ATTRIBUTES;
    DWORD error = attributes == INVALID_FILE_ATTRIBUTES && wpath[0] ? GetLastError()
                                                                    : ERROR_FILE_NOT_FOUND;
    free(wpath);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return PlatformPresent;
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PlatformGone
                                                                          : PlatformUnknown;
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

int platform_is_folder(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    DWORD attributes = wpath ? GetFileAttributesW(wpath) : INVALID_FILE_ATTRIBUTES;
    free(wpath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int platform_make_folder(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    int ok = wpath && wpath[0] && CreateDirectoryW(wpath, nullptr);
    free(wpath);
    return ok;
}

int platform_remove_folder(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    int ok = wpath && wpath[0] && RemoveDirectoryW(wpath);
    free(wpath);
    return ok;
}

int platform_delete_file(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    int ok = wpath && wpath[0] && DeleteFileW(wpath);
    if (!ok && wpath && wpath[0] && GetLastError() == ERROR_ACCESS_DENIED) {
        // A read-only file is refused: clear the attribute and try again,
        // putting it back when the file still cannot go.
        DWORD attributes = GetFileAttributesW(wpath);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            SetFileAttributesW(wpath, attributes & ~FILE_ATTRIBUTE_READONLY)) {
            ok = DeleteFileW(wpath) != 0;
            if (!ok)
                SetFileAttributesW(wpath, attributes);
        }
    }
    free(wpath);
    return ok;
}

int platform_mark_executable(const char*)
{
    return 1;
}

int platform_copy_file(const char* from, const char* to)
{
    wchar_t* wfrom = platform_path_to_wide(from);
    wchar_t* wto = platform_path_to_wide(to);
    int ok = wfrom && wto && wfrom[0] && wto[0] && CopyFileW(wfrom, wto, FALSE);
    free(wfrom);
    free(wto);
    return ok;
}

// A C stream over a file handle (mode "wb" or "ab"); the handle is closed
// when the stream cannot be made.
static FILE* platform_stream_of(HANDLE h, int flags, const char* mode)
{
    int fd = _open_osfhandle((intptr_t)h, flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* f = _fdopen(fd, mode);
    if (!f)
        _close(fd); // closes the handle too
    return f;
}

FILE* platform_create_file(const char* path, int)
{
    wchar_t* wpath = platform_path_to_wide(path);
    // CREATE_NEW fails on anything at the name, a link included.
    HANDLE h = (wpath && wpath[0])
                   ? CreateFileW(wpath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)
                   : INVALID_HANDLE_VALUE;
    free(wpath);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    FILE* f = platform_stream_of(h, _O_WRONLY, "wb");
    if (!f)
        platform_delete_file(path);
    return f;
}

FILE* platform_open_append(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    // The name itself is opened (a link is not followed) and must be a plain
    // file on a disk.
    HANDLE h = (wpath && wpath[0])
                   ? CreateFileW(wpath, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
                   : INVALID_HANDLE_VALUE;
    free(wpath);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(h);
        return nullptr;
    }
    return platform_stream_of(h, _O_WRONLY | _O_APPEND, "ab");
}

int platform_replace_file(const char* from, const char* to)
{
    wchar_t* wfrom = platform_path_to_wide(from);
    wchar_t* wto = platform_path_to_wide(to);
    int ok = wfrom && wto && wfrom[0] && wto[0] &&
             MoveFileExW(wfrom, wto, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    free(wfrom);
    free(wto);
    return ok;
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

// ---- the registry, under HKEY_CURRENT_USER ----

int platform_key_open(const char* key, int write, PlatformKey* out)
{
    out->handle = nullptr;
    wchar_t* wkey = platform_utf8_to_wide(key);
    if (!wkey)
        return 0;
    HKEY h = nullptr;
    LONG result;
    if (write)
        result = RegCreateKeyExW(HKEY_CURRENT_USER, wkey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                 &h, nullptr);
    else
        result = RegOpenKeyExW(HKEY_CURRENT_USER, wkey, 0, KEY_READ, &h);
    free(wkey);
    if (result != ERROR_SUCCESS)
        return 0;
    out->handle = h;
    return 1;
}

void platform_key_close(PlatformKey* key)
{
    if (key->handle)
        RegCloseKey((HKEY)key->handle);
    key->handle = nullptr;
}

int platform_key_set_text(PlatformKey* key, const char* name, const char* text)
{
    if (!key->handle)
        return 0;
    wchar_t* wname = platform_utf8_to_wide(name);
    wchar_t* wtext = platform_utf8_to_wide(text);
    int ok = 0;
    if (wname && wtext) {
        // The size counts the terminator.
        DWORD bytes = (DWORD)((wcslen(wtext) + 1) * sizeof(wchar_t));
        ok = RegSetValueExW((HKEY)key->handle, wname, 0, REG_SZ, (const BYTE*)wtext, bytes) ==
             ERROR_SUCCESS;
    }
    free(wname);
    free(wtext);
    return ok;
}

int platform_key_set_number(PlatformKey* key, const char* name, uint32_t value)
{
    if (!key->handle)
        return 0;
    wchar_t* wname = platform_utf8_to_wide(name);
    DWORD data = value;
    int ok = wname && RegSetValueExW((HKEY)key->handle, wname, 0, REG_DWORD,
                                     (const BYTE*)&data, sizeof data) == ERROR_SUCCESS;
    free(wname);
    return ok;
}

int platform_key_get_text(PlatformKey* key, const char* name, char* out, int size)
{
    if (size <= 0)
        return 0;
    out[0] = 0;
    if (!key->handle)
        return 0;
    wchar_t* wname = platform_utf8_to_wide(name);
    if (!wname)
        return 0;
    wchar_t value[PLATFORM_REG_UNITS];
    memset(value, 0, sizeof value);
    DWORD type = 0;
    DWORD bytes = sizeof value;
    LONG result = RegQueryValueExW((HKEY)key->handle, wname, nullptr, &type, (BYTE*)value,
                                   &bytes);
    free(wname);
    // Too long for the buffer fails the read; other types (REG_EXPAND_SZ too)
    // do not count.
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return 0;
    value[PLATFORM_REG_UNITS - 1] = 0;
    return platform_wide_to_utf8(value, out, size);
}

int platform_key_delete(const char* key)
{
    wchar_t* wkey = platform_utf8_to_wide(key);
    int ok = wkey && wkey[0] && RegDeleteKeyW(HKEY_CURRENT_USER, wkey) == ERROR_SUCCESS;
    free(wkey);
    return ok;
}

// ---- shortcuts and dialogs (COM) ----

// Enters a single-threaded apartment; the result says whether it must be
// left again (a thread already in another apartment keeps it).
static int platform_com_enter()
{
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(hr);
}

static void platform_com_leave(int entered)
{
    if (entered)
        CoUninitialize();
}

int platform_make_shortcut(const char* link_path, const char* target,
                           const char* working_folder, const char* description)
{
    wchar_t* wlink = platform_utf8_to_wide(link_path);
    wchar_t* wtarget = platform_utf8_to_wide(target);
    wchar_t* wfolder = platform_utf8_to_wide(working_folder);
    wchar_t* wdescription = platform_utf8_to_wide(description);
    int saved = 0;
    if (wlink && wtarget && wfolder && wdescription && wlink[0]) {
        int entered = platform_com_enter();
        IShellLinkW* link = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IShellLinkW, (void**)&link)) &&
            link) {
            // The setters' results are not looked at; the save decides.
            link->SetPath(wtarget);
            link->SetWorkingDirectory(wfolder);
            link->SetDescription(wdescription);
            link->SetIconLocation(wtarget, 0);
            IPersistFile* file = nullptr;
            if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)) && file) {
                saved = SUCCEEDED(file->Save(wlink, TRUE)) ? 1 : 0;
                file->Release();
            }
            link->Release();
        }
        platform_com_leave(entered);
    }
    free(wlink);
    free(wtarget);
    free(wfolder);
    free(wdescription);
    return saved;
}

int platform_read_shortcut(const char* link_path, char* out, int size)
{
    if (size <= 0)
        return 0;
    out[0] = 0;
    wchar_t* wlink = platform_path_to_wide(link_path);
    DWORD attributes = (wlink && wlink[0]) ? GetFileAttributesW(wlink) : INVALID_FILE_ATTRIBUTES;
    int ok = 0;
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        wchar_t* target = (wchar_t*)calloc(PLATFORM_MODULE_UNITS, sizeof(wchar_t));
        int entered = platform_com_enter();
        IShellLinkW* link = nullptr;
        if (target &&
            SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IShellLinkW, (void**)&link)) &&
            link) {
            IPersistFile* file = nullptr;
            if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)) && file) {
                if (SUCCEEDED(file->Load(wlink, STGM_READ))) {
                    // The target as the shell starts it: its item list (wine
                    // answers GetPath from a block it keeps in the ANSI code
                    // page only); the stored path when there is none.
                    PIDLIST_ABSOLUTE items = nullptr;
                    if (SUCCEEDED(link->GetIDList(&items)) && items &&
                        SHGetPathFromIDListEx(items, target, PLATFORM_MODULE_UNITS, GPFIDL_DEFAULT))
                        ok = 1;
                    else if (link->GetPath(target, PLATFORM_MODULE_UNITS, nullptr, SLGP_RAWPATH) ==
                             S_OK)
                        ok = 1;
                    CoTaskMemFree(items);
                }
                file->Release();
            }
            link->Release();
        }
        platform_com_leave(entered);
        if (ok) {
            target[PLATFORM_MODULE_UNITS - 1] = 0;
            ok = target[0] && platform_wide_to_utf8(target, out, size);
        }
        free(target);
    }
    free(wlink);
    if (!ok)
        out[0] = 0;
    return ok;
}

// The native window of the SDL window that owns a dialog; null when there
// is none or SDL cannot tell.
static HWND platform_owner_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info))
        return info.info.win.window;
    return nullptr;
}

int platform_pick_file(SDL_Window* owner, const char* title, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    wchar_t* wtitle = platform_utf8_to_wide(title);
    wchar_t* name = (wchar_t*)calloc(PLATFORM_PICK_UNITS, sizeof(wchar_t));
    int ok = 0;
    if (wtitle && name) {
        OPENFILENAMEW dialog;
        memset(&dialog, 0, sizeof dialog);
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = platform_owner_window(owner);
        dialog.lpstrFilter = L"NES ROM (.nes, .zip)\0*.nes;*.zip\0All files\0*.*\0";
        dialog.nFilterIndex = 0;
        dialog.lpstrFile = name;
        dialog.nMaxFile = PLATFORM_PICK_UNITS;
        dialog.lpstrTitle = wtitle;
        dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        if (GetOpenFileNameW(&dialog)) {
            name[PLATFORM_PICK_UNITS - 1] = 0;
            ok = platform_wide_to_utf8(name, out, size) && out[0] != 0;
        }
    }
    free(wtitle);
    free(name);
    if (!ok && size > 0)
        out[0] = 0;
    return ok;
}

int platform_pick_folder(SDL_Window* owner, const char* title, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    wchar_t* wtitle = platform_utf8_to_wide(title);
    if (!wtitle)
        return 0;
    int ok = 0;
    int entered = platform_com_enter();
    IFileOpenDialog* dialog = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IFileOpenDialog, (void**)&dialog)) &&
        dialog) {
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
        dialog->SetTitle(wtitle);
        if (SUCCEEDED(dialog->Show(platform_owner_window(owner)))) {
            IShellItem* item = nullptr;
            if (SUCCEEDED(dialog->GetResult(&item)) && item) {
                wchar_t* path = nullptr;
                if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                    ok = platform_wide_to_utf8(path, out, size) && out[0] != 0;
                    CoTaskMemFree(path);
                }
                item->Release();
            }
        }
        dialog->Release();
    }
    platform_com_leave(entered);
    free(wtitle);
    if (!ok && size > 0)
        out[0] = 0;
    return ok;
}

// ---- processes ----

int platform_shell_open(const char* path, const char* working_folder)
{
    wchar_t* wpath = platform_utf8_to_wide(path);
    wchar_t* wfolder = working_folder ? platform_utf8_to_wide(working_folder) : nullptr;
    int ok = 0;
    if (wpath && wpath[0] && (!working_folder || wfolder)) {
        HINSTANCE result = ShellExecuteW(nullptr, L"open", wpath, nullptr,
                                         (wfolder && wfolder[0]) ? wfolder : nullptr,
                                         SW_SHOWNORMAL);
        ok = (INT_PTR)result > 32;
    }
    free(wpath);
    free(wfolder);
    return ok;
}

// The hidden command that deletes the uninstaller and its folder. The paths
// reach it through two variables of the environment that it inherits, never
// as command text: cmd expands each once and does not parse the value again,
// so a folder named like "%TEMP%" or holding "&" stays that folder. Delayed
// expansion is switched off, so "!" is plain text too.
//
// A running program's file cannot be deleted, and the program may stay open
// for as long as the player reads its last page: the command tries at once
// and then about once a second (two loopback pings; cmd has no shorter wait
// that works without a console), 60 times at most, until the file is gone;
// only then does it remove the folder, which goes when it is empty. The
// loop counter is used once before the first path variable, so that no
// stray "%" stands between the loop's own and the paths' (on the command
// line cmd leaves an unknown "%...%" as it stands).
static const wchar_t platform_delete_command[] =
    L"\\cmd.exe\" /d /v:off /c for /l %i in (1,1,60) do (set QLBK_UNINSTALL_TRY=%i& "
    L"del /f /q \"%QLBK_UNINSTALL_FILE%\" >nul 2>nul & "
    L"if not exist \"%QLBK_UNINSTALL_FILE%\" (rmdir \"%QLBK_UNINSTALL_DIR%\" >nul 2>nul & exit) & "
    L"ping -n 2 127.0.0.1 >nul)";

// A path as the command's "del" and "rmdir" can take it, newly allocated
// (null only when memory runs out): a path they would refuse as too long is
// given by its short (8.3) names when those bring it below MAX_PATH, else in
// its "\\?\" form.
static wchar_t* platform_command_path(const char* path)
{
    wchar_t* wide = platform_path_to_wide(path);
    if (!wide || wcsncmp(wide, L"\\\\?\\", 4) != 0)
        return wide;
    DWORD units = GetShortPathNameW(wide, nullptr, 0);
    wchar_t* shorter = units ? (wchar_t*)malloc((size_t)units * sizeof(wchar_t)) : nullptr;
    DWORD got = shorter ? GetShortPathNameW(wide, shorter, units) : 0;
    if (got == 0 || got >= units || wcsncmp(shorter, L"\\\\?\\", 4) != 0) {
        free(shorter);
        return wide;
    }
    // "\\?\C:\..." is "C:\..."; "\\?\UNC\server\..." is "\\server\...".
    int share = wcsncmp(shorter, L"\\\\?\\UNC\\", 8) == 0;
    const wchar_t* plain = shorter + (share ? 6 : 4);
    if (share)
        shorter[6] = L'\\';
    if (wcslen(plain) >= MAX_PATH - 12) {
        free(shorter);
        return wide;
    }
    memmove(shorter, plain, (wcslen(plain) + 1) * sizeof(wchar_t));
    free(wide);
    return shorter;
}

int platform_delete_after_exit(const char* path, const char* folder)
{
    wchar_t* wpath = platform_command_path(path);
    wchar_t* wfolder = platform_command_path(folder);
    int ok = 0;
    wchar_t system[MAX_PATH];
    UINT system_length = GetSystemDirectoryW(system, MAX_PATH);
    if (wpath && wfolder && wpath[0] && wfolder[0] && system_length > 0 &&
        system_length < MAX_PATH &&
        SetEnvironmentVariableW(L"QLBK_UNINSTALL_FILE", wpath) &&
        SetEnvironmentVariableW(L"QLBK_UNINSTALL_DIR", wfolder)) {
        // "<system>\cmd.exe" from the system folder, never a cmd.exe found
        // beside the program; it runs in the system folder so that its
        // working folder does not keep the install folder alive.
        wchar_t command[3000];
        int n = _snwprintf(command, 3000, L"\"%ls%ls", system, platform_delete_command);
        if (n > 0 && n < 3000) {
            command[2999] = 0;
            STARTUPINFOW startup;
            memset(&startup, 0, sizeof startup);
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESHOWWINDOW;
            startup.wShowWindow = SW_HIDE;
            PROCESS_INFORMATION process;
            memset(&process, 0, sizeof process);
            if (CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, system, &startup, &process)) {
                CloseHandle(process.hThread);
                CloseHandle(process.hProcess);
                ok = 1;
            }
        }
    }
    free(wpath);
    free(wfolder);
    return ok;
}

void platform_set_dpi_aware()
{
    SetProcessDPIAware();
}
