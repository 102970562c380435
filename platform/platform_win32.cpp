// Win32 implementation of the platform interface: the registry, shortcuts,
// dialogs and processes (the other concerns stand in win32_*.cpp files).
//
// The shell link and the folder picker are COM objects; each call enters and
// leaves its own single-threaded apartment. The dialogs are owned by the
// native window that SDL gives for the SDL window passed in, the one use of
// SDL here.
#include "win32_shared.h"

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
