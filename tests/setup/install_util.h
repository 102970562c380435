// Shared by the install and uninstall tests: scratch trees, file helpers and
// a fixture that points the per-user folders and the uninstall entry store
// at a scratch tree (POSIX) and puts every global the worker touches back
// afterwards.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contract.h"
#include "install.h"
#include "platform.h"
#include "setup.h"
#include "uninstall.h"
#include "verify.h"

// The line end that a text-mode stream writes.
#ifdef _WIN32
#define TEST_LINE_END "\r\n"
#else
#define TEST_LINE_END "\n"
#endif

std::string test_join(const std::string& folder, const char* name);
// 1 with the whole file in out (binary), 0 when it cannot be read.
int test_read_file(const std::string& path, std::string* out);
// 1 when the bytes were written (binary, created or emptied).
int test_write_file(const std::string& path, const std::string& bytes);
// 1 when path can be opened for reading as a file.
int test_file_exists(const std::string& path);
// Removes a folder and everything in it (results ignored).
void test_remove_tree(const std::string& path);
// The lines of a file read in binary, split at LF, with one CR before each
// LF removed; the text after the last LF (if any) is one more line.
std::vector<std::string> test_split_lines(const std::string& bytes);
// The lines joined with TEST_LINE_END after each.
std::string test_text_lines(const std::vector<std::string>& lines);
// Every ASCII letter with its case swapped.
std::string test_swap_case(const std::string& text);
// A fresh empty folder under the temporary folder ("" on failure).
std::string test_make_temp_folder();
// Sets (value non-null, UTF-8) or removes an environment variable as the C
// runtime's getenv and the platform layer see it.
void test_set_env(const char* name, const char* value);
// Makes path the current folder and returns the one before ("" when either
// step failed).
std::string test_change_folder(const std::string& path);
// 1 when a symbolic link at link names target (a file), 0 when the system
// cannot make one here.
int test_make_file_link(const std::string& target, const std::string& link);
// 1 with the text value of the uninstall entry, 0 when it cannot be read.
int test_entry_text(const char* name, std::string* out);
// 1 when the uninstall entry can be opened for reading.
int test_entry_exists();

// A scratch tree with the per-user folders inside (POSIX), the install
// folder root/Games/Quillbrook (not yet made), an image of 24,592 bytes in
// rom_verdict, both shortcut options set, and everything restored at the
// end. On Windows the real per-user folders and registry are used; the
// fixture skips the test when an uninstall entry or one of the two
// shortcuts already exists there, so nothing real is ever touched.
struct InstallFixture : ::testing::Test {
    std::string root;       // scratch tree
    std::string folder;     // default install folder
    std::string desktop_link;
    std::string menu_link;
    std::vector<uint8_t> image;

    // What was there before.
    struct SavedEnv {
        const char* name;
        int set;
        std::string value;
    };
    std::vector<SavedEnv> saved_env;
    int32_t saved_desktop, saved_menu;
    RomVerdict saved_verdict;
    char saved_folder[1024];
    char saved_existing[1024];
    int32_t saved_found;
    int owns_entry = 0; // the test may create and delete the entry

    void SetUp() override;
    void TearDown() override;

    // Runs the worker on this thread as ActionStartInstall prepares it.
    void run_install(const std::string& target);
    // The lines of the install log in target.
    std::vector<std::string> log_lines(const std::string& target);
    // The log expected after a full install into target with the given
    // shortcut options.
    std::vector<std::string> expected_log(const std::string& target, int desktop, int menu);
};
