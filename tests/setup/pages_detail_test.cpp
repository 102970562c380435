// The setup pages' details with exact colours: the progress bar and the
// spinner, the status and verdict lines, a long folder, the failed page,
// the first page's installed row; drawing changes no state.
#include "pages_util.h"

#include <math.h>
#include <string.h>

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
