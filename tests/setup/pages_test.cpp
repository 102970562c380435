// Whole setup frames: golden FNV-1a hashes of every page, and the regions
// every page registers in both modes. The frame's parts by pixel are in
// pages_frame_test.cpp, the pages' details in pages_detail_test.cpp, what
// they say of an install or a removal in pages_outcome_test.cpp.
//
// QLBK_RECORD_GOLDEN=1 prints the golden table anew after an intended
// change of the pictures; QLBK_SETUP_PICTURES=<folder> writes every golden
// picture there as a PNG for looking at it.
#include "pages_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Each scene starts from setup_plain_state, applies prepare and draws one frame with ticks. Its
// name keys both the golden table and the picture file that setup_maybe_write_picture writes.
struct Scene {
    const char* name;
    void (*prepare)();
    // Passed straight to setup_draw_frame. Only installing_half and installing_full give a
    // non-zero value, so every other scene is drawn at tick 0.
    uint32_t ticks;
};

// Scenes and goldens are paired by name, not by position. Reordering either table changes nothing,
// but a renamed scene needs the same name in goldens.
const Scene scenes[] = {
    {"pick", [] { setup_page = PagePickGame; }, 0},
    {"pick_installed",
     [] {
         setup_page = PagePickGame;
         install_found = 1;
         // With install_found set and a folder named, the regions test shows this page adding
         // Remove and Play buttons at y 419.
         set_text(existing_install_dir, sizeof existing_install_dir, DEFAULT_FOLDER);
     },
     0},
    {"pick_installed_long_hover_play",
     [] {
         setup_page = PagePickGame;
         install_found = 1;
         long_folder(existing_install_dir, sizeof existing_install_dir);
         // (750, 430) lies inside the Play button {698, 419, 110, 34}, which spans x 698 to 807
         // and y 419 to 452, so the hover lands on it.
         hover_x = 750;
         hover_y = 430;
     },
     0},
    {"verdict_verified",
     [] {
         setup_page = PageVerdict;
         verdict_verified();
     },
     0},
    {"verdict_recognised",
     [] {
         setup_page = PageVerdict;
         verdict_recognised();
     },
     0},
    {"verdict_rejected",
     [] {
         setup_page = PageVerdict;
         verdict_rejected();
     },
     0},
    {"verdict_unchecked", [] { setup_page = PageVerdict; }, 0},
    {"verdict_gaps_hover_next",
     [] {
         setup_page = PageVerdict;
         verdict_verified();
         rom_verdict.lines[2][0] = 0;
         rom_verdict.lines[3][0] = 0;
         // (880, 490) is inside Next {806, 468, 150, 44}, which covers x 806 to 955 and y 468 to
         // 511.
         hover_x = 880;
         hover_y = 490;
     },
     0},
    {"location",
     [] {
         setup_page = PageLocation;
         set_text(install_job.folder, sizeof install_job.folder, DEFAULT_FOLDER);
     },
     0},
    {"location_long_off_hover_install",
     [] {
         setup_page = PageLocation;
         long_folder(install_job.folder, sizeof install_job.folder);
         // Both shortcut toggles are off here, while setup_plain_state turns both on.
         desktop_shortcut = 0;
         start_menu_shortcut = 0;
         // (800, 470) falls inside the install button {786, 468, 170, 44}.
         hover_x = 800;
         hover_y = 470;
     },
     0},
    {"installing_start",
     [] {
         setup_page = PageInstalling;
         // progress is atomic, so it is written with store, as setup_plain_state does.
         install_job.progress.store(0.02f);
         install_set_status_text("Creating folder");
     },
     0},
    {"installing_half",
     [] {
         setup_page = PageInstalling;
         install_job.progress.store(0.5f);
         install_set_status_text("Writing QLBK.exe");
     },
     777},
    {"installing_full",
     [] {
         setup_page = PageInstalling;
         install_job.progress.store(1.0f);
         install_set_status_text("Adding shortcuts");
     },
     12345},
    {"done",
     [] {
         setup_page = PageDone;
         set_text(install_job.folder, sizeof install_job.folder, DEFAULT_FOLDER);
     },
     0},
    {"failed",
     [] {
         setup_page = PageFailed;
         // The doubled backslashes are C escapes; the stored text holds single backslashes.
         set_text(install_job.error_text, sizeof install_job.error_text,
                  "Couldn't create C:\\Program Files\\Quillbrook (access denied)");
     },
     0},
    {"failed_empty", [] { setup_page = PageFailed; }, 0},
    {"confirm_remove", [] { setup_page = PageConfirmRemove; }, 0},
    {"confirm_remove_uninstall",
     [] {
         setup_page = PageConfirmRemove;
         // The hash test never touches uninstall_mode after prepare, so this value holds for the
         // frame.
         uninstall_mode = 1;
     },
     0},
    {"removed", [] { setup_page = PageRemoved; }, 0},
    {"removed_uninstall",
     [] {
         setup_page = PageRemoved;
         uninstall_mode = 1;
     },
     0},
    {"pick_music_off",
     [] {
         setup_page = PagePickGame;
         music_on.store(0);
     },
     0},
    {"pick_music_hover",
     [] {
         setup_page = PagePickGame;
         // (962, 66) is inside the music toggle {940, 44, 44, 44}.
         hover_x = 962;
         hover_y = 66;
     },
     0},
    {"no_page", [] { setup_page = 8; }, 0},
};

// A page's hash, and where its texts differ on POSIX, the hash there (0:
// the same picture on both).
struct Golden {
    const char* name;
    uint64_t hash;
    // Zero means POSIX draws the same picture, so hash is used on both systems. Only location,
    // location_long_off_hover_install and done carry a separate value.
    uint64_t posix_hash;
};

// Each row has the format that record mode prints. That printout always gives 0 as the POSIX hash,
// so a POSIX-only value is entered by hand.
const Golden goldens[] = {
    {"pick", 0x96617f097d3175deull, 0},
    {"pick_installed", 0x3b3c884bdfaa5186ull, 0},
    {"pick_installed_long_hover_play", 0x5a6930168e594e68ull, 0},
    {"verdict_verified", 0x3c0c47a4b8f1c516ull, 0},
    {"verdict_recognised", 0x2772fc6d916fd41bull, 0},
    {"verdict_rejected", 0x1eaafbff11d0e6e9ull, 0},
    {"verdict_unchecked", 0x2ddb80ea1692df59ull, 0},
    {"verdict_gaps_hover_next", 0x3210be7abcd387fbull, 0},
    {"location", 0x88a99bc5dfbdc581ull, 0xf42d43ccf3c77f5dull},
    {"location_long_off_hover_install", 0xf80f46bfaab74576ull, 0x5c49d9fc405a959aull},
    {"installing_start", 0xc12a24ccd36a0c67ull, 0},
    {"installing_half", 0x88ebbb5fda6a2c07ull, 0},
    {"installing_full", 0x97c0c38c6d725547ull, 0},
    {"done", 0x15c5b2eff82affd9ull, 0x28d52582742a1808ull},
    {"failed", 0x8d5706e402f382d7ull, 0},
    {"failed_empty", 0x58274d80aba12fa3ull, 0},
    {"confirm_remove", 0x55daf32b4ed0f4fbull, 0},
    {"confirm_remove_uninstall", 0xfa4b32bc8ce473b2ull, 0},
    {"removed", 0xe1859173a6e0288cull, 0},
    {"removed_uninstall", 0x4f966ba9bd818370ull, 0},
    {"pick_music_off", 0xea57631e92545f9bull, 0},
    {"pick_music_hover", 0xf10d8524f828d8c8ull, 0},
    {"no_page", 0x039bfe8c2b1062a6ull, 0},
};

// Linear search by name with strcmp. On duplicate names the first row wins, and nullptr means the
// scene has no golden row.
const Golden* find_golden(const char* name)
{
    for (const Golden& g : goldens) {
        if (strcmp(g.name, name) == 0)
            return &g;
    }
    return nullptr;
}

struct Region {
    int x, y, w, h, action;
};

// Formats an expected list in the same "{x,y,w,h,action} " form as the global describe_regions(),
// so both can be compared as strings, order included.
std::string describe_regions(const std::vector<Region>& regions)
{
    std::string s;
    for (const Region& r : regions) {
        char one[80];
        snprintf(one, sizeof one, "{%d,%d,%d,%d,%d} ", r.x, r.y, r.w, r.h, r.action);
        s += one;
    }
    return s;
}

} // namespace

TEST_F(PageTest, GoldenHashesOfEveryPage)
{
    // Any value of QLBK_RECORD_GOLDEN turns recording on, even an empty one or "0", since only its
    // presence is checked.
    bool record = getenv("QLBK_RECORD_GOLDEN") != nullptr;
    for (const Scene& s : scenes) {
        setup_plain_state();
        s.prepare();
        setup_draw_frame(s.ticks);
        uint64_t hash = setup_canvas_hash();
        // The picture is written before the comparison, so a failing scene can still be looked at.
        setup_maybe_write_picture(s.name);
        if (record) {
            printf("    {\"%s\", 0x%016llxull, 0},\n", s.name, (unsigned long long)hash);
            // Recording skips the lookup and the check, so scenes without a golden row get through
            // a recording run.
            continue;
        }
        const Golden* g = find_golden(s.name);
        // ASSERT ends the whole test here, so scenes after one with a missing golden are not
        // checked.
        ASSERT_NE(g, nullptr) << "no golden hash for " << s.name;
#ifdef _WIN32
        const uint64_t expected = g->hash;
#else
        // On POSIX a non-zero posix_hash replaces hash; zero falls back to the Windows value.
        const uint64_t expected = g->posix_hash ? g->posix_hash : g->hash;
#endif
        EXPECT_EQ(hash, expected) << "picture " << s.name
                                  << " changed; look at it with QLBK_SETUP_PICTURES";
    }
}

TEST_F(PageTest, RegionsOfEveryPageInBothModes)
{
    // Rectangles are {x, y, w, h, action}. close_right shares Next's rectangle but quits instead.
    const Region music = {940, 44, 44, 44, ActionToggleMusic};
    const Region choose = {736, 468, 220, 44, ActionPickRomFile};
    const Region back = {68, 468, 150, 44, ActionBack};
    const Region next = {806, 468, 150, 44, ActionNext};
    const Region close_right = {806, 468, 150, 44, ActionQuit};
    // Regions are listed in the order the frame registers them. The location row's start-menu
    // width is 243 on Windows, where MENU_OPTION is the measured label itself, and elsewhere
    // shifts by the width difference of the two labels.
    struct Case {
        const char* name;
        void (*prepare)();
        std::vector<Region> setup_mode, uninstall_mode; // uninstall: empty = same
    } cases[] = {
        {"pick", [] { setup_page = PagePickGame; }, {music, choose}, {}},
        {"pick installed",
         [] {
             setup_page = PagePickGame;
             install_found = 1;
             set_text(existing_install_dir, sizeof existing_install_dir, DEFAULT_FOLDER);
         },
         {music, {820, 419, 130, 34, ActionAskRemove}, {698, 419, 110, 34, ActionPlayInstalled},
          choose},
         {}},
        {"verified",
         [] {
             setup_page = PageVerdict;
             verdict_verified();
         },
         {music, back, next},
         {}},
        {"recognised",
         [] {
             setup_page = PageVerdict;
             verdict_recognised();
         },
         {music, back, next},
         {}},
        {"rejected",
         [] {
             setup_page = PageVerdict;
             verdict_rejected();
         },
         {music, back},
         {}},
        {"unchecked", [] { setup_page = PageVerdict; }, {music, back, next}, {}},
        {"location",
         [] { setup_page = PageLocation; },
         // "Desktop shortcut" 171 and "Start menu shortcut" 203 pixels, plus 40.
         {music, {814, 302, 142, 44, ActionChangeFolder}, {68, 368, 211, 26, ActionToggleDesktopShortcut},
          {68, 402, 243 + draw_text_width(&font_small, MENU_OPTION) - draw_text_width(&font_small, "Start menu shortcut"), 26, ActionToggleStartMenuShortcut}, back,
          {786, 468, 170, 44, ActionStartInstall}},
         {}},
        {"installing", [] { setup_page = PageInstalling; }, {music}, {}},
        {"done",
         [] { setup_page = PageDone; },
         {music, {68, 468, 150, 44, ActionQuit}, {626, 468, 160, 44, ActionOpenFolder},
          {806, 468, 150, 44, ActionPlayNow}},
         {}},
        {"failed",
         [] { setup_page = PageFailed; },
         {music, {68, 468, 150, 44, ActionBackToLocation}, close_right},
         {}},
        {"confirm remove",
         [] { setup_page = PageConfirmRemove; },
         {music, {68, 468, 150, 44, ActionCancelRemove}, {806, 468, 150, 44, ActionRemove}},
         {}},
        {"removed",
         [] { setup_page = PageRemoved; },
         {music, {68, 468, 190, 44, ActionBackToSetup}, close_right},
         {music, close_right}},
        {"page 8", [] { setup_page = 8; }, {music}, {}},
        {"page -1", [] { setup_page = -1; }, {music}, {}},
    };
    // Every case is drawn twice, in setup mode (0) and uninstall mode (1).
    for (const Case& c : cases) {
        for (int mode = 0; mode < 2; mode++) {
            setup_plain_state();
            c.prepare();
            // Set after prepare, so this overrides any mode a prepare might set.
            uninstall_mode = mode;
            // setup_plain_state zeroed the array, so a frame that kept this count rather than
            // starting a new list would not match the expected list.
            setup_hit_count = 5; // a stale list from an earlier frame
            setup_draw_frame(0);
            const std::vector<Region>& expected =
                mode && !c.uninstall_mode.empty() ? c.uninstall_mode : c.setup_mode;
            // Compared as text, so a failure prints both lists in readable form.
            EXPECT_EQ(describe_regions(), describe_regions(expected))
                << c.name << (mode ? " (uninstall mode)" : " (setup mode)");
        }
    }
}
