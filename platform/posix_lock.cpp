// The POSIX setup lock: flock on a file beside the uninstall entry store
// ($XDG_DATA_HOME/qlbk-registry/setup.lock), so that the lock is one per
// store, as the entry is. The kernel lets it go when the last descriptor of
// it closes, however the process ends. It is let go by closing, never by
// unlocking: a process started to finish a removal may share the open file
// and so hold the lock on until it is done.
#include "posix_shared.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

// The descriptor holding the lock, -1 when not held.
static int platform_lock_held = -1;

int platform_setup_lock_fd()
{
    return platform_lock_held;
}

int platform_setup_lock_take(int wait_ms)
{
    if (platform_lock_held >= 0)
        return 1;
    // Where no lock file can be had (no data folder, something else in its
    // place), no other setup can hold one either: go ahead without.
    char root[PLATFORM_PATH_MAX];
    char path[PLATFORM_PATH_MAX];
    if (!platform_key_root(root, sizeof root) || !platform_make_folders(root, 0700) ||
        !platform_join(path, sizeof path, root, "setup.lock"))
        return 1;
    int fd = platform_open_file(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, nullptr);
    if (fd < 0)
        return 1;
    for (int waited = 0;; waited += 50) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            platform_lock_held = fd;
            return 1;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            close(fd); // a file system without locks: none can be held
            return 1;
        }
        if (waited >= wait_ms) {
            close(fd);
            return 0;
        }
        struct timespec pause = {0, 50000000L};
        nanosleep(&pause, nullptr);
    }
}

void platform_setup_lock_release()
{
    if (platform_lock_held < 0)
        return;
    close(platform_lock_held);
    platform_lock_held = -1;
}
