// Finding an existing install and removing one.
//
// setup_detect_install reads the install folder back from the uninstall
// entry's InstallLocation and checks that the game program can still be
// opened there. uninstall_run removes an install: the files its install log
// names, a fixed list of further names, then, once nothing of that is left,
// the uninstaller, the log, the uninstall entry and the folder. In self mode
// (the installed uninstaller running from that folder) the running program
// is deleted by a hidden process started when the program ends; in setup
// mode the folder goes only when it is empty.
//
// The log, the entry and the folder are things anything may have written,
// so none is trusted. A folder is removed only when it is an install of
// ours: the registered one (same folder by identity, however either is
// spelled), or one whose log lists this very uninstaller in it. A folder
// that is not an absolute path below a root (empty, relative, "C:\", "/", a
// share's root, or one with "." or ".." in it) is no install at all. A log
// line is deleted only when it names a path below the folder as the install
// spelled it (its entry's or its log's spelling, each checked to be the same
// folder), reached through no link below the folder, or one of the two
// shortcuts that an install saves; any other line, and a line too long to
// be read whole, is passed over.
//
// The removal tells what it came to: when a file of the install cannot be
// deleted (in use, protected), the log is rewritten with what is left, and
// the uninstaller and the entry stay, so that a second run finishes it.
//
// Both run on the interface thread, never while the install worker runs.
#include "uninstall.h"

#include <string.h>

#include "ascii.h"
#include "contract.h"
#include "platform.h"

char existing_install_dir[1024];
int32_t install_found;

// Deleted from the install folder after the logged files, in this order.
static const char* const uninstall_fixed_files[] = {
    "grnnative.ini",    // the sibling product Grendor's settings
    "grnnative.log",    // the sibling product Grendor's log
    "CMOS.GRN",         // the sibling product Grendor's saved memory
    QLBK_SETTINGS_FILE, // the game program's settings kept beside it
    "install.log",      // the install log itself
    nullptr,
};

// ---- path rules ----

static int path_separator(int style, char c)
{
    return c == '/' || (style == PathStyleWindows && c == '\\');
}

// The root of an absolute path: its kind, and for Windows the drive letter
// or the server and share names.
struct PathRoot {
    int kind; // 1 "/", 2 drive, 3 share
    char drive;
    const char* server;
    size_t server_length;
    const char* share;
    size_t share_length;
};

// Whether a name (no separators) is one the system takes as written: not
// "." or "..", and on Windows neither ending in a dot or a space (which
// Windows drops, so that ".. " would be read as "..") nor holding a stream
// colon, a wildcard, a reserved character or a control character.
static int path_name_ok(int style, const char* name, size_t length)
{
    if (length == 0)
        return 0;
    if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.'))
        return 0;
    if (style != PathStyleWindows)
        return 1;
    if (name[length - 1] == '.' || name[length - 1] == ' ')
        return 0;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)name[i];
        if (c < 0x20 || strchr(":*?\"<>|", c) != nullptr)
            return 0;
    }
    return 1;
}

// Reads the root of path into root and returns where its names start, or
// -1 when the path is not absolute in the style (Windows: "C:\" or
// "\\server\share"; "C:", "C:name", "\\name", "\\?\" and "\\.\" forms are
// not taken).
static long path_read_root(int style, const char* path, PathRoot* root)
{
    memset(root, 0, sizeof *root);
    if (style != PathStyleWindows) {
        if (path[0] != '/')
            return -1;
        root->kind = 1;
        return 1;
    }
    char letter = (char)ascii_lower((unsigned char)path[0]);
    if (letter >= 'a' && letter <= 'z' && path[1] == ':' && path_separator(style, path[2])) {
        root->kind = 2;
        root->drive = letter;
        return 3;
    }
    if (!path_separator(style, path[0]) || !path_separator(style, path[1]))
        return -1;
    const char* server = path + 2;
    size_t server_length = 0;
    while (server[server_length] && !path_separator(style, server[server_length]))
        server_length++;
    if (!path_name_ok(style, server, server_length) || !server[server_length])
        return -1;
    const char* share = server + server_length + 1;
    size_t share_length = 0;
    while (share[share_length] && !path_separator(style, share[share_length]))
        share_length++;
    if (!path_name_ok(style, share, share_length))
        return -1;
    root->kind = 3;
    root->server = server;
    root->server_length = server_length;
    root->share = share;
    root->share_length = share_length;
    return (long)(share + share_length - path);
}

static int path_same_name(int style, const char* a, size_t a_length, const char* b,
                          size_t b_length)
{
    if (a_length != b_length)
        return 0;
    if (style == PathStyleWindows)
        return ascii_equal_nocase_n(a, b, a_length);
    return memcmp(a, b, a_length) == 0;
}

static int path_same_root(int style, const PathRoot* a, const PathRoot* b)
{
    if (a->kind != b->kind)
        return 0;
    if (a->kind == 2)
        return a->drive == b->drive;
    if (a->kind == 3)
        return path_same_name(style, a->server, a->server_length, b->server, b->server_length) &&
               path_same_name(style, a->share, a->share_length, b->share, b->share_length);
    return 1;
}

// The next name of a path from *at, past any separators: 1 with it in
// (*name, *length) and *at after it, 0 at the end.
static int path_next_name(int style, const char** at, const char** name, size_t* length)
{
    const char* p = *at;
    while (*p && path_separator(style, *p))
        p++;
    if (!*p)
        return 0;
    const char* start = p;
    while (*p && !path_separator(style, *p))
        p++;
    *name = start;
    *length = (size_t)(p - start);
    *at = p;
    return 1;
}

// Whether path is absolute with every name acceptable; the count of its
// names goes to *names.
static int path_well_formed(int style, const char* path, PathRoot* root, int* names)
{
    long start = path_read_root(style, path, root);
    if (start < 0)
        return 0;
    const char* at = path + start;
    const char* name;
    size_t length;
    int count = 0;
    while (path_next_name(style, &at, &name, &length)) {
        if (!path_name_ok(style, name, length))
            return 0;
        count++;
    }
    *names = count;
    return 1;
}

int uninstall_folder_allowed_as(int style, const char* folder)
{
    PathRoot root;
    int names = 0;
    return folder && path_well_formed(style, folder, &root, &names) && names > 0;
}

int uninstall_folder_allowed(const char* folder)
{
    return uninstall_folder_allowed_as(UNINSTALL_HOST_STYLE, folder);
}

// Whether line is exactly the given shortcut path (itself well formed).
static int path_is_link(int style, const char* line, const char* link)
{
    PathRoot root;
    int names = 0;
    return link && link[0] && strcmp(line, link) == 0 &&
           path_well_formed(style, link, &root, &names) && names > 0;
}

int uninstall_path_allowed_as(int style, const char* folder, const char* line,
                              const char* desktop_link, const char* programs_link)
{
    if (!uninstall_folder_allowed_as(style, folder) || !line || !line[0])
        return 0;
    if (path_is_link(style, line, desktop_link) || path_is_link(style, line, programs_link))
        return 1;

    PathRoot folder_root, line_root;
    int folder_names = 0, line_names = 0;
    if (!path_well_formed(style, folder, &folder_root, &folder_names) ||
        !path_well_formed(style, line, &line_root, &line_names) ||
        !path_same_root(style, &folder_root, &line_root) || line_names <= folder_names)
        return 0;
    // Every name of the folder, in order, begins the line.
    const char* folder_at = folder + path_read_root(style, folder, &folder_root);
    const char* line_at = line + path_read_root(style, line, &line_root);
    const char* a;
    const char* b;
    size_t a_length, b_length;
    while (path_next_name(style, &folder_at, &a, &a_length)) {
        if (!path_next_name(style, &line_at, &b, &b_length) ||
            !path_same_name(style, a, a_length, b, b_length))
            return 0;
    }
    return 1;
}

int uninstall_path_allowed(const char* folder, const char* line, const char* desktop_link,
                           const char* programs_link)
{
    return uninstall_path_allowed_as(UNINSTALL_HOST_STYLE, folder, line, desktop_link,
                                     programs_link);
}

// ---- detection ----

char uninstall_exit_file[1300];
char uninstall_exit_folder[1024];
int32_t uninstall_outcome;

void setup_detect_install()
{
    install_found = 0;
    existing_install_dir[0] = 0;
    PlatformKey key;
    if (platform_key_open(QLBK_UNINSTALL_KEY, 0, &key)) {
        if (!platform_key_get_text(&key, "InstallLocation", existing_install_dir,
                                   sizeof existing_install_dir))
            existing_install_dir[0] = 0;
        platform_key_close(&key);
    }
    // A location that is no place to remove an install from is no install.
    if (!uninstall_folder_allowed(existing_install_dir))
        existing_install_dir[0] = 0;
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

int uninstall_registered(const char* folder, char* location, int size)
{
    if (size <= 0)
        return 0;
    location[0] = 0;
    PlatformKey key;
    if (platform_key_open(QLBK_UNINSTALL_KEY, 0, &key)) {
        if (!platform_key_get_text(&key, "InstallLocation", location, size))
            location[0] = 0;
        platform_key_close(&key);
    }
    return location[0] && uninstall_folder_allowed(location) &&
           platform_same_file(location, folder);
}

// ---- removal ----

// Drops one trailing separator of a folder text.
static void uninstall_drop_separator(char* folder)
{
    size_t length = strlen(folder);
    if (length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/'))
        folder[length - 1] = 0;
}

// Copies a folder text into out (size bytes) without one trailing separator.
static void uninstall_copy_folder(char* out, size_t size, const char* folder)
{
    snprintf(out, size, "%s", folder ? folder : "");
    uninstall_drop_separator(out);
}

// 1 when a name of line between folder's names and its own last name is a
// link: a line that goes through a link in the install folder would delete
// what the link leads to. line is one uninstall_path_allowed took against
// folder.
static int uninstall_through_link(const char* folder, const char* line)
{
    const int style = UNINSTALL_HOST_STYLE;
    PathRoot root;
    int folder_names = 0, line_names = 0;
    if (!path_well_formed(style, folder, &root, &folder_names) ||
        !path_well_formed(style, line, &root, &line_names))
        return 1;
    const char* at = line + path_read_root(style, line, &root);
    const char* name;
    size_t length;
    for (int index = 0; index < line_names - 1 && path_next_name(style, &at, &name, &length);
         index++) {
        if (index < folder_names)
            continue;
        char prefix[INSTALL_LOG_LINE_MAX + 1];
        snprintf(prefix, sizeof prefix, "%.*s", (int)(at - line), line);
        if (platform_is_link(prefix))
            return 1;
    }
    return 0;
}

// The spellings of one install folder that its log's lines are judged
// against: the entry's, the log's and the one given, each the same folder.
struct UninstallSpellings {
    int count;
    const char* folder[3];
};

// 1 when line may be deleted as part of the install spelled in spellings:
// one of the two shortcuts, or a path below the folder in one of its
// spellings that goes through no link there.
static int uninstall_line_allowed(const UninstallSpellings* spellings, const char* line,
                                  const char* desktop_link, const char* programs_link)
{
    for (int i = 0; i < spellings->count; i++) {
        if (!uninstall_path_allowed(spellings->folder[i], line, desktop_link, programs_link))
            continue;
        if (strcmp(line, desktop_link) == 0 || strcmp(line, programs_link) == 0 ||
            !uninstall_through_link(spellings->folder[i], line))
            return 1;
    }
    return 0;
}

// Finds the line of the log that names uninstaller (by identity) inside
// dir: 1 with that line in found and its folder part in spelled.
static int uninstall_find_own_line(const char* log_path, const char* uninstaller,
                                   const char* dir, char found[INSTALL_LOG_LINE_MAX + 1],
                                   char spelled[INSTALL_LOG_LINE_MAX + 1])
{
    found[0] = spelled[0] = 0;
    if (!uninstaller || !uninstaller[0])
        return 0;
    FILE* log = platform_fopen(log_path, "r");
    if (!log)
        return 0;
    char line[INSTALL_LOG_LINE_MAX + 1];
    while (install_log_next_line(log, line)) {
        if (!platform_same_file(line, uninstaller))
            continue;
        size_t cut = strlen(line);
        while (cut > 0 && line[cut - 1] != '/' && line[cut - 1] != PLATFORM_SEP[0])
            cut--;
        snprintf(spelled, INSTALL_LOG_LINE_MAX + 1, "%.*s", (int)cut, line);
        uninstall_drop_separator(spelled);
        if (uninstall_folder_allowed(spelled) && platform_same_file(spelled, dir)) {
            snprintf(found, INSTALL_LOG_LINE_MAX + 1, "%s", line);
            break;
        }
        spelled[0] = 0;
    }
    fclose(log);
    return found[0] != 0;
}

// What is still there after a removal's deletes, for the log it rewrites.
static InstallLogLines uninstall_left;

// Rewrites the log with the lines left and the uninstaller's own line.
static void uninstall_rewrite_log(const char* log_path, const char* own_line)
{
    FILE* log = platform_fopen(log_path, "w");
    if (!log)
        return;
    for (int i = 0; i < uninstall_left.count; i++)
        fprintf(log, "%s\n", uninstall_left.line[i]);
    if (own_line[0] && !install_log_lines_has(&uninstall_left, own_line))
        fprintf(log, "%s\n", own_line);
    fclose(log);
}

void uninstall_remove_entry(const char* folder, int self)
{
    char location[1024];
    // An uninstaller run from another folder (a copy, or the setup with
    // /uninstall) is not that install's: its entry stays.
    if (self && !uninstall_registered(folder, location, sizeof location))
        return;
    platform_key_delete(QLBK_UNINSTALL_KEY);
}

int uninstall_remove(const char* folder, const char* own_path, int self)
{
    char dir[1024];
    if (!folder || strlen(folder) >= sizeof dir)
        return UninstallNotFound; // cut, it would name another folder
    uninstall_copy_folder(dir, sizeof dir, folder);
    char log_path[1300], uninstaller[1300];
    int n1 = snprintf(log_path, sizeof log_path, "%s" PLATFORM_SEP "install.log", dir);
    int n2 = snprintf(uninstaller, sizeof uninstaller, "%s" PLATFORM_SEP "%s", dir,
                      SETUP_UNINSTALLER_FILE);
    if (!uninstall_folder_allowed(dir) || n1 < 0 || n1 >= (int)sizeof log_path || n2 < 0 ||
        n2 >= (int)sizeof uninstaller)
        return UninstallNotFound;
    if (!own_path)
        own_path = "";

    // Ours, or nothing is touched.
    char location[1024];
    int registered = uninstall_registered(dir, location, sizeof location);
    uninstall_drop_separator(location);
    char own_line[INSTALL_LOG_LINE_MAX + 1], log_spelling[INSTALL_LOG_LINE_MAX + 1];
    uninstall_find_own_line(log_path, self ? own_path : uninstaller, dir, own_line, log_spelling);
    if (!registered && !own_line[0])
        return UninstallNotFound;

    UninstallSpellings spellings = {0, {nullptr, nullptr, nullptr}};
    if (registered)
        spellings.folder[spellings.count++] = location;
    if (log_spelling[0])
        spellings.folder[spellings.count++] = log_spelling;
    spellings.folder[spellings.count++] = dir;
    char desktop_link[1500], programs_link[1500];
    setup_shortcut_path(PLATFORM_FOLDER_DESKTOP, desktop_link, sizeof desktop_link);
    setup_shortcut_path(PLATFORM_FOLDER_PROGRAMS, programs_link, sizeof programs_link);

    // The logged files, all but the uninstaller (found by identity).
    uninstall_left.count = 0;
    int left_over = 0;
    FILE* log = platform_fopen(log_path, "r");
    if (log) {
        char line[INSTALL_LOG_LINE_MAX + 1];
        while (install_log_next_line(log, line)) {
            if (!uninstall_line_allowed(&spellings, line, desktop_link, programs_link))
                continue;
            if (platform_same_file(line, uninstaller) ||
                (self && own_path[0] && platform_same_file(line, own_path))) {
                if (!own_line[0])
                    snprintf(own_line, sizeof own_line, "%s", line);
                continue;
            }
            platform_delete_file(line);
            if (setup_path_exists(line)) {
                left_over = 1;
                install_log_lines_add(&uninstall_left, line);
            }
        }
        fclose(log);
    }

    // The fixed names, but the log.
    char path[1300];
    for (int i = 0; uninstall_fixed_files[i]; i++) {
        if (strcmp(uninstall_fixed_files[i], "install.log") == 0)
            continue;
        int n = snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", dir, uninstall_fixed_files[i]);
        if (n > 0 && n < (int)sizeof path && !platform_delete_file(path) &&
            setup_path_exists(path))
            left_over = 1;
    }

    if (left_over) {
        // Not complete: the log keeps what is left, and the uninstaller and
        // the entry stay for the run that finishes it.
        uninstall_rewrite_log(log_path, own_line);
        return UninstallIncomplete;
    }

    // Everything else is gone: the uninstaller (but the running one), then
    // the log. An uninstaller that cannot go (another copy of it runs) is
    // what is left, and the log keeps it for the run that finishes.
    int running_here = self && own_path[0] && platform_same_file(uninstaller, own_path);
    if (!running_here && !platform_delete_file(uninstaller) && setup_path_exists(uninstaller)) {
        uninstall_rewrite_log(log_path, own_line[0] ? own_line : uninstaller);
        return UninstallIncomplete;
    }
    if (!platform_delete_file(log_path) && setup_path_exists(log_path))
        return UninstallIncomplete; // the log, and with it the entry, stays
    // Complete: the entry and the folder.
    uninstall_remove_entry(dir, self);
    if (self) {
        snprintf(uninstall_exit_file, sizeof uninstall_exit_file, "%s", own_path);
        snprintf(uninstall_exit_folder, sizeof uninstall_exit_folder, "%s", dir);
    } else {
        platform_remove_folder(dir);
    }
    return UninstallRemoved;
}

void uninstall_run(const char* folder, int self)
{
    char own_path[1300];
    if (!platform_module_path(own_path, sizeof own_path))
        own_path[0] = 0;
    uninstall_outcome = uninstall_remove(folder, own_path, self);
    setup_detect_install();
}

void uninstall_start_exit_removal()
{
    if (uninstall_exit_file[0] && uninstall_exit_folder[0])
        platform_delete_after_exit(uninstall_exit_file, uninstall_exit_folder);
    uninstall_exit_file[0] = 0;
    uninstall_exit_folder[0] = 0;
}
