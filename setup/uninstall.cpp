// Finding an existing install and removing one.
//
// setup_detect_install reads the install folder back from the uninstall
// entry's InstallLocation and checks that the game program can still be
// opened there. uninstall_run removes an install: the files its install log
// names, a fixed list of further names (the log among them), the uninstall
// entry and, last, the folder. In self mode (the installed uninstaller
// running from that folder) the log line naming the running program is
// skipped, the entry goes only when it names that folder, and a hidden
// process deletes the program's file and the then empty folder once the
// program has ended; in setup mode the folder goes only when it is empty. Nothing is reported: whatever cannot be deleted
// stays.
//
// The log and the entry are plain files and values that anything may have
// written, so neither is trusted. A folder that is not an absolute path
// below a root (empty, relative, "C:\", "/", a share's root, or one with
// "." or ".." in it) is no install: nothing at all is deleted for it, and
// setup_detect_install does not offer it. A log line is deleted only when
// it names a path below the folder, or one of the two shortcuts that an
// install saves; any other line, and a line too long to be read whole, is
// passed over. The decision is pure text (uninstall_path_allowed), made
// before anything is touched.
//
// Both run on the interface thread, never while the install worker runs.
#include "uninstall.h"

#include <string.h>

#include "ascii.h"
#include "contract.h"
#include "install.h"
#include "platform.h"

// The longest log line read; a longer one is passed over whole.
enum { UNINSTALL_LINE_MAX = 1499 };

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

// ---- detection and removal ----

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

// Reads one line of the log (up to its line feed, which is dropped) into
// line: 1 when read, 0 at the end, -1 for a line that was passed over whole
// because it is longer than UNINSTALL_LINE_MAX bytes or holds a NUL.
static int uninstall_read_line(FILE* log, char line[UNINSTALL_LINE_MAX + 1])
{
    size_t length = 0;
    int usable = 1;
    int c = fgetc(log);
    if (c == EOF)
        return 0;
    for (; c != EOF && c != '\n'; c = fgetc(log)) {
        if (c == 0 || length == UNINSTALL_LINE_MAX)
            usable = 0;
        else
            line[length++] = (char)c;
    }
    line[length] = 0;
    return usable ? 1 : -1;
}

void uninstall_remove_files(const char* folder, const char* own_path, int self)
{
    if (!uninstall_folder_allowed(folder))
        return;
    char path[1300];
    char desktop_link[1500], programs_link[1500];
    setup_shortcut_path(PLATFORM_FOLDER_DESKTOP, desktop_link, sizeof desktop_link);
    setup_shortcut_path(PLATFORM_FOLDER_PROGRAMS, programs_link, sizeof programs_link);

    // The files the install log names, one full path a line.
    snprintf(path, sizeof path, "%s" PLATFORM_SEP "install.log", folder);
    FILE* log = platform_fopen(path, "r");
    if (log) {
        char line[UNINSTALL_LINE_MAX + 1];
        int got;
        while ((got = uninstall_read_line(log, line)) != 0) {
            if (got < 0)
                continue;
            line[strcspn(line, "\r")] = 0;
            if (!line[0])
                continue;
            if (self && ascii_equal_nocase(line, own_path))
                continue; // the running uninstaller goes later
            if (uninstall_path_allowed(folder, line, desktop_link, programs_link))
                platform_delete_file(line);
        }
        fclose(log);
    }

    // The fixed names, the log last.
    for (int i = 0; uninstall_fixed_files[i]; i++) {
        int n = snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder,
                         uninstall_fixed_files[i]);
        if (n > 0 && n < (int)sizeof path)
            platform_delete_file(path);
    }
}

// Copies a folder text into out (size bytes) without one trailing separator.
static void uninstall_copy_folder(char* out, size_t size, const char* folder)
{
    snprintf(out, size, "%s", folder ? folder : "");
    size_t length = strlen(out);
    if (length > 0 && (out[length - 1] == '\\' || out[length - 1] == '/'))
        out[length - 1] = 0;
}

// 1 when a and b name the same folder as the entry writes it: equal once one
// trailing separator is dropped from each, ignoring ASCII case.
static int uninstall_same_folder(const char* a, const char* b)
{
    char x[1024], y[1024];
    uninstall_copy_folder(x, sizeof x, a);
    uninstall_copy_folder(y, sizeof y, b);
    return x[0] && ascii_equal_nocase(x, y);
}

void uninstall_remove_entry(const char* folder, int self)
{
    if (self) {
        // An uninstaller run from another folder (a copy, or the setup with
        // /uninstall) is not that install's: its entry stays.
        char location[1024] = "";
        PlatformKey key;
        if (platform_key_open(QLBK_UNINSTALL_KEY, 0, &key)) {
            if (!platform_key_get_text(&key, "InstallLocation", location, sizeof location))
                location[0] = 0;
            platform_key_close(&key);
        }
        if (!uninstall_same_folder(location, folder))
            return;
    }
    platform_key_delete(QLBK_UNINSTALL_KEY);
}

void uninstall_run(const char* folder, int self)
{
    char dir[1024];
    uninstall_copy_folder(dir, sizeof dir, folder);
    if (!uninstall_folder_allowed(dir)) {
        // No install can be there: no file, no entry and no folder is
        // touched.
        setup_detect_install();
        return;
    }

    char own_path[1024];
    if (!platform_module_path(own_path, sizeof own_path))
        own_path[0] = 0;

    uninstall_remove_files(dir, own_path, self);
    uninstall_remove_entry(dir, self);
    if (self) {
        if (own_path[0])
            platform_delete_after_exit(own_path, dir);
    } else {
        platform_remove_folder(dir);
    }
    setup_detect_install();
}
