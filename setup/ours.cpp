// What of a folder is ours: the path rules, the judgement of an install
// log's lines and of shortcuts. The install worker decides from it what it
// may replace and what makes a folder another's; the removal decides from
// it what it may delete. Nothing here changes anything on the disk.
#include "ours.h"

#include <stdlib.h>
#include <string.h>

#include "ascii.h"
#include "contract.h"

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

// Whether name is base or one of its temporary names: -2 for neither, -1
// for base, else the temporary name's number.
static int ours_temp_number(const char* name, const char* base)
{
    size_t n = strlen(base);
    if (strlen(name) < n)
        return -2;
    char head[64];
    if (n >= sizeof head)
        return -2;
    memcpy(head, name, n);
    head[n] = 0;
    if (!ours_same_name(head, base))
        return -2;
    if (name[n] == 0)
        return -1;
    for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
        char temp[80];
        if (setup_temp_path(base, k, temp, sizeof temp) && ours_same_name(name, temp))
            return k;
    }
    return -2;
}

int ours_name_kind(const char* name, int* index, int* temp)
{
    *index = -1;
    *temp = -1;
    int k = ours_temp_number(name, SETUP_SHORTCUT_FILE);
    if (k != -2) {
        *temp = k;
        return k < 0 ? OursLineShortcut : OursLineShortcutTemp;
    }
    for (int i = 0; i < SETUP_LAYOUT_FILES; i++) {
        k = ours_temp_number(name, setup_layout_names[i]);
        if (k != -2) {
            *index = i;
            *temp = k;
            return k < 0 ? OursLineFile : OursLineTemp;
        }
    }
    k = ours_temp_number(name, SETUP_LOG_FILE);
    if (k >= 0) {
        *temp = k;
        return OursLineLogTemp;
    }
    return OursLineNone;
}

// The staging file of the uninstall entry, as today's store names it ("" on
// Windows, which has none).
static void ours_entry_staging(char* out, int size)
{
    if (!platform_key_staging_path(QLBK_UNINSTALL_KEY, out, size))
        out[0] = 0;
}

// The install folder's identity, judged once per spelling of a line's
// folder: most lines of a log spell it the same way.
struct OursFolderCache {
    const char* folder;
    char parent[INSTALL_LOG_LINE_MAX + 1];
    int same;
};

// 1 when parent is the install folder of cache.
static int ours_folder_same(OursFolderCache* cache, const char* parent)
{
    if (cache->same < 0 || strcmp(cache->parent, parent) != 0) {
        snprintf(cache->parent, sizeof cache->parent, "%s", parent);
        cache->same = platform_same_file(parent, cache->folder);
    }
    return cache->same;
}

// What line names, with the file's numbers: a file of the layout and a
// temporary name of one or of the log count only in the log's own folder
// (cache's).
static int ours_classify(const char* line, const char* staging, int* index, int* temp,
                         OursFolderCache* cache)
{
    char parent[INSTALL_LOG_LINE_MAX + 1];
    int name_at = 0;
    if (!ours_split_line_as(OURS_HOST_STYLE, line, parent, sizeof parent, &name_at))
        return OursLineNone;
    int kind = ours_name_kind(line + name_at, index, temp);
    if (kind == OursLineNone && staging[0] && platform_same_path(line, staging))
        return OursLineEntryTemp;
    if (kind != OursLineFile && kind != OursLineTemp && kind != OursLineLogTemp)
        return kind;
    return ours_folder_same(cache, parent) ? kind : OursLineNone;
}

// ---- the log ----

// The hash of a place: FNV-1a over its kind and its path.
static uint32_t ours_place_hash(const char* path, int kind)
{
    uint32_t hash = 2166136261u;
    hash = (hash ^ (uint8_t)kind) * 16777619u;
    for (const char* p = path; *p; p++)
        hash = (hash ^ (uint8_t)*p) * 16777619u;
    return hash;
}

// Makes room for need elements of unit bytes at *memory, which holds *room:
// doubled, or to need when that is more. 1 when there is room.
static int ours_grow(void** memory, size_t* room, size_t need, size_t unit)
{
    if (need <= *room)
        return 1;
    size_t more = *room < 16 ? 16 : *room;
    if (more > ((size_t)-1 / 2) / unit)
        return 0;
    more *= 2;
    if (more < need)
        more = need;
    if (more > (size_t)-1 / unit)
        return 0;
    void* grown = realloc(*memory, more * unit);
    if (!grown)
        return 0;
    *memory = grown;
    *room = more;
    return 1;
}

// The slot of index where the place of path (of kind, hashed) is, or the
// free slot where it would go.
static uint32_t ours_place_slot(const OursLog* log, const char* path, int kind, uint32_t hash)
{
    uint32_t mask = log->index_size - 1;
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
        int32_t i = log->index[slot] - 1;
        if (i < 0)
            return slot;
        const OursPlace* place = &log->places[i];
        if (place->hash == hash && place->kind == kind &&
            strcmp(log->place_text + place->at, path) == 0)
            return slot;
    }
}

// Doubles the index (at least 64 slots) and puts every place in it again;
// 1 when the memory could be had.
static int ours_index_grow(OursLog* log)
{
    uint32_t size = log->index_size ? log->index_size * 2 : 64;
    if (size == 0 || size > (uint32_t)-1 / 2)
        return 0;
    int32_t* index = (int32_t*)calloc(size, sizeof *index);
    if (!index)
        return 0;
    free(log->index);
    log->index = index;
    log->index_size = size;
    for (int32_t i = 0; i < log->place_count; i++) {
        uint32_t slot = log->places[i].hash & (size - 1);
        while (index[slot])
            slot = (slot + 1) & (size - 1);
        index[slot] = i + 1;
    }
    return 1;
}

// The place of path (of kind) among the log's places, -1 when it is not
// there; made when new and make is 1, -2 when the memory for it cannot be
// had.
static int ours_place_find(OursLog* log, const char* path, int kind, int make)
{
    uint32_t hash = ours_place_hash(path, kind);
    if (log->index_size) {
        uint32_t slot = ours_place_slot(log, path, kind, hash);
        if (log->index[slot])
            return log->index[slot] - 1;
    }
    if (!make)
        return -1;
    // The index is kept at most half full.
    if ((uint32_t)log->place_count + 1 > log->index_size / 2 && !ours_index_grow(log))
        return -2;
    size_t length = strlen(path) + 1;
    size_t room = (size_t)log->place_room;
    if (log->place_count >= 0x3FFFFFFF ||
        !ours_grow((void**)&log->places, &room, (size_t)log->place_count + 1, sizeof(OursPlace)) ||
        !ours_grow((void**)&log->place_text, &log->place_text_room, log->place_text_used + length, 1))
        return -2;
    log->place_room = room > 0x3FFFFFFF ? 0x3FFFFFFF : (int32_t)room;
    int i = log->place_count++;
    OursPlace* place = &log->places[i];
    place->kind = kind;
    place->ours = 0;
    place->hash = hash;
    place->at = log->place_text_used;
    memcpy(log->place_text + log->place_text_used, path, length);
    log->place_text_used += length;
    log->index[ours_place_slot(log, path, kind, hash)] = i + 1;
    return i;
}

// Forgets what log said, keeping its memory for the next read.
static void ours_log_clear(OursLog* log)
{
    log->state = OursLogUnreadable;
    log->encoding = LogUtf8;
    log->ends_line = 1;
    memset(log->listed, 0, sizeof log->listed);
    memset(log->temp_ours, 0, sizeof log->temp_ours);
    memset(log->log_temp_ours, 0, sizeof log->log_temp_ours);
    log->place_count = 0;
    log->place_text_used = 0;
    if (log->index)
        memset(log->index, 0, log->index_size * sizeof *log->index);
}

void ours_log_release(OursLog* log)
{
    free(log->places);
    free(log->place_text);
    free(log->index);
    memset(log, 0, sizeof *log);
    log->state = OursLogMissing;
}

// Reads every line of f into log, judged for folder; 0 when the memory for
// its places cannot be had.
static int ours_judge_lines(FILE* f, const char* folder, OursLog* log, InstallLogReader* reader)
{
    char staging[1300];
    ours_entry_staging(staging, sizeof staging);
    static OursFolderCache cache;
    cache.folder = folder;
    cache.same = -1;
    static char line[INSTALL_LOG_LINE_MAX + 1];
    const size_t done_length = sizeof INSTALL_LOG_DONE - 1;
    int fits = 1;
    install_log_read_file(reader, f);
    while (install_log_read_line(reader, line)) {
        int done = strncmp(line, INSTALL_LOG_DONE, done_length) == 0;
        const char* path = done ? line + done_length : line;
        int index, temp;
        int kind = ours_classify(path, staging, &index, &temp, &cache);
        if (kind == OursLineFile && !done) {
            log->listed[index] = 1;
        } else if (kind == OursLineTemp) {
            log->temp_ours[index][temp] = !done;
        } else if (kind == OursLineLogTemp) {
            log->log_temp_ours[temp] = !done;
        } else if (kind == OursLineShortcut && !done) {
            int at = ours_place_find(log, path, kind, 1);
            if (at < 0)
                fits = 0;
            else
                log->places[at].ours = 1;
        } else if (kind == OursLineShortcutTemp || kind == OursLineEntryTemp) {
            int at = ours_place_find(log, path, kind, !done);
            if (at >= 0)
                log->places[at].ours = !done;
            else if (at == -2)
                fits = 0;
        }
    }
    return fits;
}

void ours_read_log_as(const char* log_folder, const char* folder, OursLog* log)
{
    ours_log_clear(log);
    char path[1300];
    int n = snprintf(path, sizeof path, "%s" PLATFORM_SEP SETUP_LOG_FILE, log_folder);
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
    if (size == 0) {
        fclose(f);
        log->state = OursLogEmpty;
        return;
    }
    static InstallLogReader reader;
    int fits = ours_judge_lines(f, folder, log, &reader);
    fclose(f);
    log->encoding = reader.encoding;
    log->ends_line = reader.ends_line;
    if (reader.failed || !fits) {
        ours_log_clear(log); // not judged whole: nothing is known of it
        return;
    }
    int files = 0;
    for (int i = 0; i < SETUP_LAYOUT_FILES; i++) {
        files += log->listed[i];
        for (int k = 0; k < SETUP_TEMP_NAMES; k++)
            files += log->temp_ours[i][k];
    }
    if (reader.not_text || files == 0) {
        ours_log_clear(log);
        log->state = OursLogForeign;
        return;
    }
    log->state = OursLogOurs;
}

void ours_read_log(const char* folder, OursLog* log)
{
    ours_read_log_as(folder, folder, log);
}

int ours_lists_name(const OursLog* log, const char* name)
{
    if (log->state != OursLogOurs)
        return 0;
    int index, temp;
    int kind = ours_name_kind(name, &index, &temp);
    if (kind == OursLineFile)
        return log->listed[index];
    if (kind == OursLineTemp)
        return log->temp_ours[index][temp];
    if (kind == OursLineLogTemp)
        return log->log_temp_ours[temp];
    return 0;
}

const char* ours_place(const OursLog* log, int i, int* kind, int* ours)
{
    *kind = log->places[i].kind;
    *ours = log->places[i].ours;
    return log->place_text + log->places[i].at;
}

int ours_lists_place(const OursLog* log, const char* path, int kind)
{
    if (log->state != OursLogOurs)
        return 0;
    if (log->index_size) {
        uint32_t slot = ours_place_slot(log, path, kind, ours_place_hash(path, kind));
        if (log->index[slot] && log->places[log->index[slot] - 1].ours)
            return 1;
    }
    for (int i = 0; i < log->place_count; i++) {
        const OursPlace* place = &log->places[i];
        if (place->kind == kind && place->ours &&
            platform_same_file(log->place_text + place->at, path))
            return 1;
    }
    return 0;
}

// ---- the registered install ----

// The folder of the file that path names when its last name is name (the
// entry's UninstallString without its quotes and argument, or its
// DisplayIcon), into out; 1 when it is one.
static int ours_folder_of(const char* path, const char* name, char* out, int size)
{
    char folder[1024];
    int name_at = 0;
    if (!ours_split_line_as(OURS_HOST_STYLE, path, folder, sizeof folder, &name_at) ||
        !ours_same_name(path + name_at, name))
        return 0;
    int n = snprintf(out, (size_t)size, "%s", folder);
    if (n < 0 || n >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

int ours_registered_location(char* location, int size)
{
    if (size <= 0)
        return 0;
    location[0] = 0;
    PlatformKey key;
    if (platform_key_open(QLBK_UNINSTALL_KEY, 0, &key)) {
        if (!platform_key_get_text(&key, "InstallLocation", location, size)) {
            // An entry whose writing was cut short before InstallLocation
            // still names its folder by the uninstaller or the icon.
            location[0] = 0;
            char value[1400];
            if (platform_key_get_text(&key, "UninstallString", value, sizeof value) &&
                value[0] == '"') {
                char* quote = strchr(value + 1, '"');
                if (quote && strcmp(quote, "\" /uninstall") == 0) {
                    *quote = 0;
                    ours_folder_of(value + 1, SETUP_UNINSTALLER_FILE, location, size);
                }
            }
            if (!location[0] && platform_key_get_text(&key, "DisplayIcon", value, sizeof value))
                ours_folder_of(value, SETUP_GAME_FILE, location, size);
        }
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

// The folder of the game program that the shortcut at link_path starts with
// no arguments, into folder (size bytes); 0 when it is no shortcut, starts
// anything but a game program, or hands it arguments.
static int ours_shortcut_folder(const char* link_path, char* folder, int size)
{
    char target[INSTALL_LOG_LINE_MAX + 1];
    int name_at = 0;
    int arguments = 0;
    return platform_read_shortcut(link_path, target, sizeof target, &arguments) && !arguments &&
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
    int listed_there = ours_lists_name(&ours_other_log, SETUP_GAME_FILE);
    ours_log_release(&ours_other_log);
    return listed_there;
}
