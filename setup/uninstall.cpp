// Finding an existing install and removing one.
//
// setup_detect_install reads the install folder back from the uninstall
// entry (its InstallLocation, or for an entry whose writing was cut short,
// the folder its uninstaller or icon names) and checks that the game
// program can still be opened there. uninstall_run removes an install: the
// shortcuts that start its game program, the files its install log proves
// it wrote but the uninstaller, the temporary names the log says are its
// own, a fixed list of further names but the log; then, once nothing of
// that is left, the uninstaller, the log that lists it, the folder and the
// uninstall entry, in that order, so that a removal stopped at any moment
// leaves a log of ours naming what is left, or an entry whose folder holds
// nothing of the install, which the next removal or install finishes. The
// installed uninstaller removes its own file in its turn: where a running
// program's file can go (POSIX) it is that file; elsewhere it runs as a
// copy in the temporary folder (handoff.h), and the folder's uninstaller is
// a file like any other.
//
// The log, the entry and the folder are things anything may have written,
// so none is trusted beyond what ours.h judges: a file is deleted only when
// a log of ours in its folder lists it (a temporary name only while the log
// says it is ours), a shortcut only when it starts the install's game
// program as the install writes it. The registered entry makes a folder an
// install of ours for the entry and the shortcuts, never for its files.
// Only a path that provably does not exist counts as gone; one that cannot
// be looked at counts as left.
//
// The removal tells what it came to: when anything of the install cannot
// be deleted (in use, protected), it stops there and the entry stays, so
// that a second run finishes it. It holds the setup lock from its first
// change to its last and lets it go before it returns; it changes nothing
// when another setup holds it. Nothing of the removal is left for later.
//
// Both run on the interface thread, never while the install worker runs;
// uninstall_run makes no SDL call, so it may run on a thread of its own.
#include "uninstall.h"

#include <string.h>

#include "contract.h"
#include "ours.h"
#include "platform.h"

char existing_install_dir[1024];
int32_t install_found;
int32_t uninstall_outcome;
char uninstall_outcome_folder[1024];
char uninstall_outcome_lock[1024];
char uninstall_outcome_why[256];
char uninstall_outcome_log[1300];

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
// is left. Whatever else is at a shortcut's name is the player's.
static int uninstall_shortcuts(const char* folder, const OursLog* log)
{
    int gone = 1;
    char today[INSTALL_LOG_LINE_MAX + 1];
    const int csidls[] = {PLATFORM_FOLDER_DESKTOP, PLATFORM_FOLDER_PROGRAMS};
    for (int csidl : csidls) {
        if (setup_shortcut_path(csidl, today, sizeof today) && ours_shortcut_starts(today, folder) &&
            !uninstall_delete(today))
            gone = 0;
    }
    for (int i = 0; log && i < log->place_count; i++) {
        int kind, ours;
        const char* place = ours_place(log, i, &kind, &ours);
        if (kind == OursLineShortcut && ours_shortcut_starts(place, folder) && !uninstall_delete(place))
            gone = 0;
    }
    return gone;
}

// Deletes the uninstall entry; 1 when it is gone afterwards (one that
// cannot be deleted keeps the removal from being whole).
static int uninstall_delete_entry()
{
    platform_key_delete(QLBK_UNINSTALL_KEY);
    PlatformKey key;
    if (!platform_key_open(QLBK_UNINSTALL_KEY, 0, &key))
        return 1;
    platform_key_close(&key);
    return 0;
}

// The shortcuts that start the game program of a registered install whose
// files are not ours to delete; then, when folder_too, the folder when it
// is empty; then the entry while it still names that folder. A shortcut
// that cannot go stops it there, keeping the entry: 1 when everything went.
static int uninstall_forget(const char* folder, int folder_too)
{
    if (!uninstall_shortcuts(folder, nullptr))
        return 0;
    if (folder_too)
        platform_remove_folder(folder);
    char location[1024];
    if (ours_registered_location(location, sizeof location) && platform_same_file(location, folder))
        return uninstall_delete_entry();
    return 1;
}

// Deletes a temporary name that the log says is ours now, and says in the
// log that it is done with it, so that nothing put there later is taken for
// ours (the log is opened for that alone); 1 when it is gone.
static int uninstall_delete_temp(const char* dir, const char* path)
{
    if (!uninstall_delete(path))
        return 0;
    char log_path[1300];
    snprintf(log_path, sizeof log_path, "%s" PLATFORM_SEP SETUP_LOG_FILE, dir);
    char line[INSTALL_LOG_LINE_MAX + 1];
    int n = snprintf(line, sizeof line, INSTALL_LOG_DONE "%s", path);
    FILE* log = n > 0 && n < (int)sizeof line ? platform_open_append(log_path) : nullptr;
    if (log) {
        install_log_append(log, uninstall_log.encoding, &uninstall_log.ends_line, line);
        fclose(log);
    }
    return 1;
}

// 1 when any file of the layout is in dir (looked at by name alone).
static int uninstall_layout_present(const char* dir)
{
    for (const char* name : setup_layout_names) {
        char path[1300];
        snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", dir, name);
        if (platform_presence(path) != PlatformGone)
            return 1;
    }
    return 0;
}

// Removes the install in dir whose log of ours is uninstall_log. Whatever
// moment it is stopped at, what is left is finished by the next removal or
// install: the uninstaller and the log that lists it go last but the folder
// and the entry, the log only once the uninstaller is gone, the entry only
// once nothing of the install is left in the folder.
static int uninstall_take(const char* dir, const char* own_path, int registered)
{
    char log_path[1300], uninstaller[1300];
    snprintf(log_path, sizeof log_path, "%s" PLATFORM_SEP SETUP_LOG_FILE, dir);
    snprintf(uninstaller, sizeof uninstaller, "%s" PLATFORM_SEP SETUP_UNINSTALLER_FILE, dir);

    // The shortcuts, while the game program they start is still judged in
    // its folder; then the listed files but the uninstaller; the temporary
    // names that are ours now (the log's too); then the fixed names, but the
    // log.
    int left = !uninstall_shortcuts(dir, &uninstall_log);
    char path[1300];
    for (int i = 0; i < SETUP_LAYOUT_FILES; i++) {
        const char* name = setup_layout_names[i];
        snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", dir, name);
        if (uninstall_log.listed[i] && strcmp(name, SETUP_UNINSTALLER_FILE) != 0 &&
            !uninstall_delete(path))
            left = 1;
        for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
            char temp[1320];
            if (uninstall_log.temp_ours[i][k] && setup_temp_path(path, k, temp, sizeof temp) &&
                !uninstall_delete_temp(dir, temp))
                left = 1;
        }
    }
    for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
        char temp[1320];
        if (uninstall_log.log_temp_ours[k] && setup_temp_path(log_path, k, temp, sizeof temp) &&
            !uninstall_delete_temp(dir, temp))
            left = 1;
    }
    for (int i = 0; i < uninstall_log.place_count; i++) {
        int kind, ours;
        const char* place = ours_place(&uninstall_log, i, &kind, &ours);
        if (kind != OursLineShortcut && ours && !uninstall_delete_temp(dir, place))
            left = 1;
    }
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

    // The uninstaller, when the log lists it; one that cannot go (it runs)
    // keeps the log and the entry for the run that finishes. Then the log:
    // one that cannot go (another program holds it) gets its uninstaller
    // back, a copy of this program, so that the folder can still be
    // finished from. Then the folder, when it is empty, and the entry last.
    int listed = ours_lists_name(&uninstall_log, SETUP_UNINSTALLER_FILE);
    if (listed && !uninstall_delete(uninstaller))
        return UninstallIncomplete;
    if (!uninstall_delete(log_path)) {
        if (listed && own_path[0])
            platform_copy_file(own_path, uninstaller);
        return UninstallIncomplete;
    }
    platform_remove_folder(dir);
    if (registered && !uninstall_delete_entry())
        return UninstallIncomplete;
    return UninstallRemoved;
}

// The removal of uninstall_remove, which lets the log's memory go after it.
static int uninstall_remove_folder(const char* folder, const char* own_path, int self)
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
        return uninstall_forget(dir, 0) ? UninstallRemoved : UninstallIncomplete;
    case PlatformUnknown:
        return registered ? UninstallIncomplete : UninstallNotFound;
    default:
        break;
    }

    ours_read_log(dir, &uninstall_log);
    if (uninstall_log.state == OursLogOurs)
        return uninstall_take(dir, own_path, registered);
    if (uninstall_log.state == OursLogUnreadable && (registered || self)) {
        // Perhaps ours, but it cannot be read now: nothing is touched.
        snprintf(uninstall_outcome_log, sizeof uninstall_outcome_log,
                 "%s" PLATFORM_SEP SETUP_LOG_FILE, dir);
        return UninstallLogUnreadable;
    }
    if (registered) {
        // No list of ours: no file here is touched. Where none of the
        // layout's files is left either (a removal cut short after its
        // log), nothing is left of the install but its shortcuts, the
        // folder when it is empty, and its entry.
        if (uninstall_layout_present(dir))
            return uninstall_forget(dir, 0) ? UninstallListMissing : UninstallIncomplete;
        return uninstall_forget(dir, 1) ? UninstallRemoved : UninstallIncomplete;
    }
    // An uninstaller run from elsewhere clears an entry whose folder is gone.
    // Only where a log of ours here names the gone folder's files was the
    // install moved here by hand: those files are left, and the page says so.
    if (self && has_location && platform_presence(location) == PlatformGone) {
        if (!uninstall_forget(location, 0))
            return UninstallIncomplete;
        ours_read_log_as(dir, location, &uninstall_log);
        if (uninstall_log.state == OursLogOurs && uninstall_layout_present(dir))
            return UninstallMoved;
        return UninstallRemoved;
    }
    return UninstallNotFound;
}

int uninstall_remove(const char* folder, const char* own_path, int self)
{
    int outcome = uninstall_remove_folder(folder, own_path, self);
    ours_log_release(&uninstall_log);
    return outcome;
}

void uninstall_run(const char* folder, int self)
{
    char own_path[1300];
    if (!platform_module_path(own_path, sizeof own_path))
        own_path[0] = 0;
    // The folder as the pages show it: without the separator that may end it.
    snprintf(uninstall_outcome_folder, sizeof uninstall_outcome_folder, "%s", folder ? folder : "");
    size_t length = strlen(uninstall_outcome_folder);
    if (length > 1 && (uninstall_outcome_folder[length - 1] == '/' ||
                       uninstall_outcome_folder[length - 1] == '\\'))
        uninstall_outcome_folder[length - 1] = 0;
    // One setup changes an install at a time; everything of the install is
    // looked at afresh once this one may change it.
    int lock = platform_setup_lock_take(INSTALL_LOCK_WAIT_MS);
    if (lock != PlatformLockHeld) {
        uninstall_outcome = lock == PlatformLockBusy ? UninstallBusy : UninstallLockUnusable;
        platform_setup_lock_problem(uninstall_outcome_lock, sizeof uninstall_outcome_lock,
                                    uninstall_outcome_why, sizeof uninstall_outcome_why);
        setup_detect_install();
        return;
    }
    uninstall_outcome = uninstall_remove(folder, own_path, self);
    setup_detect_install();
    platform_setup_lock_release();
}
