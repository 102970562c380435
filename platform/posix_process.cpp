// POSIX processes: opening a file or starting a program, and the delayed
// deletion of the uninstaller's own file.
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

// In a forked child: an empty signal mask, standard input (and, when quiet,
// the output streams) from /dev/null, and every other descriptor but keep
// closed.
static void platform_child_prepare(int fd_limit, int keep, int quiet)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        if (quiet) {
            dup2(null, 1);
            dup2(null, 2);
        }
    }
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
static pid_t platform_fork_detached(int keep, int quiet)
{
    int fd_limit = platform_fd_limit();
    pid_t child = fork();
    if (child != 0)
        return child;
    pid_t grandchild = fork();
    if (grandchild != 0)
        _exit(grandchild < 0 ? 1 : 0);
    setsid();
    platform_child_prepare(fd_limit, keep, quiet);
    return 0;
}

// Starts program (a path) with argv in folder (null: ours), in a detached
// process. 1 when the program was started (its exec succeeded).
static int platform_spawn_detached(const char* program, char* const argv[], const char* folder)
{
    int report[2];
    if (pipe(report) != 0)
        return 0;
    fcntl(report[0], F_SETFD, FD_CLOEXEC);
    fcntl(report[1], F_SETFD, FD_CLOEXEC);
    pid_t child = platform_fork_detached(report[1], 0);
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return 0;
    }
    if (child == 0) {
        int error = 0;
        if (folder && folder[0] && chdir(folder) != 0)
            error = errno;
        else {
            execv(program, argv);
            error = errno;
        }
        // Tell the parent why; the pipe closes unread when exec succeeds.
        ssize_t written = write(report[1], &error, sizeof error);
        (void)written;
        _exit(127);
    }
    close(report[1]);
    int started = platform_wait_ok(child);
    int error = 0;
    ssize_t n;
    do {
        n = read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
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
                           const char* working_folder)
{
    char* argv[18];
    if (!program || !program[0] || count < 0 || count > 16)
        return 0;
    argv[0] = (char*)program;
    for (int i = 0; i < count; i++)
        argv[1 + i] = (char*)args[i];
    argv[1 + count] = nullptr;
    return platform_spawn_detached(program, argv, working_folder);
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

int platform_delete_after_exit(const char* path, const char* then_path, const char* folder)
{
    if (!path || !path[0] || !folder || !folder[0])
        return 0;
    // POSIX lets a running program's file go at once; as on Windows, our
    // own file waits until this program has ended, so that the folder is
    // removed only then. Any other file goes at once.
    pid_t waited = 0;
    struct stat own, target;
    if (stat("/proc/self/exe", &own) == 0 && stat(path, &target) == 0 &&
        own.st_dev == target.st_dev && own.st_ino == target.st_ino)
        waited = getpid();
    char stat_path[64];
    snprintf(stat_path, sizeof stat_path, "/proc/%ld/stat", (long)waited);

    // Detached and quiet, holding no folder and no descriptor of ours but
    // the setup lock's, when held: no other setup changes the folder until
    // this is done.
    pid_t child = platform_fork_detached(platform_setup_lock_fd(), 1);
    if (child < 0)
        return 0;
    if (child == 0) {
        if (chdir("/") != 0)
            _exit(1);
        // Every half second for at most a minute.
        for (int tries = 0; waited && tries < 120 && platform_process_running(waited, stat_path);
             tries++) {
            struct timespec half = {0, 500000000L};
            while (nanosleep(&half, &half) != 0 && errno == EINTR) {
            }
        }
        unlink(path);
        struct stat gone;
        if (then_path && then_path[0] && lstat(path, &gone) != 0 && errno == ENOENT)
            unlink(then_path);
        rmdir(folder);
        _exit(0);
    }
    return platform_wait_ok(child);
}

// DPI awareness is a setting of a Windows process; there is none to make here.
void platform_set_dpi_aware()
{
}
