// The Win32 setup lock: a named mutex of the session, which the system lets
// go when the thread that holds it ends, however the program ends (the next
// taker is told that it was abandoned, and holds it then). It is taken and
// let go on the same thread: the install worker, or the thread that runs a
// removal.
//
// A mutex that cannot be made (another kind of object has its name, say) or
// waited for makes the lock unusable: it is never gone round.
#include "win32_shared.h"

const char* platform_setup_lock_name = "Local\\QLBKNative.Setup";

// The mutex, made on first use; held is 1 while this process holds it.
static HANDLE platform_lock_mutex;
static int platform_lock_is_held;
// The system's error when the last take found the lock unusable.
static DWORD platform_lock_error;

int platform_setup_lock_take(int wait_ms)
{
    if (platform_lock_is_held)
        return PlatformLockHeld;
    platform_lock_error = 0;
    if (!platform_lock_mutex) {
        wchar_t* name = platform_utf8_to_wide(platform_setup_lock_name);
        platform_lock_mutex = name ? CreateMutexW(nullptr, FALSE, name) : nullptr;
        if (!name)
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        free(name);
    }
    if (!platform_lock_mutex) {
        platform_lock_error = GetLastError();
        return PlatformLockUnusable;
    }
    DWORD got = WaitForSingleObject(platform_lock_mutex, wait_ms < 0 ? 0 : (DWORD)wait_ms);
    if (got == WAIT_TIMEOUT)
        return PlatformLockBusy;
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
        platform_lock_error = GetLastError();
        return PlatformLockUnusable;
    }
    platform_lock_is_held = 1;
    return PlatformLockHeld;
}

void platform_setup_lock_problem(char* name, int name_size, char* why, int why_size)
{
    if (name_size > 0)
        snprintf(name, (size_t)name_size, "%s", platform_setup_lock_name);
    if (why_size > 0)
        platform_error_text((int)platform_lock_error, why, why_size);
}

void platform_setup_lock_release()
{
    if (!platform_lock_is_held)
        return;
    ReleaseMutex(platform_lock_mutex);
    platform_lock_is_held = 0;
}
