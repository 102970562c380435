// The Win32 side's view of its environment: the variables, the known
// folders (by CSIDL, through SHGetFolderPathW) and the running program's own
// file.
//
// A variable is read from the process's own environment block with the wide
// call, so an empty value is told from a missing one. The program's own file
// is named in its plain form even when the system gives its "\\?\" form.
#include "win32_shared.h"

#include <shlobj.h>

// ---- the variables ----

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

int platform_env_set(const char* name, const char* value)
{
    wchar_t* wname = platform_utf8_to_wide(name);
    wchar_t* wvalue = platform_utf8_to_wide(value);
    int ok = wname && wvalue && wname[0] && SetEnvironmentVariableW(wname, wvalue);
    free(wname);
    free(wvalue);
    return ok;
}

// ---- known folders and our own file ----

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

void platform_error_text(int error, char* out, int size)
{
    if (size <= 0)
        return;
    out[0] = 0;
    wchar_t text[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             (DWORD)error, 0, text, 512, nullptr);
    if (n == 0 || n >= 512 || !platform_wide_to_utf8(text, out, size)) {
        snprintf(out, (size_t)size, "error %d", error);
        return;
    }
    // Without the closing period and line end the system puts after it.
    size_t length = strlen(out);
    while (length > 0 && (out[length - 1] == '\n' || out[length - 1] == '\r' ||
                          out[length - 1] == ' ' || out[length - 1] == '.'))
        out[--length] = 0;
}

const PlatformPlaceNames platform_place_names = {
    "Start menu",
    "Start menu",
    "Windows Settings",
    "from Windows Settings > Apps",
};

int platform_last_error()
{
    return (int)GetLastError();
}

void platform_clear_error()
{
    SetLastError(0);
}

int platform_error_kind(int error)
{
    switch ((DWORD)error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return PlatformErrorInUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return PlatformErrorNoSpace;
    case ERROR_WRITE_PROTECT:
        return PlatformErrorReadOnly;
    case ERROR_ACCESS_DENIED:
        return PlatformErrorDenied;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return PlatformErrorUnsupported;
    default:
        return PlatformErrorOther;
    }
}

int platform_temp_folder(char* out, int size, int* error)
{
    if (size > 0)
        out[0] = 0;
    DWORD units = GetTempPathW(0, nullptr);
    wchar_t* folder = units ? (wchar_t*)malloc((size_t)units * sizeof(wchar_t)) : nullptr;
    DWORD got = folder ? GetTempPathW(units, folder) : 0;
    if (got == 0 || got >= units) {
        *error = folder ? (int)GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
        free(folder);
        return 0;
    }
    // No trailing separator, but a drive's root keeps its own ("C:\\").
    while (got > 1 && (folder[got - 1] == L'\\' || folder[got - 1] == L'/') &&
           !(got == 3 && folder[1] == L':'))
        folder[--got] = 0;
    int ok = platform_wide_to_utf8(folder, out, size);
    free(folder);
    if (!ok)
        *error = ERROR_INSUFFICIENT_BUFFER;
    return ok;
}
