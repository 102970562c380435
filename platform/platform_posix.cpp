// POSIX implementation of the platform interface.
//
// The wildcard listing reads the whole folder at once, keeps the names that
// end in the pattern's suffix (ASCII case ignored, as the Windows pattern
// does) and sorts them, so that runs are repeatable whatever order the file
// system returns.
//
// The setup program's services follow the Linux desktop's conventions: the
// XDG base and user folders stand for the Windows known folders, the
// uninstall entry is a small text file per key below the data folder,
// shortcuts are desktop entries, the dialogs are zenity or kdialog, and
// programs are started directly (never through a shell), detached so that
// no zombie is left behind.
#include "platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

// What a listing holds between calls: the entry names, sorted.
struct PosixNames {
    char** names; // count names, each allocated
    int count;
    int next;     // index of the entry after the current one
};

static int platform_ascii_lower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

static int platform_ends_with_nocase(const char* name, const char* suffix)
{
    size_t n = strlen(name);
    size_t s = strlen(suffix);
    if (n < s)
        return 0;
    for (size_t i = 0; i < s; i++)
        if (platform_ascii_lower((unsigned char)name[n - s + i]) !=
            platform_ascii_lower((unsigned char)suffix[i]))
            return 0;
    return 1;
}

static int platform_compare_names(const void* a, const void* b)
{
    return strcmp(*(char* const*)a, *(char* const*)b);
}

static void platform_free_names(PosixNames* list)
{
    for (int i = 0; i < list->count; i++)
        free(list->names[i]);
    free(list->names);
    list->names = nullptr;
    list->count = 0;
    list->next = 0;
}

// Reads the names of the folder's entries that end in suffix (ASCII case
// ignored; null takes every entry), sorted by name. 1 when at least one name
// was read; otherwise the list is left empty.
static int platform_read_names(const char* folder, const char* suffix, PosixNames* list)
{
    list->names = nullptr;
    list->count = 0;
    list->next = 0;
    DIR* dir = opendir(folder);
    if (!dir)
        return 0;
    int capacity = 0;
    int ok = 1;
    struct dirent* entry;
    while (ok && (entry = readdir(dir)) != nullptr) {
        if (suffix && !platform_ends_with_nocase(entry->d_name, suffix))
            continue;
        if (list->count == capacity) {
            int grown = capacity ? capacity * 2 : 16;
            char** names = (char**)realloc(list->names, (size_t)grown * sizeof(char*));
            if (!names) {
                ok = 0;
                break;
            }
            list->names = names;
            capacity = grown;
        }
        list->names[list->count] = strdup(entry->d_name);
        if (!list->names[list->count]) {
            ok = 0;
            break;
        }
        list->count++;
    }
    closedir(dir);
    if (!ok || list->count == 0) {
        platform_free_names(list);
        return 0;
    }
    qsort(list->names, (size_t)list->count, sizeof(char*), platform_compare_names);
    return 1;
}

int platform_find_first(const char* pattern, PlatformFind* find)
{
    find->handle = nullptr;
    find->name[0] = 0;

    // Split "folder/*suffix" at the last separator.
    const char* slash = strrchr(pattern, '/');
    const char* glob = slash ? slash + 1 : pattern;
    if (glob[0] != '*')
        return 0;
    const char* suffix = glob + 1;
    char folder[2048];
    if (slash)
        snprintf(folder, sizeof folder, "%.*s", (int)(slash - pattern + 1), pattern);
    else
        snprintf(folder, sizeof folder, ".");

    PosixNames* list = (PosixNames*)calloc(1, sizeof(PosixNames));
    if (!list)
        return 0;
    if (!platform_read_names(folder, suffix, list)) {
        free(list);
        return 0;
    }
    find->handle = list;
    snprintf(find->name, sizeof find->name, "%s", list->names[0]);
    list->next = 1;
    return 1;
}

int platform_find_next(PlatformFind* find)
{
    PosixNames* list = (PosixNames*)find->handle;
    if (!list || list->next >= list->count)
        return 0;
    snprintf(find->name, sizeof find->name, "%s", list->names[list->next]);
    list->next++;
    return 1;
}

void platform_find_close(PlatformFind* find)
{
    if (find->handle) {
        platform_free_names((PosixNames*)find->handle);
        free(find->handle);
    }
    find->handle = nullptr;
}

// ---- the environment ----

char* platform_env_copy(const char* name)
{
    const char* value = getenv(name);
    return value ? strdup(value) : nullptr;
}

// ---- the setup program's services ----

// Path buffers of this file: longer paths are refused rather than cut.
enum { PLATFORM_PATH_MAX = 4096 };

// Copies text into out (size bytes); 1 when it fitted, else 0 with out empty.
static int platform_copy_text(char* out, int size, const char* text)
{
    if (size <= 0)
        return 0;
    size_t n = strlen(text);
    if (n >= (size_t)size) {
        out[0] = 0;
        return 0;
    }
    memcpy(out, text, n + 1);
    return 1;
}

// Joins folder and name with a separator into out; 1 when it fitted.
static int platform_join(char* out, size_t size, const char* folder, const char* name)
{
    int n = snprintf(out, size, "%s/%s", folder, name);
    if (n < 0 || (size_t)n >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

// The home folder: $HOME, or the password database's entry; 1 when known.
static int platform_home(char* out, size_t size)
{
    const char* home = getenv("HOME");
    if (!home || home[0] != '/')
        return 0;
    return platform_copy_text(out, (int)size, home);
}

// An XDG base folder: the variable when it holds an absolute path, else
// $HOME followed by fallback.
static int platform_xdg_base(const char* variable, const char* fallback, char* out, size_t size)
{
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return platform_copy_text(out, (int)size, value);
    char home[PLATFORM_PATH_MAX];
    if (!platform_home(home, sizeof home))
        return 0;
    return platform_join(out, size, home, fallback);
}

// Creates every missing folder of path (mode for the new ones); 1 when path
// is a folder afterwards.
static int platform_make_folders(const char* path, mode_t mode)
{
    char part[PLATFORM_PATH_MAX];
    if (!platform_copy_text(part, sizeof part, path))
        return 0;
    for (char* p = part + 1; *p; p++) {
        if (*p != '/')
            continue;
        *p = 0;
        mkdir(part, mode);
        *p = '/';
    }
    mkdir(part, mode);
    return platform_is_folder(path);
}

// The desktop's line in user-dirs.dirs starts with this.
static const char platform_desktop_key[] = "XDG_DESKTOP_DIR=";

// The DESKTOP entry of xdg-user-dirs' user-dirs.dirs: a line
// XDG_DESKTOP_DIR="$HOME/Desktop" or ="/absolute/path", in shell quoting.
static int platform_user_dirs_desktop(char* out, size_t size)
{
    char config[PLATFORM_PATH_MAX];
    char file[PLATFORM_PATH_MAX];
    if (!platform_xdg_base("XDG_CONFIG_HOME", ".config", config, sizeof config) ||
        !platform_join(file, sizeof file, config, "user-dirs.dirs"))
        return 0;
    FILE* f = fopen(file, "r");
    if (!f)
        return 0;
    char line[PLATFORM_PATH_MAX];
    int found = 0;
    while (!found && fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        size_t key_length = strlen(platform_desktop_key);
        if (strncmp(p, platform_desktop_key, key_length) != 0)
            continue;
        p += key_length;
        // The value: one double-quoted word with backslash escapes.
        if (*p != '"')
            continue;
        p++;
        char value[PLATFORM_PATH_MAX];
        size_t n = 0;
        int closed = 0;
        while (*p && n + 1 < sizeof value) {
            if (*p == '"') {
                closed = 1;
                break;
            }
            if (*p == '\\' && p[1])
                p++;
            value[n++] = *p++;
        }
        value[n] = 0;
        if (!closed)
            continue;
        if (strncmp(value, "$HOME", 5) == 0 && (value[5] == '/' || value[5] == 0)) {
            char home[PLATFORM_PATH_MAX];
            if (!platform_home(home, sizeof home))
                continue;
            int m = snprintf(out, size, "%s%s", home, value + 5);
            found = m > 0 && (size_t)m < size;
        } else if (value[0] == '/') {
            found = platform_copy_text(out, (int)size, value);
        }
        // Trailing separators (for "$HOME/") are dropped.
        size_t len = found ? strlen(out) : 0;
        while (len > 1 && out[len - 1] == '/')
            out[--len] = 0;
    }
    fclose(f);
    return found;
}

int platform_known_folder(int csidl, char* out, int size)
{
    char path[PLATFORM_PATH_MAX];
    int ok = 0;
    if (size > 0)
        out[0] = 0;
    switch (csidl) {
    case PLATFORM_FOLDER_LOCAL_APPDATA: // $XDG_DATA_HOME, made when missing
        ok = platform_xdg_base("XDG_DATA_HOME", ".local/share", path, sizeof path);
        if (ok)
            platform_make_folders(path, 0700);
        break;
    case PLATFORM_FOLDER_PROGRAMS: { // $XDG_DATA_HOME/applications, made when missing
        char data[PLATFORM_PATH_MAX];
        ok = platform_xdg_base("XDG_DATA_HOME", ".local/share", data, sizeof data) &&
             platform_join(path, sizeof path, data, "applications");
        if (ok)
            platform_make_folders(path, 0700);
        break;
    }
    case PLATFORM_FOLDER_DESKTOP: { // $XDG_DESKTOP_DIR, user-dirs.dirs, ~/Desktop
        const char* value = getenv("XDG_DESKTOP_DIR");
        if (value && value[0] == '/') {
            ok = platform_copy_text(path, sizeof path, value);
        } else if (!platform_user_dirs_desktop(path, sizeof path)) {
            char home[PLATFORM_PATH_MAX];
            ok = platform_home(home, sizeof home) &&
                 platform_join(path, sizeof path, home, "Desktop");
        } else {
            ok = 1;
        }
        break;
    }
    default:
        break;
    }
    return ok && platform_copy_text(out, size, path);
}

int platform_module_path(char* out, int size)
{
    char path[PLATFORM_PATH_MAX];
    if (size > 0)
        out[0] = 0;
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || n >= (ssize_t)sizeof path - 1)
        return 0;
    path[n] = 0;
    return platform_copy_text(out, size, path);
}

FILE* platform_fopen(const char* path, const char* mode)
{
    return fopen(path, mode);
}

FILE* platform_open_regular(const char* path, int64_t* size)
{
    *size = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer, for ever. The flag is cleared again once the type is known.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return nullptr;
    }
    *size = (int64_t)st.st_size;
    return f;
}

int platform_file_id(const char* path, PlatformFileId* out)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return 0;
    out->volume = (uint64_t)st.st_dev;
    out->index = (uint64_t)st.st_ino;
    return 1;
}

int platform_is_folder(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int platform_make_folder(const char* path)
{
    return mkdir(path, 0777) == 0;
}

int platform_remove_folder(const char* path)
{
    return rmdir(path) == 0;
}

int platform_delete_file(const char* path)
{
    struct stat st;
    // A folder is not a file (unlink of a folder fails on Linux anyway).
    if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    return unlink(path) == 0;
}

// Writes all of length bytes; 1 on success.
static int platform_write_all(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        data += n;
        length -= (size_t)n;
    }
    return 1;
}

int platform_mark_executable(const char* path)
{
    return chmod(path, 0755) == 0;
}

int platform_copy_file(const char* from, const char* to)
{
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 0;
    struct stat src;
    if (fstat(in, &src) != 0 || !S_ISREG(src.st_mode)) {
        close(in);
        return 0;
    }
    // Copying a file onto itself would empty it: refuse, as Windows does.
    struct stat dst;
    if (stat(to, &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        close(in);
        return 0;
    }
    int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, src.st_mode & 0777);
    if (out < 0) {
        close(in);
        return 0;
    }
    // The copy keeps the source's permission bits (a program stays runnable).
    int ok = fchmod(out, src.st_mode & 0777) == 0;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = 0;
        if (n <= 0)
            break;
        if (!platform_write_all(out, buffer, (size_t)n)) {
            ok = 0;
            break;
        }
    }
    close(in);
    if (close(out) != 0)
        ok = 0;
    return ok;
}

// ---- folder listing ----

// What a PlatformDir holds between calls: the folder and its sorted names.
struct PosixDir {
    char folder[PLATFORM_PATH_MAX];
    PosixNames list;
};

static void platform_free_dir(PosixDir* pd)
{
    platform_free_names(&pd->list);
    free(pd);
}

// Fills dir with the entry at pd->next and moves on.
static void platform_dir_fill(PosixDir* pd, PlatformDir* dir)
{
    const char* name = pd->list.names[pd->list.next++];
    snprintf(dir->name, sizeof dir->name, "%s", name);
    dir->is_folder = 0;
    dir->size_low = 0;
    char path[PLATFORM_PATH_MAX];
    struct stat st;
    if (platform_join(path, sizeof path, pd->folder, name) && stat(path, &st) == 0) {
        dir->is_folder = S_ISDIR(st.st_mode) ? 1 : 0;
        dir->size_low = (uint32_t)((uint64_t)st.st_size & 0xFFFFFFFFu);
    }
}

int platform_dir_first(const char* folder, PlatformDir* dir)
{
    dir->handle = nullptr;
    dir->name[0] = 0;
    dir->is_folder = 0;
    dir->size_low = 0;
    PosixDir* pd = (PosixDir*)calloc(1, sizeof(PosixDir));
    if (!pd)
        return 0;
    if (!platform_copy_text(pd->folder, sizeof pd->folder, folder)) {
        free(pd);
        return 0;
    }
    if (!platform_read_names(folder, nullptr, &pd->list)) {
        free(pd);
        return 0;
    }
    dir->handle = pd;
    platform_dir_fill(pd, dir);
    return 1;
}

int platform_dir_next(PlatformDir* dir)
{
    PosixDir* pd = (PosixDir*)dir->handle;
    if (!pd || pd->list.next >= pd->list.count)
        return 0;
    platform_dir_fill(pd, dir);
    return 1;
}

void platform_dir_close(PlatformDir* dir)
{
    if (dir->handle)
        platform_free_dir((PosixDir*)dir->handle);
    dir->handle = nullptr;
}

// ---- the key store ----
//
// Each key is a text file ${XDG_DATA_HOME}/qlbk-registry/<key>.reg, the key's
// backslashes made folder separators. One line per value, in the order first
// written: "name=sz:text" or "name=dword:N". Backslash, line feed and carriage
// return are written as \\, \n and \r (and "=" in a name as \=), so no value
// can break the file. Value names compare ignoring ASCII case, as the
// registry's do.

// What an open key holds: its file and whether it was opened for writing.
struct PosixKey {
    char path[PLATFORM_PATH_MAX];
    int write;
};

// Largest key file read; a larger one is treated as unreadable.
enum { PLATFORM_KEY_FILE_MAX = 1 << 20 };

// The store's root folder.
static int platform_key_root(char* out, size_t size)
{
    char data[PLATFORM_PATH_MAX];
    return platform_xdg_base("XDG_DATA_HOME", ".local/share", data, sizeof data) &&
           platform_join(out, size, data, "qlbk-registry");
}

// The file of key (without ".reg" when bare is set). A key is refused when it
// is empty, holds a "/" or has an empty, "." or ".." component.
static int platform_key_file(const char* key, int bare, char* out, size_t size)
{
    char root[PLATFORM_PATH_MAX];
    if (!key[0] || strchr(key, '/') || !platform_key_root(root, sizeof root))
        return 0;
    char rel[PLATFORM_PATH_MAX];
    if (!platform_copy_text(rel, sizeof rel, key))
        return 0;
    const char* component = rel;
    for (char* p = rel;; p++) {
        if (*p == '\\' || *p == 0) {
            size_t n = (size_t)(p - component);
            if (n == 0 || (n == 1 && component[0] == '.') ||
                (n == 2 && component[0] == '.' && component[1] == '.'))
                return 0;
            if (*p == 0)
                break;
            *p = '/';
            component = p + 1;
        }
    }
    int n = snprintf(out, size, "%s/%s%s", root, rel, bare ? "" : ".reg");
    return n > 0 && (size_t)n < size;
}

// Reads the whole key file into a new buffer (ended with a 0); null when it
// cannot be read.
static char* platform_key_read_file(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return nullptr;
    char* data = (char*)malloc(PLATFORM_KEY_FILE_MAX + 1);
    size_t n = data ? fread(data, 1, PLATFORM_KEY_FILE_MAX + 1, f) : 0;
    int bad = ferror(f) || n > PLATFORM_KEY_FILE_MAX;
    fclose(f);
    if (!data || bad) {
        free(data);
        return nullptr;
    }
    data[n] = 0;
    return data;
}

// Appends text to the growing buffer (*buffer, *length, *capacity); 1 on success.
static int platform_append(char** buffer, size_t* length, size_t* capacity,
                           const char* text, size_t n)
{
    if (*length + n + 1 > *capacity) {
        size_t grown = *capacity ? *capacity : 256;
        while (*length + n + 1 > grown)
            grown *= 2;
        char* bigger = (char*)realloc(*buffer, grown);
        if (!bigger)
            return 0;
        *buffer = bigger;
        *capacity = grown;
    }
    memcpy(*buffer + *length, text, n);
    *length += n;
    (*buffer)[*length] = 0;
    return 1;
}

// Appends text escaped for a key file ("=" escaped too when is_name).
static int platform_append_escaped(char** buffer, size_t* length, size_t* capacity,
                                   const char* text, int is_name)
{
    for (const char* p = text; *p; p++) {
        char piece[3] = {*p, 0, 0};
        if (*p == '\\' || *p == '\n' || *p == '\r' || (*p == '=' && is_name)) {
            piece[0] = '\\';
            piece[1] = *p == '\n' ? 'n' : *p == '\r' ? 'r' : *p;
        }
        if (!platform_append(buffer, length, capacity, piece, strlen(piece)))
            return 0;
    }
    return 1;
}

// Undoes the escaping of [from, to) into out (size bytes); 1 when it fitted.
static int platform_unescape(const char* from, const char* to, char* out, size_t size)
{
    size_t n = 0;
    for (const char* p = from; p < to; p++) {
        char c = *p;
        if (c == '\\' && p + 1 < to) {
            p++;
            c = *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p;
        }
        if (n + 1 >= size)
            return 0;
        out[n++] = c;
    }
    out[n] = 0;
    return 1;
}

// The end of a line's escaped name: its first "=" not escaped, or null.
static const char* platform_key_name_end(const char* line, const char* end)
{
    for (const char* p = line; p < end; p++) {
        if (*p == '\\' && p + 1 < end)
            p++;
        else if (*p == '=')
            return p;
    }
    return nullptr;
}

static int platform_ascii_equal_nocase(const char* a, const char* b)
{
    while (*a && *b && platform_ascii_lower((unsigned char)*a) ==
                           platform_ascii_lower((unsigned char)*b)) {
        a++;
        b++;
    }
    return *a == 0 && *b == 0;
}

// Whether the line [line, end) holds the value called name; *value then points
// at what follows the "=".
static int platform_key_line_is(const char* line, const char* end, const char* name,
                                const char** value)
{
    const char* eq = platform_key_name_end(line, end);
    char line_name[1024];
    if (!eq || !platform_unescape(line, eq, line_name, sizeof line_name))
        return 0;
    if (!platform_ascii_equal_nocase(line_name, name))
        return 0;
    *value = eq + 1;
    return 1;
}

// Sets one value: "sz:" or "dword:" followed by payload (escaped when
// escape is set). The other values keep their order; the file is replaced
// as a whole (written beside it, then renamed over it).
static int platform_key_set(PlatformKey* key, const char* name, const char* type,
                            const char* payload, int escape)
{
    PosixKey* pk = (PosixKey*)key->handle;
    if (!pk || !pk->write || !name)
        return 0;
    char* old = platform_key_read_file(pk->path);
    if (!old)
        return 0;
    char* out = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    int ok = platform_append(&out, &length, &capacity, "", 0);
    int replaced = 0;
    const char* line = old;
    while (ok && *line) {
        const char* end = strchr(line, '\n');
        const char* next = end ? end + 1 : line + strlen(line);
        if (!end)
            end = next;
        const char* value;
        if (platform_key_line_is(line, end, name, &value)) {
            if (replaced) { // a second line of the same name is dropped
                line = next;
                continue;
            }
            replaced = 1;
            ok = platform_append_escaped(&out, &length, &capacity, name, 1) &&
                 platform_append(&out, &length, &capacity, "=", 1) &&
                 platform_append(&out, &length, &capacity, type, strlen(type)) &&
                 (escape ? platform_append_escaped(&out, &length, &capacity, payload, 0)
                         : platform_append(&out, &length, &capacity, payload, strlen(payload))) &&
                 platform_append(&out, &length, &capacity, "\n", 1);
        } else if (end > line) {
            ok = platform_append(&out, &length, &capacity, line, (size_t)(end - line)) &&
                 platform_append(&out, &length, &capacity, "\n", 1);
        }
        line = next;
    }
    if (ok && !replaced)
        ok = platform_append_escaped(&out, &length, &capacity, name, 1) &&
             platform_append(&out, &length, &capacity, "=", 1) &&
             platform_append(&out, &length, &capacity, type, strlen(type)) &&
             (escape ? platform_append_escaped(&out, &length, &capacity, payload, 0)
                     : platform_append(&out, &length, &capacity, payload, strlen(payload))) &&
             platform_append(&out, &length, &capacity, "\n", 1);
    free(old);
    char temp[PLATFORM_PATH_MAX];
    int n = snprintf(temp, sizeof temp, "%s.new", pk->path);
    ok = ok && n > 0 && (size_t)n < sizeof temp;
    if (ok) {
        int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ok = fd >= 0;
        if (ok) {
            ok = platform_write_all(fd, out, length);
            if (close(fd) != 0)
                ok = 0;
            if (ok)
                ok = rename(temp, pk->path) == 0;
            if (!ok)
                unlink(temp);
        }
    }
    free(out);
    return ok;
}

int platform_key_open(const char* key, int write, PlatformKey* out)
{
    out->handle = nullptr;
    PosixKey* pk = (PosixKey*)calloc(1, sizeof(PosixKey));
    if (!pk)
        return 0;
    int ok = platform_key_file(key, 0, pk->path, sizeof pk->path);
    struct stat st;
    if (ok && write) {
        // Create the key's folders and its (empty) file when missing.
        char* slash = strrchr(pk->path, '/');
        *slash = 0;
        ok = platform_make_folders(pk->path, 0700);
        *slash = '/';
        if (ok) {
            int fd = open(pk->path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ok = fd >= 0;
            if (fd >= 0)
                close(fd);
        }
    }
    if (ok)
        ok = stat(pk->path, &st) == 0 && S_ISREG(st.st_mode) &&
             access(pk->path, write ? (R_OK | W_OK) : R_OK) == 0;
    if (!ok) {
        free(pk);
        return 0;
    }
    pk->write = write ? 1 : 0;
    out->handle = pk;
    return 1;
}

void platform_key_close(PlatformKey* key)
{
    free(key->handle);
    key->handle = nullptr;
}

int platform_key_set_text(PlatformKey* key, const char* name, const char* text)
{
    return text && platform_key_set(key, name, "sz:", text, 1);
}

int platform_key_set_number(PlatformKey* key, const char* name, uint32_t value)
{
    char number[16];
    snprintf(number, sizeof number, "%u", (unsigned)value);
    return platform_key_set(key, name, "dword:", number, 0);
}

int platform_key_get_text(PlatformKey* key, const char* name, char* out, int size)
{
    if (size <= 0)
        return 0;
    out[0] = 0;
    PosixKey* pk = (PosixKey*)key->handle;
    if (!pk || !name)
        return 0;
    char* data = platform_key_read_file(pk->path);
    if (!data)
        return 0;
    int ok = 0;
    const char* line = data;
    while (*line) {
        const char* end = strchr(line, '\n');
        const char* next = end ? end + 1 : line + strlen(line);
        if (!end)
            end = next;
        const char* value;
        if (platform_key_line_is(line, end, name, &value)) {
            if (end - value >= 3 && strncmp(value, "sz:", 3) == 0)
                ok = platform_unescape(value + 3, end, out, (size_t)size);
            break;
        }
        line = next;
    }
    free(data);
    if (!ok)
        out[0] = 0;
    return ok;
}

int platform_key_delete(const char* key)
{
    char path[PLATFORM_PATH_MAX];
    char folder[PLATFORM_PATH_MAX];
    char root[PLATFORM_PATH_MAX];
    if (!platform_key_file(key, 0, path, sizeof path) ||
        !platform_key_file(key, 1, folder, sizeof folder) ||
        !platform_key_root(root, sizeof root))
        return 0;
    // A key with subkeys stays, as in the registry.
    PlatformDir dir;
    if (platform_dir_first(folder, &dir)) {
        int has_subkeys = 0;
        do {
            if (strcmp(dir.name, ".") != 0 && strcmp(dir.name, "..") != 0)
                has_subkeys = 1;
        } while (!has_subkeys && platform_dir_next(&dir));
        platform_dir_close(&dir);
        if (has_subkeys)
            return 0;
    }
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || unlink(path) != 0)
        return 0;
    rmdir(folder);
    // The parents' folders go too once empty (the root stays).
    size_t root_length = strlen(root);
    for (;;) {
        char* slash = strrchr(folder, '/');
        if (!slash || (size_t)(slash - folder) <= root_length)
            break;
        *slash = 0;
        if (rmdir(folder) != 0)
            break;
    }
    return 1;
}

// ---- shortcuts ----
//
// A freedesktop desktop entry. Its values are strings, whose escapes (\\, \n,
// \t, \r, \s for a leading space) come first; the Exec value also quotes the
// program as one argument, with ", `, $ and \ escaped by a backslash and %
// doubled. A line end or other control character cannot be expressed inside
// an Exec argument, so a target or folder holding one is refused.

// The first lines of every desktop entry.
static const char platform_entry_head[] = "[Desktop Entry]\nType=Application\n";

// Appends a string value with the desktop entry's string escapes.
static int platform_append_entry_string(char** buffer, size_t* length, size_t* capacity,
                                        const char* text)
{
    for (const char* p = text; *p; p++) {
        char piece[3] = {*p, 0, 0};
        if (*p == '\\' || *p == '\n' || *p == '\t' || *p == '\r' || (*p == ' ' && p == text)) {
            piece[0] = '\\';
            piece[1] = *p == '\\' ? '\\' : *p == '\n' ? 'n' : *p == '\t' ? 't' : *p == '\r' ? 'r' : 's';
        }
        if (!platform_append(buffer, length, capacity, piece, strlen(piece)))
            return 0;
    }
    return 1;
}

// Whether text holds a control character (a line end, a tab, ...).
static int platform_has_control(const char* text)
{
    for (const char* p = text; *p; p++)
        if ((unsigned char)*p < 0x20 || *p == 0x7F)
            return 1;
    return 0;
}

int platform_make_shortcut(const char* link_path, const char* target,
                           const char* working_folder, const char* description)
{
    if (!link_path || !link_path[0] || !target || !target[0] || platform_has_control(target) ||
        (working_folder && platform_has_control(working_folder)))
        return 0;
    // The program as one quoted Exec argument.
    char* quoted = nullptr;
    size_t quoted_length = 0;
    size_t quoted_capacity = 0;
    int ok = platform_append(&quoted, &quoted_length, &quoted_capacity, "\"", 1);
    for (const char* p = target; ok && *p; p++) {
        if (*p == '"' || *p == '`' || *p == '$' || *p == '\\')
            ok = platform_append(&quoted, &quoted_length, &quoted_capacity, "\\", 1);
        if (ok && *p == '%')
            ok = platform_append(&quoted, &quoted_length, &quoted_capacity, "%", 1);
        if (ok)
            ok = platform_append(&quoted, &quoted_length, &quoted_capacity, p, 1);
    }
    ok = ok && platform_append(&quoted, &quoted_length, &quoted_capacity, "\"", 1);

    char* text = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    ok = ok && platform_append(&text, &length, &capacity, platform_entry_head,
                               strlen(platform_entry_head)) &&
         platform_append(&text, &length, &capacity, "Name=", 5) &&
         platform_append_entry_string(&text, &length, &capacity, description ? description : "") &&
         platform_append(&text, &length, &capacity, "\nExec=", 6) &&
         platform_append_entry_string(&text, &length, &capacity, quoted) &&
         platform_append(&text, &length, &capacity, "\n", 1);
    if (ok && working_folder && working_folder[0])
        ok = platform_append(&text, &length, &capacity, "Path=", 5) &&
             platform_append_entry_string(&text, &length, &capacity, working_folder) &&
             platform_append(&text, &length, &capacity, "\n", 1);
    ok = ok && platform_append(&text, &length, &capacity, "Terminal=false\n", 15);
    free(quoted);
    if (ok) {
        // Launchers want desktop entries on the desktop to be executable.
        int fd = open(link_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
        ok = fd >= 0;
        if (ok) {
            ok = fchmod(fd, 0755) == 0 && platform_write_all(fd, text, length);
            if (close(fd) != 0)
                ok = 0;
        }
    }
    free(text);
    return ok;
}

// ---- processes ----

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
    if (path[0] == '/') {
        if (!platform_copy_text(full, sizeof full, path))
            return 0;
    } else {
        char here[PLATFORM_PATH_MAX];
        if (!getcwd(here, sizeof here) || !platform_join(full, sizeof full, here, path))
            return 0;
    }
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

int platform_delete_after_exit(const char* path, const char* folder)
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

    // Detached and quiet, holding no folder and no descriptor of ours.
    pid_t child = platform_fork_detached(-1, 1);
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
        rmdir(folder);
        _exit(0);
    }
    return platform_wait_ok(child);
}

// ---- dialogs ----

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

int platform_pick_file(void* owner, const char* title, char* out, int size)
{
    (void)owner; // the dialog programs take no window handle
    return platform_pick(title, 0, out, size);
}

int platform_pick_folder(void* owner, const char* title, char* out, int size)
{
    (void)owner;
    return platform_pick(title, 1, out, size);
}

void platform_set_dpi_aware()
{
}
