// The process and the system the tests run on (system.h).
#include "system.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32
// Converts UTF-8 to wide text in two passes: the first call returns the length in wide units,
// terminator included, and the second fills the buffer. When the conversion fails (units 0), the
// buffer holds a single zero unit, so the result is empty.
static std::wstring test_wide(const char* text)
{
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(units > 0 ? (size_t)units : 1, L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], units);
    // Cuts off the terminator that the -1 length counted, and anything after an embedded zero.
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

// The reverse of test_wide: wide text to UTF-8, in the same two passes, and empty when the
// conversion fails.
static std::string test_utf8(const wchar_t* wide)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? (size_t)bytes : 1, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], bytes, nullptr, nullptr);
    text.resize(strlen(text.c_str()));
    return text;
}
#endif

void test_set_env(const char* name, const char* value)
{
#ifdef _WIN32
    // The C runtime's copy, then the process's own block.
    _putenv_s(name, value ? value : "");
    // A null value removes the variable from the process block. The temporary wide strings live
    // until the call returns.
    SetEnvironmentVariableW(test_wide(name).c_str(), value ? test_wide(value).c_str() : nullptr);
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

// Whether name is set, with its value in *value.
static bool test_get_env(const char* name, std::string* value)
{
#ifdef _WIN32
    const std::wstring wide_name = test_wide(name);
    // Cleared first, so that an error left over from an earlier call is not read as this one's.
    SetLastError(0);
    const DWORD units = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (units == 0) {
        value->clear();
        return GetLastError() != ERROR_ENVVAR_NOT_FOUND; // set but empty
    }
    // With a zero-size buffer, the call returned the length with the terminator, so units has room
    // for the whole value and its zero.
    std::wstring wide(units, L'\0');
    GetEnvironmentVariableW(wide_name.c_str(), &wide[0], units);
    *value = test_utf8(wide.c_str());
    return true;
#else
    // getenv returns null for an unset variable and "" for an empty one, which keeps the two cases
    // apart.
    const char* text = getenv(name);
    *value = text ? text : "";
    return text != nullptr;
#endif
}

SavedEnv::SavedEnv(std::initializer_list<const char*> names)
{
    // Each name's state is taken now. A name listed twice gives two entries holding the same
    // state.
    for (const char* name : names) {
        Variable v;
        v.name = name;
        v.set = test_get_env(name, &v.value);
        saved.push_back(v);
    }
}

// Puts the variables back in list order: one that was unset is removed again, and the others get
// their saved value.
SavedEnv::~SavedEnv()
{
    for (const Variable& v : saved)
        test_set_env(v.name.c_str(), v.set ? v.value.c_str() : nullptr);
}

std::string test_change_folder(const std::string& path)
{
#ifdef _WIN32
    wchar_t here[1024];
    const DWORD n = GetCurrentDirectoryW(1024, here);
    // A return of 1024 or more means the buffer was too small. In that case the folder is left
    // unchanged and "" is returned.
    if (n == 0 || n >= 1024 || !SetCurrentDirectoryW(test_wide(path.c_str()).c_str()))
        return std::string();
    return test_utf8(here);
#else
    char here[4096];
    // The old folder is read before chdir, so a failed getcwd never leaves the process in a new
    // folder.
    if (!getcwd(here, sizeof here) || chdir(path.c_str()) != 0)
        return std::string();
    return here;
#endif
}

int test_pid()
{
#ifdef _WIN32
    return (int)_getpid();
#else
    return (int)getpid();
#endif
}

bool test_start_program(const std::string& program, const std::vector<std::string>& args,
                        TestProcess* process)
{
    // Cleared first, so after a failed start, wait returns -1 and kill does nothing.
    process->handle = 0;
#ifdef _WIN32
    // Each argument quoted, its backslashes before a quote doubled, as the
    // C runtime's parser takes them apart again.
    std::wstring line;
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    for (const std::string& arg : all) {
        const std::wstring wide = test_wide(arg.c_str());
        line += line.empty() ? L"\"" : L" \"";
        size_t slashes = 0;
        for (wchar_t c : wide) {
            if (c == L'\\') {
                slashes++;
                continue;
            }
            // A run of backslashes before a quote becomes 2n+1 backslashes. For example, a\"b
            // becomes a\\\"b. Backslashes before any other character stay as they are.
            line.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
            slashes = 0;
            line += c;
        }
        line.append(slashes * 2, L'\\');
        line += L'"';
    }
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    memset(&info, 0, sizeof info);
    if (!CreateProcessW(test_wide(program.c_str()).c_str(), &line[0], nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &info))
        return false;
    // Only the process handle is kept, so the thread handle is closed at once.
    CloseHandle(info.hThread);
    process->handle = (long long)(intptr_t)info.hProcess;
    return true;
#else
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Flushing every C stream before fork keeps buffered output from being written twice, once by
    // each process.
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the atexit handlers and the stream flushing
        // that the child inherited from the parent.
        _exit(127);
    }
    process->handle = child;
    return true;
#endif
}

int test_wait_program(TestProcess* process)
{
    // A handle of 0 means the program was never started or has already been waited on.
    if (!process->handle)
        return -1;
#ifdef _WIN32
    HANDLE handle = (HANDLE)(intptr_t)process->handle;
    DWORD code = 0;
    int status = WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0 &&
                         GetExitCodeProcess(handle, &code)
                     ? (int)code
                     : -1;
    // The handle is closed whether or not the wait succeeded, because the handle is cleared below.
    CloseHandle(handle);
#else
    int raw = 0;
    pid_t got;
    // The wait is retried when a signal interrupts it.
    do {
        got = waitpid((pid_t)process->handle, &raw, 0);
    } while (got < 0 && errno == EINTR);
    // Example: a child ended by SIGKILL (9) gives 128 + 9 = 137.
    int status = got != (pid_t)process->handle ? -1
                 : WIFEXITED(raw)            ? WEXITSTATUS(raw)
                 : WIFSIGNALED(raw)          ? 128 + WTERMSIG(raw)
                                             : -1;
#endif
    // Cleared, so a second wait returns -1 and a later kill does nothing.
    process->handle = 0;
    return status;
}

void test_kill_program(TestProcess* process)
{
    if (!process->handle)
        return;
#ifdef _WIN32
    // The exit code 137 matches the POSIX status of a SIGKILL, 128 + 9.
    TerminateProcess((HANDLE)(intptr_t)process->handle, 137);
#else
    // The child is not reaped here. test_wait_program still collects its status.
    kill((pid_t)process->handle, SIGKILL);
#endif
}

int test_run_program(const std::string& program, const std::vector<std::string>& args)
{
    TestProcess process;
    return test_start_program(program, args, &process) ? test_wait_program(&process) : -1;
}

bool test_under_wine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

#ifdef _WIN32
PermissionsApply::PermissionsApply() {}
PermissionsApply::~PermissionsApply() {}
#else
// The capabilities that let root past file permissions.
static const int test_override_caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// Sets (on) or clears the override capabilities in the effective set; the
// permitted set keeps them, so they can come back.
static bool test_set_override_caps(bool on)
{
    // Version 3 takes two 32-bit data words, which cover capabilities 0-63. Pid 0 means the
    // calling thread.
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // Example: capability 1 sets bit 1 << 1 in data[0]. A capability above 31 goes to data[1].
    for (int cap : test_override_caps) {
        if (on)
            data[cap / 32].effective |= 1u << (cap % 32);
        else
            data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, data) == 0;
}

PermissionsApply::PermissionsApply()
{
    // Without root, file permissions already apply, so nothing needs changing.
    if (geteuid() != 0) {
        active = true;
        return;
    }
    // dropped is true only when capset succeeded, so the destructor restores only what was taken
    // out.
    dropped = test_set_override_caps(false);
    active = dropped;
}

PermissionsApply::~PermissionsApply()
{
    if (dropped)
        test_set_override_caps(true);
}
#endif

#ifdef _WIN32
bool test_small_disk(const std::string&, int, bool)
{
    return false;
}
#else
bool test_small_disk(const std::string& path, int kib, bool read_only)
{
    // The process's own view of the mounts, once, that no mount of it
    // reaches the rest of the machine.
    static int own_namespace = -1;
    // -1 means not tried yet, so unshare is attempted once per process. Making / recursively
    // private keeps later mounts from spreading back to the parent namespace.
    if (own_namespace < 0)
        own_namespace = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!own_namespace)
        return false;
    // A failed mkdir, for example because the folder already exists, is ignored. mount fails if
    // the folder is still missing.
    mkdir(path.c_str(), 0755);
    // Example: kib 64 gives "size=64k".
    const std::string size = "size=" + std::to_string(kib) + "k";
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, size.c_str()) != 0)
        return false;
    // The tmpfs is made writable first, then remounted read-only with the same size.
    return !read_only ||
           mount("tmpfs", path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, size.c_str()) == 0;
}
#endif
