// Metrics of the three bitmap fonts: their heights, baselines and pen
// advances, and the glyph bitmap widths and offsets derived from them. Shared
// by the font records (fonts.cpp), the glyph generator (tools/fontgen) and the
// tests; everything here is evaluated at compile time.
#pragma once
#include <stdint.h>

// Pen advances in pixels, by character code, 16 codes a row.
constexpr uint8_t font_large_advances[95] = {
    /*  32- 47 */ 17, 21, 24, 39, 32, 47, 41, 15, 22, 22, 25, 39, 18, 20, 18, 17,
    /*  48- 63 */ 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 19, 19, 39, 39, 39, 27,
    /*  64- 79 */ 46, 36, 36, 34, 39, 32, 32, 38, 39, 18, 18, 36, 30, 46, 39, 40,
    /*  80- 95 */ 34, 40, 36, 34, 32, 38, 36, 51, 36, 34, 34, 22, 17, 22, 39, 23,
    /*  96-111 */ 23, 32, 33, 28, 33, 32, 21, 33, 33, 16, 16, 31, 16, 48, 33, 32,
    /* 112-126 */ 33, 33, 23, 28, 22, 33, 30, 43, 30, 30, 27, 33, 17, 33, 39,
};

constexpr uint8_t font_medium_advances[95] = {
    /*  32- 47 */ 9, 11, 13, 21, 17, 25, 21, 8, 11, 11, 13, 21, 10, 10, 10, 9,
    /*  48- 63 */ 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 10, 10, 21, 21, 21, 14,
    /*  64- 79 */ 24, 19, 19, 18, 20, 17, 17, 20, 21, 9, 9, 19, 16, 24, 21, 21,
    /*  80- 95 */ 18, 21, 19, 18, 17, 20, 19, 27, 19, 18, 18, 11, 9, 11, 21, 12,
    /*  96-111 */ 12, 17, 18, 15, 18, 17, 11, 18, 18, 9, 9, 16, 9, 26, 18, 17,
    /* 112-126 */ 18, 18, 12, 15, 12, 18, 16, 23, 16, 16, 14, 18, 9, 18, 21,
};

constexpr uint8_t font_small_advances[95] = {
    /*  32- 47 */ 7, 8, 9, 16, 13, 19, 15, 6, 8, 8, 10, 16, 7, 7, 7, 7,
    /*  48- 63 */ 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 7, 7, 16, 16, 16, 11,
    /*  64- 79 */ 19, 13, 14, 14, 15, 12, 11, 15, 15, 6, 6, 13, 11, 17, 15, 15,
    /*  80- 95 */ 12, 15, 14, 13, 12, 14, 13, 19, 14, 12, 14, 8, 7, 8, 16, 10,
    /*  96-111 */ 10, 12, 13, 11, 13, 12, 7, 13, 13, 6, 6, 11, 6, 19, 13, 12,
    /* 112-126 */ 13, 13, 8, 10, 8, 13, 12, 16, 12, 12, 10, 13, 7, 13, 16,
};

// Glyph bitmap widths and their offsets into the coverage bytes. A bitmap is
// one column wider than its advance (the margin column it shares with the next
// glyph); up to two glyphs per font reach further right and are wider still.
struct FontLayout {
    uint8_t widths[95];
    int32_t offsets[95];
    int32_t total; // coverage bytes of all glyphs
};

constexpr FontLayout font_make_layout(const uint8_t (&advances)[95], int32_t height,
                                      char wide_a, int extra_a, char wide_b, int extra_b)
{
    FontLayout layout{};
    int32_t offset = 0;
    for (int i = 0; i < 95; i++) {
        int extra = 1;
        if (i + 32 == wide_a)
            extra = extra_a;
        else if (i + 32 == wide_b)
            extra = extra_b;
        layout.widths[i] = (uint8_t)(advances[i] + extra);
        layout.offsets[i] = offset;
        offset += layout.widths[i] * height;
    }
    layout.total = offset;
    return layout;
}

enum {
    FONT_LARGE_HEIGHT = 54, FONT_LARGE_BASELINE = 43,
    FONT_MEDIUM_HEIGHT = 29, FONT_MEDIUM_BASELINE = 23,
    FONT_SMALL_HEIGHT = 23, FONT_SMALL_BASELINE = 18,
};

constexpr FontLayout font_large_layout =
    font_make_layout(font_large_advances, FONT_LARGE_HEIGHT, 'K', 3, 'k', 2);
constexpr FontLayout font_medium_layout =
    font_make_layout(font_medium_advances, FONT_MEDIUM_HEIGHT, 'K', 2, 'k', 2);
constexpr FontLayout font_small_layout =
    font_make_layout(font_small_advances, FONT_SMALL_HEIGHT, 'f', 2, 0, 1);

enum {
    FONT_LARGE_BYTES = 162972,
    FONT_MEDIUM_BYTES = 47792,
    FONT_SMALL_BYTES = 28221,
};
static_assert(font_large_layout.total == FONT_LARGE_BYTES, "large font size");
static_assert(font_medium_layout.total == FONT_MEDIUM_BYTES, "medium font size");
static_assert(font_small_layout.total == FONT_SMALL_BYTES, "small font size");
