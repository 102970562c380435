// The setup's controls on setup_canvas: the opaque blend, the capsule line,
// badges, the text shortener, buttons, check boxes, the step indicator and
// the clickable-region list. Widths quoted below are font_small advances.
#include "pages_util.h"

#include <math.h>
#include <string.h>

namespace {

const uint32_t FILL = 0xFF102040; // a flat background for the widget tests

class WidgetTest : public SetupDrawTest {
protected:
    void SetUp() override
    {
        SetupDrawTest::SetUp();
        setup_canvas_fill(FILL);
    }
};

struct Region {
    int x, y, w, h, action;
};

void expect_region(int index, Region r)
{
    ASSERT_LT(index, setup_hit_count);
    const SetupHitRegion& got = setup_hit_regions[index];
    EXPECT_EQ(got.x, r.x) << "region " << index;
    EXPECT_EQ(got.y, r.y) << "region " << index;
    EXPECT_EQ(got.w, r.w) << "region " << index;
    EXPECT_EQ(got.h, r.h) << "region " << index;
    EXPECT_EQ(got.action, r.action) << "region " << index;
}

} // namespace

TEST(WidgetBlend, OpaqueBlendMatchesStraightAlphaBlendOnOpaquePixels)
{
    const uint32_t dsts[] = {0xFF000000, 0xFFFFFFFF, 0xFF102040, 0xFF7F80FE, 0xFFE8402C};
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xE8402C, 0x010203};
    const uint32_t weights[] = {0, 1, 21, 127, 128, 200, 254, 255};
    for (uint32_t d : dsts) {
        for (uint32_t c : colours) {
            for (uint32_t a : weights) {
                uint32_t opaque = d, straight = d;
                draw_blend_pixel_opaque(&opaque, c, a);
                draw_blend_pixel(&straight, c, a);
                EXPECT_EQ(opaque, straight) << std::hex << d << " " << c << " " << a;
            }
        }
    }
}

TEST(WidgetBlend, OpaqueBlendTruncatesPerChannelAndSetsFullAlpha)
{
    uint32_t p = 0x00102040; // alpha byte is replaced, not blended
    draw_blend_pixel_opaque(&p, 0xFFFFFF, 100);
    // R (255*100 + 16*155) / 255 = 109, G (25500 + 32*155) / 255 = 119, B (25500 + 64*155) / 255 = 138
    EXPECT_EQ(p, 0xFF6D778Au);
}

TEST_F(WidgetTest, LinePixelsFollowTheCoverageRule)
{
    // Horizontal capsule from (10, 10) to (20, 10), half-width 1, white.
    ui_draw_line(10.0f, 10.0f, 20.0f, 10.0f, 1.0f, 0xFFFFFF);
    struct Case {
        int x, y;
        uint32_t weight; // 255: written directly, 0: untouched
    } cases[] = {
        {15, 10, 255}, // on the segment: distance -1
        {15, 9, 127},  // on the edge: distance 0, coverage 0.5
        {15, 11, 127},
        {15, 12, 0},   // distance 1
        {21, 10, 127}, // round end
        {22, 10, 0},
        {21, 11, 21},  // sqrt(2) - 1 = 0.414: coverage 0.086, weight 21
        {9, 9, 21},
        {10, 10, 255}, // the end points themselves
        {20, 10, 255},
    };
    for (const Case& c : cases) {
        uint32_t expected = c.weight == 255 ? 0xFFFFFFFFu
                            : c.weight == 0 ? FILL
                                            : expect_blend(FILL, 0xFFFFFF, c.weight);
        EXPECT_EQ(setup_px(c.x, c.y), expected) << c.x << "," << c.y;
    }
}

TEST_F(WidgetTest, LineThroughTheSpeakerConeCoversItsMiddle)
{
    ui_draw_line(957.0f, 66.0f, 965.0f, 56.0f, 1.0f, 0xF2EAE0);
    EXPECT_EQ(setup_px(961, 61), 0xFFF2EAE0u);
    EXPECT_EQ(setup_px(957, 66), 0xFFF2EAE0u);
    EXPECT_EQ(setup_px(965, 66), FILL);
}

TEST_F(WidgetTest, LineWithCoincidingEndsIsADisc)
{
    ui_draw_line(100.0f, 100.0f, 100.0f, 100.0f, 2.0f, 0xFFFFFF);
    EXPECT_EQ(setup_px(100, 100), 0xFFFFFFFFu);
    EXPECT_EQ(setup_px(101, 100), 0xFFFFFFFFu);
    EXPECT_EQ(setup_px(100, 101), 0xFFFFFFFFu);
    EXPECT_EQ(setup_px(102, 100), expect_blend(FILL, 0xFFFFFF, 127)); // distance 0
    EXPECT_EQ(setup_px(100, 98), expect_blend(FILL, 0xFFFFFF, 127));
    EXPECT_EQ(setup_px(103, 100), FILL);
    EXPECT_EQ(setup_px(100, 103), FILL);
    // Symmetric around the point.
    for (int d = -4; d <= 4; d++) {
        EXPECT_EQ(setup_px(100 + d, 100), setup_px(100 - d, 100)) << d;
        EXPECT_EQ(setup_px(100, 100 + d), setup_px(100 + d, 100)) << d;
    }
}

TEST_F(WidgetTest, LinePartlyOrWhollyOffTheCanvasIsClipped)
{
    GuardedSetupCanvas g;
    guarded_setup_canvas_init(&g, FILL);
    setup_canvas = g.canvas; // restored by the fixture
    ui_draw_line(-50.0f, 300.0f, 50.0f, 300.0f, 5.0f, 0xFFFFFF);    // crosses the left edge
    ui_draw_line(1000.0f, 570.0f, 1100.0f, 600.0f, 8.0f, 0xFFFFFF); // leaves at the bottom right
    ui_draw_line(0.0f, 0.0f, 1023.0f, 575.0f, 30.0f, 0xFFFFFF);     // corner to corner, thick
    ui_draw_line(-100.0f, -100.0f, -50.0f, -60.0f, 3.0f, 0xFFFFFF); // wholly outside
    ui_draw_line(1e9f, -1e9f, 2e9f, 3e9f, 1e6f, 0xFFFFFF);           // absurdly far away
    EXPECT_TRUE(guarded_setup_canvas_intact(&g));
    EXPECT_EQ(setup_px(0, 300), 0xFFFFFFFFu);
    EXPECT_EQ(setup_px(50, 300), 0xFFFFFFFFu);
    EXPECT_EQ(setup_px(57, 300), FILL);
    EXPECT_EQ(setup_px(1023, 575), 0xFFFFFFFFu);
    EXPECT_EQ(setup_px(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(setup_px(1023, 0), FILL);
}

TEST_F(WidgetTest, BadgeKindsChooseDiscColourAndMark)
{
    struct Case {
        int kind;
        uint32_t disc;
        bool centre_white; // the exclamation mark and the cross pass the centre, the tick does not
    } cases[] = {
        {1, 0xFF2EB85C, false}, {2, 0xFFE0A020, true}, {3, 0xFFD8402C, true},
        {0, 0xFFD8402C, true},  {-5, 0xFFD8402C, true},
    };
    for (const Case& c : cases) {
        setup_canvas_fill(FILL);
        ui_draw_badge(282, c.kind);
        EXPECT_EQ(setup_px(98, 302), c.disc) << "kind " << c.kind;  // lower disc, no mark
        EXPECT_EQ(setup_px(98, 282), c.centre_white ? 0xFFFFFFFFu : c.disc) << "kind " << c.kind;
        EXPECT_EQ(setup_px(70, 282), FILL) << "kind " << c.kind; // left of the disc
        EXPECT_EQ(setup_px(98, 255), FILL) << "kind " << c.kind; // above it
    }
    setup_canvas_fill(FILL);
    ui_draw_badge(282, 1);
    EXPECT_EQ(setup_px(95, 292), 0xFFFFFFFFu); // the tick's corner
    EXPECT_EQ(setup_px(111, 273), 0xFFFFFFFFu);
    setup_canvas_fill(FILL);
    ui_draw_badge(282, 2);
    EXPECT_EQ(setup_px(98, 294), 0xFFFFFFFFu); // the dot
    EXPECT_EQ(setup_px(98, 269), 0xFFFFFFFFu); // the stroke's top
    EXPECT_EQ(setup_px(98, 301), 0xFFE0A020u); // below the dot
    setup_canvas_fill(FILL);
    ui_draw_badge(100, 3);
    EXPECT_EQ(setup_px(88, 90), 0xFFFFFFFFu); // the cross's four ends
    EXPECT_EQ(setup_px(108, 90), 0xFFFFFFFFu);
    EXPECT_EQ(setup_px(88, 110), 0xFFFFFFFFu);
    EXPECT_EQ(setup_px(108, 110), 0xFFFFFFFFu);
    EXPECT_EQ(setup_hit_count, 0); // badges are not controls
}

TEST(UiFitText, ShortensInTheMiddleByBytes)
{
    char long_source[501];
    memset(long_source, 'W', 500);
    long_source[0] = 'A';
    long_source[499] = 'Z';
    long_source[500] = 0;
    struct Case {
        const char* src;
        int max;
        const char* expected;
    } cases[] = {
        {"", 0, ""},
        {"", 100, ""},
        {"Hello", 1000, "Hello"},
        {"Hello", 51, "Hello"},           // exactly its width: fits
        {"abcdefgh", 94, "abcdefgh"},     // 94 pixels
        {"abcdefgh", 0, "ab...defgh"},    // last try: 2 bytes, "...", 5 bytes
        {"abcdefgh", -10, "ab...defgh"},
        {"abcdefg", 0, "abcdefg"},        // 7 bytes or fewer: never shortened
        {"C:\\Users\\Player\\AppData\\Local\\Programs\\Quillbrook", 200, "C:\\Us...s\\Quillbrook"},
        {"C:\\Users\\Player\\AppData\\Local\\Programs\\Quillbrook", 300,
         "C:\\Users...rograms\\Quillbrook"},
        {"C:\\Users\\Player\\AppData\\Local\\Programs\\Quillbrook", 150, "C:\\U...uillbrook"},
        // UTF-8 is cut by bytes: here inside both two-byte sequences.
        {"a\xC3\xA9" "bcdefghij" "\xC3\xA9xyzw", 0, "a\xC3...\xA9xyzw"},
        // Bytes outside 32..126 measure nothing, so a text of them always fits.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const Case& c : cases) {
        char out[400];
        memset(out, '#', sizeof out);
        ui_fit_text(c.src, c.max, out);
        EXPECT_STREQ(out, c.expected) << "\"" << c.src << "\" in " << c.max;
    }
    // A source longer than the buffer: cut from the source's own ends.
    char out[400];
    ui_fit_text(long_source, 300, out);
    EXPECT_LE(draw_text_width(&font_small, out), 300);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(out[strlen(out) - 1], 'Z');
    EXPECT_NE(strstr(out, "..."), nullptr);
    ui_fit_text(long_source, 100000, out);
    EXPECT_EQ(strlen(out), 399u); // fits after the 400-byte cut
}

TEST_F(WidgetTest, PrimaryAndSecondaryButtonsWithHover)
{
    struct Case {
        int primary;
        int hx, hy;
        uint32_t body_edge; // (x + 3, y + 22): the outer face
        uint32_t inner;     // (x + 5, y + 22)
    } cases[] = {
        {1, -1, -1, 0xFFE8402C, 0xFFE8402C},
        {1, 300, 400, 0xFFFC5440, 0xFFFC5440},   // top-left pixel
        {1, 449, 443, 0xFFFC5440, 0xFFFC5440},   // bottom-right pixel
        {1, 450, 420, 0xFFE8402C, 0xFFE8402C},   // just right of it
        {1, 320, 444, 0xFFE8402C, 0xFFE8402C},   // just below it (on the shadow)
        {0, -1, -1, 0xFF2A2A34, 0xFF24242C},
        {0, 310, 410, 0xFF3C3C4A, 0xFF3C3C4A},
    };
    for (const Case& c : cases) {
        setup_canvas_fill(FILL);
        setup_hit_count = 0;
        hover_x = c.hx;
        hover_y = c.hy;
        ui_draw_button(300, 400, 150, "Next", ActionNext, c.primary);
        EXPECT_EQ(setup_px(300, 422), c.body_edge) << c.primary << " " << c.hx << "," << c.hy;
        EXPECT_EQ(setup_px(305, 422), c.inner) << c.primary << " " << c.hx << "," << c.hy;
        // The shadow shows two rows under the body.
        EXPECT_EQ(setup_px(375, 445), expect_blend(FILL, 0, 0x60));
        EXPECT_EQ(setup_px(375, 446), FILL);
        ASSERT_EQ(setup_hit_count, 1);
        expect_region(0, {300, 400, 150, 44, ActionNext});
        // The label: "Next" is 47 pixels wide, so it starts at 300 + 75 - 23.
        uint32_t label = c.primary ? 0xFFFFFFFFu : 0xFFEDE6DEu;
        EXPECT_GT(setup_count_colour(350, 411, 401, 434, label), 20);
        EXPECT_EQ(setup_count_colour(300, 400, 350, 444, label), 0);
        EXPECT_EQ(setup_count_colour(402, 400, 450, 444, label), 0);
    }
}

TEST_F(WidgetTest, WideLabelOverhangsBothSidesOfItsButton)
{
    hover_x = -1;
    ui_draw_button(500, 300, 40, "A label much wider than its button", ActionQuit, 1);
    int tw = draw_text_width(&font_small, "A label much wider than its button");
    int left = 500 + 20 - tw / 2;
    EXPECT_GT(setup_count_colour(left, 311, 500, 334, 0xFFFFFFFF), 10);
    EXPECT_GT(setup_count_colour(540, 311, left + tw, 334, 0xFFFFFFFF), 10);
    EXPECT_EQ(setup_count_colour(0, 311, left, 334, 0xFFFFFFFF), 0);
    expect_region(0, {500, 300, 40, 44, ActionQuit});
}

TEST_F(WidgetTest, RowButtonIsCompactWithoutShadow)
{
    ui_draw_row_button(820, 130, "Uninstall", ActionAskRemove);
    EXPECT_EQ(setup_px(830, 436), 0xFF33333Eu);
    EXPECT_EQ(setup_px(830, 453), FILL); // no shadow under it
    expect_region(0, {820, 419, 130, 34, ActionAskRemove});
    EXPECT_GT(setup_count_colour(820, 425, 950, 448, 0xFFF2EAE0), 20);
    hover_x = 949;
    hover_y = 452;
    setup_hit_count = 0;
    ui_draw_row_button(820, 130, "Uninstall", ActionAskRemove);
    EXPECT_EQ(setup_px(830, 436), 0xFF4A4A58u);
    hover_y = 453;
    ui_draw_row_button(820, 130, "Uninstall", ActionAskRemove);
    EXPECT_EQ(setup_px(830, 436), 0xFF33333Eu);
}

TEST_F(WidgetTest, CheckboxRegionAndHoverIncludeTheLabel)
{
    // "Desktop shortcut" is 171 pixels: the region runs from 68 to 68 + 211.
    EXPECT_EQ(draw_text_width(&font_small, "Desktop shortcut"), 171);
    struct Case {
        int on;
        int hx, hy;
        uint32_t frame, fill;
    } cases[] = {
        {1, -1, -1, 0xFF6A6A7A, 0xFFE8402C},
        {0, -1, -1, 0xFF6A6A7A, 0xFF1C1C24},
        {1, 278, 393, 0xFF8A8A9A, 0xFFE8402C}, // over the label's end
        {0, 68, 368, 0xFF8A8A9A, 0xFF1C1C24},
        {0, 279, 380, 0xFF6A6A7A, 0xFF1C1C24}, // just right of the label
        {0, 100, 394, 0xFF6A6A7A, 0xFF1C1C24}, // just below
    };
    for (const Case& c : cases) {
        setup_canvas_fill(FILL);
        setup_hit_count = 0;
        hover_x = c.hx;
        hover_y = c.hy;
        ui_draw_checkbox(368, "Desktop shortcut", c.on, ActionToggleDesktopShortcut);
        EXPECT_EQ(setup_px(68, 380), c.frame) << c.on << " " << c.hx << "," << c.hy;
        EXPECT_EQ(setup_px(80, 388), c.fill) << c.on << " " << c.hx << "," << c.hy;
        EXPECT_EQ(setup_px(78, 385) == 0xFFFFFFFFu, c.on == 1) << "tick";
        EXPECT_GT(setup_count_colour(102, 368, 279, 391, 0xFFEDE6DE), 30);
        expect_region(0, {68, 368, 211, 26, ActionToggleDesktopShortcut});
    }
    EXPECT_EQ(ui_hit_test(250, 380), ActionToggleDesktopShortcut); // on the label
    EXPECT_EQ(ui_hit_test(279, 380), 0);
    EXPECT_EQ(ui_hit_test(67, 380), 0);
}

TEST_F(WidgetTest, StepsHighlightOnlyTheCurrentStep)
{
    // Labels of 135, 112 and 88 pixels at x 68, 247 and 403.
    const int label_x[3] = {68, 247, 403};
    const int label_w[3] = {135, 112, 88};
    const int currents[] = {0, 1, 2, 3, -1};
    for (int current : currents) {
        setup_canvas_fill(FILL);
        ui_draw_steps(current);
        for (int i = 0; i < 3; i++) {
            int x = label_x[i], w = label_w[i];
            bool on = i == current;
            // The pill, here at its left end (full coverage) and beyond it.
            EXPECT_EQ(setup_px(x - 8, 209), on ? expect_blend(FILL, 0xE8402C, 0x50) : FILL)
                << current << " " << i;
            EXPECT_EQ(setup_px(x - 11, 209), FILL);
            int white = setup_count_colour(x, 197, x + w, 220, 0xFFFFFFFF);
            int grey = setup_count_colour(x, 197, x + w, 220, 0xFF8A8480);
            EXPECT_EQ(white > 20, on) << current << " " << i;
            EXPECT_EQ(grey > 20, !on) << current << " " << i;
        }
        EXPECT_EQ(setup_px(64, 236), expect_blend(FILL, 0xFFFFFF, 0x40)); // the rule
        EXPECT_EQ(setup_px(959, 236), expect_blend(FILL, 0xFFFFFF, 0x40));
        EXPECT_EQ(setup_px(960, 236), FILL);
        EXPECT_EQ(setup_px(500, 237), FILL);
    }
    EXPECT_EQ(setup_hit_count, 0);
}

TEST_F(WidgetTest, SeventeenthControlIsDrawnButNotClickable)
{
    for (int i = 0; i < 17; i++)
        ui_draw_button(10 + 60 * i, 100, 50, "", i + 1, 1);
    EXPECT_EQ(setup_hit_count, 16);
    EXPECT_EQ(setup_px(10 + 60 * 16 + 25, 120), 0xFFE8402Cu); // drawn
    EXPECT_EQ(ui_hit_test(10 + 60 * 16 + 25, 120), 0);        // not clickable
    EXPECT_EQ(ui_hit_test(10 + 60 * 15 + 25, 120), 16);
    EXPECT_EQ(ui_hit_test(10 + 25, 120), 1);
    ui_draw_checkbox(300, "More", 1, ActionQuit);
    ui_draw_row_button(10, 50, "x", ActionQuit);
    EXPECT_EQ(setup_hit_count, 16);
}

TEST_F(WidgetTest, UiHitTestPrefersTheLastRegisteredRegion)
{
    EXPECT_EQ(ui_hit_test(100, 100), 0); // nothing registered
    ui_draw_button(100, 100, 200, "Under", ActionBack, 0);
    ui_draw_button(150, 120, 50, "Over", ActionNext, 1);
    struct Case {
        int x, y;
        int32_t action;
    } cases[] = {
        {100, 100, ActionBack}, {299, 143, ActionBack}, {300, 120, 0},  {100, 144, 0},
        {99, 120, 0},           {150, 120, ActionNext}, {199, 163, ActionNext},
        {200, 130, ActionBack}, {199, 164, 0},          {-1, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui_hit_test(c.x, c.y), c.action) << c.x << "," << c.y;
    setup_hit_count = 0; // an emptied list hits nothing
    EXPECT_EQ(ui_hit_test(150, 120), 0);
}
