// draw_text and draw_text_width: skipped bytes, opacity, per-pixel clipping
// and the pen, on a tiny font with known coverage bytes and on the real fonts.
#include <gtest/gtest.h>

#include <string.h>

#include "canvas_support.h"

namespace {

// Every glyph of the tiny font is 3 x 3 with advance 2; 'A' holds the edge
// values, every other glyph a flat 200 (the space all zero).
enum { TINY_H = 3, TINY_W = 3, TINY_ADVANCE = 2 };

struct TinyFont {
    uint8_t data[95 * TINY_H * TINY_W];
    int32_t offsets[95];
    uint8_t widths[95];
    uint8_t advances[95];
    BitmapFont font;
};

const uint8_t tiny_a[TINY_H * TINY_W] = {
    255, 1,   0,   //
    128, 255, 254, //
    0,   2,   255, //
};

void tiny_font_init(TinyFont* t)
{
    for (int i = 0; i < 95; i++) {
        t->offsets[i] = i * TINY_H * TINY_W;
        t->widths[i] = TINY_W;
        t->advances[i] = TINY_ADVANCE;
        for (int k = 0; k < TINY_H * TINY_W; k++)
            t->data[t->offsets[i] + k] = i == 0 ? 0 : (i == 'A' - 32 ? tiny_a[k] : 200);
    }
    t->font = {TINY_H, 2, t->data, t->offsets, t->widths, t->advances};
}

class DrawText : public ::testing::Test {
protected:
    void SetUp() override { tiny_font_init(&tiny); }
    TinyFont tiny;
};

// Draws text on a fresh opaque black canvas and returns its pixels.
std::vector<uint32_t> render(const BitmapFont* font, int w, int h, int x, int y,
                             const char* text, int alpha)
{
    GuardedCanvas g;
    guarded_canvas_init(&g, w, h, 0xFF000000);
    draw_text(&g.canvas, font, x, y, text, 0xFFFFFF, alpha);
    EXPECT_TRUE(guarded_canvas_guards_intact(&g));
    return std::vector<uint32_t>(g.canvas.pixels, g.canvas.pixels + w * h);
}

bool untouched(const std::vector<uint32_t>& pixels)
{
    for (uint32_t p : pixels) {
        if (p != 0xFF000000)
            return false;
    }
    return true;
}

TEST_F(DrawText, NothingToDraw)
{
    const char* texts[] = {"", "\n", "\t\r\x1f", "\x7f\x80\xff", "\x01\x02\x03\x04\x05\x06\x07"};
    const BitmapFont* fonts[] = {&tiny.font, &font_large, &font_medium, &font_small};
    for (const BitmapFont* font : fonts) {
        for (const char* text : texts) {
            EXPECT_TRUE(untouched(render(font, 64, 64, 0, 0, text, 255)));
            EXPECT_EQ(draw_text_width(font, text), 0);
        }
        EXPECT_TRUE(untouched(render(font, 64, 64, 0, 0, "Hello", 0))) << "alpha 0";
    }
}

// Bytes outside 32..126 do not move the pen: the text draws and measures as
// if they were not there.
TEST_F(DrawText, SkippedBytesLeaveNoGap)
{
    struct Pair {
        const char* with;
        const char* without;
    };
    const Pair pairs[] = {
        {"A\nB", "AB"}, {"\x80Qu\xffill\x7f", "Quill"}, {"\tSETTINGS\r\n", "SETTINGS"}};
    const BitmapFont* fonts[] = {&tiny.font, &font_large, &font_medium, &font_small};
    for (const BitmapFont* font : fonts) {
        for (const Pair& p : pairs) {
            EXPECT_EQ(render(font, 300, 60, 3, 2, p.with, 255),
                      render(font, 300, 60, 3, 2, p.without, 255))
                << p.without;
            EXPECT_EQ(draw_text_width(font, p.with), draw_text_width(font, p.without));
        }
    }
}

struct WeightCase {
    int alpha;
    uint8_t expected[TINY_H * TINY_W]; // grey level of each pixel of 'A' on black
};

// White on black: each pixel's grey is the weight, coverage x alpha / 255,
// and a product below 255 leaves the pixel alone.
TEST_F(DrawText, WeightIsCoverageTimesOpacity)
{
    const WeightCase cases[] = {
        {255, {255, 1, 0, 128, 255, 254, 0, 2, 255}},
        {128, {128, 0, 0, 64, 128, 127, 0, 1, 128}},
        {1, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    };
    for (const WeightCase& c : cases) {
        std::vector<uint32_t> pixels = render(&tiny.font, TINY_W, TINY_H, 0, 0, "A", c.alpha);
        for (int k = 0; k < TINY_H * TINY_W; k++) {
            uint32_t grey = c.expected[k];
            EXPECT_EQ(pixels[k], 0xFF000000u | grey << 16 | grey << 8 | grey)
                << "alpha " << c.alpha << " pixel " << k;
        }
    }
}

// The second glyph starts one advance after the first and draws over the
// shared margin column.
TEST_F(DrawText, PenMovesByTheAdvance)
{
    GuardedCanvas g;
    guarded_canvas_init(&g, 8, 3, 0x00000000);
    draw_text(&g.canvas, &tiny.font, 1, 0, "AA", 0xFFFFFF, 255);
    // Row 0 of 'A' is 255 1 0; the second 'A' starts at column 3.
    EXPECT_EQ(canvas_at(&g.canvas, 0, 0), 0x00000000u);
    EXPECT_EQ(canvas_at(&g.canvas, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas_at(&g.canvas, 2, 0), 0x01FFFFFFu);
    EXPECT_EQ(canvas_at(&g.canvas, 3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas_at(&g.canvas, 4, 0), 0x01FFFFFFu);
    EXPECT_EQ(canvas_at(&g.canvas, 5, 0), 0x00000000u);
    // Row 1 is 128 255 254: the second glyph's 128 lands on the first one's
    // 254 (k = 254 x 127 = 32258, alpha = 128 + 32258 / 255 = 254).
    EXPECT_EQ(canvas_at(&g.canvas, 2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(canvas_at(&g.canvas, 3, 1), 0xFEFFFFFFu);
    EXPECT_EQ(canvas_at(&g.canvas, 4, 1), 0xFFFFFFFFu);
}

struct TextClipCase {
    int x, y;
    const char* text;
    const char* why;
};

// Text cut by the canvas gives exactly the pixels that it gives on a canvas
// with a wide margin, cut to the small one: the pen advances over every
// glyph, seen or not.
TEST_F(DrawText, ClipsEveryEdgePixelByPixel)
{
    const int W = 120, H = 40, M = 200;
    const TextClipCase cases[] = {
        {-37, 2, "Quillbrook", "starts left of the canvas"},
        {5, -20, "Quillbrook", "starts above the canvas"},
        {70, 3, "Quillbrook", "runs past the right edge"},
        {4, 25, "Quillbrook", "runs past the bottom edge"},
        {-150, -10, "Install to which folder?", "over all edges"},
        {-190, 0, "Settings", "wholly left"},
        {0, -60, "Settings", "wholly above"},
        {121, 0, "Settings", "wholly right"},
        {0, 41, "Settings", "wholly below"},
    };
    const BitmapFont* fonts[] = {&font_large, &font_medium, &font_small};
    for (const BitmapFont* font : fonts) {
        for (const TextClipCase& c : cases) {
            GuardedCanvas small, big;
            guarded_canvas_init(&small, W, H, 0xFF10204C);
            guarded_canvas_init(&big, W + 2 * M, H + 2 * M, 0xFF10204C);
            draw_text(&small.canvas, font, c.x, c.y, c.text, 0xFFD040, 200);
            draw_text(&big.canvas, font, c.x + M, c.y + M, c.text, 0xFFD040, 200);
            for (int y = 0; y < H; y++) {
                for (int x = 0; x < W; x++) {
                    ASSERT_EQ(canvas_at(&small.canvas, x, y), canvas_at(&big.canvas, x + M, y + M))
                        << c.why << " (height " << font->height << ") at " << x << "," << y;
                }
            }
            EXPECT_TRUE(guarded_canvas_guards_intact(&small)) << c.why;
        }
    }
}

struct WidthCase {
    const BitmapFont* font;
    const char* text;
    int width;
};

// Widths that lay out the screens: the settings menu's tab boxes are the
// label width + 44 (DISPLAY 162, SOUND 144, CONTROLS 195).
TEST(DrawTextWidth, SumOfAdvances)
{
    const WidthCase cases[] = {
        {&font_medium, "DISPLAY", 118},
        {&font_medium, "SOUND", 100},
        {&font_medium, "CONTROLS", 151},
        {&font_large, "SETTINGS", 34 + 32 + 32 + 32 + 18 + 39 + 38 + 34},
        {&font_large, "Quillbrook", 40 + 33 + 16 + 16 + 16 + 33 + 23 + 32 + 32 + 31},
        {&font_small, "On", 15 + 13},
        {&font_small, " ~", 7 + 16},
        {&font_small, "a\x80\n\tb", 12 + 13},
    };
    for (const WidthCase& c : cases)
        EXPECT_EQ(draw_text_width(c.font, c.text), c.width) << c.text;
}

} // namespace
