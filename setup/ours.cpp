// What of a folder is ours: the path rules, the judgement of an install
// log's lines and of shortcuts. The install worker decides from it what it
// may replace and what makes a folder another's; the removal decides from
// it what it may delete. Nothing here changes anything on the disk.
#include "ours.h"

#include <stdlib.h>
#include <string.h>

#include "ascii.h"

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

int ours_folder_allowed_as(int style, const char* folder)
{
    PathRoot root;
    int names = 0;
    return folder && path_well_formed(style, folder, &root, &names) && names > 0;
}

int ours_folder_allowed(const char* folder)
{
    return ours_folder_allowed_as(OURS_HOST_STYLE, folder);
}

int ours_split_line_as(int style, const char* line, char* folder, int size, int* name_at)
{
    if (size <= 0)
        return 0;
    folder[0] = 0;
    PathRoot root;
    int names = 0;
    size_t length = line ? strlen(line) : 0;
    // A line ending in a separator names a folder, never a file.
    if (length == 0 || path_separator(style, line[length - 1]) ||
        !path_well_formed(style, line, &root, &names) || names < 2)
        return 0;
    size_t start = length;
    while (start > 0 && !path_separator(style, line[start - 1]))
        start--;
    size_t end = start;
    while (end > 0 && path_separator(style, line[end - 1]))
        end--;
    if (end >= (size_t)size)
        return 0;
    memcpy(folder, line, end);
    folder[end] = 0;
    if (!ours_folder_allowed_as(style, folder)) {
        folder[0] = 0;
        return 0;
    }
    *name_at = (int)start;
    return 1;
}

// ---- what a line names ----

// Whether two names are the same on this system: Windows ignores ASCII case.
static int ours_same_name(const char* a, const char* b)
{
    return OURS_HOST_STYLE == PathStyleWindows ? ascii_equal_nocase(a, b) : strcmp(a, b) == 0;
}

int ours_name_kind(const char* name)
{
    if (ours_same_name(name, SETUP_SHORTCUT_FILE))
        return OursLineShortcut;
    for (const char* layout : setup_layout_names) {
        if (ours_same_name(name, layout))
            return OursLineFile;
        for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
            char temp[64];
            if (setup_temp_path(layout, k, temp, sizeof temp) && ours_same_name(name, temp))
                return OursLineTemp;
        }
    }
    return OursLineNone;
}

int ours_line_kind(const char* folder, const char* line)
{
    char parent[INSTALL_LOG_LINE_MAX + 1];
    int name_at = 0;
    if (!ours_split_line_as(OURS_HOST_STYLE, line, parent, sizeof parent, &name_at))
        return OursLineNone;
    int kind = ours_name_kind(line + name_at);
    if (kind == OursLineShortcut || kind == OursLineNone)
        return kind;
    // A file of the layout counts only in the log's own folder.
    return platform_same_file(parent, folder) ? kind : OursLineNone;
}

// ---- the log ----

// The log's bytes and their text, while one is judged.
static uint8_t ours_log_bytes[INSTALL_LOG_MAX_BYTES];
static char ours_log_text[INSTALL_LOG_MAX_BYTES * 3 / 2 + 1];

void ours_read_log(const char* folder, OursLog* log)
{
    log->state = OursLogUnreadable;
    log->encoding = LogUtf8;
    log->ends_line = 1;
    log->count = 0;
    char path[1300];
    int n = snprintf(path, sizeof path, "%s" PLATFORM_SEP SETUP_LOG_FILE, folder);
    if (n < 0 || n >= (int)sizeof path)
        return;
    int presence = platform_presence(path);
    if (presence == PlatformGone) {
        log->state = OursLogMissing;
        return;
    }
    if (presence == PlatformPresent && (platform_is_link(path) || platform_is_folder(path))) {
        log->state = OursLogForeign; // the install never makes either
        return;
    }
    int64_t size = 0;
    FILE* f = platform_open_regular(path, &size);
    if (!f)
        return;
    if (size > INSTALL_LOG_MAX_BYTES) {
        fclose(f);
        log->state = OursLogForeign;
        return;
    }
    size_t got = fread(ours_log_bytes, 1, (size_t)size, f);
    int failed = ferror(f) || got != (size_t)size;
    fclose(f);
    if (failed)
        return;
    if (size == 0) {
        log->state = OursLogEmpty;
        return;
    }
    long length = install_log_decode(ours_log_bytes, (size_t)size, ours_log_text,
                                     sizeof ours_log_text, &log->encoding, &log->ends_line);
    log->state = OursLogForeign;
    if (length < 0)
        return;
    const char* at = ours_log_text;
    const char* end = ours_log_text + length;
    char line[INSTALL_LOG_LINE_MAX + 1];
    int files = 0;
    while (install_log_next_line(&at, end, line)) {
        int kind = ours_line_kind(folder, line);
        if (kind == OursLineNone || ours_lists_line(log, line) || log->count >= OURS_LOG_LINES)
            continue;
        log->kind[log->count] = kind;
        snprintf(log->line[log->count], sizeof log->line[0], "%s", line);
        log->count++;
        files += kind == OursLineFile || kind == OursLineTemp;
    }
    if (files > 0)
        log->state = OursLogOurs;
}

int ours_lists_line(const OursLog* log, const char* line)
{
    for (int i = 0; i < log->count; i++)
        if (strcmp(log->line[i], line) == 0)
            return 1;
    return 0;
}

int ours_lists_name(const OursLog* log, const char* name)
{
    if (log->state != OursLogOurs)
        return 0;
    for (int i = 0; i < log->count; i++) {
        if (log->kind[i] != OursLineFile && log->kind[i] != OursLineTemp)
            continue;
        char parent[INSTALL_LOG_LINE_MAX + 1];
        int name_at = 0;
        if (ours_split_line_as(OURS_HOST_STYLE, log->line[i], parent, sizeof parent, &name_at) &&
            ours_same_name(log->line[i] + name_at, name))
            return 1;
    }
    return 0;
}

// ---- the registered install ----

int ours_registered_location(char* location, int size)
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
    size_t length = strlen(location);
    if (length > 1 && (location[length - 1] == '\\' || location[length - 1] == '/'))
        location[length - 1] = 0;
    if (!ours_folder_allowed(location))
        location[0] = 0;
    return location[0] != 0;
}

// ---- shortcuts ----

// The folder of the game program that the shortcut at link_path starts,
// into folder (size bytes); 0 when it is no shortcut or starts anything but
// a game program.
static int ours_shortcut_folder(const char* link_path, char* folder, int size)
{
    char target[INSTALL_LOG_LINE_MAX + 1];
    int name_at = 0;
    int arguments = 0;
    return platform_read_shortcut(link_path, target, sizeof target, &arguments) &&
           ours_split_line_as(OURS_HOST_STYLE, target, folder, size, &name_at) &&
           ours_same_name(target + name_at, SETUP_GAME_FILE);
}

int ours_shortcut_starts(const char* link_path, const char* folder)
{
    char started[INSTALL_LOG_LINE_MAX + 1];
    return ours_shortcut_folder(link_path, started, sizeof started) &&
           platform_same_file(started, folder);
}

// The log of another folder, judged while a shortcut is.
static OursLog ours_other_log;

int ours_shortcut_of_an_install(const char* link_path, const char* folder, const char* location)
{
    char started[INSTALL_LOG_LINE_MAX + 1];
    if (!ours_shortcut_folder(link_path, started, sizeof started))
        return 0;
    if (platform_same_file(started, folder) ||
        (location && location[0] && platform_same_file(started, location)))
        return 1;
    ours_read_log(started, &ours_other_log);
    return ours_lists_name(&ours_other_log, SETUP_GAME_FILE);
}
