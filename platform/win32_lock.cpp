// The Win32 setup lock: a named mutex of the session, which the system lets
// go when the thread that holds it ends, however the program ends (the next
// taker is told that it was abandoned, and holds it then). It is taken and
// let go on the same thread: the install worker, or the interface thread
// for a removal.
#include "win32_shared.h"

// The mutex, made on first use; held is 1 while this process holds it.
static HANDLE platform_lock_mutex;
static int platform_lock_is_held;

int platform_setup_lock_take(int wait_ms)
{
    if (platform_lock_is_held)
        return 1;
    if (!platform_lock_mutex)
        platform_lock_mutex = CreateMutexW(nullptr, FALSE, L"Local\\QLBKNative.Setup");
    // No mutex can be made: none can be held by another setup either.
    if (!platform_lock_mutex)
        return 1;
    DWORD got = WaitForSingleObject(platform_lock_mutex, wait_ms < 0 ? 0 : (DWORD)wait_ms);
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED)
        return 0;
    platform_lock_is_held = 1;
    return 1;
}

void platform_setup_lock_release()
{
    if (!platform_lock_is_held)
        return;
    ReleaseMutex(platform_lock_mutex);
    platform_lock_is_held = 0;
}
