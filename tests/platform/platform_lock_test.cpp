// The setup lock when it cannot be used (platform/win32_lock.cpp): another
// kind of object under the mutex's name in the session keeps the mutex from
// being made, and the lock is then unusable, named with the system's
// reason, never gone round. (The POSIX side's cases are
// platform_lock_posix_test.cpp.)
#include <string>

#include "platform.h"
#include "platform_test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using PlatformLockName = PlatformScratch;

#ifdef _WIN32
TEST_F(PlatformLockName, AnotherObjectUnderTheMutexNameMakesTheLockUnusable)
{
    // A name of this test's own: the session's names are shared with the
    // tests beside it.
    static const std::string own = "Local\\QLBKNative.Setup.test" + std::to_string(GetCurrentProcessId());
    platform_setup_lock_name = own.c_str();
    HANDLE squatter = CreateEventA(nullptr, TRUE, FALSE, own.c_str());
    ASSERT_NE(squatter, nullptr);
    EXPECT_EQ(platform_setup_lock_take(0), PlatformLockUnusable);
    char name[256], why[256];
    platform_setup_lock_problem(name, sizeof name, why, sizeof why);
    EXPECT_EQ(std::string(name), own);
    EXPECT_NE(why[0], 0) << "no reason given";
    EXPECT_NE(why[strlen(why) - 1], '.') << why;
    EXPECT_EQ(platform_setup_lock_take(0), PlatformLockUnusable) << "not held by the first try";
    platform_setup_lock_release();
    CloseHandle(squatter);
    // The name free again, the mutex is made and held.
    EXPECT_EQ(platform_setup_lock_take(60000), PlatformLockHeld);
    platform_setup_lock_release();
}
#endif

} // namespace
