// The scratch file of a target whose code under test reads a path rather
// than bytes: one of this process's own, named for the target and the
// process, in memory (/dev/shm) where that can be written (several times as
// fast as a disk: the file is written on every run), else in $TMPDIR or
// /tmp, and removed when the process ends. One a process.
#pragma once
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

inline char fuzz_scratch_path[256];

inline void fuzz_scratch_remove()
{
    remove(fuzz_scratch_path);
}

// Names the file qlbk-fuzz-<name>-<process><suffix> (the suffix as the code
// under test wants it, ".zip" for an archive) and has it removed at exit;
// returns its path.
inline const char* fuzz_scratch_file(const char* name, const char* suffix)
{
    const char* dir = getenv("TMPDIR");
    if (access("/dev/shm", W_OK) == 0)
        dir = "/dev/shm";
    else if (!dir || !dir[0])
        dir = "/tmp";
    snprintf(fuzz_scratch_path, sizeof fuzz_scratch_path, "%s/qlbk-fuzz-%s-%ld%s", dir, name,
             (long)getpid(), suffix);
    atexit(fuzz_scratch_remove);
    return fuzz_scratch_path;
}
