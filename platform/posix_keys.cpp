// The POSIX key store that stands in for the registry (the per-user
// uninstall entry).
//
// Each key is a text file ${XDG_DATA_HOME}/qlbk-registry/<key>.reg, the key's
// backslashes made folder separators. One line per value, in the order first
// written: "name=sz:text" or "name=dword:N". Backslash, line feed and carriage
// return are written as \\, \n and \r (and "=" in a name as \=), so no value
// can break the file. Value names compare ignoring ASCII case, as the
// registry's do. A key opened for writing gathers its values in memory (its
// earlier values first); platform_key_commit writes the whole file under the
// staging name beside it ("<key>.reg.new") and renames it over the key's
// file, so that a key is never found half written, whenever the program
// ends. Only regular files are opened as keys (never waiting on a FIFO in
// their place).
#include "posix_shared.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// What an open key holds: its file, whether it was opened for writing, and
// for writing the key's text as it will be committed.
struct PosixKey {
    char path[PLATFORM_PATH_MAX];
    int write;
    int failed;      // a value could not be set
    char* text;      // the values, one line each (writing only)
    size_t length;
    size_t capacity;
};

// Largest key file read; a larger one is treated as unreadable.
enum { PLATFORM_KEY_FILE_MAX = 1 << 20 };

int platform_key_root(char* out, size_t size)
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

// Splits off the line that starts at line: *end is set to its end (its line
// feed, or the text's end); returns where the next line starts.
static const char* platform_key_split_line(const char* line, const char** end)
{
    const char* feed = strchr(line, '\n');
    const char* next = feed ? feed + 1 : line + strlen(line);
    *end = feed ? feed : next;
    return next;
}

// Appends the line of one value: the escaped name, "=", the type ("sz:" or
// "dword:") and the payload (escaped when escape is set).
static int platform_key_append_value(char** out, size_t* length, size_t* capacity,
                                     const char* name, const char* type, const char* payload,
                                     int escape)
{
    return platform_append_escaped(out, length, capacity, name, 1) &&
           platform_append(out, length, capacity, "=", 1) &&
           platform_append(out, length, capacity, type, strlen(type)) &&
           (escape ? platform_append_escaped(out, length, capacity, payload, 0)
                   : platform_append(out, length, capacity, payload, strlen(payload))) &&
           platform_append(out, length, capacity, "\n", 1);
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
// escape is set), in the key's text; the other values keep their order.
static int platform_key_set(PlatformKey* key, const char* name, const char* type,
                            const char* payload, int escape)
{
    PosixKey* pk = (PosixKey*)key->handle;
    if (!pk || !pk->write || !name)
        return 0;
    char* out = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    int ok = platform_append(&out, &length, &capacity, "", 0);
    int replaced = 0;
    const char* line = pk->text ? pk->text : "";
    while (ok && *line) {
        const char* end;
        const char* next = platform_key_split_line(line, &end);
        const char* value;
        if (platform_key_line_is(line, end, name, &value)) {
            if (replaced) { // a second line of the same name is dropped
                line = next;
                continue;
            }
            replaced = 1;
            ok = platform_key_append_value(&out, &length, &capacity, name, type, payload, escape);
        } else if (end > line) {
            ok = platform_append(&out, &length, &capacity, line, (size_t)(end - line)) &&
                 platform_append(&out, &length, &capacity, "\n", 1);
        }
        line = next;
    }
    if (ok && !replaced)
        ok = platform_key_append_value(&out, &length, &capacity, name, type, payload, escape);
    if (!ok) {
        free(out);
        pk->failed = 1;
        return 0;
    }
    free(pk->text);
    pk->text = out;
    pk->length = length;
    pk->capacity = capacity;
    return 1;
}

int platform_key_open(const char* key, int write, PlatformKey* out)
{
    out->handle = nullptr;
    PosixKey* pk = (PosixKey*)calloc(1, sizeof(PosixKey));
    if (!pk)
        return 0;
    int ok = platform_key_file(key, 0, pk->path, sizeof pk->path);
    struct stat st;
    if (ok && write && platform_presence(pk->path) == PlatformGone) {
        // A new key: nothing is made before the commit.
        ok = platform_append(&pk->text, &pk->length, &pk->capacity, "", 0);
    } else if (ok) {
        ok = stat(pk->path, &st) == 0 && S_ISREG(st.st_mode) &&
             access(pk->path, write ? (R_OK | W_OK) : R_OK) == 0;
        if (ok && write) {
            // The key's values so far, which the commit keeps.
            pk->text = platform_read_small_file(pk->path, PLATFORM_KEY_FILE_MAX, 1);
            ok = pk->text != nullptr;
            pk->length = ok ? strlen(pk->text) : 0;
            pk->capacity = pk->length + 1;
        }
    }
    if (!ok) {
        free(pk->text);
        free(pk);
        return 0;
    }
    pk->write = write ? 1 : 0;
    out->handle = pk;
    return 1;
}

void platform_key_close(PlatformKey* key)
{
    PosixKey* pk = (PosixKey*)key->handle;
    if (pk)
        free(pk->text);
    free(pk);
    key->handle = nullptr;
}

int platform_key_staging_path(const char* key, char* out, int size)
{
    if (size <= 0)
        return 0;
    out[0] = 0;
    char path[PLATFORM_PATH_MAX];
    if (!key || !platform_key_file(key, 0, path, sizeof path))
        return 0;
    int n = snprintf(out, (size_t)size, "%s.new", path);
    if (n < 0 || n >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

int platform_key_commit(PlatformKey* key)
{
    PosixKey* pk = (PosixKey*)key->handle;
    if (!pk || !pk->write || pk->failed || !pk->text)
        return 0;
    char staging[PLATFORM_PATH_MAX];
    int n = snprintf(staging, sizeof staging, "%s.new", pk->path);
    if (n < 0 || (size_t)n >= sizeof staging)
        return 0;
    char* slash = strrchr(pk->path, '/');
    *slash = 0;
    int ok = platform_make_folders(pk->path, 0700);
    *slash = '/';
    if (!ok)
        return 0;
    // The staging file is the store's own: one left by a commit that was
    // cut short is written over, never followed where it is a link.
    platform_change_point("write", staging);
    int fd = platform_open_file(staging, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600, nullptr);
    if (fd < 0)
        return 0;
    ok = platform_write_all(fd, pk->text, pk->length) && fsync(fd) == 0;
    if (close(fd) != 0)
        ok = 0;
    if (ok) {
        platform_change_point("rename", pk->path);
        ok = rename(staging, pk->path) == 0;
    }
    if (!ok)
        unlink(staging);
    return ok;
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
    // A key opened for writing answers with the values set on it.
    char* data = pk->write ? strdup(pk->text ? pk->text : "")
                           : platform_read_small_file(pk->path, PLATFORM_KEY_FILE_MAX, 1);
    if (!data)
        return 0;
    int ok = 0;
    const char* line = data;
    while (*line) {
        const char* end;
        const char* next = platform_key_split_line(line, &end);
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
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    platform_change_point("delete", path);
    if (unlink(path) != 0)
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
