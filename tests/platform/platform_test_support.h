// Shared by the platform layer's tests in both trees (platform_*_test.cpp):
// the fixture with a scratch folder and the per-user folders of the POSIX
// side pointed into it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "files.h"
#include "system.h"

// A scratch folder, and scratch data, config and desktop folders for the
// per-user services of the POSIX side (Windows does not read the
// variables), which are put back at the end.
class PlatformScratch : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string root = scratch.path;
    SavedEnv saved_env{"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"};

    void SetUp() override
    {
        test_set_env("XDG_DATA_HOME", test_join(root, "data").c_str());
        test_set_env("XDG_CONFIG_HOME", test_join(root, "config").c_str());
        test_set_env("XDG_DESKTOP_DIR", test_join(root, "desktop").c_str());
    }
};
