// The software drawing toolkit shared by the game program (settings menu and
// start hint on a 1280 x 720 straight-alpha canvas) and the setup program
// (every page on a 1024 x 576 opaque canvas).
//
// Every routine works on one Canvas passed by the caller, clips pixel by pixel
// (shapes and text may lie partly or wholly off the canvas), allocates
// nothing, and uses exact integer and single-precision arithmetic so that both
// programs produce the same pixels from the same calls.
#pragma once
#include <stdint.h>

// A 32-bit picture: pixels 0xAARRGGBB, row-major, rows back to back;
// pixel (x, y) is pixels[y * width + x].
struct Canvas {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
};

// A pre-rendered font for the character codes 32-126; glyph i belongs to
// code i + 32. Each glyph is `height` rows by glyph_widths[i] columns of 8-bit
// coverage (0 nothing, 255 full), row-major, top row first, glyphs stored back
// to back. Column 0 is drawn at the pen; every bitmap is one column (a few
// glyphs two or three) wider than its advance, so neighbours share a margin.
enum { FONT_FIRST_CODE = 32, FONT_LAST_CODE = 126, FONT_GLYPH_COUNT = 95 };

struct BitmapFont {
    int32_t height;                // rows of every glyph
    int32_t baseline;              // first row below the letters without descenders
    const uint8_t* glyph_data;     // coverage bytes of all glyphs
    const int32_t* glyph_offsets;  // [95] start of each glyph in glyph_data
    const uint8_t* glyph_widths;   // [95] columns of each glyph bitmap
    const uint8_t* glyph_advances; // [95] pen movement after each glyph
};

// The three bold sans-serif fonts of both programs: 54, 29 and 23 rows high.
extern const BitmapFont font_large;
extern const BitmapFont font_medium;
extern const BitmapFont font_small;

// Source-over blend of the 0x00RRGGBB colour with weight a (0-255) into one
// straight-alpha pixel, in place. On an opaque pixel this is the plain
// (s * a + d * (255 - a)) / 255 per channel.
void draw_blend_pixel(uint32_t* pixel, uint32_t colour, uint32_t a);

// Draws the zero-terminated byte string with its glyph tops at row y and the
// pen starting at column x, in the 0x00RRGGBB colour at opacity alpha
// (0-255). Bytes outside 32-126 are skipped without moving the pen.
void draw_text(Canvas* canvas, const BitmapFont* font, int x, int y,
               const char* text, uint32_t colour, int alpha);

// Sum of the advances of the text's bytes in 32-126 (other bytes count 0).
int draw_text_width(const BitmapFont* font, const char* text);

// Fills the w x h rectangle with top-left pixel (x, y) in the 0xAARRGGBB
// colour, corners rounded with radius r and anti-aliased; r = 0 gives a plain
// rectangle, w or h of 0 or less draws nothing.
void draw_fill_round_rect(Canvas* canvas, int x, int y, int w, int h, int r,
                          uint32_t colour);

// Coverage of a pixel at signed distance d from a shape's edge (negative
// inside): 1 at -0.5 or less, 0 at 0.5 or more, else 0.5 - d.
float draw_edge_coverage(float d);
