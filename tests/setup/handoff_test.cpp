// The installed uninstaller's copy in the temporary folder (handoff.h): the
// arguments it is given, what is a copy, and how one is made.
#include <string>
#include <vector>

#include "handoff.h"
#include "install_util.h"

namespace {

struct Handoff : ::testing::Test {
    ScratchDir scratch;
    std::string root = scratch.path;
    std::string temp = scratch.folder("Temp");
    SavedEnv saved{"TMP", "TEMP", "TMPDIR"};

    void SetUp() override
    {
        for (const char* name : {"TMP", "TEMP", "TMPDIR"})
            test_set_env(name, temp.c_str());
    }
};

} // namespace

TEST(HandoffArguments, TheFolderAndTheProcessAreReadAndTheRestPassedOver)
{
    std::string deep = "C:\\Users\\Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC\\AppData";
    while (deep.size() < 300)
        deep += "\\a folder of many letters";
    struct Case {
        std::vector<std::string> args; // after the program's own name
        std::string folder;
        uint32_t after;
    };
    const Case cases[] = {
        {{"/uninstall", "/folder", deep, "/after", "4242"}, deep, 4242},
        {{"/FOLDER", "/tmp/two words", "/After", "7", "/uninstall"}, "/tmp/two words", 7},
        {{"--uninstall"}, "", 0},
        {{"/uninstall", "/folder"}, "", 0},                   // no value
        {{"/after", "12x", "/folder", "/uninstall"}, "/uninstall", 0}, // not a number; the folder as given
        {{"/after", "99999999999"}, "", 0},                   // past 32 bits
        {{"x", "/folder", "A", "/folder", "B"}, "B", 0},      // the last one
        {{"/folderx", "A", "after", "3"}, "", 0},             // other words
    };
    for (const Case& c : cases) {
        std::vector<char*> argv = {(char*)"Quillbrook-uninstall-1-0"};
        for (const std::string& a : c.args)
            argv.push_back((char*)a.c_str());
        HandoffArguments got;
        handoff_read_arguments((int)argv.size(), argv.data(), &got);
        EXPECT_EQ(std::string(got.folder), c.folder) << c.args[0];
        EXPECT_EQ(got.after, c.after) << c.args[0];
    }
    // A folder too long for the removal's buffer is none, never cut short.
    const std::string too_long(2000, 'a');
    std::vector<char*> argv = {(char*)"u", (char*)"/folder", (char*)too_long.c_str()};
    HandoffArguments got;
    handoff_read_arguments(3, argv.data(), &got);
    EXPECT_STREQ(got.folder, "");
}

TEST(HandoffArguments, OnlyTheCopysFormOfNameIsACopysName)
{
    const std::string exe = PLATFORM_EXE;
    struct Case {
        std::string name;
        int copy;
    };
    const Case cases[] = {
        {"Quillbrook-uninstall-4242-0" + exe, 1},
        {"Quillbrook-uninstall-1-99" + exe, 1},
        {SETUP_UNINSTALLER_FILE, 0},
        {SETUP_GAME_FILE, 0},
        {"setup" + exe, 0},
        {"Quillbrook-uninstall--0" + exe, 0},
        {"Quillbrook-uninstall-12-" + exe, 0},
        {"Quillbrook-uninstall-12" + exe, 0},
        {"Quillbrook-uninstall-1x-0" + exe, 0},
        {"Quillbrook-uninstall-1-0" + exe + ".txt", 0},
        {"xQuillbrook-uninstall-1-0" + exe, 0},
        {"Quillbrook-uninstall-1-0-2" + exe, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handoff_is_copy_name(c.name.c_str()), c.copy) << c.name;
}

// Only a file of the copy's form in the temporary folder is a copy: the same
// name elsewhere, or another name there, is not (and so never deletes
// itself at its end).
TEST_F(Handoff, ACopyIsOfItsFormInTheTemporaryFolder)
{
    const std::string name = "Quillbrook-uninstall-4242-0" PLATFORM_EXE;
    const std::string elsewhere = scratch.folder("Downloads");
    struct Case {
        std::string path;
        int copy;
    };
    const Case cases[] = {
        {test_join(temp, name), 1},
        {test_join(temp + PLATFORM_SEP, name), 1},
        {test_join(elsewhere, name), 0},
        {test_join(temp, SETUP_UNINSTALLER_FILE), 0},
        {test_join(temp, "setup" PLATFORM_EXE), 0},
        {test_join(test_join(temp, "inner"), name), 0},
        {name, 0},
    };
    test_make_folders(test_join(temp, "inner"));
    for (const Case& c : cases) {
        test_write_file(c.path, "program");
        EXPECT_EQ(handoff_is_copy(c.path.c_str()), c.copy) << c.path;
    }
}

// The copy is the program whole, under the copy's form of name with this
// process's id; a name taken already is passed over, never written over.
TEST_F(Handoff, TheCopyIsMadeWholeUnderAFreeNameOfItsForm)
{
    std::string program;
    for (int i = 0; i < 100000; i++)
        program += (char)(i * 13);
    const std::string own = test_join(root, "Uninstall" PLATFORM_EXE);
    ASSERT_TRUE(test_write_file(own, program));
    const std::string pid = std::to_string(platform_process_id());
    const std::string first = test_join(temp, "Quillbrook-uninstall-" + pid + "-0" PLATFORM_EXE);
    const std::string second = test_join(temp, "Quillbrook-uninstall-" + pid + "-1" PLATFORM_EXE);
    ASSERT_TRUE(test_write_file(first, "the player's"));

    char copy[1300];
    int error = 0;
    ASSERT_EQ(handoff_make_copy(own.c_str(), temp.c_str(), copy, sizeof copy, &error), 1) << error;
    EXPECT_EQ(std::string(copy), second);
    EXPECT_EQ(test_read_file(second), program);
    EXPECT_EQ(test_read_file(first), "the player's");
    EXPECT_EQ(handoff_is_copy(copy), 1);

    // A temporary folder that is a file: nothing made, and why.
    const std::string file = test_join(root, "not a folder");
    ASSERT_TRUE(test_write_file(file, "x"));
    error = 0;
    EXPECT_EQ(handoff_make_copy(own.c_str(), file.c_str(), copy, sizeof copy, &error), 0);
    EXPECT_NE(error, 0);
    EXPECT_STREQ(copy, "");
    EXPECT_EQ(test_read_file(file), "x");
}

// The automation variables that name files name the same files for a copy
// that runs in another folder: a relative path becomes the full one, a
// full one stays, an empty or missing one stays as it is.
TEST_F(Handoff, TheVariablesThatNameFilesKeepNamingThemForTheCopy)
{
    SavedEnv variables{"SETUP_SHOT", "SETUP_AUTOPICK"};
    const std::string was = test_change_folder(root);
    ASSERT_FALSE(was.empty());
    char full[2048];
    ASSERT_TRUE(platform_full_path("shots", full, sizeof full));
    EXPECT_EQ(std::string(full), test_join(root, "shots"));
    const std::string image = test_join(temp, "game.nes");
    test_set_env("SETUP_SHOT", "shots");
    test_set_env("SETUP_AUTOPICK", image.c_str());
    handoff_keep_paths();
    char* shot = platform_env_copy("SETUP_SHOT");
    char* pick = platform_env_copy("SETUP_AUTOPICK");
    EXPECT_STREQ(shot, full);
    EXPECT_STREQ(pick, image.c_str());
    free(shot);
    free(pick);
    test_set_env("SETUP_SHOT", "");
    test_set_env("SETUP_AUTOPICK", nullptr);
    handoff_keep_paths();
    shot = platform_env_copy("SETUP_SHOT");
    pick = platform_env_copy("SETUP_AUTOPICK");
    EXPECT_STREQ(shot, "");
    EXPECT_EQ(pick, nullptr);
    free(shot);
    free(pick);
    test_change_folder(was);
}
