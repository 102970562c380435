// The install worker: writes the install layout into the chosen folder.
//
// ActionStartInstall readies install_job with install_prepare (progress 0,
// running, no error text, the verified image and the shortcut options) and
// starts install_thread on its own thread. The worker creates the folder
// and its parents, then writes, in this order, the game program, README.txt,
// the verified cartridge image (under the name the game program tries first,
// QLBK_CART_FILE) and a copy of the running setup program as the
// uninstaller; only when all four are whole does it save the shortcuts the
// player kept and write the per-user uninstall entry. The folder is first
// made into the full path the system names it by, and that text is what is
// written, logged and registered.
//
// One setup changes an install at a time: the worker holds the setup lock
// from before it judges the folder until its last change (a take-back
// included), and fails with a text that says another setup runs when it
// cannot have it within a moment.
//
// What is ours is judged as the removal judges it (ours.h). A folder is
// refused before anything is written when it holds anything that a removal
// of it would delete and that no log of ours there lists: a file under a
// layout name, a log that is not ours, or one of the removal's fixed names
// (the game's settings file excepted). A shortcut that is not one an
// install of ours wrote is kept, and none is made there.
//
// The log is complete at every moment: each path is appended to
// install.log and flushed before the file it names is made (a log of ours
// already there is appended to, in its own encoding). Every file, every
// shortcut and the POSIX entry's file is written whole under a temporary
// name beside it, logged first, then moved over its name, and the
// temporary name is then logged as done: from there on whatever is put at
// that name is not ours. So a link at a name is replaced, a failure leaves
// what was there whole, and a run killed anywhere leaves only what its log
// names as ours. Once a line could not be logged, no other line is added
// to that log in the run (it would join a line cut short). Once everything
// is in place, the log is written anew, whole under a logged temporary
// name of its own and then moved over install.log, so that it lists what
// is ours now and nothing else, as a first install's does; when that
// cannot be done, the log as it was written ahead stands.
//
// The install is whole once the four files of the layout are written,
// moved into place and logged. Before that, any write that fails, the
// log's included, fails the install with a text that names the file, and a
// failed install into a folder that held no install of ours takes back
// what its own run made, and only that: the files of the layout it put in
// place, the log it made (one that was there, empty, is cut back to
// nothing), and the folders it made when they are empty again. From there
// on nothing fails the install: a shortcut or the entry that cannot be
// logged or written is left as it was, and the done page says so. A killed
// run leaves a log that names everything it wrote, so that the next
// install or the removal finishes it.
//
// Hand-over to the interface thread: status and progress are atomics, and
// status is stored last (after the error text is written and the log is
// closed), so the interface thread reads error_text only after it has seen
// the final status and joined the worker; the status text goes across
// under a lock (install_text.cpp, with the failed page's words).
//
// Everything that touches the operating system goes through the platform
// layer (shortcuts enter and leave their own COM apartment there).
#include "install.h"

#include <string.h>

#include "assets.h"
#include "contract.h"
#include "ours.h"
#include "platform.h"

InstallJob install_job;

// ---- one run ----

// What one run of the worker knows and has done (the worker's alone).
struct InstallRun {
    char folder[1024];      // the install folder, normalised
    char log_path[1300];    // its install.log
    OursLog earlier;        // the folder's log before the run
    int32_t held_ours;      // the folder held an install of ours
    char location[1024];    // the registered install folder, "" when none
    int32_t encoding;       // InstallLogEncoding of the open log
    int32_t ends_line;      // its last line is ended
    int32_t log_failed;     // a line could not be logged
    int32_t made_log;       // this run made the log (else it appends to one that was there)
    int32_t logged_file[SETUP_LAYOUT_FILES]; // this run logged the file of the layout
    int32_t logged_count;   // the shortcuts this run logged
    char logged[4][1500];
    int32_t made_count;     // the folders this run made: their lengths in folder
    int32_t made[64];
    int32_t put_count;      // the files of the layout this run put in place
    char put[SETUP_LAYOUT_FILES][1300];
    int32_t moved;          // the last file put was moved over its name
    int32_t made_link_count; // the shortcuts this run made
    char made_link[2][1500];
    int32_t error;          // the system's error at the first failure of the file
                            // being written (or the log), 0 when it gave none
};
static InstallRun install_run;

int install_log_failed()
{
    return install_run.log_failed;
}

// Keeps the system's error of the call that has just failed, unless an
// earlier failure of the same file is kept already.
static void install_note_error()
{
    if (!install_run.error)
        install_run.error = platform_last_error();
}

// The last name of path (after its last separator).
static const char* install_last_name(const char* path)
{
    const char* last = strrchr(path, PLATFORM_SEP[0]);
    return last ? last + 1 : path;
}

// Appends one line to the open log and flushes it; 1 when it is there (or
// no log is open).
static int install_log_append_line(const char* line)
{
    if (!install_job.log)
        return 1;
    if (install_run.log_failed)
        return 0; // a line after one cut short would join it
    platform_clear_error();
    if (!install_log_append(install_job.log, install_run.encoding, &install_run.ends_line, line)) {
        install_note_error();
        install_run.log_failed = 1;
        return 0;
    }
    return 1;
}

// Logs the path of a file of the layout or of a shortcut, unless the log
// lists it already; 1 when it is listed afterwards.
static int install_log_line(const char* path)
{
    int index, temp;
    int kind = ours_name_kind(install_last_name(path), &index, &temp);
    if (kind == OursLineFile) {
        if (install_run.earlier.state == OursLogOurs && install_run.earlier.listed[index])
            return 1;
        if (install_run.logged_file[index])
            return 1;
        if (!install_log_append_line(path))
            return 0;
        install_run.logged_file[index] = 1;
        return 1;
    }
    if (ours_lists_place(&install_run.earlier, path, OursLineShortcut))
        return 1;
    for (int i = 0; i < install_run.logged_count; i++)
        if (strcmp(install_run.logged[i], path) == 0)
            return 1;
    if (!install_log_append_line(path))
        return 0;
    if (install_run.logged_count < 4)
        snprintf(install_run.logged[install_run.logged_count++], sizeof install_run.logged[0],
                 "%s", path);
    return 1;
}

// Logs that the temporary name temp holds nothing of ours any more.
static int install_log_done(const char* temp)
{
    char line[INSTALL_LOG_LINE_MAX + 1];
    int n = snprintf(line, sizeof line, INSTALL_LOG_DONE "%s", temp);
    if (n < 0 || n >= (int)sizeof line) {
        install_run.log_failed = 1;
        return 0;
    }
    return install_log_append_line(line);
}

// 1 when the earlier log says that the temporary name temp (of kind) is ours
// now: made by a run that was cut short.
static int install_temp_is_ours(const char* temp, int kind)
{
    if (kind == OursLineShortcutTemp)
        return ours_lists_place(&install_run.earlier, temp, kind);
    return ours_lists_name(&install_run.earlier, install_last_name(temp));
}

// A temporary name for the file at path that nothing else is at, logged,
// into temp (size bytes): one that an earlier run of ours left is deleted
// and taken; one that anything else holds is passed by. 0 when none can be
// had or logged.
static int install_temp_name(const char* path, int temp_kind, char* temp, int size)
{
    for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
        if (!setup_temp_path(path, k, temp, size))
            return 0;
        if (platform_presence(temp) != PlatformGone &&
            (!install_temp_is_ours(temp, temp_kind) || !platform_delete_file(temp) ||
             platform_presence(temp) != PlatformGone))
            continue;
        return install_log_append_line(temp);
    }
    return 0;
}

// What one file is made of: bytes, a whole file read from source, or a
// shortcut to target.
struct InstallContent {
    const void* data;
    FILE* source;
    int64_t length;
    int executable;
    const char* shortcut_target;  // a shortcut that starts this program
    const char* shortcut_folder;  // in this folder
};

// Writes length bytes into f: data, or when source is open the whole file
// it reads; 1 when all of them went.
static int install_fill(FILE* f, const InstallContent* content)
{
    if (!content->source)
        return content->length == 0 ||
               fwrite(content->data, 1, (size_t)content->length, f) == (size_t)content->length;
    static char buffer[65536];
    int64_t copied = 0;
    for (;;) {
        size_t n = fread(buffer, 1, sizeof buffer, content->source);
        if (n == 0)
            break;
        if (fwrite(buffer, 1, n, f) != n)
            return 0;
        copied += (int64_t)n;
    }
    return !ferror(content->source) && copied == content->length;
}

// Moves temp over path; on failure the system's reason is kept.
static int install_replace(const char* temp, const char* path)
{
    platform_clear_error();
    if (platform_replace_file(temp, path))
        return 1;
    install_note_error();
    return 0;
}

// Puts the file at path in place whole: written under a logged temporary
// name, path logged, then moved over it, and the temporary name logged as
// done. 1 on success; else 0 with the temporary file gone and what was at
// path as it was, or (install_run.moved) with the file in place and only
// its done line missing.
static int install_put(const char* path, const InstallContent* content)
{
    char temp[1520];
    int temp_kind = content->shortcut_target ? OursLineShortcutTemp : OursLineTemp;
    install_run.moved = 0;
    install_run.error = 0;
    if (!install_temp_name(path, temp_kind, temp, sizeof temp))
        return 0;
    // Each step that fails keeps the system's reason, before anything else
    // is called.
    platform_clear_error();
    FILE* f = platform_create_file(temp, content->executable);
    if (!f) {
        install_note_error();
        install_log_done(temp); // nothing of ours was made there
        return 0;
    }
    int whole = install_fill(f, content);
    if (!whole || fflush(f) != 0 || ferror(f)) {
        install_note_error();
        whole = 0;
    }
    if (fclose(f) != 0) {
        install_note_error();
        whole = 0;
    }
    if (whole && content->shortcut_target) {
        platform_clear_error();
        whole = platform_make_shortcut(temp, content->shortcut_target, content->shortcut_folder,
                                       SETUP_TITLE);
        if (!whole)
            install_note_error();
    }
    if (whole && content->executable) {
        platform_clear_error();
        whole = platform_mark_executable(temp);
        if (!whole)
            install_note_error();
    }
    if (whole && install_log_line(path) && install_replace(temp, path)) {
        install_run.moved = 1;
        if (!content->shortcut_target && install_run.put_count < SETUP_LAYOUT_FILES)
            snprintf(install_run.put[install_run.put_count++], sizeof install_run.put[0], "%s",
                     path);
        return install_log_done(temp);
    }
    platform_delete_file(temp);
    if (platform_presence(temp) == PlatformGone)
        install_log_done(temp);
    return 0;
}

int install_write_file(const char* folder, const char* name, const void* data, int64_t length)
{
    char path[1300];
    int n = snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, name);
    if (n < 0 || n >= (int)sizeof path)
        return 0; // a cut path would name another file
    if (length < 0 || (length > 0 && !data))
        return 0;
    InstallContent content = {data, nullptr, length, 0, nullptr, nullptr};
    return install_put(path, &content);
}

int install_make_shortcut(const char* link_path, const char* target, const char* working_folder)
{
    InstallContent content = {nullptr, nullptr, 0, 0, target, working_folder};
    return install_put(link_path, &content);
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
    install_job.desktop_result = ShortcutNotAsked;
    install_job.menu_result = ShortcutNotAsked;
    install_job.entry_result = EntryWritten;
    install_job.progress.store(0.0f);
    install_job.status.store(InstallRunning);
    install_job.error_text[0] = 0;
    install_run.log_failed = 0;
    install_run.moved = 0;
    install_run.logged_count = 0;
    install_run.earlier.state = OursLogMissing;
    install_run.encoding = LogUtf8;
    install_run.ends_line = 1;
}

// Takes back what a failed run made in a folder that held no install of
// ours, and only that: the files of the layout it put in place, the log it
// made (one that was there, empty, is cut back to nothing), and the
// folders it made, when they are empty again. A run fails only before its
// shortcuts and entry are made, so none of them is taken back. The log is
// still open.
static void install_take_back()
{
    const char* folder = install_run.folder;
    for (int i = install_run.put_count; i-- > 0;)
        platform_delete_file(install_run.put[i]);
    if (install_job.log && !install_run.made_log)
        platform_truncate(install_job.log, 0);
    if (install_job.log) {
        fclose(install_job.log);
        install_job.log = nullptr;
    }
    if (install_run.made_log)
        platform_delete_file(install_run.log_path);
    char prefix[1024];
    for (int i = install_run.made_count; i-- > 0;) {
        snprintf(prefix, sizeof prefix, "%.*s", (int)install_run.made[i], folder);
        platform_remove_folder(prefix);
    }
}

// Ends the worker with a failure: the error text first, then what the run
// made is taken back (in a folder that held no install of ours) and the log
// is closed, the lock let go, and the status is stored last.
static int install_fail(const char* text)
{
    snprintf(install_job.error_text, sizeof install_job.error_text, "%s", text);
    if (!install_run.held_ours)
        install_take_back();
    if (install_job.log) {
        fclose(install_job.log);
        install_job.log = nullptr;
    }
    ours_log_release(&install_run.earlier);
    platform_setup_lock_release();
    install_job.status.store(InstallFailed);
    return 0;
}

// Ends the worker with the failure to write what (the file's name as the
// player is told it), or to write the log when that is what failed: why,
// where the system says it, else unknown (or "Can't write <what>.").
static int install_fail_writing(const char* what, const char* unknown)
{
    char text[300];
    if (install_run.log_failed)
        install_failure_text(SETUP_LOG_FILE, nullptr, install_run.error, text, sizeof text);
    else
        install_failure_text(what, unknown, install_run.error, text, sizeof text);
    return install_fail(text);
}

// Creates every missing folder along path (drive prefixes such as "C:" are
// left alone), then the folder itself, and notes the ones it made.
static void install_make_folders(const char* path)
{
    char prefix[1024];
    install_run.made_count = 0;
    size_t length = strlen(path);
    for (size_t i = 1; i <= length && i < sizeof prefix; i++) {
        if (i < length && path[i] != '\\' && path[i] != '/')
            continue;
        if (i == 2 && path[1] == ':')
            continue;
        memcpy(prefix, path, i);
        prefix[i] = 0;
        if (platform_make_folder(prefix) && install_run.made_count < 64)
            install_run.made[install_run.made_count++] = (int32_t)i;
    }
}

// Saves one shortcut named after the title in a known folder, unless
// something is there that is not a shortcut of an install of ours; the
// outcome goes to *result. One that cannot be logged, written or moved
// over its name leaves what was there as it was (ShortcutFailed); one in
// place whose done line alone could not be logged is made.
static void install_shortcut_in(int csidl, const char* game_path, const char* folder,
                                int32_t* result)
{
    char link_path[1500];
    if (!setup_shortcut_path(csidl, link_path, sizeof link_path)) {
        *result = ShortcutFailed; // the link would otherwise land at the root
        return;
    }
    if (platform_presence(link_path) != PlatformGone &&
        !ours_shortcut_of_an_install(link_path, folder, install_run.location)) {
        char target[INSTALL_LOG_LINE_MAX + 1];
        int arguments = 0;
        *result = platform_read_shortcut(link_path, target, sizeof target, &arguments)
                      ? ShortcutKept
                      : ShortcutKeptOther;
        return;
    }
    if (install_make_shortcut(link_path, game_path, folder) || install_run.moved) {
        *result = ShortcutMade;
        if (install_run.made_link_count < 2)
            snprintf(install_run.made_link[install_run.made_link_count++],
                     sizeof install_run.made_link[0], "%s", link_path);
    } else {
        *result = ShortcutFailed;
    }
}

// The per-user uninstall entry with its nine values, in this order, made the
// entry's all at once (POSIX writes its file under a logged staging name
// first). Whether it was written goes to install_job.entry_result: an entry
// whose staging name cannot be logged is not written, and the one there
// stays as it was.
static void install_write_entry(const char* folder, const char* game_path,
                                const char* uninstaller_path)
{
    char staging[1300];
    int staged = platform_key_staging_path(QLBK_UNINSTALL_KEY, staging, sizeof staging);
    if (staged && !install_log_append_line(staging)) {
        install_job.entry_result = EntryFailed;
        return;
    }
    PlatformKey key;
    int written = platform_key_open(QLBK_UNINSTALL_KEY, 1, &key);
    if (written) {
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
        written = platform_key_commit(&key);
        platform_key_close(&key);
    }
    install_job.entry_result = written ? EntryWritten : EntryFailed;
    // The staging file is gone either way: moved over the entry's, or
    // deleted with the commit that failed.
    if (staged)
        install_log_done(staging);
}

// The log of the folder as the run leaves it, judged before it is written
// anew.
static OursLog install_log_now;

// Goes through the temporary names that the log now calls ours (left by
// runs that were killed): without a listing each is deleted; with one each
// that is still there (it could not be deleted) is written to it as a line,
// but own, the name the log is being written under.
static void install_temps_ours(const OursLog* now, FILE* listing, const char* own)
{
    const char* folder = install_run.folder;
    char path[1300], temp[1320];
    for (int i = 0; i <= SETUP_LAYOUT_FILES; i++) {
        const char* name = i < SETUP_LAYOUT_FILES ? setup_layout_names[i] : SETUP_LOG_FILE;
        snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, name);
        for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
            int ours = i < SETUP_LAYOUT_FILES ? now->temp_ours[i][k] : now->log_temp_ours[k];
            if (!ours || !setup_temp_path(path, k, temp, sizeof temp) ||
                strcmp(temp, own) == 0 || platform_presence(temp) == PlatformGone)
                continue;
            if (listing)
                fprintf(listing, "%s" INSTALL_LOG_LINE_END, temp);
            else
                platform_delete_file(temp);
        }
    }
    for (int i = 0; i < now->place_count; i++) {
        int kind, ours;
        const char* place = ours_place(now, i, &kind, &ours);
        if (kind == OursLineShortcut || !ours || platform_presence(place) == PlatformGone)
            continue;
        if (listing)
            fprintf(listing, "%s" INSTALL_LOG_LINE_END, place);
        else
            platform_delete_file(place);
    }
}

// 1 when this run made the shortcut at place.
static int install_made_link(const char* place)
{
    for (int i = 0; i < install_run.made_link_count; i++)
        if (strcmp(install_run.made_link[i], place) == 0)
            return 1;
    return 0;
}

// Writes the log that lists what is ours now into f: the four files of the
// layout, the shortcut places that are ours (those this run made, and those
// the log names that still start this install's game program as the
// install writes them), then the temporary names still ours that could not
// be deleted. 1 when every byte went. f is written as temp.
static int install_list_ours(const OursLog* now, FILE* f, const char* temp)
{
    for (const char* name : setup_layout_names)
        fprintf(f, "%s" PLATFORM_SEP "%s" INSTALL_LOG_LINE_END, install_run.folder, name);
    for (int i = 0; i < now->place_count; i++) {
        int kind, ours;
        const char* place = ours_place(now, i, &kind, &ours);
        if (kind == OursLineShortcut &&
            (install_made_link(place) || ours_shortcut_starts(place, install_run.folder)))
            fprintf(f, "%s" INSTALL_LOG_LINE_END, place);
    }
    install_temps_ours(now, f, temp);
    return fflush(f) == 0 && !ferror(f);
}

// Once everything is in place the log is written anew, so that it lists
// what is ours now, as a first install's does (install_list_ours), in
// UTF-8 with the system's line ends. The write-ahead log is read back
// whole; the temporary names it calls ours are deleted; the log's own
// temporary name is logged in it, the new log written whole under that
// name and then moved over install.log. When a step fails (a full disk) the
// write-ahead log stands, with that temporary name in it still ours, for
// the next run or the removal to clear. The write-ahead log is closed
// either way.
static void install_write_log_anew()
{
    InstallRun* run = &install_run;
    FILE* log = install_job.log;
    install_job.log = nullptr;
    if (fclose(log) != 0 || run->log_failed)
        return;
    OursLog* now = &install_log_now;
    ours_read_log(run->folder, now);
    if (now->state == OursLogOurs)
        install_job.log = platform_open_append(run->log_path);
    if (!install_job.log) {
        ours_log_release(now);
        return;
    }
    run->encoding = now->encoding;
    run->ends_line = now->ends_line;
    install_temps_ours(now, nullptr, "");

    char temp[1320];
    FILE* f = install_temp_name(run->log_path, OursLineTemp, temp, sizeof temp)
                  ? platform_create_file(temp, 0)
                  : nullptr;
    int whole = f && install_list_ours(now, f, temp);
    if (f && fclose(f) != 0)
        whole = 0;
    ours_log_release(now);
    // install.log is closed before the move: Windows moves no file over one
    // that is open.
    if (fclose(install_job.log) != 0)
        whole = 0;
    install_job.log = nullptr;
    if (f && !(whole && platform_replace_file(temp, run->log_path)))
        platform_delete_file(temp);
}

// The longest layout name with its separator, for the path bound.
enum { INSTALL_LONGEST_NAME = sizeof(QLBK_CART_FILE) + 6 };

// 1 when the folder holds something that a removal of it would delete and
// that no log of ours there lists: a file under a layout name, or one of the
// fixed names (but the game's settings, and the log, judged on its own)
// where the folder holds no install of ours.
static int install_folder_taken(const char* folder)
{
    const OursLog* earlier = &install_run.earlier;
    if (earlier->state == OursLogForeign || earlier->state == OursLogUnreadable)
        return 1;
    char path[1300];
    for (const char* name : setup_layout_names) {
        snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, name);
        if (platform_presence(path) != PlatformGone && !ours_lists_name(earlier, name))
            return 1;
    }
    for (int i = 0; uninstall_fixed_files[i]; i++) {
        const char* name = uninstall_fixed_files[i];
        if (earlier->state == OursLogOurs || strcmp(name, QLBK_SETTINGS_FILE) == 0 ||
            strcmp(name, SETUP_LOG_FILE) == 0)
            continue;
        snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, name);
        if (platform_presence(path) != PlatformGone)
            return 1;
    }
    return 0;
}

int install_thread(void*)
{
    // 1. The worker's own copy of the folder, as the system names it: that
    // text is what is made, written, logged and registered.
    InstallRun* run = &install_run;
    char* folder = run->folder;
    install_set_status_text("Creating folder");
    run->logged_count = 0;
    memset(run->logged_file, 0, sizeof run->logged_file);
    run->made_count = 0;
    run->put_count = 0;
    run->made_link_count = 0;
    run->made_log = 0;
    run->log_failed = 0;
    run->held_ours = 1; // nothing is taken back before the folder is judged
    int normalised = platform_full_path(install_job.folder, folder, sizeof run->folder);
    size_t length = strlen(folder);
    if (length > 1 && (folder[length - 1] == '\\' || folder[length - 1] == '/'))
        folder[length - 1] = 0; // Windows keeps a trailing separator
    if (!normalised || !ours_folder_allowed(folder) ||
        strlen(folder) + INSTALL_LONGEST_NAME >= 1300)
        return install_fail("Can't use this folder: its path is missing or too long. "
                            "Choose another location.");

    // One setup changes an install at a time; everything is judged afresh
    // once this one may.
    int lock = platform_setup_lock_take(INSTALL_LOCK_WAIT_MS);
    if (lock == PlatformLockBusy)
        return install_fail(SETUP_BUSY_TEXT);
    if (lock != PlatformLockHeld) {
        char text[300];
        setup_lock_problem_text(text, sizeof text);
        return install_fail(text);
    }

    // Nothing is written into a folder that holds what a removal of it
    // would take and no log of ours lists.
    snprintf(run->log_path, sizeof run->log_path, "%s" PLATFORM_SEP SETUP_LOG_FILE, folder);
    ours_read_log(folder, &run->earlier);
    ours_registered_location(run->location, sizeof run->location);
    if (install_folder_taken(folder))
        return install_fail("This folder already holds other files. "
                            "Choose an empty folder for " SETUP_TITLE ".");
    run->held_ours = run->earlier.state == OursLogOurs;

    // 2-3. The folder and its parents.
    install_make_folders(folder);
    if (!platform_is_folder(folder))
        return install_fail("Can't create the folder. Try another location.");

    // 4. The log: a log of ours (or an empty one) is appended to in its own
    // encoding, else a new one is made; without a log nothing is written.
    run->encoding = LogUtf8;
    run->ends_line = 1;
    run->error = 0;
    platform_clear_error();
    if (run->earlier.state == OursLogOurs || run->earlier.state == OursLogEmpty) {
        install_job.log = platform_open_append(run->log_path);
        run->encoding = run->earlier.encoding;
        run->ends_line = run->earlier.ends_line;
    } else {
        install_job.log = platform_create_file(run->log_path, 0);
        run->made_log = install_job.log != nullptr;
    }
    if (!install_job.log) {
        install_note_error();
        run->log_failed = 1;
        return install_fail_writing(SETUP_LOG_FILE, nullptr);
    }

    // 5-7. The game program and the README.
    install_job.progress.store(0.05f);
    char text[300];
    snprintf(text, sizeof text, "Writing %s", SETUP_GAME_FILE);
    install_set_status_text(text);
    char game_path[1300];
    snprintf(game_path, sizeof game_path, "%s" PLATFORM_SEP "%s", folder, SETUP_GAME_FILE);
    InstallContent game = {game_program_image, nullptr, game_program_size, 1, nullptr, nullptr};
    if (!install_put(game_path, &game)) {
        snprintf(text, sizeof text, "Can't write %s. Is the game still running?", SETUP_GAME_FILE);
        return install_fail_writing(SETUP_GAME_FILE, text);
    }
    if (!install_write_file(folder, SETUP_README_FILE, readme_text, README_TEXT_BYTES))
        return install_fail_writing(SETUP_README_FILE, nullptr);

    // 8-9. The verified cartridge image; without one there is nothing to
    // install.
    install_job.progress.store(0.25f);
    install_set_status_text("Copying your ROM");
    if (!install_job.image || install_job.image_size < 0 ||
        !install_write_file(folder, QLBK_CART_FILE, install_job.image, install_job.image_size))
        return install_fail_writing("the ROM file", "Can't write the ROM file.");

    // 10-11. The uninstaller: a copy of this program, whole.
    install_job.progress.store(0.88f);
    install_set_status_text("Adding shortcuts");
    char uninstaller_path[1300];
    snprintf(uninstaller_path, sizeof uninstaller_path, "%s" PLATFORM_SEP "%s", folder,
             SETUP_UNINSTALLER_FILE);
    char self_path[1024];
    int64_t self_size = 0;
    FILE* self = platform_module_path(self_path, sizeof self_path)
                     ? platform_open_regular(self_path, &self_size)
                     : nullptr;
    InstallContent uninstaller = {nullptr, self, self_size, 1, nullptr, nullptr};
    int copied = self && install_put(uninstaller_path, &uninstaller);
    if (self)
        fclose(self);
    if (!copied)
        return install_fail_writing(SETUP_UNINSTALLER_FILE, nullptr);

    // 12. The install is whole: from here on nothing fails it. The
    // shortcuts the player kept.
    if (install_job.desktop_shortcut)
        install_shortcut_in(PLATFORM_FOLDER_DESKTOP, game_path, folder, &install_job.desktop_result);
    if (install_job.start_menu_shortcut)
        install_shortcut_in(PLATFORM_FOLDER_PROGRAMS, game_path, folder, &install_job.menu_result);

    // 13. The uninstall entry.
    install_write_entry(folder, game_path, uninstaller_path);

    // 14. The log written anew: what is ours now. Done; the status text
    // keeps "Adding shortcuts".
    install_write_log_anew();
    ours_log_release(&run->earlier);
    platform_setup_lock_release();
    install_job.progress.store(1.0f);
    install_job.status.store(InstallDone);
    return 0;
}
