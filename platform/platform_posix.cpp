// POSIX implementation of the platform interface.
//
// The wildcard listing reads the whole folder at once, keeps the names that
// end in the pattern's suffix (ASCII case ignored, as the Windows pattern
// does) and sorts them, so that runs are repeatable whatever order the file
// system returns.
#include "platform.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// What a listing holds between calls: the matching names, sorted.
struct PosixFind {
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

static void platform_free_find(PosixFind* pf)
{
    for (int i = 0; i < pf->count; i++)
        free(pf->names[i]);
    free(pf->names);
    free(pf);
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

    DIR* dir = opendir(folder);
    if (!dir)
        return 0;
    PosixFind* pf = (PosixFind*)calloc(1, sizeof(PosixFind));
    int capacity = 0;
    int ok = pf != nullptr;
    struct dirent* entry;
    while (ok && (entry = readdir(dir)) != nullptr) {
        if (!platform_ends_with_nocase(entry->d_name, suffix))
            continue;
        if (pf->count == capacity) {
            int grown = capacity ? capacity * 2 : 16;
            char** names = (char**)realloc(pf->names, (size_t)grown * sizeof(char*));
            if (!names) {
                ok = 0;
                break;
            }
            pf->names = names;
            capacity = grown;
        }
        pf->names[pf->count] = strdup(entry->d_name);
        if (!pf->names[pf->count]) {
            ok = 0;
            break;
        }
        pf->count++;
    }
    closedir(dir);
    if (!ok || pf->count == 0) {
        if (pf)
            platform_free_find(pf);
        return 0;
    }
    qsort(pf->names, (size_t)pf->count, sizeof(char*), platform_compare_names);
    find->handle = pf;
    snprintf(find->name, sizeof find->name, "%s", pf->names[0]);
    pf->next = 1;
    return 1;
}

int platform_find_next(PlatformFind* find)
{
    PosixFind* pf = (PosixFind*)find->handle;
    if (!pf || pf->next >= pf->count)
        return 0;
    snprintf(find->name, sizeof find->name, "%s", pf->names[pf->next]);
    pf->next++;
    return 1;
}

void platform_find_close(PlatformFind* find)
{
    if (find->handle)
        platform_free_find((PosixFind*)find->handle);
    find->handle = nullptr;
}
