// The Win32 key store: the registry under HKEY_CURRENT_USER (the per-user
// uninstall entry).
//
// Text is written as REG_SZ and numbers as REG_DWORD; only a REG_SZ value of
// at most 1,023 UTF-16 units reads back as text.
#include "win32_shared.h"

// The registry value buffer: 1,024 UTF-16 units (2,048 bytes).
enum { PLATFORM_REG_UNITS = 1024 };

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
