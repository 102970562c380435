// POSIX processes: opening a file or starting a program, waiting for a
// process to end, and the deletion of a running program's own file.
//
// Programs are started directly, never through a shell (a file that is not
// a program goes to xdg-open), in a detached process: a child forks the
// process and ends at once, so no zombie is left behind and the started
// program belongs to init. A child makes only async-signal-safe calls
// between fork and exec.
#include "posix_shared.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The highest descriptor number that a child closes before it runs another
// program (taken before forking; the child may only make async-signal-safe
// calls).
static int platform_fd_limit()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > 65536)
        return 65536;
    return (int)limit.rlim_cur;
}

// In a forked child: an empty signal mask, standard input from /dev/null,
// and every other descriptor but keep closed.
static void platform_child_prepare(int fd_limit, int keep)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0)
        dup2(null, 0);
    for (int fd = 3; fd < fd_limit; fd++)
        if (fd != keep)
            close(fd);
}

// Waits for a direct child, through interruptions; 1 when it exited with 0.
static int platform_wait_ok(pid_t child)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(child, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Forks a detached process: a child forks it and ends at once, so it belongs
// to init and leaves no zombie, in a session of its own and prepared by
// platform_child_prepare. Returns 0 in the detached process, the child's id
// in the caller (wait for it with platform_wait_ok), -1 when fork failed.
static pid_t platform_fork_detached(int keep)
{
    int fd_limit = platform_fd_limit();
    pid_t child = fork();
    if (child != 0)
        return child;
    pid_t grandchild = fork();
    if (grandchild != 0)
        _exit(grandchild < 0 ? 1 : 0);
    setsid();
    platform_child_prepare(fd_limit, keep);
    return 0;
}

// Starts program (a path) with argv in folder (null: ours), in a detached
// process. 1 when the program was started (its exec succeeded); 0 with why
// in *error when error is given.
static int platform_spawn_detached(const char* program, char* const argv[], const char* folder,
                                   int* error = nullptr)
{
    int report[2];
    if (pipe(report) != 0) {
        if (error)
            *error = errno;
        return 0;
    }
    fcntl(report[0], F_SETFD, FD_CLOEXEC);
    fcntl(report[1], F_SETFD, FD_CLOEXEC);
    pid_t child = platform_fork_detached(report[1]);
    if (child < 0) {
        if (error)
            *error = errno;
        close(report[0]);
        close(report[1]);
        return 0;
    }
    if (child == 0) {
        int why = 0;
        if (folder && folder[0] && chdir(folder) != 0)
            why = errno;
        else {
            execv(program, argv);
            why = errno;
        }
        // Tell the parent why; the pipe closes unread when exec succeeds.
        ssize_t written = write(report[1], &why, sizeof why);
        (void)written;
        _exit(127);
    }
    close(report[1]);
    int started = platform_wait_ok(child);
    int why = 0;
    ssize_t n;
    do {
        n = read(report[0], &why, sizeof why);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (error)
        *error = n > 0 ? why : started ? 0 : ECHILD;
    return started && n == 0;
}

// Finds a program by name in $PATH, as exec would; 1 with its path in out.
static int platform_find_in_path(const char* name, char* out, size_t size)
{
    const char* path = getenv("PATH");
    if (!path || !path[0])
        path = "/usr/local/bin:/usr/bin:/bin";
    while (*path) {
        const char* end = strchr(path, ':');
        size_t n = end ? (size_t)(end - path) : strlen(path);
        int m = n ? snprintf(out, size, "%.*s/%s", (int)n, path, name)
                  : snprintf(out, size, "./%s", name);
        struct stat st;
        if (m > 0 && (size_t)m < size && stat(out, &st) == 0 && S_ISREG(st.st_mode) &&
            access(out, X_OK) == 0)
            return 1;
        path += n;
        if (*path == ':')
            path++;
    }
    out[0] = 0;
    return 0;
}

int platform_shell_open(const char* path, const char* working_folder)
{
    if (!path || !path[0])
        return 0;
    // A relative path names a file from our folder, whatever folder the
    // program then runs in.
    char full[PLATFORM_PATH_MAX];
    if (!platform_absolute(full, sizeof full, path))
        return 0;
    struct stat st;
    if (stat(full, &st) == 0 && S_ISREG(st.st_mode) && access(full, X_OK) == 0) {
        char* argv[] = {full, nullptr};
        return platform_spawn_detached(full, argv, working_folder);
    }
    char opener[PLATFORM_PATH_MAX];
    if (!platform_find_in_path("xdg-open", opener, sizeof opener))
        return 0;
    char* argv[] = {opener, full, nullptr};
    return platform_spawn_detached(opener, argv, working_folder);
}

// Whether the process whose status file is at stat_path (/proc/PID/stat)
// still runs: it exists and is not a zombie. Only async-signal-safe calls.
static int platform_process_running(pid_t pid, const char* stat_path)
{
    if (kill(pid, 0) != 0 && errno != EPERM)
        return 0;
    int fd = open(stat_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 1; // no /proc: kill's answer stands
    char text[512];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return 1;
    text[n] = 0;
    // "PID (name) S ...": the state follows the last ')'.
    const char* close_paren = strrchr(text, ')');
    return !(close_paren && close_paren[1] == ' ' && close_paren[2] == 'Z');
}

int platform_start_program(const char* program, const char* const* args, int count,
                           const char* working_folder, int* error)
{
    char* argv[18];
    *error = E2BIG;
    if (!program || !program[0] || count < 0 || count > 16)
        return 0;
    argv[0] = (char*)program;
    for (int i = 0; i < count; i++)
        argv[1 + i] = (char*)args[i];
    argv[1 + count] = nullptr;
    return platform_spawn_detached(program, argv, working_folder, error);
}

uint32_t platform_process_id()
{
    return (uint32_t)getpid();
}

int platform_wait_process_end(uint32_t id, int wait_ms)
{
    // 0 is no process (kill would ask about our whole group).
    if (id == 0 || id > 0x7FFFFFFFu)
        return 1;
    char stat_path[64];
    snprintf(stat_path, sizeof stat_path, "/proc/%lu/stat", (unsigned long)id);
    for (int waited = 0;; waited += 50) {
        if (!platform_process_running((pid_t)id, stat_path))
            return 1;
        if (waited >= wait_ms)
            return 0;
        struct timespec pause = {0, 50000000L};
        nanosleep(&pause, nullptr);
    }
}

int platform_running_program_deletable()
{
    return 1;
}

int platform_delete_after_exit(const char* path)
{
    if (!path || !path[0])
        return 0;
    // A running program's file may go at once; nothing is left for later.
    platform_delete_file(path);
    struct stat gone;
    return lstat(path, &gone) != 0 && errno == ENOENT;
}

// DPI awareness is a setting of a Windows process; there is none to make here.
void platform_set_dpi_aware()
{
}
