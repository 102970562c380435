// Win32 processes: opening a file or starting a program through the shell,
// the delayed deletion of the uninstaller's own file, and DPI awareness.
//
// The deletion is a hidden cmd.exe from the system folder that tries until
// the file is gone; the paths reach it through its environment, never as
// command text.
#include "win32_shared.h"

#include <shellapi.h>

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

// The hidden command that deletes the uninstaller, then the log that lists
// it, and its folder. The paths reach it through variables of the
// environment that it inherits, never
// as command text: cmd expands each once and does not parse the value again,
// so a folder named like "%TEMP%" or holding "&" stays that folder. Delayed
// expansion is switched off, so "!" is plain text too.
//
// A running program's file cannot be deleted, and the program may stay open
// for as long as the player reads its last page: the command tries at once
// and then about once a second (two loopback pings; cmd has no shorter wait
// that works without a console), 60 times at most, until the file is gone;
// only then does it delete the log and remove the folder, which goes when
// it is empty. The
// loop counter is used once before the first path variable, so that no
// stray "%" stands between the loop's own and the paths' (on the command
// line cmd leaves an unknown "%...%" as it stands).
static const wchar_t platform_delete_command[] =
    L"\\cmd.exe\" /d /v:off /c for /l %i in (1,1,60) do (set QLBK_UNINSTALL_TRY=%i& "
    L"del /f /q \"%QLBK_UNINSTALL_FILE%\" >nul 2>nul & "
    L"if not exist \"%QLBK_UNINSTALL_FILE%\" (del /f /q \"%QLBK_UNINSTALL_THEN%\" >nul 2>nul & "
    L"rmdir \"%QLBK_UNINSTALL_DIR%\" >nul 2>nul & exit) & "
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

int platform_delete_after_exit(const char* path, const char* then_path, const char* folder)
{
    wchar_t* wpath = platform_command_path(path);
    // Without a second file, the first stands in for it (deleted already).
    wchar_t* wthen = platform_command_path(then_path && then_path[0] ? then_path : path);
    wchar_t* wfolder = platform_command_path(folder);
    int ok = 0;
    wchar_t system[MAX_PATH];
    UINT system_length = GetSystemDirectoryW(system, MAX_PATH);
    if (wpath && wthen && wfolder && wpath[0] && wfolder[0] && system_length > 0 &&
        system_length < MAX_PATH &&
        SetEnvironmentVariableW(L"QLBK_UNINSTALL_FILE", wpath) &&
        SetEnvironmentVariableW(L"QLBK_UNINSTALL_THEN", wthen) &&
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
    free(wthen);
    free(wfolder);
    return ok;
}

void platform_set_dpi_aware()
{
    SetProcessDPIAware();
}
