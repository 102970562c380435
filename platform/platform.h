// The operating-system services the programs need beyond SDL and the C
// runtime, behind one small interface with a Win32 and a POSIX
// implementation. Paths are byte strings (UTF-8 on POSIX, the ANSI code page
// on Windows) and are passed through unchanged.
#pragma once

// ---- folder listing with a wildcard ----

// One listing in progress. name holds the file name (no folder) of the
// current entry; handle is the implementation's own state.
struct PlatformFind {
    void* handle;
    char name[1024];
};

// Starts listing the entries that match pattern, a folder (which may be
// empty, meaning the current one, and ends in a separator when not empty)
// followed by "*" and a suffix, for example "games/*.nes". Windows matches
// with FindFirstFileA; POSIX matches names ending in the suffix ignoring
// ASCII case and returns them in byte order of their names. Returns 1 with
// the first entry in find->name, or 0 when nothing matches or the folder
// cannot be read (find then needs no closing).
int platform_find_first(const char* pattern, PlatformFind* find);

// Moves to the next entry: 1 with its name in find->name, 0 at the end.
int platform_find_next(PlatformFind* find);

// Ends a listing started by a successful platform_find_first.
void platform_find_close(PlatformFind* find);
