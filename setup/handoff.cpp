// The installed uninstaller's copy in the temporary folder (handoff.h).
#include "handoff.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ascii.h"
#include "platform.h"

char handoff_folder[1024];
int32_t handoff_failed;
char handoff_reason[256];
char handoff_temp[1024];

void handoff_read_arguments(int argc, char** argv, HandoffArguments* out)
{
    out->folder[0] = 0;
    out->after = 0;
    // i + 1 < argc means each switch needs a value after it, so a switch given last is ignored; a
    // repeated switch's last value wins.
    for (int i = 1; i + 1 < argc; i++) {
        if (!argv[i] || !argv[i + 1])
            continue;
        if (ascii_equal_nocase(argv[i], "/folder")) {
            int n = snprintf(out->folder, sizeof out->folder, "%s", argv[i + 1]);
            // When n reaches the buffer size the folder was cut, and a cut path would name another
            // folder, so it becomes none.
            if (n < 0 || n >= (int)sizeof out->folder)
                out->folder[0] = 0;
            i++;
        } else if (ascii_equal_nocase(argv[i], "/after")) {
            char* end = nullptr;
            unsigned long long id = strtoull(argv[i + 1], &end, 10);
            // Taken only when digits fill the whole argument and fit 32 bits: "4242" gives 4242,
            // while "42x", "" or "99999999999" give 0.
            out->after = (end && end != argv[i + 1] && !*end && id <= 0xFFFFFFFFull) ? (uint32_t)id : 0;
            i++;
        }
    }
}

// The decimal digits at *p, at least one: 1 with *p moved past them.
static int handoff_digits(const char** p)
{
    const char* start = *p;
    while (**p >= '0' && **p <= '9')
        (*p)++;
    return *p > start;
}

int handoff_is_copy_name(const char* name)
{
    const size_t prefix = strlen(HANDOFF_COPY_PREFIX);
    if (strncmp(name, HANDOFF_COPY_PREFIX, prefix) != 0)
        return 0;
    const char* p = name + prefix;
    // After the prefix the name must be digits, "-", digits, then exactly PLATFORM_EXE: prefix,
    // "4242-7" and the suffix passes; prefix, "4242" and the suffix fails.
    if (!handoff_digits(&p) || *p++ != '-' || !handoff_digits(&p))
        return 0;
    return strcmp(p, PLATFORM_EXE) == 0;
}

// The offset of the last name in path (after its last separator).
static size_t handoff_name_at(const char* path)
{
    size_t at = 0;
    for (size_t i = 0; path[i]; i++)
        if (path[i] == '/' || path[i] == PLATFORM_SEP[0])
            at = i + 1;
    return at;
}

int handoff_is_copy(const char* path)
{
    size_t at = handoff_name_at(path);
    if (at == 0 || !handoff_is_copy_name(path + at))
        return 0;
    char folder[1300], temp[1024];
    int error = 0;
    // The folder without its separator; a root keeps its own.
    size_t length = at > 1 && path[at - 2] != ':' ? at - 1 : at;
    // For "C:\Temp\q.exe" at is 8 and length is 7 ("C:\Temp"). For "C:\q.exe" at is 3, and since a
    // ':' comes before the separator, length stays 3 ("C:\").
    if (length >= sizeof folder || !platform_temp_folder(temp, sizeof temp, &error))
        return 0;
    memcpy(folder, path, length);
    folder[length] = 0;
    return platform_same_file(folder, temp);
}

int handoff_make_copy(const char* own_path, const char* temp, char* copy, int size, int* error)
{
    const size_t length = strlen(temp);
    // No separator is added when temp already ends in one, so the joined path never doubles it.
    const char* sep = length > 0 && (temp[length - 1] == '/' || temp[length - 1] == PLATFORM_SEP[0])
                          ? ""
                          : PLATFORM_SEP;
    *error = 0;
    // Tries k = 0 to 99 under this process's id, so a name left from an earlier copy does not stop
    // a new one being made.
    for (int k = 0; k < 100; k++) {
        int n = snprintf(copy, (size_t)size, "%s%s" HANDOFF_COPY_PREFIX "%lu-%d" PLATFORM_EXE, temp,
                         sep, (unsigned long)platform_process_id(), k);
        if (n < 0 || n >= size)
            break;
        if (platform_copy_new(own_path, copy, error))
            return 1;
        // A name taken already: the next one. Any other failure is final.
        if (platform_presence(copy) == PlatformGone)
            break;
    }
    if (size > 0)
        copy[0] = 0;
    return 0;
}

// The folder of the program file own_path into out, or out empty.
static void handoff_own_folder(const char* own_path, char* out, int size)
{
    size_t at = handoff_name_at(own_path);
    int n = at > 0 ? snprintf(out, (size_t)size, "%.*s", (int)at, own_path) : -1;
    if (n < 0 || n >= size)
        out[0] = 0; // no folder known: remove nothing
}

void handoff_keep_paths()
{
    static const char* const names[] = {"SETUP_SHOT", "SETUP_AUTOPICK"};
    for (const char* name : names) {
        char* value = platform_env_copy(name);
        char full[2048];
        // Variables that are unset, empty, or whose full path cannot be had are left as they were;
        // the copy is freed in every case.
        if (value && value[0] && platform_full_path(value, full, sizeof full))
            platform_env_set(name, full);
        free(value);
    }
}

int handoff_start(int argc, char** argv)
{
    HandoffArguments given;
    handoff_read_arguments(argc, argv, &given);
    char own[1300];
    if (!platform_module_path(own, sizeof own))
        own[0] = 0;
    if (given.folder[0])
        snprintf(handoff_folder, sizeof handoff_folder, "%s", given.folder);
    else
        handoff_own_folder(own, handoff_folder, sizeof handoff_folder);
    handoff_failed = 0;
    handoff_reason[0] = 0;
    handoff_temp[0] = 0;

    // Without the copy test, a started copy whose own file also cannot be deleted would make and
    // start yet another copy.
    if (!platform_running_program_deletable() && !(own[0] && handoff_is_copy(own))) {
        char copy[1300], after[16];
        int error = 0;
        int made = platform_temp_folder(handoff_temp, sizeof handoff_temp, &error) && own[0] &&
                   handoff_make_copy(own, handoff_temp, copy, sizeof copy, &error);
        snprintf(after, sizeof after, "%lu", (unsigned long)platform_process_id());
        const char* args[] = {"/uninstall", "/folder", handoff_folder, "/after", after};
        if (made)
            handoff_keep_paths();
        if (made && platform_start_program(copy, args, 5, handoff_temp, &error))
            return 1;
        // A copy that was made but could not be started is deleted, so nothing is left behind in
        // the temporary folder.
        if (made)
            platform_delete_file(copy);
        handoff_failed = 1;
        platform_error_text(error, handoff_reason, sizeof handoff_reason);
        return 0;
    }
    // The wait's result is not checked: the pages show afterwards whether or not that process has
    // ended.
    if (given.after)
        platform_wait_process_end(given.after, HANDOFF_WAIT_MS);
    return 0;
}

void handoff_end()
{
    char own[1300];
    if (platform_module_path(own, sizeof own) && handoff_is_copy(own))
        platform_delete_after_exit(own);
}
