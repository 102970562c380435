// POSIX paths: the full path of a name by text, and links.
//
// The full path is made by text alone, as the install folder is named
// before it exists: nothing is looked up, so a link in it stays the link
// it is (and the folder is spelled as the player and the environment
// spelled it).
#include "posix_shared.h"

#include <sys/stat.h>
#include <unistd.h>

int platform_full_path(const char* path, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    if (!path || !path[0] || size < 2)
        return 0;
    char joined[PLATFORM_PATH_MAX];
    if (!platform_absolute(joined, sizeof joined, path))
        return 0;
    // Name by name into out: "." goes, ".." takes the name before it (none
    // above the root), repeated "/" are one.
    int length = 0;
    const char* at = joined;
    while (*at) {
        while (*at == '/')
            at++;
        const char* name = at;
        while (*at && *at != '/')
            at++;
        int name_length = (int)(at - name);
        if (name_length == 0 || (name_length == 1 && name[0] == '.'))
            continue;
        if (name_length == 2 && name[0] == '.' && name[1] == '.') {
            while (length > 0 && out[length - 1] != '/')
                length--;
            if (length > 0)
                length--; // the "/" before the dropped name
            continue;
        }
        if (length + 1 + name_length >= size) {
            out[0] = 0;
            return 0;
        }
        out[length++] = '/';
        memcpy(out + length, name, (size_t)name_length);
        length += name_length;
    }
    if (length == 0)
        out[length++] = '/';
    out[length] = 0;
    return 1;
}

int platform_is_link(const char* path)
{
    struct stat st;
    return path && path[0] && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

int platform_same_path(const char* a, const char* b)
{
    char x[PLATFORM_PATH_MAX], y[PLATFORM_PATH_MAX];
    return a && b && platform_full_path(a, x, sizeof x) && platform_full_path(b, y, sizeof y) &&
           strcmp(x, y) == 0;
}
