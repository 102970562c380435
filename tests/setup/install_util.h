// Shared by the install and uninstall tests: the uninstall entry read back,
// and a fixture that points the per-user folders and the uninstall entry
// store at a scratch tree (POSIX) and puts every global the worker touches
// back afterwards. Scratch folders, files and the environment come from
// tests/support.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contract.h"
#include "files.h"
#include "ines_image.h"
#include "install.h"
#include "ours.h"
#include "platform.h"
#include "setup.h"
#include "system.h"
#include "uninstall.h"
#include "verify.h"

// 1 with the text value of the uninstall entry, 0 when it cannot be read.
int test_entry_text(const char* name, std::string* out);
// true when lines holds line.
bool contains(const std::vector<std::string>& lines, const std::string& line);
// The names in folder (no "." or ".."), sorted.
std::vector<std::string> folder_names(const std::string& folder);
// The size bytes at data, to compare with what a file holds.
std::string bytes_of(const void* data, size_t size);

// 1 when the uninstall entry can be opened for reading.
int test_entry_exists();
// The number value of the uninstall entry (Windows: straight from the
// registry; POSIX: from the store's file); -1 when it is missing or of
// another type.
int64_t test_entry_number(const char* name);
#ifndef _WIN32
// The value names of the POSIX store's file of the entry, in the order
// written.
std::vector<std::string> test_entry_value_names();
#endif

// Joins the removal that ActionRemove started on its worker, as the loop
// does once it has ended (a minute at most); false when it did not end.
bool test_join_removal();

// A scratch tree with the per-user folders inside (POSIX), the install
// folder root/Games/Quillbrook (not yet made), an image of 24,592 bytes in
// rom_verdict, both shortcut options set, and everything restored at the
// end. On Windows the real per-user folders and registry are used; the
// fixture skips the test when an uninstall entry or one of the two
// shortcuts already exists there, so nothing real is ever touched.
struct InstallFixture : ::testing::Test {
    ScratchDir scratch;               // removed with the fixture
    std::string root = scratch.path;  // the scratch tree
    std::string folder;               // default install folder
    std::string desktop_link;
    std::string menu_link;
    std::vector<uint8_t> image;

    // What was there before. The per-user folders' variables (which the
    // POSIX side reads) are put back with the fixture.
    SavedEnv saved_env{"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"};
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
    // The log that a whole install into target with the given shortcut
    // options leaves, as it lists what is ours: the four files of the
    // layout, then the shortcuts made.
    std::vector<std::string> expected_log(const std::string& target, int desktop, int menu);
    // The lines of the log in target that name files and shortcuts, in
    // order: no temporary name, no done line, no staging file.
    std::vector<std::string> path_lines(const std::string& target);
    // What the log in target says is ours now at a temporary name (a file's,
    // a shortcut's or the entry's staging file): nothing once an install
    // has run to its end.
    std::vector<std::string> temps_ours(const std::string& target);
    // The four files of the layout in target, in the order written.
    std::vector<std::string> layout_files(const std::string& target);
};

// Makes every later write to the open file f fail, as on a disk that has
// filled: its descriptor is pointed at one that takes no writes (Linux
// /dev/full; Windows a file of scratch_file's name opened for reading
// only). true when it is.
bool test_fail_writes(FILE* f, const std::string& scratch_file);

#ifdef __linux__
// While one lives, no file of this process grows past limit bytes: a write
// beyond it fails (EFBIG), as on a disk that has filled.
struct FileSizeLimit {
    explicit FileSizeLimit(long long limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active = false;
    long long saved_soft = 0, saved_hard = 0;
    void (*saved_handler)(int) = nullptr;
};
#endif
