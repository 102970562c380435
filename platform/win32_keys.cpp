// The Win32 key store: the registry under HKEY_CURRENT_USER (the per-user
// uninstall entry).
//
// Text is written as REG_SZ and numbers as REG_DWORD; only a REG_SZ value of
// at most 1,023 UTF-16 units reads back as text. The registry keeps each
// value whole as it is set, so a key needs no staging: a commit only tells
// whether every value set on the key was.
#include "win32_shared.h"

// An open key: the registry's handle, and whether a value could not be set.
struct Win32Key {
    HKEY key;
    int write;
    int failed;
};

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
    if (write) {
        platform_change_point("make key", key);
        result = RegCreateKeyExW(HKEY_CURRENT_USER, wkey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                 nullptr, &h, nullptr);
    } else {
        result = RegOpenKeyExW(HKEY_CURRENT_USER, wkey, 0, KEY_READ, &h);
    }
    free(wkey);
    if (result != ERROR_SUCCESS)
        return 0;
    Win32Key* wk = (Win32Key*)calloc(1, sizeof(Win32Key));
    if (!wk) {
        RegCloseKey(h);
        return 0;
    }
    wk->key = h;
    wk->write = write ? 1 : 0;
    out->handle = wk;
    return 1;
}

void platform_key_close(PlatformKey* key)
{
    Win32Key* wk = (Win32Key*)key->handle;
    if (wk)
        RegCloseKey(wk->key);
    free(wk);
    key->handle = nullptr;
}

// The registry handle of an open key, null when there is none.
static HKEY platform_hkey(PlatformKey* key)
{
    return key->handle ? ((Win32Key*)key->handle)->key : nullptr;
}

// Notes that a value could not be set on key; 0.
static int platform_key_failed(PlatformKey* key)
{
    if (key->handle)
        ((Win32Key*)key->handle)->failed = 1;
    return 0;
}

int platform_key_commit(PlatformKey* key)
{
    Win32Key* wk = (Win32Key*)key->handle;
    return wk && wk->write && !wk->failed;
}

int platform_key_staging_path(const char*, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    return 0;
}

int platform_key_set_text(PlatformKey* key, const char* name, const char* text)
{
    HKEY h = platform_hkey(key);
    if (!h)
        return 0;
    wchar_t* wname = platform_utf8_to_wide(name);
    wchar_t* wtext = platform_utf8_to_wide(text);
    int ok = 0;
    if (wname && wtext) {
        // The size counts the terminator.
        DWORD bytes = (DWORD)((wcslen(wtext) + 1) * sizeof(wchar_t));
        platform_change_point("key value", name);
        ok = RegSetValueExW(h, wname, 0, REG_SZ, (const BYTE*)wtext, bytes) == ERROR_SUCCESS;
    }
    free(wname);
    free(wtext);
    return ok ? 1 : platform_key_failed(key);
}

int platform_key_set_number(PlatformKey* key, const char* name, uint32_t value)
{
    HKEY h = platform_hkey(key);
    if (!h)
        return 0;
    wchar_t* wname = platform_utf8_to_wide(name);
    DWORD data = value;
    if (wname)
        platform_change_point("key value", name);
    int ok = wname && RegSetValueExW(h, wname, 0, REG_DWORD, (const BYTE*)&data, sizeof data) ==
                          ERROR_SUCCESS;
    free(wname);
    return ok ? 1 : platform_key_failed(key);
}

int platform_key_get_text(PlatformKey* key, const char* name, char* out, int size)
{
    if (size <= 0)
        return 0;
    out[0] = 0;
    HKEY h = platform_hkey(key);
    if (!h)
        return 0;
    wchar_t* wname = platform_utf8_to_wide(name);
    if (!wname)
        return 0;
    wchar_t value[PLATFORM_REG_UNITS];
    memset(value, 0, sizeof value);
    DWORD type = 0;
    DWORD bytes = sizeof value;
    LONG result = RegQueryValueExW(h, wname, nullptr, &type, (BYTE*)value, &bytes);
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
    if (wkey && wkey[0])
        platform_change_point("delete key", key);
    int ok = wkey && wkey[0] && RegDeleteKeyW(HKEY_CURRENT_USER, wkey) == ERROR_SUCCESS;
    free(wkey);
    return ok;
}
