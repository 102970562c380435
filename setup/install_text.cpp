// What the install worker tells the player: the status text, handed across
// to the interface thread while the worker runs, and the failed page's words
// for a file that could not be written.
//
// status_text is copied under status_lock, a mutex that the first caller of
// either text function makes; that first creation is guarded by a spinlock,
// so whichever thread comes first makes it exactly once. If the mutex cannot
// be made, the spinlock itself guards the copies.
#include "install.h"

#include <stdio.h>

#include "platform.h"

// Guards the creation of install_job.status_lock (and the copies, when no
// mutex could be made).
static SDL_SpinLock install_status_spin;

// ---- status text hand-over ----

// The mutex around status_text, made by the first caller.
static SDL_mutex* install_status_mutex()
{
    SDL_AtomicLock(&install_status_spin);
    if (!install_job.status_lock)
        install_job.status_lock = SDL_CreateMutex();
    SDL_mutex* mutex = install_job.status_lock;
    SDL_AtomicUnlock(&install_status_spin);
    return mutex;
}

void install_set_status_text(const char* text)
{
    SDL_mutex* mutex = install_status_mutex();
    if (mutex)
        SDL_LockMutex(mutex);
    else
        SDL_AtomicLock(&install_status_spin);
    snprintf(install_job.status_text, sizeof install_job.status_text, "%s", text);
    if (mutex)
        SDL_UnlockMutex(mutex);
    else
        SDL_AtomicUnlock(&install_status_spin);
}

void install_get_status_text(char* out, int size)
{
    if (size <= 0)
        return;
    SDL_mutex* mutex = install_status_mutex();
    if (mutex)
        SDL_LockMutex(mutex);
    else
        SDL_AtomicLock(&install_status_spin);
    snprintf(out, (size_t)size, "%s", install_job.status_text);
    if (mutex)
        SDL_UnlockMutex(mutex);
    else
        SDL_AtomicUnlock(&install_status_spin);
}

// ---- the failed page's words ----

// What the player is told of why a file could not be written, after
// "Can't write <it>: ", for the kinds of failure the system names; null for
// a file in use or a reason the system does not give.
static const char* install_failure_reason(int error)
{
    switch (error ? platform_error_kind(error) : PlatformErrorOther) {
    case PlatformErrorNoSpace: return "the disk is full";
    case PlatformErrorReadOnly: return "the disk is read-only";
    case PlatformErrorDenied: return "access is denied";
    case PlatformErrorUnsupported: return "the disk does not support it";
    default: return nullptr;
    }
}

void install_failure_text(const char* what, const char* unknown, int error, char* out, int size)
{
    if (size <= 0)
        return;
    const char* reason = install_failure_reason(error);
    if (reason)
        snprintf(out, (size_t)size, "Can't write %s: %s.", what, reason);
    else if (unknown)
        snprintf(out, (size_t)size, "%s", unknown);
    else
        snprintf(out, (size_t)size, "Can't write %s.", what);
}
