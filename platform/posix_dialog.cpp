// POSIX dialogs: the open-file and folder pickers, through zenity or,
// when it is missing, kdialog.
//
// The dialog program runs with its output read through a pipe: the path it
// prints is the choice, and a non-zero exit a cancel. No window handle
// reaches these programs, so the owner window is not used here.
#include "posix_shared.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Runs a dialog program (argv[0] found in $PATH) and takes the path that it
// prints. -1 when the program cannot be started, 1 with the path in out, 0
// when the player cancelled or the path does not fit.
static int platform_run_dialog(char* const argv[], char* out, int size)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return -1;
    fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return -1;
    }
    char text[PLATFORM_PATH_MAX + 2];
    size_t length = 0;
    int overflow = 0;
    for (;;) {
        char chunk[1024];
        ssize_t n = read(pipe_fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (length + (size_t)n >= sizeof text) {
            overflow = 1;
            continue; // keep draining so the program can end
        }
        memcpy(text + length, chunk, (size_t)n);
        length += (size_t)n;
    }
    close(pipe_fds[0]);
    int status = 0;
    pid_t r;
    do {
        r = waitpid(child, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != child || !WIFEXITED(status))
        return 0;
    if (WEXITSTATUS(status) == 127) // the program was there but could not run
        return -1;
    if (WEXITSTATUS(status) != 0 || overflow)
        return 0;
    text[length] = 0;
    if (length > 0 && text[length - 1] == '\n')
        text[--length] = 0;
    if (length == 0 || memchr(text, 0, length) || strchr(text, '\n'))
        return 0;
    return platform_copy_text(out, size, text);
}

// The folder a kdialog starts in: the home folder, else the current one.
static void platform_dialog_start(char* out, size_t size)
{
    if (!platform_home(out, size))
        platform_copy_text(out, (int)size, ".");
}

// zenity first, else kdialog; folders when pick_folder is set.
static int platform_pick(const char* title, int pick_folder, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    char zenity_title[1024];
    snprintf(zenity_title, sizeof zenity_title, "--title=%s", title ? title : "");
    char zenity[] = "zenity";
    char selection[] = "--file-selection";
    char directory[] = "--directory";
    char filter_rom[] = "--file-filter=NES ROM (.nes, .zip) | *.nes *.zip";
    char filter_all[] = "--file-filter=All files | *";
    char* zenity_file[] = {zenity, selection, zenity_title, filter_rom, filter_all, nullptr};
    char* zenity_folder[] = {zenity, selection, directory, zenity_title, nullptr};
    int result = platform_run_dialog(pick_folder ? zenity_folder : zenity_file, out, size);
    if (result >= 0)
        return result;

    char kdialog[] = "kdialog";
    char title_option[] = "--title";
    char kdialog_title[1024];
    snprintf(kdialog_title, sizeof kdialog_title, "%s", title ? title : "");
    char open_file[] = "--getopenfilename";
    char open_folder[] = "--getexistingdirectory";
    char start[PLATFORM_PATH_MAX];
    platform_dialog_start(start, sizeof start);
    char filters[] = "*.nes *.zip|NES ROM (.nes, .zip)\n*|All files";
    char* kdialog_file[] = {kdialog, title_option, kdialog_title, open_file, start, filters,
                            nullptr};
    char* kdialog_folder[] = {kdialog, title_option, kdialog_title, open_folder, start, nullptr};
    result = platform_run_dialog(pick_folder ? kdialog_folder : kdialog_file, out, size);
    if (result < 0)
        result = 0;
    if (!result && size > 0)
        out[0] = 0;
    return result;
}

int platform_pick_file(SDL_Window* owner, const char* title, char* out, int size)
{
    (void)owner; // the dialog programs take no window handle
    return platform_pick(title, 0, out, size);
}

int platform_pick_folder(SDL_Window* owner, const char* title, char* out, int size)
{
    (void)owner;
    return platform_pick(title, 1, out, size);
}
