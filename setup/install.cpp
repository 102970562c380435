// The install worker: writes the install layout into the chosen folder.
//
// ActionStartInstall readies install_job with install_prepare (progress 0,
// running, no error text, the verified image and the shortcut options) and
// starts install_thread on its own thread. The worker creates the folder
// and its parents, then writes, in this order, the game program, README.txt,
// the verified cartridge image (under the name the game program tries first,
// QLBK_CART_FILE) and a copy of the running setup program as the
// uninstaller, saves the shortcuts the player kept and writes the per-user
// uninstall entry. The folder is first made into the full path the system
// names it by, and that text is what is written, logged and registered; a
// folder whose layout names hold files that no install of ours wrote is
// refused before anything is written. Every file written successfully gets
// one line with its full path in install.log, which never lists itself and
// is merged: the lines of the folder's earlier log whose files are still
// there come first, so that the log lists everything any install wrote there
// and a later removal still finds it. There is no rollback: a failed install
// leaves whatever it wrote.
//
// Hand-over to the interface thread: status and progress are atomics, and
// status is stored last (after the error text is written and the log is
// closed), so the interface thread reads error_text only after it has seen
// the final status and joined the worker. status_text is copied under
// status_lock, a mutex that the first caller of either text function makes;
// that first creation is guarded by a spinlock, so whichever thread comes
// first makes it exactly once. If the mutex cannot be made, the spinlock
// itself guards the copies.
//
// Everything that touches the operating system goes through the platform
// layer (shortcuts enter and leave their own COM apartment there).
#include "install.h"

#include <string.h>

#include "assets.h"
#include "contract.h"
#include "platform.h"
#include "uninstall.h"

InstallJob install_job;

// Guards the creation of install_job.status_lock (and the copies, when no
// mutex could be made).
static SDL_SpinLock install_status_spin;

// ---- status text hand-over ----

// The mutex around status_text, made by the first caller.
static SDL_mutex* install_status_mutex()
{
    SDL_AtomicLock(&install_status_spin);
    if (!install_job.status_lock)
        install_job.status_lock = SDL_CreateMutex();
    SDL_mutex* mutex = install_job.status_lock;
    SDL_AtomicUnlock(&install_status_spin);
    return mutex;
}

void install_set_status_text(const char* text)
{
    SDL_mutex* mutex = install_status_mutex();
    if (mutex)
        SDL_LockMutex(mutex);
    else
        SDL_AtomicLock(&install_status_spin);
    snprintf(install_job.status_text, sizeof install_job.status_text, "%s", text);
    if (mutex)
        SDL_UnlockMutex(mutex);
    else
        SDL_AtomicUnlock(&install_status_spin);
}

void install_get_status_text(char* out, int size)
{
    if (size <= 0)
        return;
    SDL_mutex* mutex = install_status_mutex();
    if (mutex)
        SDL_LockMutex(mutex);
    else
        SDL_AtomicLock(&install_status_spin);
    snprintf(out, (size_t)size, "%s", install_job.status_text);
    if (mutex)
        SDL_UnlockMutex(mutex);
    else
        SDL_AtomicUnlock(&install_status_spin);
}

// ---- files, shortcuts, entry values ----

// The lines of the folder's earlier log whose files are still there: the
// new log starts with them, so that it lists everything any install wrote
// there (the worker's alone).
static InstallLogLines install_earlier;

// Appends one written file's path to the install log, when one is open,
// unless the earlier log already lists it.
static void install_log_path(const char* path)
{
    if (install_job.log && !install_log_lines_has(&install_earlier, path))
        fprintf(install_job.log, "%s\n", path);
}

int install_write_file(const char* folder, const char* name, const void* data, int64_t length)
{
    char path[1300];
    int n = snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, name);
    if (n < 0 || n >= (int)sizeof path)
        return 0; // a cut path would name another file
    if (length < 0 || (length > 0 && !data))
        return 0;
    FILE* file = platform_fopen(path, "wb");
    if (!file)
        return 0;
    size_t written = length > 0 ? fwrite(data, 1, (size_t)length, file) : 0;
    int closed = fclose(file) == 0;
    if (written != (size_t)length || !closed)
        return 0;
    install_log_path(path);
    return 1;
}

void install_make_shortcut(const char* link_path, const char* target, const char* working_folder)
{
    if (platform_make_shortcut(link_path, target, working_folder, SETUP_TITLE))
        install_log_path(link_path);
}

void install_set_reg_string(PlatformKey* key, const char* name, const char* text)
{
    platform_key_set_text(key, name, text);
}

// ---- the worker ----

void install_prepare(const uint8_t* image, int32_t image_size, int desktop_shortcut,
                     int start_menu_shortcut)
{
    install_job.image = image;
    install_job.image_size = image_size;
    install_job.desktop_shortcut = desktop_shortcut;
    install_job.start_menu_shortcut = start_menu_shortcut;
    install_job.progress.store(0.0f);
    install_job.status.store(InstallRunning);
    install_job.error_text[0] = 0;
}

// Ends the worker with a failure: the error text first, then the log is
// closed, and the status is stored last.
static int install_fail(const char* text)
{
    snprintf(install_job.error_text, sizeof install_job.error_text, "%s", text);
    if (install_job.log) {
        fclose(install_job.log);
        install_job.log = nullptr;
    }
    install_job.status.store(InstallFailed);
    return 0;
}

// Creates every missing folder along path (drive prefixes such as "C:" are
// left alone), then the folder itself; every result is ignored.
static void install_make_folders(const char* path)
{
    char prefix[1024];
    for (int i = 1; path[i] && i < (int)sizeof prefix; i++) {
        if (path[i] != '\\' && path[i] != '/')
            continue;
        if (i == 2 && path[1] == ':')
            continue;
        memcpy(prefix, path, (size_t)i);
        prefix[i] = 0;
        platform_make_folder(prefix);
    }
    platform_make_folder(path);
}

// Saves one shortcut named after the title in a known folder; skipped when
// that folder cannot be had (the link would otherwise land at the root).
static void install_shortcut_in(int csidl, const char* game_path, const char* folder)
{
    char link_path[1500];
    if (setup_shortcut_path(csidl, link_path, sizeof link_path))
        install_make_shortcut(link_path, game_path, folder);
}

// The per-user uninstall entry with its nine values, in this order.
static void install_write_entry(const char* folder, const char* game_path,
                                const char* uninstaller_path)
{
    PlatformKey key;
    if (!platform_key_open(QLBK_UNINSTALL_KEY, 1, &key))
        return;
    char display_name[200];
    snprintf(display_name, sizeof display_name, "%s (native PC edition)", SETUP_TITLE);
    char uninstall_string[1400];
    snprintf(uninstall_string, sizeof uninstall_string, "\"%s\" /uninstall", uninstaller_path);
    install_set_reg_string(&key, "DisplayName", display_name);
    install_set_reg_string(&key, "DisplayIcon", game_path);
    install_set_reg_string(&key, "UninstallString", uninstall_string);
    install_set_reg_string(&key, "InstallLocation", folder);
    install_set_reg_string(&key, "Publisher", "Personal native recompile");
    install_set_reg_string(&key, "DisplayVersion", "1.0");
    platform_key_set_number(&key, "NoModify", 1);
    platform_key_set_number(&key, "NoRepair", 1);
    platform_key_set_number(&key, "EstimatedSize", game_program_size / 1024 + 400);
    platform_key_close(&key);
}

// The names of the install layout in the folder, which no install may
// take from anyone else.
static const char* const install_layout_names[] = {SETUP_GAME_FILE, "README.txt", QLBK_CART_FILE,
                                                   SETUP_UNINSTALLER_FILE};
// The longest of them with its separator, for the path bound.
enum { INSTALL_LONGEST_NAME = sizeof(QLBK_CART_FILE) };

// 1 when line names a file that an install writes: one of the layout's
// names in folder (by identity, however the line spells the folder), or one
// of the two shortcuts exactly as an install forms them.
static int install_writes(const char* folder, const char* line)
{
    for (const char* name : install_layout_names) {
        char path[1300];
        snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, name);
        if (platform_same_file(line, path))
            return 1;
    }
    const int links[] = {PLATFORM_FOLDER_DESKTOP, PLATFORM_FOLDER_PROGRAMS};
    for (int csidl : links) {
        char link[1500];
        if (setup_shortcut_path(csidl, link, sizeof link) && strcmp(line, link) == 0)
            return 1;
    }
    return 0;
}

// Reads the folder's earlier log into install_earlier: each line that names
// a file an install writes and that is still there. Any other line (a log
// that another program left in the folder, say) is not taken over, so the
// removal never deletes what it names.
static void install_read_earlier_log(const char* folder, const char* log_path)
{
    install_earlier.count = 0;
    FILE* log = platform_fopen(log_path, "r");
    if (!log)
        return;
    char line[INSTALL_LOG_LINE_MAX + 1];
    while (install_log_next_line(log, line))
        if (setup_path_exists(line) && install_writes(folder, line))
            install_log_lines_add(&install_earlier, line);
    fclose(log);
}

// 1 when the folder holds something under a name of the layout that no
// install of ours wrote: not the registered install, and not listed (by
// identity) in the folder's own log.
static int install_folder_taken(const char* folder)
{
    char location[1024];
    if (uninstall_registered(folder, location, sizeof location))
        return 0;
    for (const char* name : install_layout_names) {
        char path[1300];
        snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, name);
        if (!setup_path_exists(path))
            continue;
        int listed = 0;
        for (int i = 0; i < install_earlier.count && !listed; i++)
            listed = platform_same_file(install_earlier.line[i], path);
        if (!listed)
            return 1;
    }
    return 0;
}

int install_thread(void*)
{
    // 1. The worker's own copy of the folder, as the system names it: that
    // text is what is made, written, logged and registered.
    char folder[1024];
    install_set_status_text("Creating folder");
    install_earlier.count = 0;
    int normalised = platform_full_path(install_job.folder, folder, sizeof folder);
    size_t length = strlen(folder);
    if (length > 1 && (folder[length - 1] == '\\' || folder[length - 1] == '/'))
        folder[length - 1] = 0; // Windows keeps a trailing separator
    if (!normalised || !uninstall_folder_allowed(folder) ||
        strlen(folder) + INSTALL_LONGEST_NAME >= 1300)
        return install_fail("Can't use this folder: its path is missing or too long. "
                            "Choose another location.");

    // Nothing is written into a folder whose layout names hold another's
    // files.
    char log_path[1300];
    snprintf(log_path, sizeof log_path, "%s" PLATFORM_SEP "install.log", folder);
    install_read_earlier_log(folder, log_path);
    if (install_folder_taken(folder))
        return install_fail("This folder already holds other files. "
                            "Choose an empty folder for " SETUP_TITLE ".");

    // 2-3. The folder and its parents.
    install_make_folders(folder);
    if (!platform_is_folder(folder))
        return install_fail("Can't create the folder. Try another location.");

    // 4. The log: the earlier lines first, at once, so that a failure later
    // keeps them; the install goes on without one.
    install_job.log = platform_fopen(log_path, "w");
    if (install_job.log) {
        for (int i = 0; i < install_earlier.count; i++)
            fprintf(install_job.log, "%s\n", install_earlier.line[i]);
        fflush(install_job.log);
    }

    // 5-7. The game program and the README.
    install_job.progress.store(0.05f);
    char text[300];
    snprintf(text, sizeof text, "Writing %s", SETUP_GAME_FILE);
    install_set_status_text(text);
    if (!install_write_file(folder, SETUP_GAME_FILE, game_program_image, game_program_size)) {
        snprintf(text, sizeof text, "Can't write %s. Is the game still running?", SETUP_GAME_FILE);
        return install_fail(text);
    }
    char game_path[1300];
    snprintf(game_path, sizeof game_path, "%s" PLATFORM_SEP "%s", folder, SETUP_GAME_FILE);
    platform_mark_executable(game_path);
    install_write_file(folder, "README.txt", readme_text, README_TEXT_BYTES);

    // 8-9. The verified cartridge image; without one there is nothing to
    // install.
    install_job.progress.store(0.25f);
    install_set_status_text("Copying your ROM");
    if (!install_job.image || install_job.image_size < 0 ||
        !install_write_file(folder, QLBK_CART_FILE, install_job.image, install_job.image_size))
        return install_fail("Can't write the ROM file.");

    // 10-11. The uninstaller: a copy of this program.
    install_job.progress.store(0.88f);
    install_set_status_text("Adding shortcuts");
    char uninstaller_path[1300];
    snprintf(uninstaller_path, sizeof uninstaller_path, "%s" PLATFORM_SEP "%s", folder,
             SETUP_UNINSTALLER_FILE);
    char self_path[1024];
    if (platform_module_path(self_path, sizeof self_path) &&
        platform_copy_file(self_path, uninstaller_path))
        install_log_path(uninstaller_path);

    // 12. The shortcuts the player kept.
    if (install_job.desktop_shortcut)
        install_shortcut_in(PLATFORM_FOLDER_DESKTOP, game_path, folder);
    if (install_job.start_menu_shortcut)
        install_shortcut_in(PLATFORM_FOLDER_PROGRAMS, game_path, folder);

    // 13. The uninstall entry.
    install_write_entry(folder, game_path, uninstaller_path);

    // 14. Done; the status text keeps "Adding shortcuts".
    if (install_job.log) {
        fclose(install_job.log);
        install_job.log = nullptr;
    }
    install_job.progress.store(1.0f);
    install_job.status.store(InstallDone);
    return 0;
}
