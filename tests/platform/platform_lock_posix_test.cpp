// The POSIX setup lock (platform/posix_lock.cpp): flock on
// $XDG_DATA_HOME/qlbk-registry/setup.lock, which is used only when it can be
// made or opened as a regular file without following a link; anything else
// at its name, or a store folder that cannot be made, makes it unusable and
// says why, and nothing at that name is written to.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform.h"
#include "platform_posix_test_support.h"

namespace {

class PlatformPosixLock : public PlatformPosix {
protected:
    std::string store = home + "/data/qlbk-registry";
    std::string lock = store + "/setup.lock";

    void SetUp() override
    {
        PlatformPosix::SetUp();
        set_variable("XDG_DATA_HOME", "~/data");
    }

    void TearDown() override { platform_setup_lock_release(); }

    std::string problem()
    {
        char name[4096], why[256];
        platform_setup_lock_problem(name, sizeof name, why, sizeof why);
        return std::string(name) + " | " + why;
    }
};

// A lock file an earlier run left is used as it stands (its bytes are never
// written); a missing one and its folder are made.
TEST_F(PlatformPosixLock, ALockFileIsMadeOrUsedAsItStands)
{
    ASSERT_EQ(platform_setup_lock_take(0), PlatformLockHeld);
    struct stat st;
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    platform_setup_lock_release();

    ASSERT_TRUE(put_file(lock, "left by an earlier run"));
    ASSERT_EQ(platform_setup_lock_take(0), PlatformLockHeld);
    platform_setup_lock_release();
    EXPECT_EQ(test_read_file(lock), "left by an earlier run");
}

// Whatever else is at the lock's name, or in its folder's place, is never
// gone round: unusable, named with a reason, and left as it was (a link's
// target neither made nor written).
TEST_F(PlatformPosixLock, WhatIsNoLockFileMakesTheLockUnusable)
{
    const std::string target = root + "/elsewhere";
    auto make_store = [&] { return system(("mkdir -p '" + store + "'").c_str()) == 0; };
    const struct {
        const char* what;
        std::function<bool()> put;
        const char* why;
    } cases[] = {
        {"a link to a file",
         [&] { return make_store() && put_file(target, "theirs") && symlink(target.c_str(), lock.c_str()) == 0; },
         "a link is in its place"},
        {"a link to nothing", [&] { return make_store() && symlink(target.c_str(), lock.c_str()) == 0; },
         "a link is in its place"},
        {"a folder", [&] { return make_store() && mkdir(lock.c_str(), 0700) == 0; },
         "a folder is in its place"},
        {"a FIFO", [&] { return make_store() && mkfifo(lock.c_str(), 0600) == 0; },
         "something other than a file is in its place"},
        {"a file in the store folder's place",
         [&] { return mkdir((home + "/data").c_str(), 0700) == 0 && put_file(store, "theirs"); },
         "a file is in its folder's place"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("rm -rf '" + home + "/data' '" + target + "'").c_str()), 0);
        ASSERT_TRUE(c.put());
        EXPECT_EQ(platform_setup_lock_take(0), PlatformLockUnusable);
        EXPECT_EQ(problem(), lock + " | " + c.why);
        EXPECT_EQ(platform_setup_lock_take(0), PlatformLockUnusable) << "not held by the first try";
        platform_setup_lock_release(); // nothing held: nothing
        if (std::string(c.what) == "a link to a file")
            EXPECT_EQ(test_read_file(target), "theirs") << "the link's target was written";
        else
            EXPECT_FALSE(exists(target)) << "the link was followed";
    }
}

// Without a home or a data folder there is no store and no lock: unusable.
TEST_F(PlatformPosixLock, WithoutADataFolderTheLockIsUnusable)
{
    set_variable("XDG_DATA_HOME", nullptr);
    set_variable("HOME", nullptr);
    EXPECT_EQ(platform_setup_lock_take(0), PlatformLockUnusable);
    EXPECT_EQ(problem(), " | no data folder is known (HOME is not set)");
}

} // namespace
