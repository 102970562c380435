// Shared by the POSIX side's platform tests (platform_*_posix_test.cpp): a
// file written with its permission bits, whether a name is there (links
// not followed), and the fixture with a scratch HOME and no XDG variables.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files.h"
#include "platform.h"
#include "system.h"

inline bool put_file(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    ok = fchmod(fd, mode) == 0 && ok;
    return close(fd) == 0 && ok;
}

inline bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Each test starts with a scratch HOME and no XDG variables; every variable
// the POSIX side reads is put back at the end.
class PlatformPosix : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string root = scratch.path;
    std::string home = root + "/home";
    SavedEnv saved_env{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "PATH"};

    void SetUp() override
    {
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        test_set_env("HOME", home.c_str());
        test_set_env("XDG_DATA_HOME", nullptr);
        test_set_env("XDG_CONFIG_HOME", nullptr);
        test_set_env("XDG_DESKTOP_DIR", nullptr);
    }

    // Sets a variable, or removes it when value is null; "~" at the start
    // stands for the scratch home.
    void set_variable(const char* name, const char* value)
    {
        if (!value) {
            test_set_env(name, nullptr);
            return;
        }
        std::string v = value[0] == '~' ? home + (value + 1) : std::string(value);
        test_set_env(name, v.c_str());
    }

    std::string known(int csidl)
    {
        char out[780];
        return platform_known_folder(csidl, out, sizeof out) ? std::string(out) : "<none>";
    }
};
