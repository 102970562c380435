// The settings file: reader edge cases as a table, the writer's exact
// output, and the rule that places the file.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>

#include <SDL.h>

#include "contract.h"
#include "files.h"
#include "settings.h"

namespace {

// Returns a copy of s with one int32 field changed through a pointer to member, so a table row can
// state its expected result as the defaults plus one change, e.g. with(d, &Settings::volume, 60)
// is d with volume 60.
Settings with(Settings s, int32_t Settings::*field, int32_t value)
{
    s.*field = value;
    return s;
}

Settings with_window(Settings s, int32_t w, int32_t h)
{
    s.window_w = w;
    s.window_h = h;
    return s;
}

Settings with_fullscreen(Settings s, int32_t w, int32_t h)
{
    s.fullscreen_w = w;
    s.fullscreen_h = h;
    return s;
}

// Compares the two structs byte for byte rather than field by field, so a row fails when any
// stored byte differs.
bool same(const Settings& a, const Settings& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// Formats every field listed here into one line for the failure message; snprintf cuts the text at
// 255 characters rather than overrunning the buffer.
std::string describe(const Settings& s)
{
    char text[256];
    snprintf(text, sizeof text,
             "display=%d window=%dx%d fullscreen=%dx%d aspect=%d smooth=%d integer=%d vsync=%d "
             "volume=%d",
             s.display, s.window_w, s.window_h, s.fullscreen_w, s.fullscreen_h, s.aspect, s.smooth,
             s.integer, s.vsync, s.volume);
    return text;
}

// Each test starts from the defaults with settings_path pointing at the settings file in its own
// scratch folder, so load and save touch only that file; TearDown puts the global settings back to
// the defaults so later tests do not inherit a changed struct.
class SettingsFile : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override
    {
        settings = settings_defaults();
        snprintf(settings_path, sizeof settings_path, "%s", dir.file(QLBK_SETTINGS_FILE).c_str());
    }
    void TearDown() override { settings = settings_defaults(); }
};

// One reader row: name is printed on failure, text becomes the whole file, expected is the struct
// after loading that file over the defaults.
struct ReadCase {
    const char* name;
    std::string text;
    Settings expected;
};

// Taken together, the rows show that an out-of-range display or aspect is replaced by
// DisplayWindowed or Aspect4x3, while an out-of-range volume or window line leaves the earlier
// value in place; smooth, integer, vsync and fullscreen_res get no range check at all.
TEST_F(SettingsFile, ReaderEdgeCases)
{
    const Settings d = settings_defaults();
    // The 63- and 64-character keys mark the key length limit: the 63-character key is read and
    // ignored as unknown, the 64-character line fails, and the volume=20 line after it is still
    // read.
    const std::string long_key(64, 'k');
    const std::string key63 = std::string(63, 'k');
    // The garbage row gives an explicit length of 18 so that the embedded NUL bytes stay in the
    // string instead of ending it.
    const ReadCase cases[] = {
        {"empty file", "", d},
        {"written defaults",
         "; Quillbrook native - settings (F12 in game)\ndisplay=1\nwindow=960x720\n"
         "fullscreen_res=1920x1080\naspect=3\nsmooth=0\ninteger=0\nvsync=0\nvolume=100\n",
         with_fullscreen(d, 1920, 1080)},
        {"every field",
         "display=2\nwindow=1280x960\nfullscreen_res=2560x1440\naspect=4\nsmooth=1\ninteger=1\n"
         "vsync=1\nvolume=55\n",
         [&] {
             // Every field differs from the defaults here, so a key that was read into the wrong
             // field shows up as a mismatch.
             Settings s = with_fullscreen(with_window(d, 1280, 960), 2560, 1440);
             s.display = DisplayExclusive;
             s.aspect = AspectSquarePixels;
             s.smooth = 1;
             s.integer = 1;
             s.vsync = 1;
             s.volume = 55;
             return s;
         }()},
        {"display=3 out of range", "display=3\n", with(d, &Settings::display, DisplayWindowed)},
        {"display=-1 out of range", "display=-1\n", with(d, &Settings::display, DisplayWindowed)},
        {"display=0 kept", "display=0\n", with(d, &Settings::display, DisplayWindowed)},
        {"aspect=5 out of range", "aspect=5\n", with(d, &Settings::aspect, Aspect4x3)},
        {"aspect=-1 out of range", "aspect=-1\n", with(d, &Settings::aspect, Aspect4x3)},
        {"aspect=4 kept", "aspect=4\n", with(d, &Settings::aspect, AspectSquarePixels)},
        {"volume=151 out of range", "volume=151\n", d},
        {"volume=-5 out of range", "volume=-5\n", d},
        {"volume=150 kept", "volume=150\n", with(d, &Settings::volume, VOLUME_MAX)},
        {"volume=73 not a multiple of 5", "volume=73\n", with(d, &Settings::volume, 73)},
        {"volume=0 kept", "volume=0\n", with(d, &Settings::volume, 0)},
        {"window=319x720 too narrow", "window=319x720\n", d},
        {"window=320x199 too low", "window=320x199\n", d},
        {"window=-800x600 negative", "window=-800x600\n", d},
        {"window=320x200 smallest kept", "window=320x200\n", with_window(d, 320, 200)},
        {"fullscreen_res=0x0 kept", "fullscreen_res=0x0\n", with_fullscreen(d, 0, 0)},
        {"fullscreen_res taken as read", "fullscreen_res=-3x7\n", with_fullscreen(d, -3, 7)},
        {"smooth=7 taken as read", "smooth=7\n", with(d, &Settings::smooth, 7)},
        {"integer=-2 taken as read", "integer=-2\n", with(d, &Settings::integer, -2)},
        {"CR LF line ends",
         "; comment\r\ndisplay=0\r\nwindow=800x600\r\nfullscreen_res=1024x768\r\naspect=1\r\n"
         "volume=35\r\n",
         [&] {
             // smooth, integer and vsync are absent from this file, so the expected struct keeps
             // their default values.
             Settings s = with_fullscreen(with_window(d, 800, 600), 1024, 768);
             s.display = DisplayWindowed;
             s.aspect = Aspect16x9;
             s.volume = 35;
             return s;
         }()},
        {"capital key ignored", "Display=0\nVOLUME=5\n", d},
        {"blank before key ignored", " display=0\n", d},
        {"blank before = ignored", "display =0\n", d},
        {"blank after = allowed", "display= 0\n", with(d, &Settings::display, DisplayWindowed)},
        {"sign allowed", "volume=+45\n", with(d, &Settings::volume, 45)},
        {"text after number ignored", "volume=45 percent\n", with(d, &Settings::volume, 45)},
        {"no number", "volume=\nvolume=loud\n", d},
        {"x must follow the digits", "window=800 x600\n", d},
        {"blank after x allowed", "window=800x 600\n", with_window(d, 800, 600)},
        {"two numbers for a one-number key", "display=0x2\n", d},
        {"one number for a two-number key", "window=800\nfullscreen_res=1024\n", d},
        {"unknown keys ignored", "colour=5\nsize=800x600\n", d},
        {"empty key", "=5\n=800x600\n", d},
        {"no = at all", "display 0\nvolume\n\n\n", d},
        {"63-character key read (and unknown)", key63 + "=5\n", d},
        {"64-character key fails", long_key + "=5\nvolume=20\n", with(d, &Settings::volume, 20)},
        {"last valid line wins", "volume=50\nvolume=60\nvolume=x\n", with(d, &Settings::volume, 60)},
        {"comment line ignored", "; volume=5\n", d},
        {"line split at 255 characters",
         std::string(255, ';') + "volume=40\n", with(d, &Settings::volume, 40)},
        {"garbage bytes", std::string("\x01\xff\xfe=\x80\n\0\0display=0\n", 18) + "aspect=2\n",
         with(d, &Settings::aspect, Aspect16x10)},
        {"no final line end", "volume=25", with(d, &Settings::volume, 25)},
        // Numbers outside int32 read the same on every system: as a value
        // that fails the range check, or not at all where there is none.
        {"window width beyond int32", "window=2147483648x720\n", d},
        {"window height far beyond int64", "window=800x99999999999999999999\n", d},
        {"window at the top of int32 kept", "window=2147483647x720\n",
         with_window(d, 2147483647, 720)},
        {"display beyond int32", "display=4294967298\n",
         with(d, &Settings::display, DisplayWindowed)},
        {"aspect below int32", "aspect=-2147483649\n", with(d, &Settings::aspect, Aspect4x3)},
        {"volume beyond int32", "volume=4294967345\n", d},
        {"smooth beyond int32 ignored", "smooth=1\nsmooth=99999999999\n",
         with(d, &Settings::smooth, 1)},
        {"fullscreen_res beyond int32 ignored",
         "fullscreen_res=1920x1080\nfullscreen_res=4294967296x1080\n",
         with_fullscreen(d, 1920, 1080)},
        {"int32 extremes taken as read", "integer=-2147483648\nvsync=2147483647\n",
         with(with(d, &Settings::integer, INT32_MIN), &Settings::vsync, INT32_MAX)},
        {"x after the first number only", "window=800x\ndisplay=0x\n",
         with(d, &Settings::display, DisplayWindowed)},
    };
    // The reader writes over whatever is already in the struct, so each row resets to the defaults
    // first; otherwise one row's values would carry into the next.
    for (const ReadCase& c : cases) {
        settings = settings_defaults();
        test_write_file(settings_path, c.text);
        settings_load();
        EXPECT_TRUE(same(settings, c.expected))
            << c.name << "\n  got      " << describe(settings) << "\n  expected "
            << describe(c.expected);
    }
}

// Pixel-perfect scaling applies to 4:3 and square pixels only; the menu dims
// its row and the presenter ignores it for every other aspect.
TEST(SettingsValues, PixelPerfectAppliesOnlyToFourByThreeAndSquarePixels)
{
    // -1 and ASPECT_RATIO_COUNT lie outside the enum and must report 0, the same as the aspects
    // that do not allow pixel-perfect scaling.
    const struct {
        int32_t aspect;
        int applies;
    } cases[] = {
        {Aspect4x3, 1}, {Aspect16x9, 0}, {Aspect16x10, 0}, {AspectFill, 0},
        {AspectSquarePixels, 1}, {-1, 0}, {ASPECT_RATIO_COUNT, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings_pixel_perfect_applies(c.aspect), c.applies) << "aspect " << c.aspect;
}

// No file exists here because SetUp only sets the path; the load must neither reset the struct to
// the defaults nor clamp the out-of-range values.
TEST_F(SettingsFile, MissingFileLeavesSettingsUntouchedWithoutRangeChecks)
{
    settings.display = 7; // out of range, but no check runs without a file
    settings.volume = 999;
    Settings before = settings;
    settings_load();
    EXPECT_TRUE(same(settings, before)) << describe(settings);
}

// Checks that the writer replaces the whole file and then that its output reads back into the same
// struct.
TEST_F(SettingsFile, WriterProducesTheCommentAndEightKeyLines)
{
    settings.display = DisplayWindowed;
    settings.window_w = 1280;
    settings.window_h = 960;
    settings.fullscreen_w = 1920;
    settings.fullscreen_h = 1080;
    settings.aspect = AspectSquarePixels;
    settings.smooth = 1;
    settings.integer = 1;
    settings.vsync = 1;
    settings.volume = 135;
    // The old file is longer than the new content and holds an unknown key, a different comment
    // and a stale volume; none of these may survive the save.
    test_write_file(settings_path, "old=1\n; other comment\nvolume=5\n\n\n\n\n\n\n\n\n\n\n\n");
    settings_save();

    std::string text = test_read_file(settings_path);
    // Text mode may write the platform's line ends; compare with LF only.
    std::string lf;
    // Dropping every CR turns CR LF into LF, so the same expected text matches on every platform.
    for (char ch : text)
        if (ch != '\r')
            lf += ch;
    EXPECT_EQ(lf,
              "; Quillbrook native - settings (F12 in game)\n"
              "display=0\nwindow=1280x960\nfullscreen_res=1920x1080\naspect=4\nsmooth=1\n"
              "integer=1\nvsync=1\nvolume=135\n");

    // Round trip: every field written above must come back unchanged when the file is loaded over
    // the defaults.
    Settings written = settings;
    settings = settings_defaults();
    settings_load();
    EXPECT_TRUE(same(settings, written)) << describe(settings);
}

// The folder "missing" does not exist and the writer does not create it, so the save fails to open
// the file and leaves nothing behind.
TEST_F(SettingsFile, WriterIgnoresAnUnopenablePath)
{
    snprintf(settings_path, sizeof settings_path, "%s", dir.file("missing/" QLBK_SETTINGS_FILE).c_str());
    settings_save();
    EXPECT_FALSE(test_file_exists(settings_path));
}

class SettingsPath : public ::testing::Test {
protected:
    ScratchDir dir;
    ScratchDir user_data; // stands in for the per-user data folder
    void SetUp() override
    {
        // SDL's per-user folder on POSIX follows XDG_DATA_HOME; one outside
        // ASCII, as a user name may be.
        SDL_setenv("XDG_DATA_HOME", user_data.folder(test_non_ascii_name).c_str(), 1);
    }
};

// cart already ends in a slash and the chosen path adds another, hence the doubled separator in
// the expected path; the probe has to create the file for the folder to be kept.
TEST_F(SettingsPath, NonAsciiCartridgeDirKeepsTheFileThere)
{
    std::string cart = dir.folder(test_non_ascii_folder) + "/";
    settings_choose_path(cart.c_str());
    EXPECT_EQ(std::string(settings_path), cart + "/" QLBK_SETTINGS_FILE);
    ASSERT_TRUE(test_file_exists(cart + QLBK_SETTINGS_FILE)) << "the probe made no file in " << cart;
    settings = settings_defaults();
    settings.volume = 35;
    settings_save();
    settings = settings_defaults();
    settings_load();
    EXPECT_EQ(settings.volume, 35);
    EXPECT_NE(test_read_file(cart + QLBK_SETTINGS_FILE).find("volume=35"), std::string::npos);
    settings = settings_defaults();
}

// Same rule with a plain ASCII folder: the trailing slash plus the added one give "//" before the
// file name.
TEST_F(SettingsPath, WritableCartridgeDirKeepsTheFileBesideTheImage)
{
    std::string cart = dir.path + "/";
    settings_choose_path(cart.c_str());
    EXPECT_EQ(std::string(settings_path), dir.path + "//" QLBK_SETTINGS_FILE);
    // The probe created an empty file.
    ASSERT_TRUE(test_file_exists(settings_path));
    EXPECT_EQ(test_read_file(settings_path), "");
}

// The write probe must not truncate a file that is already there, or choosing the path would wipe
// the saved settings.
TEST_F(SettingsPath, ProbeKeepsAnExistingFile)
{
    test_write_file(dir.file(QLBK_SETTINGS_FILE), "volume=45\n");
    std::string cart = dir.path + "/";
    settings_choose_path(cart.c_str());
    EXPECT_EQ(test_read_file(dir.file(QLBK_SETTINGS_FILE)), "volume=45\n");
}

// The working directory is put back before any expectation runs, so later tests start in the
// original folder whatever happens here.
TEST_F(SettingsPath, EmptyCartridgeDirMeansTheCurrentFolder)
{
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    settings_choose_path("");
    std::string chosen = settings_path;
    bool created = test_file_exists(dir.file(QLBK_SETTINGS_FILE));
    std::filesystem::current_path(old);
    EXPECT_EQ(chosen, "./" QLBK_SETTINGS_FILE);
    EXPECT_TRUE(created);
}

// A folder that does not exist fails the probe, so the chosen path must not contain cart at all.
TEST_F(SettingsPath, UnwritableCartridgeDirUsesThePerUserFolder)
{
    // A folder that does not exist cannot take the file either.
    std::string cart = dir.path + "/no-such-folder/";
    settings_choose_path(cart.c_str());
    std::string chosen = settings_path;
    EXPECT_EQ(chosen.find(cart), std::string::npos) << chosen;
    // SDL's per-user folder, with the per-user name as both organisation
    // and application.
    const char* tails[] = {QLBK_PER_USER_NAME "/" QLBK_PER_USER_NAME "/" QLBK_SETTINGS_FILE,
                           QLBK_PER_USER_NAME "\\" QLBK_PER_USER_NAME "\\" QLBK_SETTINGS_FILE};
    // Accepts either path separator so the same check passes with either the POSIX or the Windows
    // form of the per-user folder.
    bool found = false;
    for (const char* tail : tails)
        found = found || (chosen.size() >= strlen(tail) &&
                          chosen.compare(chosen.size() - strlen(tail), strlen(tail), tail) == 0);
    EXPECT_TRUE(found) << chosen;

    // The per-user file is then read and written like the other one.
    settings = settings_defaults();
    // Save and load must then work at the per-user path just as at the cartridge folder.
    settings.volume = 65;
    settings_save();
    settings = settings_defaults();
    settings_load();
    EXPECT_EQ(settings.volume, 65);
    settings = settings_defaults();
}

} // namespace
