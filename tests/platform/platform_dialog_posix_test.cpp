// The POSIX side's file and folder pickers (platform/posix_dialog.cpp):
// zenity or kdialog, their arguments and the path they give.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform.h"
#include "platform_posix_test_support.h"

namespace {

using PlatformPosixDialogs = PlatformPosix;

TEST_F(PlatformPosixDialogs, ZenityOrKdialogGivesThePickedPath)
{
    // Fake tools go into a scratch folder that becomes the only PATH entry, so the picker finds
    // just the tool a case installs.
    const std::string bin = root + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string args = root + "/args.txt";
    struct Case {
        const char* tool;    // the one tool present, null: none
        const char* script;  // its body after recording its arguments
        int folder;          // pick a folder rather than a file
        int expected;
        const char* out;
        const char* args;    // the arguments it was given, one a line
    };
    // The first case's path holds bytes above 0x7F, which must come back unchanged. kdialog gets
    // the title as a separate argument and a start folder, shown as ~.
    const Case cases[] = {
        {"zenity", "printf '%s\\n' '/roms/Gr\xC3\xBC\xC3\x9F" "e.nes'", 0, 1,
         "/roms/Gr\xC3\xBC\xC3\x9F" "e.nes",
         "--file-selection\n--title=Select your Quillbrook ROM\n"
         "--file-filter=NES ROM (.nes, .zip) | *.nes *.zip\n--file-filter=All files | *\n"},
        {"zenity", "printf '%s\\n' '/games'", 1, 1, "/games",
         "--file-selection\n--directory\n--title=Select your Quillbrook ROM\n"},
        {"zenity", "exit 1", 0, 0, "", nullptr},                 // cancelled
        {"zenity", "printf ''", 0, 0, "", nullptr},               // nothing chosen
        {"kdialog", "printf '%s\\n' '/k/rom.zip'", 0, 1, "/k/rom.zip",
         "--title\nSelect your Quillbrook ROM\n--getopenfilename\n~\n"
         "*.nes *.zip|NES ROM (.nes, .zip)\n*|All files\n"},
        {"kdialog", "printf '%s\\n' '/k/folder'", 1, 1, "/k/folder",
         "--title\nSelect your Quillbrook ROM\n--getexistingdirectory\n~\n"},
        {nullptr, "", 0, 0, "", nullptr},                         // no tool at all
    };
    // PATH is set once. Each case then removes both scripts and the argument record, so nothing
    // from the previous case can be found or read.
    test_set_env("PATH", bin.c_str());
    for (const Case& c : cases) {
        unlink((bin + "/zenity").c_str());
        unlink((bin + "/kdialog").c_str());
        unlink(args.c_str());
        if (c.tool) {
            // The script writes each argument it got on its own line into the args file, then runs
            // the case's body. What the body prints on stdout is what the picker reads as the
            // path.
            ASSERT_TRUE(put_file(bin + "/" + c.tool,
                                 "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                     args + "'\n" + c.script + "\n",
                                 0755));
        }
        // The prefill shows that failing cases still leave out as the empty string.
        char out[2048] = "untouched";
        int result = c.folder
                         ? platform_pick_folder(nullptr, "Select your Quillbrook ROM", out, sizeof out)
                         : platform_pick_file(nullptr, "Select your Quillbrook ROM", out, sizeof out);
        EXPECT_EQ(result, c.expected) << (c.tool ? c.tool : "none") << " " << c.script;
        EXPECT_STREQ(out, c.out) << (c.tool ? c.tool : "none") << " " << c.script;
        if (c.args) {
            std::string expected = c.args;
            // The start folder reaches kdialog as the fixture's home path, so the single ~ in the
            // expected text is replaced by it.
            size_t tilde = expected.find('~');
            if (tilde != std::string::npos)
                expected.replace(tilde, 1, home);
            std::string given;
            // Read only when a case lists arguments. Cancelled and empty cases check only the
            // result and out.
            ASSERT_TRUE(test_read_file(args, &given));
            EXPECT_EQ(given, expected);
        }
    }
}

TEST_F(PlatformPosixDialogs, PathTooLongForTheBufferIsNotTaken)
{
    const std::string bin = root + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    // The printed path is 16 characters, which with its terminator cannot fit in 8 bytes.
    ASSERT_TRUE(put_file(bin + "/zenity", "#!/bin/sh\nprintf '%s\\n' '/a/b/c/d/e/f/g/h'\n", 0755));
    test_set_env("PATH", bin.c_str());
    char out[8];
    // Too long a path is not cut short. The call returns 0 and out is emptied.
    EXPECT_EQ(platform_pick_file(nullptr, "t", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

} // namespace
