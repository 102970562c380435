// fontsheet: draws a sample sheet of the three embedded fonts with the drawing
// toolkit, light text on the setup's dark card colour and dark text on a pale
// strip, and writes it as a PPM picture. Usage: fontsheet OUT.ppm
#include <stdio.h>
#include <stdlib.h>

#include "draw.h"

enum { SHEET_W = 1200, SHEET_H = 770 };

static uint32_t sheet_pixels[SHEET_W * SHEET_H];

// Every glyph of the font, then a few lines of the programs' own texts.
static int sheet_lines(Canvas* canvas, const BitmapFont* font, int y, uint32_t colour)
{
    static const char* const lines[5] = {
        " !\"#$%&'()*+,-./0123456789:;<=>?",
        "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
        "`abcdefghijklmnopqrstuvwxyz{|}~",
        "Quillbrook - Install to which folder? Jump (A)",
        "SETTINGS  Resume game  K k f fjord Kayak",
    };
    for (int i = 0; i < 5; i++) {
        draw_text(canvas, font, 16, y, lines[i], colour, 255);
        y += font->height;
    }
    return y;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: fontsheet OUT.ppm\n");
        return 2;
    }
    Canvas canvas = {sheet_pixels, SHEET_W, SHEET_H};
    draw_fill_round_rect(&canvas, 0, 0, SHEET_W, SHEET_H, 0, 0xFF10204C);
    draw_fill_round_rect(&canvas, 0, 570, SHEET_W, 200, 0, 0xFFF4EEE4);
    int y = 6;
    y = sheet_lines(&canvas, &font_large, y, 0xFFFFFF);
    y = sheet_lines(&canvas, &font_medium, y + 6, 0xFFD040);
    sheet_lines(&canvas, &font_small, y + 6, 0xD6CCC2);
    y = 578;
    draw_text(&canvas, &font_large, 16, y, "Quillbrook: sunny brook", 0x203050, 255);
    draw_text(&canvas, &font_medium, 16, y + 60, "Choose ROM file...  Next  Back  Install", 0x203050, 255);
    draw_text(&canvas, &font_small, 16, y + 96, "Your original game files were not touched. (alpha 160)", 0x000000, 160);
    draw_text(&canvas, &font_small, 16, y + 124, "PS4 / Xbox controllers work automatically. Alt+Enter toggles fullscreen.", 0x8A4020, 255);

    FILE* f = fopen(argv[1], "wb");
    if (!f)
        return 1;
    fprintf(f, "P6\n%d %d\n255\n", SHEET_W, SHEET_H);
    for (int i = 0; i < SHEET_W * SHEET_H; i++) {
        unsigned char rgb[3] = {(unsigned char)(sheet_pixels[i] >> 16),
                                (unsigned char)(sheet_pixels[i] >> 8),
                                (unsigned char)sheet_pixels[i]};
        fwrite(rgb, 1, 3, f);
    }
    return fclose(f) == 0 ? 0 : 1;
}
