// Whole setup frames: the regions every page registers in both modes, the
// shared frame (icon, subtitle, music button, card) checked by pixel, the
// page details with exact colours, and golden FNV-1a hashes of every page.
//
// QLBK_RECORD_GOLDEN=1 prints the golden table anew after an intended
// change of the pictures; QLBK_SETUP_PICTURES=<folder> writes every golden
// picture there as a PNG for looking at it.
#include "pages_util.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

class PageTest : public SetupDrawTest {};

const char* const DEFAULT_FOLDER = "C:\\Users\\Player\\AppData\\Local\\Programs\\Quillbrook";

// What the pages call the places the player finds the install in: Windows
// Settings and the Start menu there; elsewhere this setup's own list (its
// first page) and the applications menu.
#ifdef _WIN32
const char* const MENU_NAME = "Start menu";
const char* const MENU_OPTION = "Start menu shortcut";
const char* const REMOVE_HINT = "Remove it any time from Windows Settings > Apps.";
const char* const NO_ENTRY = "No entry in Windows Settings could be written. Uninstall.exe in the folder removes it.";
const char* const ENTRY_GONE = "Its shortcuts and its entry in Windows Settings are gone. You may delete the folder.";
#else
const char* const MENU_NAME = "applications menu";
const char* const MENU_OPTION = "Applications menu shortcut";
const char* const REMOVE_HINT = "Remove it any time with Uninstall on this setup's first page.";
const char* const NO_ENTRY = "No entry in this setup's list could be written. Uninstall in the folder removes it.";
const char* const ENTRY_GONE = "Its shortcuts and its entry in this setup's list are gone. You may delete the folder.";
#endif

void set_text(char* dst, size_t size, const char* text)
{
    snprintf(dst, size, "%s", text);
}

void set_lines(int verdict, const char* const lines[7])
{
    rom_verdict.verdict = verdict;
    for (int k = 0; k < 7; k++)
        set_text(rom_verdict.lines[k], sizeof rom_verdict.lines[k], lines[k] ? lines[k] : "");
}

void verdict_verified()
{
    const char* const lines[7] = {
        "Quillbrook  -  NES  -  USA  -  Rev 1",
        "Quillbrook (USA) (Rev 1).nes",
        "393,232 bytes  -  mapper 4 (MMC3)  -  256 KB PRG + 128 KB CHR",
        "CRC-32 1234ABCD  -  exact match",
        "Ready to install the native PC edition.",
        nullptr,
        nullptr,
    };
    set_lines(VerdictVerified, lines);
    set_text(candidate_list.source_path, sizeof candidate_list.source_path,
             "C:\\Users\\Player\\Downloads\\Quillbrook (USA) (Rev 1).nes");
}

void verdict_recognised()
{
    const char* const lines[7] = {
        "Quillbrook  -  other revision or region",
        "Quillbrook (Europe).nes",
        "CRC-32 89ABCDEF (the recompiled code was built from 1234ABCD, USA Rev 1)",
        "This build runs the game through its built-in 6502 interpreter, so other",
        "revisions play exactly the same way.",
        nullptr,
        nullptr,
    };
    set_lines(VerdictRecognised, lines);
    set_text(candidate_list.source_path, sizeof candidate_list.source_path,
             "D:\\Games\\NES\\Quillbrook (Europe).zip");
}

void verdict_rejected()
{
    const char* const lines[7] = {
        "This isn't Quillbrook",
        "Another Game (USA).nes",
        "NES ROM, mapper 1, 128 KB PRG + 128 KB CHR, CRC-32 0BADF00D",
        "QLBK is mapper 4 with 256 KB PRG and 128 KB CHR.",
        nullptr,
        nullptr,
        nullptr,
    };
    set_lines(VerdictRejected, lines);
    set_text(candidate_list.source_path, sizeof candidate_list.source_path,
             "C:\\Users\\Player\\Downloads\\Another Game (USA).nes");
}

// A folder path of 300 characters.
void long_folder(char* out, size_t size)
{
    std::string path = "C:\\Users\\Player\\Documents";
    while (path.size() < 289)
        path += "\\Deeper Folder";
    path.resize(289);
    path += "\\Quillbrook";
    snprintf(out, size, "%s", path.c_str());
}

// ---- the scenes of the golden table ----

struct Scene {
    const char* name;
    void (*prepare)();
    uint32_t ticks;
};

const Scene scenes[] = {
    {"pick", [] { setup_page = PagePickGame; }, 0},
    {"pick_installed",
     [] {
         setup_page = PagePickGame;
         install_found = 1;
         set_text(existing_install_dir, sizeof existing_install_dir, DEFAULT_FOLDER);
     },
     0},
    {"pick_installed_long_hover_play",
     [] {
         setup_page = PagePickGame;
         install_found = 1;
         long_folder(existing_install_dir, sizeof existing_install_dir);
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
         desktop_shortcut = 0;
         start_menu_shortcut = 0;
         hover_x = 800;
         hover_y = 470;
     },
     0},
    {"installing_start",
     [] {
         setup_page = PageInstalling;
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
         set_text(install_job.error_text, sizeof install_job.error_text,
                  "Couldn't create C:\\Program Files\\Quillbrook (access denied)");
     },
     0},
    {"failed_empty", [] { setup_page = PageFailed; }, 0},
    {"confirm_remove", [] { setup_page = PageConfirmRemove; }, 0},
    {"confirm_remove_uninstall",
     [] {
         setup_page = PageConfirmRemove;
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
    uint64_t posix_hash;
};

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

std::string describe_regions()
{
    std::string s;
    for (int i = 0; i < setup_hit_count; i++) {
        const SetupHitRegion& r = setup_hit_regions[i];
        char one[80];
        snprintf(one, sizeof one, "{%d,%d,%d,%d,%d} ", r.x, r.y, r.w, r.h, r.action);
        s += one;
    }
    return s;
}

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
    bool record = getenv("QLBK_RECORD_GOLDEN") != nullptr;
    for (const Scene& s : scenes) {
        setup_plain_state();
        s.prepare();
        setup_draw_frame(s.ticks);
        uint64_t hash = setup_canvas_hash();
        setup_maybe_write_picture(s.name);
        if (record) {
            printf("    {\"%s\", 0x%016llxull, 0},\n", s.name, (unsigned long long)hash);
            continue;
        }
        const Golden* g = find_golden(s.name);
        ASSERT_NE(g, nullptr) << "no golden hash for " << s.name;
#ifdef _WIN32
        const uint64_t expected = g->hash;
#else
        const uint64_t expected = g->posix_hash ? g->posix_hash : g->hash;
#endif
        EXPECT_EQ(hash, expected) << "picture " << s.name
                                  << " changed; look at it with QLBK_SETUP_PICTURES";
    }
}

TEST_F(PageTest, RegionsOfEveryPageInBothModes)
{
    const Region music = {940, 44, 44, 44, ActionToggleMusic};
    const Region choose = {736, 468, 220, 44, ActionPickRomFile};
    const Region back = {68, 468, 150, 44, ActionBack};
    const Region next = {806, 468, 150, 44, ActionNext};
    const Region close_right = {806, 468, 150, 44, ActionQuit};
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
    for (const Case& c : cases) {
        for (int mode = 0; mode < 2; mode++) {
            setup_plain_state();
            c.prepare();
            uninstall_mode = mode;
            setup_hit_count = 5; // a stale list from an earlier frame
            setup_draw_frame(0);
            const std::vector<Region>& expected =
                mode && !c.uninstall_mode.empty() ? c.uninstall_mode : c.setup_mode;
            EXPECT_EQ(describe_regions(), describe_regions(expected))
                << c.name << (mode ? " (uninstall mode)" : " (setup mode)");
        }
    }
}

TEST_F(PageTest, IconIsCompositedOverItsPlate)
{
    setup_draw_frame(0);
    int seen_clear = 0, seen_solid = 0, seen_partial = 0;
    for (int y = 0; y < 112; y++) {
        for (int x = 0; x < 112; x++) {
            uint32_t icon = setup_icon_argb[y * 112 + x];
            uint32_t a = icon >> 24;
            // The plate covers the whole icon square fully (its corner pixel is
            // at distance 25.46 - 26 from the corner centre).
            uint32_t under = expect_blend(backdrop_argb[(40 + y) * SETUP_WIDTH + 40 + x], 0, 0x50);
            uint32_t expected = a == 0     ? under
                                : a == 255 ? (0xFF000000u | (icon & 0xFFFFFF))
                                           : expect_blend(under, icon & 0xFFFFFF, a);
            ASSERT_EQ(setup_px(40 + x, 40 + y), expected) << x << "," << y;
            seen_clear += a == 0;
            seen_solid += a == 255;
            seen_partial += a != 0 && a != 255;
        }
    }
    EXPECT_GT(seen_solid, 0);
    EXPECT_GT(seen_clear + seen_partial, 0);
    // Outside the plate's rounded corner the backdrop shows unchanged.
    EXPECT_EQ(setup_px(32, 32), backdrop_argb[32 * SETUP_WIDTH + 32]);
}

TEST_F(PageTest, CardBodyIsBlendedOverItsBorder)
{
    setup_page = PageConfirmRemove; // an empty stretch of card at (900, 400)
    setup_draw_frame(0);
    EXPECT_EQ(setup_px(900, 400), expect_blend(0xFF4A6AB0, 0x10204C, 0xD8));
    EXPECT_EQ(setup_px(40, 300), 0xFF4A6AB0u); // the border's left edge
    EXPECT_EQ(setup_px(983, 300), 0xFF4A6AB0u);
    EXPECT_EQ(setup_px(600, 536), expect_blend(backdrop_argb[536 * SETUP_WIDTH + 600], 0, 0x60));
    EXPECT_EQ(setup_px(600, 540), backdrop_argb[540 * SETUP_WIDTH + 600]);
    EXPECT_EQ(setup_px(600, 170), backdrop_argb[170 * SETUP_WIDTH + 600]);
}

TEST_F(PageTest, SubtitleNamesTheMode)
{
    // Only the subtitle's last word differs: it starts after the 283-pixel
    // "NES  -  native PC edition  -  ".
    EXPECT_EQ(draw_text_width(&font_small, "NES  -  native PC edition  -  "), 283);
    setup_draw_frame(0);
    std::vector<uint32_t> setup_picture(setup_canvas.pixels, setup_canvas.pixels + SETUP_WIDTH * SETUP_HEIGHT);
    uninstall_mode = 1;
    setup_draw_frame(0);
    int changed = 0;
    for (int y = 0; y < SETUP_HEIGHT; y++) {
        for (int x = 0; x < SETUP_WIDTH; x++) {
            if (setup_px(x, y) == setup_picture[y * SETUP_WIDTH + x])
                continue;
            changed++;
            ASSERT_TRUE(x >= 177 + 283 && y >= 112 && y < 113 + 23) << x << "," << y;
        }
    }
    EXPECT_GT(changed, 100);
    // "uninstall" reaches further right than "setup".
    EXPECT_GT(setup_count_colour(177 + 283 + 60, 112, 177 + 283 + 120, 135, 0xFFF2E8DC), 10);
}

TEST_F(PageTest, MusicButtonHoverAndCross)
{
    struct Case {
        int on;
        int hx, hy;
        uint32_t plate_alpha;
    } cases[] = {
        {1, -1, -1, 0x60}, {1, 940, 44, 0x90}, {1, 983, 87, 0x90}, {1, 984, 60, 0x60},
        {0, 950, 80, 0x90}, {0, 960, 88, 0x60},
    };
    for (const Case& c : cases) {
        setup_plain_state();
        music_on.store(c.on);
        hover_x = c.hx;
        hover_y = c.hy;
        setup_draw_frame(0);
        const char* what = c.on ? "music on" : "music off";
        // (942, 66) lies fully inside the plate's disc.
        EXPECT_EQ(setup_px(942, 66), expect_blend(backdrop_argb[66 * SETUP_WIDTH + 942], 0, c.plate_alpha))
            << what << " " << c.hx << "," << c.hy;
        EXPECT_EQ(setup_px(954, 66), 0xFFF2EAE0u) << what; // speaker body
        EXPECT_EQ(setup_px(961, 61), 0xFFF2EAE0u) << what; // cone
        EXPECT_EQ(setup_px(964, 74), 0xFFF2EAE0u) << what;
        // The cross meets at (972, 66); the outer wave arc's middle dot covers
        // (979..980, 65..66), and (980, 65) is touched by nothing else.
        uint32_t plate = expect_blend(backdrop_argb[66 * SETUP_WIDTH + 972], 0, c.plate_alpha);
        uint32_t beside = expect_blend(backdrop_argb[65 * SETUP_WIDTH + 980], 0, c.plate_alpha);
        if (c.on) {
            EXPECT_EQ(setup_px(972, 66), plate);
            // A 2 x 2 dot of radius 1 covers each of its pixels by 0.086: weight 21.
            EXPECT_EQ(setup_px(980, 65), expect_blend(beside, 0xF2EAE0, 21));
        } else {
            EXPECT_EQ(setup_px(972, 66), 0xFFF2EAE0u);
            EXPECT_EQ(setup_px(968, 61), 0xFFF2EAE0u);
            EXPECT_EQ(setup_px(976, 71), 0xFFF2EAE0u);
            EXPECT_EQ(setup_px(980, 65), beside);
        }
        EXPECT_EQ(setup_hit_regions[0].action, ActionToggleMusic);
    }
}

TEST_F(PageTest, ProgressFillStartsOnceItHoldsItsRoundEnds)
{
    const uint32_t track = 0xFF0E0E14, fill = 0xFFE8402C;
    struct Case {
        float progress;
        uint32_t at_75, at_98, at_950;
    } cases[] = {
        {0.0f, track, track, track},
        {0.02f, track, track, track}, // 17 pixels: too short, only the track
        {0.026f, fill, track, track}, // 23 pixels
        {0.5f, fill, fill, track},
        {1.0f, fill, fill, fill},     // all 888
        {1.7f, fill, fill, fill},     // beyond the end: held at the full track
        {-0.3f, track, track, track},
        {NAN, track, track, track},
    };
    for (const Case& c : cases) {
        setup_plain_state();
        setup_page = PageInstalling;
        install_job.progress.store(c.progress);
        setup_draw_frame(0);
        EXPECT_EQ(setup_px(75, 337), c.at_75) << c.progress;
        EXPECT_EQ(setup_px(98, 337), c.at_98) << c.progress;
        EXPECT_EQ(setup_px(950, 337), c.at_950) << c.progress;
    }
    // The 23-pixel fill's right end, at distance 0.045 from its rounding: partly covered.
    setup_plain_state();
    setup_page = PageInstalling;
    install_job.progress.store(0.026f);
    setup_draw_frame(0);
    EXPECT_EQ(setup_px(90, 337), expect_blend(track, 0xE8402C, 115));
    EXPECT_EQ(setup_px(91, 337), track);
}

TEST_F(PageTest, SpinnerTurnsWithTheTicks)
{
    setup_page = PageInstalling;
    setup_draw_frame(0);
    // At ticks 0 dot 0 sits at angle 0 (937, 269), dot 7 at 5.495 (932, 258).
    EXPECT_EQ(setup_px(939, 271), 0xFF282828u);
    EXPECT_EQ(setup_px(934, 260), 0xFFFAFAFAu);
    uint64_t first = setup_canvas_hash();
    setup_draw_frame(0);
    EXPECT_EQ(setup_canvas_hash(), first); // the same ticks, the same picture
    setup_draw_frame(250);
    EXPECT_NE(setup_canvas_hash(), first);
    EXPECT_NE(setup_px(939, 271), 0xFF282828u);
    // A quarter turn later (251 ms, angle 1.569) dot 0 is at the bottom:
    // (921 + trunc(cos * 16), 269 + trunc(sin * 16)) = (921, 284).
    setup_draw_frame(251);
    EXPECT_EQ(setup_px(923, 287), 0xFF282828u);
}

TEST_F(PageTest, StatusTextIsShownFitted)
{
    setup_page = PageInstalling;
    install_set_status_text("Writing QLBK.exe");
    setup_draw_frame(0);
    EXPECT_GT(setup_count_colour(68, 362, 300, 385, 0xFFB8AEA6), 30);
    install_set_status_text("");
    setup_draw_frame(0);
    EXPECT_EQ(setup_count_colour(68, 362, 300, 385, 0xFFB8AEA6), 0);
}

TEST_F(PageTest, VerdictLinesKeepTheirSlotsAndColours)
{
    const uint32_t light = 0xFFD6CCC2, error = 0xFFF0B0A0, white = 0xFFFFFFFF;
    setup_page = PageVerdict;
    verdict_rejected();
    setup_draw_frame(0);
    EXPECT_GT(setup_count_colour(140, 288, 954, 311, error), 30); // headline in the error colour
    EXPECT_EQ(setup_count_colour(140, 288, 954, 311, white), 0);
    EXPECT_GT(setup_count_colour(68, 440, 954, 463, 0xFF8A8480), 30); // "From:" and the path

    verdict_verified();
    rom_verdict.lines[2][0] = 0;
    rom_verdict.lines[3][0] = 0;
    setup_draw_frame(0);
    EXPECT_GT(setup_count_colour(140, 288, 954, 311, white), 30);
    EXPECT_EQ(setup_count_colour(140, 288, 954, 311, error), 0);
    const int slot_y[6] = {332, 358, 384, 410, 436, 462};
    const bool filled[6] = {true, false, false, true, false, false}; // lines 1 and 4
    for (int k = 0; k < 6; k++) {
        int n = setup_count_colour(68, slot_y[k], 954, slot_y[k] + 23, light);
        EXPECT_EQ(n > 30, filled[k]) << "line " << k + 1 << " at " << slot_y[k];
    }
}

TEST_F(PageTest, LongFolderIsShortenedInsideItsBox)
{
    setup_page = PageLocation;
    long_folder(install_job.folder, sizeof install_job.folder);
    ASSERT_EQ(strlen(install_job.folder), 300u);
    setup_draw_frame(0);
    const uint32_t path = 0xFFF2EAE0;
    int right_most = -1;
    for (int y = 313; y < 336; y++) {
        for (int x = 0; x < SETUP_WIDTH; x++) {
            if (setup_px(x, y) == path && x > right_most)
                right_most = x;
        }
    }
    EXPECT_GT(right_most, 700);      // the box is used to its width
    EXPECT_LT(right_most, 80 + 708); // and not overrun
    char fitted[400];
    ui_fit_text(install_job.folder, 708, fitted);
    EXPECT_NE(strstr(fitted, "..."), nullptr);
    EXPECT_LE(draw_text_width(&font_small, fitted), 708);
    EXPECT_EQ(strncmp(fitted, "C:\\Users", 8), 0);
    EXPECT_STREQ(fitted + strlen(fitted) - 11, "\\Quillbrook");
}

TEST_F(PageTest, FailedPageWithoutErrorTextLeavesTheLineBlank)
{
    setup_page = PageFailed;
    setup_draw_frame(0);
    EXPECT_EQ(setup_count_colour(60, 280, 960, 320, 0xFFF0B0A0), 0);
    set_text(install_job.error_text, sizeof install_job.error_text, "Couldn't write QLBK.exe");
    setup_draw_frame(0);
    EXPECT_GT(setup_count_colour(140, 288, 954, 311, 0xFFF0B0A0), 30);
}

TEST_F(PageTest, PickPageShowsTheInstalledRowOnlyWithAnInstall)
{
    setup_draw_frame(0);
    EXPECT_EQ(setup_count_colour(112, 425, 200, 448, 0xFFFFFFFF), 0);
    EXPECT_EQ(setup_count_colour(68, 479, 400, 502, 0xFF9A918A), 0);
    install_found = 1;
    set_text(existing_install_dir, sizeof existing_install_dir, DEFAULT_FOLDER);
    setup_draw_frame(0);
    EXPECT_GT(setup_count_colour(112, 425, 200, 448, 0xFFFFFFFF), 30);         // "Installed:"
    EXPECT_GT(setup_count_colour(219, 425, 690, 448, 0xFFD6CCC2), 30);         // the folder
    EXPECT_GT(setup_count_colour(68, 479, 400, 502, 0xFF9A918A), 30);          // the reinstall note
    EXPECT_EQ(setup_px(78, 436), 0xFF2EB85Cu);                                 // the green disc
    EXPECT_EQ(setup_px(86, 441), 0xFFFFFFFFu);                                 // its tick
}

TEST_F(PageTest, DrawingLeavesTheStateAlone)
{
    setup_page = PageRemoved;
    verdict_rejected();
    set_text(install_job.folder, sizeof install_job.folder, DEFAULT_FOLDER);
    for (int page = 0; page < 8; page++) {
        setup_page = page;
        setup_draw_frame(1000);
        EXPECT_EQ(setup_page, page);
    }
    EXPECT_EQ(rom_verdict.verdict, VerdictRejected);
    EXPECT_STREQ(install_job.folder, DEFAULT_FOLDER);
    EXPECT_EQ(hover_x, -1);
    EXPECT_EQ(music_on.load(), 1);
    EXPECT_EQ(desktop_shortcut, 1);
}

namespace {

// The rightmost column of [x0, x1) x [y0, y1) that holds colour; -1 for none.
int rightmost_colour(int x0, int y0, int x1, int y1, uint32_t colour)
{
    int right = -1;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (setup_px(x, y) == colour && x > right)
                right = x;
    return right;
}

} // namespace

TEST_F(PageTest, RemovedPageTellsWhatTheRemovalCameTo)
{
    const uint32_t white = 0xFFFFFFFF, light = 0xFFD6CCC2;
    struct Case {
        int outcome;
        int uninstall_mode;
        uint32_t badge;          // the disc's colour
        const char* heading;
        const char* lines[2];    // null: no such line
    };
    const Case cases[] = {
        {UninstallRemoved, 0, 0xFF2EB85C, "Removed", {"Your original game files were not touched.", nullptr}},
        {UninstallRemoved, 1, 0xFF2EB85C, "Removed", {"You can close this window.", nullptr}},
        {UninstallIncomplete, 0, 0xFFE0A020, "Not removed completely",
         {"Some of Quillbrook's files are still in use or protected.",
          "Close the game, then run the uninstaller again to finish."}},
        {UninstallIncomplete, 1, 0xFFE0A020, "Not removed completely",
         {"Some of Quillbrook's files are still in use or protected.",
          "Close the game, then run the uninstaller again to finish."}},
        {UninstallNotFound, 0, 0xFFD8402C, "Nothing removed", {"This folder holds no Quillbrook install.", nullptr}},
        {UninstallNotFound, 1, 0xFFD8402C, "Nothing removed", {"This folder holds no Quillbrook install.", nullptr}},
    };
    const int32_t saved_outcome = uninstall_outcome;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "outcome " << c.outcome << " mode " << c.uninstall_mode);
        setup_plain_state();
        setup_page = PageRemoved;
        uninstall_mode = c.uninstall_mode;
        uninstall_outcome = c.outcome;
        setup_draw_frame(0);
        EXPECT_EQ(setup_px(78, 246), c.badge);
        // Each text ends where its width says (glyph edges are blended).
        const int heading_end = 140 + draw_text_width(&font_medium, c.heading);
        EXPECT_NEAR(rightmost_colour(140, 230, 960, 262, white), heading_end, 4) << c.heading;
        for (int i = 0; i < 2; i++) {
            const int top = 294 + 26 * i;
            if (!c.lines[i]) {
                EXPECT_EQ(rightmost_colour(68, top, 960, top + 23, light), -1);
                continue;
            }
            EXPECT_NEAR(rightmost_colour(68, top, 960, top + 23, light),
                        68 + draw_text_width(&font_small, c.lines[i]), 4)
                << c.lines[i];
        }
        // The same buttons whatever the outcome.
        std::string regions = describe_regions();
        EXPECT_EQ(regions, c.uninstall_mode ? "{940,44,44,44,18} {806,468,150,44,11} "
                                            : "{940,44,44,44,18} {68,468,190,44,17} {806,468,150,44,11} ");
    }
    uninstall_outcome = saved_outcome;
}

TEST_F(PageTest, RemovedPageSaysWhenTheFilesWereLeft)
{
    const int32_t saved_outcome = uninstall_outcome;
    const std::string saved_folder = uninstall_outcome_folder;
    for (int mode = 0; mode <= 1; mode++) {
        SCOPED_TRACE(mode ? "uninstall mode" : "setup mode");
        setup_plain_state();
        setup_page = PageRemoved;
        uninstall_mode = mode;
        uninstall_outcome = UninstallListMissing;
        set_text(uninstall_outcome_folder, sizeof uninstall_outcome_folder, DEFAULT_FOLDER);
        setup_draw_frame(0);
        EXPECT_EQ(setup_px(78, 246), 0xFFE0A020u) << "an amber badge";
        const char* heading = "Removed, files left";
        EXPECT_NEAR(rightmost_colour(140, 230, 960, 262, 0xFFFFFFFF), 140 + draw_text_width(&font_medium, heading),
                    4);
        const char* first = "Quillbrook's list of its files is missing, so its files in this folder were left:";
        const char* last = ENTRY_GONE;
        EXPECT_NEAR(rightmost_colour(68, 294, 960, 317, 0xFFD6CCC2), 68 + draw_text_width(&font_small, first), 4);
        EXPECT_NEAR(rightmost_colour(68, 320, 960, 343, 0xFFF2EAE0),
                    68 + draw_text_width(&font_small, DEFAULT_FOLDER), 4)
            << "the folder";
        EXPECT_NEAR(rightmost_colour(68, 346, 960, 369, 0xFFD6CCC2), 68 + draw_text_width(&font_small, last), 4);
        EXPECT_LT(68 + draw_text_width(&font_small, first), 954) << "inside the card";
        EXPECT_LT(68 + draw_text_width(&font_small, last), 954) << "inside the card";
    }
    uninstall_outcome = saved_outcome;
    set_text(uninstall_outcome_folder, sizeof uninstall_outcome_folder, saved_folder.c_str());
}

TEST_F(PageTest, DonePageNamesTheShortcutsThatWereNotMade)
{
    struct Case {
        int32_t desktop, menu;
        std::vector<std::string> lines; // at y 420, 442
    };
    const std::string kept_desktop = "No desktop shortcut made: your own Quillbrook shortcut there was kept.";
    const std::string kept_menu =
        std::string("No ") + MENU_NAME + " shortcut made: your own Quillbrook shortcut there was kept.";
    const Case cases[] = {
        {ShortcutMade, ShortcutMade, {}},
        {ShortcutNotAsked, ShortcutNotAsked, {}},
        {ShortcutKept, ShortcutMade, {kept_desktop}},
        {ShortcutMade, ShortcutKept, {kept_menu}},
        {ShortcutKept, ShortcutKept, {kept_desktop, kept_menu}},
        {ShortcutFailed, ShortcutNotAsked, {"The desktop shortcut could not be made."}},
        {ShortcutNotAsked, ShortcutFailed, {std::string("The ") + MENU_NAME + " shortcut could not be made."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "desktop " << c.desktop << " menu " << c.menu);
        setup_plain_state();
        setup_page = PageDone;
        install_job.desktop_result = c.desktop;
        install_job.menu_result = c.menu;
        setup_draw_frame(0);
        for (int i = 0; i < 2; i++) {
            const int top = 420 + 22 * i;
            const int right = rightmost_colour(68, top, 960, top + 20, 0xFFD6CCC2);
            if (i >= (int)c.lines.size()) {
                EXPECT_EQ(right, -1);
                continue;
            }
            EXPECT_NEAR(right, 68 + draw_text_width(&font_small, c.lines[i].c_str()), 4) << c.lines[i];
            EXPECT_LT(68 + draw_text_width(&font_small, c.lines[i].c_str()), 954) << "inside the card";
        }
    }
    install_job.desktop_result = ShortcutNotAsked;
    install_job.menu_result = ShortcutNotAsked;
}

TEST_F(PageTest, PickPageOffersToClearAnInstallWhoseGameIsGone)
{
    install_found = 0;
    set_text(existing_install_dir, sizeof existing_install_dir, DEFAULT_FOLDER);
    setup_draw_frame(0);
    EXPECT_EQ(setup_px(78, 436), 0xFFE0A020u) << "an amber disc";
    EXPECT_EQ(setup_px(88, 433), 0xFFFFFFFFu) << "its mark";
    EXPECT_NEAR(rightmost_colour(112, 425, 400, 448, 0xFFFFFFFF), 112 + draw_text_width(&font_small, "Not found in:"),
                4);
    EXPECT_GT(setup_count_colour(230, 425, 800, 448, 0xFFD6CCC2), 30); // the folder
    EXPECT_EQ(setup_count_colour(68, 479, 400, 502, 0xFF9A918A), 0) << "no reinstall note";
    // Uninstall, but no Play.
    EXPECT_EQ(describe_regions(), "{940,44,44,44,18} {820,419,130,34,15} {736,468,220,44,1} ");
}

TEST_F(PageTest, DonePageSaysWhenTheEntryCouldNotBeWritten)
{
    for (int32_t entry : {EntryWritten, EntryFailed}) {
        SCOPED_TRACE(entry == EntryFailed ? "not written" : "written");
        setup_plain_state();
        setup_page = PageDone;
        install_job.entry_result = entry;
        setup_draw_frame(0);
        // The line under the settings hint: where the install is removed,
        // or that it has no entry and how it is removed then.
        const char* line = entry == EntryFailed ? NO_ENTRY : REMOVE_HINT;
        const uint32_t colour = entry == EntryFailed ? 0xFFD6CCC2u : 0xFF9A918Au;
        char fitted[400];
        ui_fit_text(line, 884, fitted);
        EXPECT_STREQ(fitted, line) << "the whole line fits the card";
        EXPECT_NEAR(rightmost_colour(68, 396, 960, 419, colour), 68 + draw_text_width(&font_small, line), 4);
        EXPECT_EQ(rightmost_colour(68, 396, 960, 419, entry == EntryFailed ? 0xFF9A918Au : 0xFFD6CCC2u), -1);
    }
    install_job.entry_result = EntryWritten;
}

TEST_F(PageTest, RemovedPageSaysThatAnotherSetupRuns)
{
    const int32_t saved_outcome = uninstall_outcome;
    for (int mode = 0; mode <= 1; mode++) {
        SCOPED_TRACE(mode ? "uninstall mode" : "setup mode");
        setup_plain_state();
        setup_page = PageRemoved;
        uninstall_mode = mode;
        uninstall_outcome = UninstallBusy;
        setup_draw_frame(0);
        EXPECT_EQ(setup_px(78, 246), 0xFFE0A020u) << "an amber badge";
        EXPECT_NEAR(rightmost_colour(140, 230, 960, 262, 0xFFFFFFFF),
                    140 + draw_text_width(&font_medium, "Nothing removed"), 4);
        const char* line = "Another Quillbrook setup is running. Close it, then try again.";
        EXPECT_NEAR(rightmost_colour(68, 294, 960, 317, 0xFFD6CCC2), 68 + draw_text_width(&font_small, line), 4);
    }
    uninstall_outcome = saved_outcome;
}

TEST_F(PageTest, NotFoundRowFitsItsFolderLeftOfUninstall)
{
    // A long folder ran under the Uninstall button, its last letters hidden.
    std::string long_folder = "C:\\Users\\Player\\AppData\\Local\\Programs";
    while (long_folder.size() < 300)
        long_folder += "\\Quillbrook Games";
    install_found = 0;
    set_text(existing_install_dir, sizeof existing_install_dir, long_folder.c_str());
    setup_draw_frame(0);
    const int gap = 698 - (112 + draw_text_width(&font_small, "Installed:  ") + 474);
    const int right = rightmost_colour(112, 425, 820, 448, 0xFFD6CCC2);
    EXPECT_LT(right, 820 - gap + 1) << "the folder runs under the button";
    EXPECT_GT(right, 820 - gap - 20) << "the folder uses the room it has";
    // As the installed row does: the same gap before its button.
    install_found = 1;
    setup_draw_frame(0);
    EXPECT_LT(rightmost_colour(112, 425, 698, 448, 0xFFD6CCC2), 698 - gap + 1);
    install_found = 0;
    existing_install_dir[0] = 0;
}
