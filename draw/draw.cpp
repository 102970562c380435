// The drawing routines: straight-alpha blending, bitmap text and anti-aliased
// rounded rectangles on a Canvas.
//
// All arithmetic is fixed so that both programs get identical pixels: the
// blend is unsigned 32-bit integer math with truncating division, the
// rounded-rectangle distance is a single-precision square root. Every pixel
// is clipped on its own with one unsigned comparison per axis, so callers may
// pass shapes and text lying partly or wholly off the canvas. Nothing here
// allocates or keeps state.
#include "draw.h"

#include <math.h>

void draw_blend_pixel(uint32_t* pixel, uint32_t colour, uint32_t a)
{
    uint32_t d = *pixel;
    uint32_t da = d >> 24;
    uint32_t k = da * (255 - a);
    uint32_t oa = a + k / 255;
    if (oa == 0)
        return; // nothing drawn onto nothing
    uint32_t r = (((colour >> 16) & 0xFF) * a + (((d >> 16) & 0xFF) * k) / 255) / oa;
    uint32_t g = (((colour >> 8) & 0xFF) * a + (((d >> 8) & 0xFF) * k) / 255) / oa;
    uint32_t b = ((colour & 0xFF) * a + ((d & 0xFF) * k) / 255) / oa;
    *pixel = oa << 24 | r << 16 | g << 8 | b;
}

void draw_text(Canvas* canvas, const BitmapFont* font, int x, int y, const char* text,
               uint32_t colour, int alpha)
{
    if (alpha < 0)
        alpha = 0;
    if (alpha > 255)
        alpha = 255;
    uint32_t opacity = (uint32_t)alpha;
    uint32_t cw = (uint32_t)canvas->width;
    uint32_t ch = (uint32_t)canvas->height;
    int pen = x;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p < FONT_FIRST_CODE || *p > FONT_LAST_CODE)
            continue; // not in the font: skipped, the pen stays
        int i = *p - FONT_FIRST_CODE;
        int width = font->glyph_widths[i];
        const uint8_t* glyph = font->glyph_data + font->glyph_offsets[i];
        for (int r = 0; r < font->height; r++) {
            uint32_t cy = (uint32_t)(y + r);
            if (cy >= ch)
                continue;
            uint32_t* row = canvas->pixels + cy * cw;
            const uint8_t* coverage = glyph + r * width;
            for (int c = 0; c < width; c++) {
                uint32_t cx = (uint32_t)(pen + c);
                if (cx >= cw)
                    continue;
                uint32_t w = coverage[c] * opacity;
                if (w < 255)
                    continue; // rounds to no weight at all
                draw_blend_pixel(row + cx, colour, w / 255);
            }
        }
        pen += font->glyph_advances[i];
    }
}

int draw_text_width(const BitmapFont* font, const char* text)
{
    int width = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p >= FONT_FIRST_CODE && *p <= FONT_LAST_CODE)
            width += font->glyph_advances[*p - FONT_FIRST_CODE];
    }
    return width;
}

float draw_edge_coverage(float d)
{
    if (d <= -0.5f)
        return 1.0f;
    if (d >= 0.5f)
        return 0.0f;
    return 0.5f - d;
}

void draw_fill_round_rect(Canvas* canvas, int x, int y, int w, int h, int r, uint32_t colour)
{
    uint32_t a = colour >> 24;
    uint32_t rgb = colour & 0xFFFFFF;
    uint32_t cw = (uint32_t)canvas->width;
    uint32_t ch = (uint32_t)canvas->height;
    if (a == 0)
        return; // every weight would be 0
    float radius = (float)r;
    for (int i = 0; i < h; i++) {
        uint32_t cy = (uint32_t)(y + i);
        if (cy >= ch)
            continue;
        // Vertical distance into a corner square, 0 outside the top and bottom bands.
        int dy = 0;
        if (i < r)
            dy = r - i;
        else if (i >= h - r)
            dy = i + r + 1 - h;
        uint32_t* row = canvas->pixels + cy * cw;
        for (int j = 0; j < w; j++) {
            uint32_t cx = (uint32_t)(x + j);
            if (cx >= cw)
                continue;
            uint32_t weight = a;
            if (dy != 0) {
                int dx = 0;
                if (j < r)
                    dx = r - j;
                else if (j >= w - r)
                    dx = j + r + 1 - w;
                if (dx != 0) {
                    float distance = sqrtf((float)(dx * dx + dy * dy)) - radius;
                    weight = (uint32_t)((float)a * draw_edge_coverage(distance));
                    if (weight == 0)
                        continue;
                }
            }
            if (weight == 255)
                row[cx] = 0xFF000000u | rgb;
            else
                draw_blend_pixel(row + cx, rgb, weight);
        }
    }
}
