// Finding an existing install and removing one.
//
// setup_detect_install reads the install folder back from the uninstall
// entry's InstallLocation and checks that the game program can still be
// opened there. uninstall_run removes an install: the files its install log
// proves it wrote, the shortcuts that start its game program, a fixed list
// of further names, then, once nothing of that is left, the log, the
// uninstaller, the uninstall entry and the folder. In self mode (the
// folder's own uninstaller running from it) the running program is deleted
// by a hidden process started when the program ends; in setup mode the
// folder goes only when it is empty.
//
// The log, the entry and the folder are things anything may have written,
// so none is trusted beyond what ours.h judges: a file is deleted only when
// a log of ours in its folder lists it, a shortcut only when it starts the
// install's game program. The registered entry makes a folder an install of
// ours for the entry and the shortcuts, never for its files. Only a path
// that provably does not exist counts as gone; one that cannot be looked
// at counts as left.
//
// The removal tells what it came to: when a file of the install cannot be
// deleted (in use, protected), the log, the uninstaller and the entry stay,
// so that a second run finishes it.
//
// Both run on the interface thread, never while the install worker runs.
#include "uninstall.h"

#include <string.h>

#include "contract.h"
#include "ours.h"
#include "platform.h"

char existing_install_dir[1024];
int32_t install_found;
char uninstall_exit_file[1300];
char uninstall_exit_folder[1024];
int32_t uninstall_outcome;
char uninstall_outcome_folder[1024];

// ---- detection ----

void setup_detect_install()
{
    install_found = 0;
    ours_registered_location(existing_install_dir, sizeof existing_install_dir);
    if (!existing_install_dir[0])
        return;
    char path[1300];
    snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", existing_install_dir, SETUP_GAME_FILE);
    FILE* file = platform_fopen(path, "rb");
    if (file) {
        fclose(file);
        // POSIX opens a folder for reading too; a folder is no game program.
        install_found = !platform_is_folder(path);
    }
}

// ---- removal ----

// The log of the folder being removed.
static OursLog uninstall_log;

// Deletes the thing at path unless it is provably gone already; 1 when it
// is provably gone afterwards. A folder is passed over (1): the install
// never writes one.
static int uninstall_delete(const char* path)
{
    int presence = platform_presence(path);
    if (presence == PlatformGone)
        return 1;
    if (presence == PlatformPresent && !platform_is_link(path) && platform_is_folder(path))
        return 1;
    platform_delete_file(path);
    return platform_presence(path) == PlatformGone;
}

// Deletes the shortcuts at today's two places (and at the logged ones, when
// log is given) that start the game program of folder; 1 when none of them
// is left.
static int uninstall_shortcuts(const char* folder, const OursLog* log)
{
    int gone = 1;
    char today[INSTALL_LOG_LINE_MAX + 1];
    const int csidls[] = {PLATFORM_FOLDER_DESKTOP, PLATFORM_FOLDER_PROGRAMS};
    for (int csidl : csidls)
        if (setup_shortcut_path(csidl, today, sizeof today) && ours_shortcut_starts(today, folder) &&
            !uninstall_delete(today))
            gone = 0;
    for (int i = 0; log && i < log->count; i++)
        if (log->kind[i] == OursLineShortcut && ours_shortcut_starts(log->line[i], folder) &&
            !uninstall_delete(log->line[i]))
            gone = 0;
    return gone;
}

// The entry and the shortcuts of a registered install whose files are not
// ours to delete: the shortcuts that start its game program, and the entry
// while it still names that folder.
static void uninstall_forget(const char* folder)
{
    uninstall_shortcuts(folder, nullptr);
    char location[1024];
    if (ours_registered_location(location, sizeof location) && platform_same_file(location, folder))
        platform_key_delete(QLBK_UNINSTALL_KEY);
}

// Removes the install in dir whose log of ours is uninstall_log.
static int uninstall_take(const char* dir, const char* own_path, int self, int registered)
{
    char log_path[1300], uninstaller[1300];
    snprintf(log_path, sizeof log_path, "%s" PLATFORM_SEP SETUP_LOG_FILE, dir);
    snprintf(uninstaller, sizeof uninstaller, "%s" PLATFORM_SEP SETUP_UNINSTALLER_FILE, dir);
    int running_here = self && own_path[0] && platform_same_file(own_path, uninstaller);

    // The shortcuts, while the game program they start is still judged in
    // its folder; then the logged files, but the uninstaller and the
    // running program; then the fixed names, but the log.
    int left = !uninstall_shortcuts(dir, &uninstall_log);
    for (int i = 0; i < uninstall_log.count; i++) {
        const char* line = uninstall_log.line[i];
        if (uninstall_log.kind[i] == OursLineShortcut || platform_same_file(line, uninstaller) ||
            (own_path[0] && platform_same_file(line, own_path)))
            continue;
        if (!uninstall_delete(line))
            left = 1;
    }
    char path[1300];
    for (int i = 0; uninstall_fixed_files[i]; i++) {
        if (strcmp(uninstall_fixed_files[i], SETUP_LOG_FILE) == 0)
            continue;
        snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", dir, uninstall_fixed_files[i]);
        if (!uninstall_delete(path))
            left = 1;
    }
    // Not complete: the log, the uninstaller and the entry stay for the run
    // that finishes it.
    if (left)
        return UninstallIncomplete;

    // The log before the uninstaller, so that an uninstaller is never gone
    // while its log stays. An uninstaller that cannot go (another copy of
    // it runs) gets a log of its own again, for the run that finishes.
    if (!uninstall_delete(log_path))
        return UninstallIncomplete;
    if (!running_here && !uninstall_delete(uninstaller)) {
        FILE* log = platform_create_file(log_path, 0);
        if (log) {
            int32_t ends_line = 1;
            install_log_append(log, LogUtf8, &ends_line, uninstaller);
            fclose(log);
        }
        return UninstallIncomplete;
    }
    // Complete: the entry that names this folder, and the folder.
    if (registered)
        platform_key_delete(QLBK_UNINSTALL_KEY);
    if (running_here) {
        snprintf(uninstall_exit_file, sizeof uninstall_exit_file, "%s", own_path);
        snprintf(uninstall_exit_folder, sizeof uninstall_exit_folder, "%s", dir);
    } else {
        platform_remove_folder(dir);
    }
    return UninstallRemoved;
}

int uninstall_remove(const char* folder, const char* own_path, int self)
{
    char dir[1024];
    if (!folder || strlen(folder) >= sizeof dir || strlen(folder) + 32 >= 1300)
        return UninstallNotFound; // cut, it would name another folder
    snprintf(dir, sizeof dir, "%s", folder);
    size_t length = strlen(dir);
    if (length > 0 && (dir[length - 1] == '\\' || dir[length - 1] == '/'))
        dir[length - 1] = 0;
    if (!ours_folder_allowed(dir))
        return UninstallNotFound;
    if (!own_path)
        own_path = "";

    char location[1024];
    int has_location = ours_registered_location(location, sizeof location);
    int registered = has_location && platform_same_file(location, dir);

    switch (platform_presence(dir)) {
    case PlatformGone:
        // Nothing of it is left but what names it.
        if (!registered)
            return UninstallNotFound;
        uninstall_forget(dir);
        return UninstallRemoved;
    case PlatformUnknown:
        return registered ? UninstallIncomplete : UninstallNotFound;
    default:
        break;
    }

    ours_read_log(dir, &uninstall_log);
    if (uninstall_log.state == OursLogOurs)
        return uninstall_take(dir, own_path, self, registered);
    if (uninstall_log.state == OursLogUnreadable && registered)
        return UninstallIncomplete; // perhaps ours, but it cannot be read now
    if (registered) {
        uninstall_forget(dir);
        return UninstallListMissing;
    }
    // An uninstaller run from elsewhere clears an entry whose folder is gone;
    // when its own folder holds the layout's files (an install moved there
    // by hand), those are left, and the page says so.
    if (self && has_location && platform_presence(location) == PlatformGone) {
        uninstall_forget(location);
        for (const char* name : setup_layout_names) {
            char path[1300];
            snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", dir, name);
            if (platform_presence(path) != PlatformGone)
                return UninstallListMissing;
        }
        return UninstallRemoved;
    }
    return UninstallNotFound;
}

void uninstall_run(const char* folder, int self)
{
    char own_path[1300];
    if (!platform_module_path(own_path, sizeof own_path))
        own_path[0] = 0;
    snprintf(uninstall_outcome_folder, sizeof uninstall_outcome_folder, "%s", folder ? folder : "");
    uninstall_outcome = uninstall_remove(folder, own_path, self);
    setup_detect_install();
}

void uninstall_start_exit_removal()
{
    if (uninstall_exit_file[0] && uninstall_exit_folder[0])
        platform_delete_after_exit(uninstall_exit_file, nullptr, uninstall_exit_folder);
    uninstall_exit_file[0] = 0;
    uninstall_exit_folder[0] = 0;
}
