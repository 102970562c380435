// The POSIX setup lock: flock on a file beside the uninstall entry store
// ($XDG_DATA_HOME/qlbk-registry/setup.lock), so that the lock is one per
// store, as the entry is. The kernel lets it go when its descriptor closes,
// however the process ends.
//
// A lock that cannot be had for any reason but another holder is never gone
// round: the file is opened without following a link and only when it is a
// regular file (never written to), and a store folder that cannot be made,
// a file that cannot be made or opened, or a file system without locks make
// the lock unusable, with the system's reason kept for the page that says
// so.
#include "posix_shared.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

// The lock is a file here; the name is the Windows mutex's.
const char* platform_setup_lock_name = "Local\\QLBKNative.Setup";

// The descriptor holding the lock, -1 when not held.
static int platform_lock_held = -1;

// Why the last take found the lock unusable: the lock file and the reason.
static char platform_lock_name[PLATFORM_PATH_MAX];
static char platform_lock_why[256];

// Keeps what the lock is and why it cannot be used; PlatformLockUnusable.
static int platform_lock_unusable(const char* why)
{
    snprintf(platform_lock_why, sizeof platform_lock_why, "%s", why);
    return PlatformLockUnusable;
}

// The reason for errno on the lock file at path, in the player's words where
// the system's would puzzle: a link or something else in the file's place.
static int platform_lock_open_failed(const char* path, int error)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
        return platform_lock_unusable("a link is in its place");
    if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return platform_lock_unusable(S_ISDIR(st.st_mode) ? "a folder is in its place"
                                                          : "something other than a file is in its place");
    char why[256];
    platform_error_text(error, why, sizeof why);
    return platform_lock_unusable(why);
}

int platform_setup_lock_take(int wait_ms)
{
    if (platform_lock_held >= 0)
        return PlatformLockHeld;
    platform_lock_name[0] = 0;
    platform_lock_why[0] = 0;
    char root[PLATFORM_PATH_MAX];
    if (!platform_key_root(root, sizeof root))
        return platform_lock_unusable("no data folder is known (HOME is not set)");
    if (!platform_join(platform_lock_name, sizeof platform_lock_name, root, "setup.lock"))
        return platform_lock_unusable("its path is too long");
    errno = 0;
    if (!platform_make_folders(root, 0700)) {
        int error = errno;
        if (error == EEXIST || error == 0)
            return platform_lock_unusable("a file is in its folder's place");
        char why[256];
        platform_error_text(error, why, sizeof why);
        return platform_lock_unusable(why);
    }
    // Never through a link, and only a regular file (a FIFO is refused
    // without waiting); made when missing, never emptied or written.
    int fd = platform_open_file(platform_lock_name, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, nullptr);
    if (fd < 0)
        return platform_lock_open_failed(platform_lock_name, errno);
    for (int waited = 0;; waited += 50) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            platform_lock_held = fd;
            return PlatformLockHeld;
        }
        int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            close(fd); // no locks on this file system: none can be held
            char why[256];
            platform_error_text(error, why, sizeof why);
            return platform_lock_unusable(why);
        }
        if (waited >= wait_ms) {
            close(fd);
            return PlatformLockBusy;
        }
        struct timespec pause = {0, 50000000L};
        nanosleep(&pause, nullptr);
    }
}

void platform_setup_lock_problem(char* name, int name_size, char* why, int why_size)
{
    if (name_size > 0)
        snprintf(name, (size_t)name_size, "%s", platform_lock_name);
    if (why_size > 0)
        snprintf(why, (size_t)why_size, "%s", platform_lock_why);
}

void platform_setup_lock_release()
{
    if (platform_lock_held < 0)
        return;
    close(platform_lock_held);
    platform_lock_held = -1;
}
