// The three embedded fonts: code range, heights, advances, bitmap widths and
// byte totals, and glyphs standing on the common baseline.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include "draw.h"

namespace {

// Each entry pairs one embedded font with the values the tests expect of it. The advances are kept
// as text and parsed by expected_advances. wide and wide_extra list the glyphs whose bitmap is
// more than one column wider than their advance.
struct FontFacts {
    const char* name;
    const BitmapFont* font;
    int height;
    int baseline;
    int total_bytes;
    // Pen advances for the codes 32-126, as six rows of text.
    const char* advances[6];
    // Glyphs wider than advance + 1, with their extra columns.
    const char* wide;
    // Indexed in step with the characters of wide. For "f" only index 0 is ever read, because
    // extra_columns stops at the end of the string.
    int wide_extra[2];
};

// total_bytes is the height times the sum of all 95 bitmap widths, e.g. 162972 = 54 x 3018 for
// font_large, 47792 = 29 x 1648 and 28221 = 23 x 1227.
const FontFacts font_facts[3] = {
    {"font_large", &font_large, 54, 43, 162972,
     {"17 21 24 39 32 47 41 15 22 22 25 39 18 20 18 17",
      "32 32 32 32 32 32 32 32 32 32 19 19 39 39 39 27",
      "46 36 36 34 39 32 32 38 39 18 18 36 30 46 39 40",
      "34 40 36 34 32 38 36 51 36 34 34 22 17 22 39 23",
      "23 32 33 28 33 32 21 33 33 16 16 31 16 48 33 32",
      "33 33 23 28 22 33 30 43 30 30 27 33 17 33 39"},
     "Kk", {3, 2}},
    {"font_medium", &font_medium, 29, 23, 47792,
     {"9 11 13 21 17 25 21 8 11 11 13 21 10 10 10 9",
      "17 17 17 17 17 17 17 17 17 17 10 10 21 21 21 14",
      "24 19 19 18 20 17 17 20 21 9 9 19 16 24 21 21",
      "18 21 19 18 17 20 19 27 19 18 18 11 9 11 21 12",
      "12 17 18 15 18 17 11 18 18 9 9 16 9 26 18 17",
      "18 18 12 15 12 18 16 23 16 16 14 18 9 18 21"},
     "Kk", {2, 2}},
    {"font_small", &font_small, 23, 18, 28221,
     {"7 8 9 16 13 19 15 6 8 8 10 16 7 7 7 7",
      "13 13 13 13 13 13 13 13 13 13 7 7 16 16 16 11",
      "19 13 14 14 15 12 11 15 15 6 6 13 11 17 15 15",
      "12 15 14 13 12 14 13 19 14 12 14 8 7 8 16 10",
      "10 12 13 11 13 12 7 13 13 6 6 11 6 19 13 12",
      "13 13 8 10 8 13 12 16 12 12 10 13 7 13 16"},
     "f", {2, 0}},
};

// The 95 advances of a font, read from its rows of text.
std::vector<int> expected_advances(const FontFacts& f)
{
    std::vector<int> out;
    for (const char* row : f.advances) {
        const char* p = row;
        char* end = nullptr;
        // strtol skips the single spaces between numbers itself. When no digits are left it sets
        // end back to p, which ends the row. Six rows of 16, 16, 16, 16, 16 and 15 numbers give
        // 95.
        for (long v = strtol(p, &end, 10); end != p; v = strtol(p, &end, 10)) {
            out.push_back((int)v);
            p = end;
        }
    }
    return out;
}

// Gives how many columns a glyph's bitmap exceeds its advance: the listed extra for a glyph in
// wide, otherwise 1. E.g. font_large 'K' has advance 36, so its bitmap must be 39 wide.
int extra_columns(const FontFacts& f, int code)
{
    for (int k = 0; f.wide[k]; k++) {
        if (f.wide[k] == code)
            return f.wide_extra[k];
    }
    return 1;
}

// c - 32 indexes the 95-entry tables, so c must lie in 32..126. The offset counts bytes into
// glyph_data.
const uint8_t* glyph(const BitmapFont* font, char c)
{
    return font->glyph_data + font->glyph_offsets[c - 32];
}

// Rows holding clear ink (coverage above a quarter) of one glyph: first and last.
void ink_rows(const BitmapFont* font, char c, int* top, int* bottom)
{
    const uint8_t* g = glyph(font, c);
    // Glyph bitmaps are stored row by row, glyph width bytes per row, so pixel (x, r) is at byte r
    // * w + x.
    int w = font->glyph_widths[c - 32];
    *top = -1;
    *bottom = -1;
    for (int r = 0; r < font->height; r++) {
        for (int x = 0; x < w; x++) {
            // 64 is about a quarter of 255, so faint antialiased edges do not move the measured
            // top or bottom. A glyph with no such pixel leaves both at -1.
            if (g[r * w + x] > 64) {
                if (*top < 0)
                    *top = r;
                *bottom = r;
                // One clear pixel is enough to count this row as inked, so the rest of the row is
                // skipped.
                break;
            }
        }
    }
}

TEST(Fonts, HeightsBaselinesAndAdvances)
{
    for (const FontFacts& f : font_facts) {
        EXPECT_EQ(f.font->height, f.height) << f.name;
        EXPECT_EQ(f.font->baseline, f.baseline) << f.name;
        std::vector<int> advances = expected_advances(f);
        // ASSERT rather than EXPECT, because the loop below reads advances[0..94] and a short
        // parse would read past the vector.
        ASSERT_EQ(advances.size(), 95u) << f.name;
        for (int i = 0; i < 95; i++)
            EXPECT_EQ(f.font->glyph_advances[i], advances[i]) << f.name << " code " << i + 32;
    }
}

TEST(Fonts, BitmapWidthsOffsetsAndTotals)
{
    for (const FontFacts& f : font_facts) {
        int32_t offset = 0;
        for (int i = 0; i < 95; i++) {
            // Bitmap width is the advance plus the extra columns, e.g. font_large space: 17 + 1 =
            // 18.
            EXPECT_EQ(f.font->glyph_widths[i], f.font->glyph_advances[i] + extra_columns(f, i + 32))
                << f.name << " code " << i + 32;
            // Offsets are cumulative: each glyph starts right after the previous one's width x
            // height bytes. So font_large code 33 starts at 18 x 54 = 972.
            EXPECT_EQ(f.font->glyph_offsets[i], offset) << f.name << " code " << i + 32;
            offset += f.font->glyph_widths[i] * f.font->height;
        }
        // The running sum after the last glyph must equal the stated total, which checks that the
        // tables end exactly where the data does.
        EXPECT_EQ(offset, f.total_bytes) << f.name;
    }
}

// Every code 33-126 has ink, the space has none.
TEST(Fonts, SpaceEmptyEveryOtherGlyphInked)
{
    for (const FontFacts& f : font_facts) {
        const BitmapFont* font = f.font;
        for (int i = 0; i < 95; i++) {
            int size = font->glyph_widths[i] * font->height;
            int strongest = 0;
            for (int k = 0; k < size; k++) {
                int v = font->glyph_data[font->glyph_offsets[i] + k];
                strongest = v > strongest ? v : strongest;
            }
            // The space must hold only zero coverage. Every other glyph must reach 255, full
            // coverage, somewhere.
            if (i == 0)
                EXPECT_EQ(strongest, 0) << f.name << " space";
            else
                EXPECT_EQ(strongest, 255) << f.name << " code " << i + 32 << " has no solid ink";
        }
    }
}

// Flat-bottomed letters end on the row above the baseline, descenders go
// below it, and capitals share one top row.
TEST(Fonts, GlyphsStandOnTheCommonBaseline)
{
    for (const FontFacts& f : font_facts) {
        int cap_top = -1;
        for (const char* c = "EFHIKLMNTXZ"; *c; c++) {
            int top, bottom;
            ink_rows(f.font, *c, &top, &bottom);
            // The last inked row is baseline - 1, so baseline names the first row below the
            // letters. For font_large, baseline 43 means ink ends on row 42.
            EXPECT_EQ(bottom, f.baseline - 1) << f.name << " '" << *c << "'";
            if (cap_top < 0)
                cap_top = top;
            EXPECT_EQ(top, cap_top) << f.name << " '" << *c << "'";
        }
        for (const char* c = "xzmnrvw"; *c; c++) {
            int top, bottom;
            ink_rows(f.font, *c, &top, &bottom);
            EXPECT_EQ(bottom, f.baseline - 1) << f.name << " '" << *c << "'";
            // A greater row index is lower on screen, so lowercase tops must sit below the
            // capitals' top.
            EXPECT_GT(top, cap_top) << f.name << " '" << *c << "' is lower than a capital";
        }
        for (const char* c = "gjpqy"; *c; c++) {
            int top, bottom;
            ink_rows(f.font, *c, &top, &bottom);
            // Descenders must end at least three rows below the flat letters' last row, and still
            // inside the bitmap.
            EXPECT_GE(bottom, f.baseline + 2) << f.name << " '" << *c << "' descends";
            EXPECT_LT(bottom, f.height) << f.name << " '" << *c << "'";
        }
    }
}

} // namespace
