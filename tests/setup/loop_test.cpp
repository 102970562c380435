// The setup program's start-up rules and event loop helpers.
#include <gtest/gtest.h>

#include "setup.h"

TEST(SetupMode, UninstallerNameOrArgumentSelectsIt)
{
    struct Case {
        const char* argv0;
        const char* arg1; // may be null
        int expected;
    };
    const Case cases[] = {
        {"Uninstall" PLATFORM_EXE, nullptr, 1},
        {"UNINSTALL" PLATFORM_EXE, nullptr, 1},
        {"E:\\x\\uninstall" PLATFORM_EXE, nullptr, 1},
        {"/opt/q/Uninstall" PLATFORM_EXE, nullptr, 1},
        {"Uninstall" PLATFORM_EXE ".bak", nullptr, 0},
        {"setup" PLATFORM_EXE, nullptr, 0},
        {"setup" PLATFORM_EXE, "/UNINSTALL", 1},
        {"setup" PLATFORM_EXE, "--uninstall", 1},
        {"setup" PLATFORM_EXE, "-uninstall", 0},
    };
    for (const Case& c : cases) {
        char a0[300], a1[300];
        snprintf(a0, sizeof a0, "%s", c.argv0);
        snprintf(a1, sizeof a1, "%s", c.arg1 ? c.arg1 : "");
        char* argv[3] = {a0, a1, nullptr};
        EXPECT_EQ(setup_is_uninstall_mode(c.arg1 ? 2 : 1, argv), c.expected)
            << c.argv0 << " " << (c.arg1 ? c.arg1 : "");
    }
}
