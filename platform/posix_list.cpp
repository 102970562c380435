// POSIX folder listings: the wildcard listing (platform_find_*) and the
// listing of every entry of a folder (platform_dir_*).
//
// Both read the whole folder at once and sort the names, so that runs are
// repeatable whatever order the file system returns. The wildcard listing
// keeps the names that end in the pattern's suffix, ASCII case ignored, as
// the Windows pattern does.
#include "posix_shared.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

// ---- a folder's names, sorted ----

// What a listing holds between calls: the entry names, sorted.
struct PosixNames {
    char** names; // count names, each allocated
    int count;
    int next;     // index of the entry after the current one
};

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

// ---- folder listing with a wildcard ----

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

// ---- every entry of a folder ----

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
