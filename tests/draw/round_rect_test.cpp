// draw_fill_round_rect: coverage worked values, corner symmetry, degenerate
// sizes and per-pixel clipping at every edge of the canvas.
#include <gtest/gtest.h>

#include "canvas_support.h"

namespace {

// Colours are 0xAARRGGBB with the alpha in the top byte, as the opacity cases below use them.
const uint32_t BLACK = 0xFF000000;
const uint32_t WHITE = 0xFFFFFFFF;

// A 100 x 44 white rectangle with radius 10 on an opaque black canvas of the
// same size; the grey of a corner pixel is its weight.
class RoundRectCorner : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rectangle is the size of the canvas, so each rounded corner lies on a canvas corner,
        // whose arc is centred at (10, 10).
        guarded_canvas_init(&g, 100, 44, BLACK);
        draw_fill_round_rect(&g.canvas, 0, 0, 100, 44, 10, WHITE);
    }
    GuardedCanvas g;
};

struct CornerPixel {
    int x, y;
    uint32_t expected;
    const char* why;
};

TEST_F(RoundRectCorner, WorkedValues)
{
    // White over opaque black gives a grey equal to the weight: 0x99 = 153, 0x34 = 52, 0x72 = 114.
    // Distances are measured from pixel (x, y) to the arc centre (10, 10), minus the radius.
    const CornerPixel cases[] = {
        {0, 0, BLACK, "distance sqrt(200) - 10 = 4.14: untouched"},
        {2, 2, BLACK, "distance sqrt(128) - 10 = 1.31: untouched"},
        {9, 9, WHITE, "distance sqrt(2) - 10: fully covered"},
        {3, 3, 0xFF999999, "distance sqrt(98) - 10 = -0.10: weight 153"},
        {1, 5, 0xFF343434, "distance sqrt(106) - 10 = 0.30: weight 52"},
        {0, 9, 0xFF727272, "distance sqrt(101) - 10 = 0.05: weight 114"},
        {10, 0, WHITE, "top edge beside the corner square"},
        {0, 10, WHITE, "left edge below the corner square"},
    };
    for (const CornerPixel& c : cases)
        EXPECT_EQ(canvas_at(&g.canvas, c.x, c.y), c.expected) << c.why;
    // Row 10 is the first row past the top corners' arcs, so the whole row must be white.
    for (int x = 0; x < 100; x++)
        EXPECT_EQ(canvas_at(&g.canvas, x, 10), WHITE) << "row 10, column " << x;
    // Checks that nothing was written outside the canvas pixels.
    EXPECT_TRUE(guarded_canvas_guards_intact(&g));
}

TEST_F(RoundRectCorner, FourCornersMirrorEachOther)
{
    for (int y = 0; y < 44; y++) {
        for (int x = 0; x < 100; x++) {
            uint32_t p = canvas_at(&g.canvas, x, y);
            // Mirroring across x -> 99 - x and y -> 43 - y compares each corner with the other
            // three. ASSERT stops at the first mismatch so one bad corner reports one pixel.
            ASSERT_EQ(p, canvas_at(&g.canvas, 99 - x, y)) << x << "," << y;
            ASSERT_EQ(p, canvas_at(&g.canvas, x, 43 - y)) << x << "," << y;
        }
    }
}

TEST(DrawFillRoundRect, RadiusZeroFillsWithOpacity)
{
    GuardedCanvas g;
    guarded_canvas_init(&g, 20, 12, 0x00000000);
    // Radius 0 gives a hard-edged rectangle. On a transparent canvas the colour, with its 0x80
    // alpha, must be stored exactly in columns 3..12 and rows 2..8.
    draw_fill_round_rect(&g.canvas, 3, 2, 10, 7, 0, 0x80FF2040);
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 20; x++) {
            bool inside = x >= 3 && x < 13 && y >= 2 && y < 9;
            EXPECT_EQ(canvas_at(&g.canvas, x, y), inside ? 0x80FF2040u : 0x00000000u)
                << x << "," << y;
        }
    }
}

struct NothingCase {
    int w, h, r;
    uint32_t colour;
    const char* why;
};

TEST(DrawFillRoundRect, DrawsNothing)
{
    const NothingCase cases[] = {
        {10, 10, 3, 0x00FFFFFF, "opacity 0"},   {0, 10, 0, 0xFFFFFFFF, "width 0"},
        {10, 0, 0, 0xFFFFFFFF, "height 0"},     {-4, 10, 2, 0xFFFFFFFF, "negative width"},
        {10, -1, 2, 0xFFFFFFFF, "negative height"},
    };
    for (const NothingCase& c : cases) {
        // A fresh canvas per case, so an earlier case's drawing cannot hide or fake this one's.
        GuardedCanvas g;
        guarded_canvas_init(&g, 16, 16, 0xFF102030);
        draw_fill_round_rect(&g.canvas, 2, 2, c.w, c.h, c.r, c.colour);
        for (int i = 0; i < 16 * 16; i++)
            ASSERT_EQ(g.canvas.pixels[i], 0xFF102030u) << c.why;
        EXPECT_TRUE(guarded_canvas_guards_intact(&g)) << c.why;
    }
}

struct ClipCase {
    int x, y, w, h, r;
    const char* why;
};

// Drawn on a small canvas, a shape must give exactly the pixels that the same
// shape gives on a canvas with a wide margin around it, cut to the small one.
TEST(DrawFillRoundRect, ClipsEveryEdgePixelByPixel)
{
    // M keeps every case wholly inside the big canvas, e.g. x = -50 becomes 14 and 45 + 30 becomes
    // 139 < 168. So the big canvas gives the unclipped reference.
    const int W = 40, H = 30, M = 64;
    const ClipCase cases[] = {
        {-12, 5, 30, 20, 8, "over the left edge"},
        {5, -9, 30, 20, 8, "over the top edge"},
        {25, 4, 30, 20, 8, "over the right edge"},
        {4, 22, 30, 20, 8, "over the bottom edge"},
        {-20, -20, 80, 70, 12, "larger than the canvas"},
        {-50, 3, 30, 20, 6, "wholly left"},
        {3, -40, 30, 20, 6, "wholly above"},
        {45, 3, 30, 20, 6, "wholly right"},
        {3, 31, 30, 20, 6, "wholly below"},
        {-3, -3, 46, 36, 0, "plain rectangle over all edges"},
    };
    for (const ClipCase& c : cases) {
        GuardedCanvas small, big;
        guarded_canvas_init(&small, W, H, 0xFF203040);
        guarded_canvas_init(&big, W + 2 * M, H + 2 * M, 0xFF203040);
        // Alpha 0xC0 makes each pixel a blend with the background, so clipping errors show in
        // partial coverage too.
        draw_fill_round_rect(&small.canvas, c.x, c.y, c.w, c.h, c.r, 0xC0F0D060);
        draw_fill_round_rect(&big.canvas, c.x + M, c.y + M, c.w, c.h, c.r, 0xC0F0D060);
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                ASSERT_EQ(canvas_at(&small.canvas, x, y), canvas_at(&big.canvas, x + M, y + M))
                    << c.why << " at " << x << "," << y;
            }
        }
        // Only the small canvas is checked, since the big one is never drawn near its edges.
        EXPECT_TRUE(guarded_canvas_guards_intact(&small)) << c.why;
    }
}

TEST(DrawFillRoundRect, LargerThanCanvasFillsIt)
{
    GuardedCanvas g;
    guarded_canvas_init(&g, 32, 18, 0xFF000000);
    // Every corner arc lies far outside the canvas, so the opaque colour must replace each pixel
    // exactly.
    draw_fill_round_rect(&g.canvas, -100, -100, 400, 300, 20, 0xFF4A6AB0);
    for (int i = 0; i < 32 * 18; i++)
        ASSERT_EQ(g.canvas.pixels[i], 0xFF4A6AB0u) << "pixel " << i;
    EXPECT_TRUE(guarded_canvas_guards_intact(&g));
}

} // namespace
