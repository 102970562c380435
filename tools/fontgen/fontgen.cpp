// fontgen: renders the three bitmap fonts of both programs from DejaVu Sans
// Bold with FreeType and writes their coverage bytes, glyph after glyph in
// code order, to font_large.bin, font_medium.bin and font_small.bin.
//
// Every glyph is fitted to its fixed advance: outlines are rendered at one
// pixel size per font (the size whose natural advances match the fixed ones
// best), centred in the advance, narrowed horizontally only where the outline
// is clearly too wide for it or would not fit its bitmap, shortened
// vertically in the rare case it would reach below the glyph's last row, and
// placed on the common baseline. Vertical-only (light) hinting keeps horizontal strokes
// crisp while the fractional horizontal placement stays exact.
//
// Host tool only: the builds use the committed output, so they need neither
// FreeType nor the font. Usage: fontgen FONT.ttf OUTDIR [--report]
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "font_tables.h"

struct FontJob {
    const char* file;          // output file name
    int32_t height;            // glyph rows
    int32_t baseline;          // row of the baseline
    const uint8_t* advances;   // [95]
    const FontLayout* layout;  // widths and offsets
    int32_t total;             // coverage bytes
};

static const FontJob font_jobs[3] = {
    {"font_large.bin", FONT_LARGE_HEIGHT, FONT_LARGE_BASELINE, font_large_advances,
     &font_large_layout, FONT_LARGE_BYTES},
    {"font_medium.bin", FONT_MEDIUM_HEIGHT, FONT_MEDIUM_BASELINE, font_medium_advances,
     &font_medium_layout, FONT_MEDIUM_BYTES},
    {"font_small.bin", FONT_SMALL_HEIGHT, FONT_SMALL_BASELINE, font_small_advances,
     &font_small_layout, FONT_SMALL_BYTES},
};

// Renders one glyph into its cell (height x width bytes, zeroed by the caller).
// Returns 0 when FreeType fails.
static int fontgen_glyph(FT_Face face, const FontJob* job, int index, uint8_t* cell,
                         int report)
{
    int code = index + 32;
    int advance = job->advances[index];
    int width = job->layout->widths[index];
    FT_UInt glyph = FT_Get_Char_Index(face, (FT_ULong)code);

    // Natural metrics, unhinted and untransformed.
    FT_Set_Transform(face, NULL, NULL);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
        return 0;
    double natural = face->glyph->linearHoriAdvance / 65536.0;
    if (face->glyph->outline.n_points == 0) {
        if (report)
            printf("  '%c' adv %2d natural %5.2f (empty)\n", code, advance, natural);
        return 1;
    }
    FT_BBox box;
    FT_Outline_Get_BBox(&face->glyph->outline, &box);
    double ink_left = box.xMin / 64.0;
    double ink_right = box.xMax / 64.0;

    // Centre the natural advance in the fixed one; narrow the glyph only when
    // its advance is clearly too wide, then keep its ink inside the bitmap
    // (columns 0 .. width, with a quarter pixel of air on either side).
    double scale = 1.0;
    if (natural > advance + 0.5)
        scale = (advance + 0.5) / natural;
    double shift = (advance - natural * scale) / 2.0;
    double left = shift + ink_left * scale;
    double right = shift + ink_right * scale;
    const double air = 0.25;
    if (right > width - air) {
        shift -= right - (width - air);
        left = shift + ink_left * scale;
        right = shift + ink_right * scale;
    }
    if (left < air) {
        shift += air - left;
        left = air;
        right = shift + ink_right * scale;
    }
    if (right > width - air) {
        // Too wide for its bitmap even when moved: narrow it from the left edge.
        double limit = width - 2 * air;
        scale = scale * limit / (right - left);
        shift = air - ink_left * scale;
        right = shift + ink_right * scale;
    }
    if (report)
        printf("  '%c' adv %2d natural %5.2f scale %.3f ink %5.2f..%5.2f of %d\n", code,
               advance, natural, scale, left, right, width);

    // The few outlines that reach further down than the glyph's rows (the bar
    // of the large font) are shortened just enough to keep their ends.
    double below = -box.yMin / 64.0;
    double room = job->height - job->baseline - 0.5;
    double vertical = below > room ? room / below : 1.0;

    FT_Matrix matrix;
    matrix.xx = (FT_Fixed)lround(scale * 65536.0);
    matrix.xy = 0;
    matrix.yx = 0;
    matrix.yy = (FT_Fixed)lround(vertical * 65536.0);
    FT_Vector delta;
    delta.x = (FT_Pos)lround(shift * 64.0);
    delta.y = 0;
    FT_Set_Transform(face, &matrix, &delta);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP))
        return 0;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
        return 0;
    const FT_Bitmap* bitmap = &face->glyph->bitmap;
    int origin_x = face->glyph->bitmap_left;
    int origin_y = job->baseline - face->glyph->bitmap_top;
    for (unsigned r = 0; r < bitmap->rows; r++) {
        int row = origin_y + (int)r;
        for (unsigned c = 0; c < bitmap->width; c++) {
            int col = origin_x + (int)c;
            uint8_t value = bitmap->buffer[r * (unsigned)abs(bitmap->pitch) + c];
            if (value == 0)
                continue;
            if (row < 0 || row >= job->height || col < 0 || col >= width) {
                fprintf(stderr, "fontgen: '%c' of %s loses a pixel at %d,%d\n", code,
                        job->file, col, row);
                continue;
            }
            cell[row * width + col] = value;
        }
    }
    return 1;
}

static int fontgen_font(FT_Face face, const FontJob* job, const char* outdir, int report)
{
    // One pixel size per font: the one whose natural advances match the fixed
    // advances best (least squares over all 95 glyphs).
    double sum_au = 0.0, sum_uu = 0.0;
    for (int i = 0; i < 95; i++) {
        FT_UInt glyph = FT_Get_Char_Index(face, (FT_ULong)(i + 32));
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE))
            return 0;
        double units = (double)face->glyph->metrics.horiAdvance;
        sum_au += job->advances[i] * units;
        sum_uu += units * units;
    }
    double pixels = face->units_per_EM * sum_au / sum_uu;
    if (FT_Set_Char_Size(face, 0, (FT_F26Dot6)lround(pixels * 64.0), 72, 72))
        return 0;
    if (report)
        printf("%s: %.3f pixels per em, ascent %.2f\n", job->file, pixels,
               face->ascender * pixels / face->units_per_EM);

    uint8_t* data = (uint8_t*)calloc((size_t)job->total, 1);
    if (!data)
        return 0;
    int ok = 1;
    for (int i = 0; i < 95 && ok; i++)
        ok = fontgen_glyph(face, job, i, data + job->layout->offsets[i], report);

    char path[1024];
    snprintf(path, sizeof path, "%s/%s", outdir, job->file);
    FILE* f = ok ? fopen(path, "wb") : NULL;
    if (f) {
        ok = fwrite(data, 1, (size_t)job->total, f) == (size_t)job->total;
        ok = (fclose(f) == 0) && ok;
    } else {
        ok = 0;
    }
    free(data);
    if (!ok)
        fprintf(stderr, "fontgen: cannot make %s\n", path);
    return ok;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: fontgen FONT.ttf OUTDIR [--report]\n");
        return 2;
    }
    int report = argc > 3 && strcmp(argv[3], "--report") == 0;
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        fprintf(stderr, "fontgen: cannot open %s\n", argv[1]);
        return 1;
    }
    int ok = 1;
    for (int i = 0; i < 3 && ok; i++)
        ok = fontgen_font(face, &font_jobs[i], argv[2], report);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
