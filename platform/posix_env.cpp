// The POSIX side's view of its environment: the variables, the home and XDG
// folders that stand for the Windows known folders, and the running
// program's own file.
//
// The XDG base folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME) count only when
// they hold an absolute path, as the freedesktop rules have it; otherwise
// the defaults below $HOME apply. The desktop comes from
// $XDG_DESKTOP_DIR, else from xdg-user-dirs' user-dirs.dirs, else ~/Desktop.
#include "posix_shared.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// ---- the variables ----

char* platform_env_copy(const char* name)
{
    const char* value = getenv(name);
    return value ? strdup(value) : nullptr;
}

int platform_env_set(const char* name, const char* value)
{
    return setenv(name, value, 1) == 0;
}

// ---- the home and XDG folders ----

int platform_home(char* out, size_t size)
{
    const char* home = getenv("HOME");
    if (!home || home[0] != '/')
        return 0;
    return platform_copy_text(out, (int)size, home);
}

int platform_xdg_base(const char* variable, const char* fallback, char* out, size_t size)
{
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return platform_copy_text(out, (int)size, value);
    char home[PLATFORM_PATH_MAX];
    if (!platform_home(home, sizeof home))
        return 0;
    return platform_join(out, size, home, fallback);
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
    FILE* f = platform_fopen(file, "r"); // a regular file only, never waiting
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

// ---- known folders and our own file ----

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

void platform_error_text(int error, char* out, int size)
{
    if (size <= 0)
        return;
    snprintf(out, (size_t)size, "%s", strerror(error));
}

const PlatformPlaceNames platform_place_names = {
    "applications menu",
    "Applications menu",
    "this setup's list",
    "with Uninstall on this setup's first page",
};

int platform_last_error()
{
    return errno;
}

void platform_clear_error()
{
    errno = 0;
}

int platform_error_kind(int error)
{
    switch (error) {
    case ETXTBSY:
    case EBUSY:
        return PlatformErrorInUse;
    case ENOSPC:
    case EDQUOT:
        return PlatformErrorNoSpace;
    case EROFS:
        return PlatformErrorReadOnly;
    case EACCES:
    case EPERM:
        return PlatformErrorDenied;
    case ENOSYS:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
        return PlatformErrorUnsupported;
    default:
        return PlatformErrorOther;
    }
}

int platform_temp_folder(char* out, int size, int* error)
{
    const char* folder = getenv("TMPDIR");
    if (!folder || folder[0] != '/')
        folder = "/tmp";
    char path[PLATFORM_PATH_MAX];
    if (size > 0)
        out[0] = 0;
    if (!platform_copy_text(path, sizeof path, folder)) {
        *error = ENAMETOOLONG;
        return 0;
    }
    // No trailing "/", but the root keeps its own.
    size_t n = strlen(path);
    while (n > 1 && path[n - 1] == '/')
        path[--n] = 0;
    if (!platform_copy_text(out, size, path)) {
        *error = ENAMETOOLONG;
        return 0;
    }
    return 1;
}
