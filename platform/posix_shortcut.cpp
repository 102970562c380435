// POSIX shortcuts: a freedesktop desktop entry (.desktop) stands for the
// Windows shell link.
//
// The entry's values are strings, whose escapes (\\, \n, \t, \r, \s for a
// leading space) come first; the Exec value also quotes the program as one
// argument, with ", `, $ and \ escaped by a backslash and % doubled. A line
// end or other control character cannot be expressed inside an Exec
// argument, so a target or folder holding one is refused. The file is made
// executable, as launchers want of entries on the desktop. Reading an entry
// back undoes both: the string escapes, then the quoting of the Exec key's
// first argument.
#include "posix_shared.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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
        platform_change_point("shortcut", link_path);
        int fd = platform_open_file(link_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0755,
                                    nullptr);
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

// The longest desktop entry read back; ours are a few hundred bytes.
enum { PLATFORM_ENTRY_MAX = 65536 };

// Undoes the string escapes of a value (\s, \n, \t, \r, \\) in place.
static void platform_unescape_entry_string(char* text)
{
    char* out = text;
    for (const char* p = text; *p; p++) {
        if (*p == '\\' && p[1]) {
            p++;
            *out++ = *p == 's' ? ' ' : *p == 'n' ? '\n' : *p == 't' ? '\t' : *p == 'r' ? '\r' : *p;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
}

// The first argument of an Exec value into out (size bytes): a quoted one
// with its backslash escapes undone, else the text up to the first space;
// "%%" is "%" in both. 1 when there is one and it fits, with *rest at what
// follows it (the program's arguments, after spaces).
static int platform_exec_program(const char* exec, char* out, int size, const char** rest)
{
    int length = 0;
    const char* p = exec;
    while (*p == ' ')
        p++;
    int quoted = *p == '"';
    if (quoted)
        p++;
    for (; *p; p++) {
        char c = *p;
        if (quoted && c == '"')
            break;
        if (!quoted && c == ' ')
            break;
        if (quoted && c == '\\' && p[1] && strchr("\"`$\\", p[1]))
            c = *++p;
        else if (c == '%' && p[1] == '%')
            p++;
        if (length + 1 >= size)
            return 0;
        out[length++] = c;
    }
    if (quoted && *p != '"')
        return 0; // an unended quote
    if (quoted)
        p++;
    out[length] = 0;
    *rest = p;
    return length > 0;
}

// The value of key in line when line sets it ("Key=value", spaces allowed
// around "="), else null.
static char* platform_entry_value(char* line, const char* key)
{
    size_t n = strlen(key);
    if (strncmp(line, key, n) != 0)
        return nullptr;
    char* value = line + n;
    while (*value == ' ')
        value++;
    if (*value != '=')
        return nullptr;
    value++;
    while (*value == ' ')
        value++;
    return value;
}

int platform_read_shortcut(const char* link_path, char* out, int size, int* arguments)
{
    *arguments = 0;
    if (size <= 0)
        return 0;
    out[0] = 0;
    if (!link_path || !link_path[0])
        return 0;
    char* text = platform_read_small_file(link_path, PLATFORM_ENTRY_MAX, 0);
    if (!text)
        return 0;

    // The Type and Exec keys of the [Desktop Entry] group, in an entry as
    // the player's tools save it too: after a byte order mark, with CR LF.
    // Only an application starts a program.
    char* exec = nullptr;
    int application = 0;
    int in_entry = 0;
    char* line = text;
    if ((unsigned char)line[0] == 0xEF && (unsigned char)line[1] == 0xBB &&
        (unsigned char)line[2] == 0xBF)
        line += 3;
    while (line) {
        char* next = strchr(line, '\n');
        if (next)
            *next++ = 0;
        size_t n = strlen(line);
        if (n > 0 && line[n - 1] == '\r')
            line[--n] = 0;
        if (line[0] == '[') {
            in_entry = strcmp(line, "[Desktop Entry]") == 0;
        } else if (in_entry) {
            char* value = platform_entry_value(line, "Exec");
            if (value && !exec)
                exec = value;
            value = platform_entry_value(line, "Type");
            if (value)
                application = strcmp(value, "Application") == 0;
        }
        line = next;
    }
    int found = 0;
    if (exec && application) {
        platform_unescape_entry_string(exec);
        const char* rest = "";
        found = platform_exec_program(exec, out, size, &rest);
        if (found) {
            while (*rest == ' ' || *rest == '\t')
                rest++;
            *arguments = *rest != 0;
        }
    }
    free(text);
    if (!found) {
        out[0] = 0;
        *arguments = 0;
    }
    return found;
}
