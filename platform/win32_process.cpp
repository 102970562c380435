// Win32 processes: opening a file or starting a program, waiting for a
// process to end, the delayed deletion of a program's own file, and DPI
// awareness.
//
// The deletion is a hidden cmd.exe from the system folder that tries until
// the file is gone; the path reaches it through its environment, never as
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

// Appends text (n units) to the growing command line; 0 when memory runs
// out or it passes the 32,767 units that CreateProcessW takes.
static int platform_command_append(wchar_t** line, size_t* length, size_t* capacity,
                                   const wchar_t* text, size_t n)
{
    if (*length + n + 1 > 32767)
        return 0;
    if (*length + n + 1 > *capacity) {
        size_t grown = *capacity ? *capacity : 256;
        while (*length + n + 1 > grown)
            grown *= 2;
        wchar_t* bigger = (wchar_t*)realloc(*line, grown * sizeof(wchar_t));
        if (!bigger)
            return 0;
        *line = bigger;
        *capacity = grown;
    }
    memcpy(*line + *length, text, n * sizeof(wchar_t));
    *length += n;
    (*line)[*length] = 0;
    return 1;
}

// Appends one argument in quotes as the C runtime and CommandLineToArgvW
// read it back: backslashes stand for themselves but before a quote, where
// each is doubled and the quote escaped, and at the end, where they are
// doubled before the closing quote.
static int platform_command_quote(wchar_t** line, size_t* length, size_t* capacity,
                                  const wchar_t* arg)
{
    if (!platform_command_append(line, length, capacity, L"\"", 1))
        return 0;
    for (const wchar_t* p = arg;; p++) {
        size_t slashes = 0;
        while (*p == L'\\') {
            slashes++;
            p++;
        }
        size_t doubled = (*p == 0 || *p == L'"') ? slashes * 2 : slashes;
        for (size_t i = 0; i < doubled; i++)
            if (!platform_command_append(line, length, capacity, L"\\", 1))
                return 0;
        if (*p == 0)
            break;
        if (*p == L'"' && !platform_command_append(line, length, capacity, L"\\", 1))
            return 0;
        if (!platform_command_append(line, length, capacity, p, 1))
            return 0;
    }
    return platform_command_append(line, length, capacity, L"\"", 1);
}

int platform_start_program(const char* program, const char* const* args, int count,
                           const char* working_folder, int* error)
{
    *error = ERROR_INVALID_PARAMETER;
    if (!program || !program[0] || count < 0)
        return 0;
    wchar_t* wprogram = platform_utf8_to_wide(program);
    wchar_t* wfolder = working_folder ? platform_utf8_to_wide(working_folder) : nullptr;
    wchar_t* line = nullptr;
    size_t length = 0, capacity = 0;
    // The program's own name first: quotes around it, nothing escaped (a
    // path holds no quote).
    int ok = wprogram && wprogram[0] && (!working_folder || wfolder) &&
             platform_command_append(&line, &length, &capacity, L"\"", 1) &&
             platform_command_append(&line, &length, &capacity, wprogram, wcslen(wprogram)) &&
             platform_command_append(&line, &length, &capacity, L"\"", 1);
    for (int i = 0; ok && i < count; i++) {
        wchar_t* warg = platform_utf8_to_wide(args[i] ? args[i] : "");
        ok = warg && platform_command_append(&line, &length, &capacity, L" ", 1) &&
             platform_command_quote(&line, &length, &capacity, warg);
        free(warg);
    }
    if (ok) {
        STARTUPINFOW startup;
        memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        memset(&process, 0, sizeof process);
        ok = CreateProcessW(wprogram, line, nullptr, nullptr, FALSE, 0, nullptr,
                            (wfolder && wfolder[0]) ? wfolder : nullptr, &startup, &process) != 0;
        *error = ok ? 0 : (int)GetLastError();
        if (ok) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    free(line);
    free(wprogram);
    free(wfolder);
    return ok;
}

uint32_t platform_process_id()
{
    return (uint32_t)GetCurrentProcessId();
}

int platform_wait_process_end(uint32_t id, int wait_ms)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, (DWORD)id);
    if (!process)
        return 1; // no such process (or none that can be waited for)
    DWORD got = WaitForSingleObject(process, wait_ms < 0 ? 0 : (DWORD)wait_ms);
    CloseHandle(process);
    return got == WAIT_OBJECT_0;
}

int platform_running_program_deletable()
{
    return 0;
}

// The hidden command that deletes a program's own file once the program has
// ended. The path reaches it through a variable of the environment that it
// inherits, never as command text: cmd expands it once and does not parse
// the value again, so a folder named like "%TEMP%" or holding "&" stays that
// folder. Delayed expansion is switched off, so "!" is plain text too.
//
// A running program's file cannot be deleted, and the program may stay open
// for as long as the player reads its last page: the command tries at once
// and then about once a second (two loopback pings; cmd has no shorter wait
// that works without a console), 60 times at most, until the file is gone.
// The loop counter is used once before the path variable, so that no stray
// "%" stands between the loop's own and the path's (on the command line cmd
// leaves an unknown "%...%" as it stands).
static const wchar_t platform_delete_command[] =
    L"\\cmd.exe\" /d /v:off /c for /l %i in (1,1,60) do (set QLBK_UNINSTALL_TRY=%i& "
    L"del /f /q \"%QLBK_UNINSTALL_FILE%\" >nul 2>nul & "
    L"if not exist \"%QLBK_UNINSTALL_FILE%\" exit & "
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

int platform_delete_after_exit(const char* path)
{
    wchar_t* wpath = platform_command_path(path);
    int ok = 0;
    wchar_t system[MAX_PATH];
    UINT system_length = GetSystemDirectoryW(system, MAX_PATH);
    if (wpath && wpath[0] && system_length > 0 && system_length < MAX_PATH &&
        SetEnvironmentVariableW(L"QLBK_UNINSTALL_FILE", wpath)) {
        // "<system>\cmd.exe" from the system folder, never a cmd.exe found
        // beside the program; it runs in the system folder so that its
        // working folder keeps no folder of ours alive.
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
    return ok;
}

void platform_set_dpi_aware()
{
    SetProcessDPIAware();
}
