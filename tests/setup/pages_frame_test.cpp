// The frame every setup page shares, checked by pixel: the icon on its
// plate, the card, the subtitle that names the mode, the music button.
#include "pages_util.h"

#include <vector>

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
