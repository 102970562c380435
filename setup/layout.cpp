// The install layout: where an install's shortcuts go, and its log's lines.
// The names themselves are in layout.h.
#include "layout.h"

#include <string.h>

void setup_known_folder(int csidl, char* out)
{
    out[0] = 0;
    if (!platform_known_folder(csidl, out, 780))
        out[0] = 0;
}

int setup_shortcut_path(int csidl, char* out, int size)
{
    if (size <= 0)
        return 0;
    out[0] = 0;
    char known[780];
    setup_known_folder(csidl, known);
    if (!known[0])
        return 0;
    int n = snprintf(out, (size_t)size, "%s" PLATFORM_SEP "%s" PLATFORM_LINK, known, SETUP_TITLE);
    if (n < 0 || n >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

int setup_path_exists(const char* path)
{
    PlatformFileId id;
    return platform_file_id(path, &id) || platform_is_link(path);
}

// ---- the install log ----

int install_log_next_line(FILE* log, char line[INSTALL_LOG_LINE_MAX + 1])
{
    for (;;) {
        int c = fgetc(log);
        if (c == EOF)
            return 0;
        size_t length = 0;
        int usable = 1;
        for (; c != EOF && c != '\n'; c = fgetc(log)) {
            if (c == 0 || length == INSTALL_LOG_LINE_MAX)
                usable = 0;
            else
                line[length++] = (char)c;
        }
        line[length] = 0;
        line[strcspn(line, "\r")] = 0;
        if (usable && line[0])
            return 1;
    }
}

int install_log_lines_has(const InstallLogLines* lines, const char* line)
{
    for (int i = 0; i < lines->count; i++)
        if (strcmp(lines->line[i], line) == 0)
            return 1;
    return 0;
}

int install_log_lines_add(InstallLogLines* lines, const char* line)
{
    if (install_log_lines_has(lines, line))
        return 1;
    if (lines->count >= INSTALL_LOG_LINES || strlen(line) > INSTALL_LOG_LINE_MAX)
        return 0;
    snprintf(lines->line[lines->count++], INSTALL_LOG_LINE_MAX + 1, "%s", line);
    return 1;
}
