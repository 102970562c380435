// The setup program's controls, drawn on setup_canvas: an opaque blend, an
// anti-aliased capsule line, the verdict badge, a middle-cut text shortener,
// three kinds of button, a check box and the step indicator.
//
// Each control appends its clickable rectangle to setup_hit_regions while it
// is drawn (up to 16 per frame; a control drawn after that gets none). The
// page layouts (pages.cpp) empty the list at the start of every drawn frame;
// between frames it stays as it was, so clicks meet the controls of the last
// drawn frame. Hover colours come from hover_x/hover_y, tested against
// exactly the rectangle that the control registers. All text is font_small.
#include "widgets.h"

#include <math.h>
#include <string.h>

#include "setup.h"

SetupHitRegion setup_hit_regions[SETUP_MAX_REGIONS];
int32_t setup_hit_count; // valid entries of setup_hit_regions, 0..16

// Appends a region while fewer than 16 exist.
static void ui_add_region(int x, int y, int w, int h, int32_t action)
{
    if (setup_hit_count < 0 || setup_hit_count >= SETUP_MAX_REGIONS)
        return; // drawn, but not clickable
    SetupHitRegion* r = &setup_hit_regions[setup_hit_count++];
    r->x = x;
    r->y = y;
    r->w = w;
    r->h = h;
    r->action = action;
}

static int ui_hovered(int x, int y, int w, int h)
{
    return x <= hover_x && hover_x < x + w && y <= hover_y && hover_y < y + h;
}

void draw_blend_pixel_opaque(uint32_t* pixel, uint32_t colour, uint32_t a)
{
    uint32_t d = *pixel;
    uint32_t na = 255 - a;
    uint32_t r = (((colour >> 16) & 0xFF) * a + ((d >> 16) & 0xFF) * na) / 255;
    uint32_t g = (((colour >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * na) / 255;
    uint32_t b = ((colour & 0xFF) * a + (d & 0xFF) * na) / 255;
    *pixel = 0xFF000000u | r << 16 | g << 8 | b;
}

// Clamps a float box edge into lo..hi before it becomes an int, so that far
// off-canvas coordinates cannot overflow the conversion.
static int ui_clamp_edge(float v, int lo, int hi)
{
    if (!(v >= (float)lo))
        return lo; // also catches NaN
    if (v > (float)hi)
        return hi;
    return (int)v;
}

void ui_draw_line(float x0, float y0, float x1, float y1, float hw, uint32_t colour)
{
    Canvas* c = &setup_canvas;
    uint32_t opaque = 0xFF000000u | (colour & 0xFFFFFF);
    float left = floorf(fminf(x0, x1) - hw - 1.0f);
    float right = ceilf(fmaxf(x0, x1) + hw + 1.0f);
    float top = floorf(fminf(y0, y1) - hw - 1.0f);
    float bottom = ceilf(fmaxf(y0, y1) + hw + 1.0f);
    if (right < 0.0f || bottom < 0.0f || left > (float)(c->width - 1) ||
        top > (float)(c->height - 1))
        return; // wholly off the canvas
    int xa = ui_clamp_edge(left, 0, c->width - 1);
    int xb = ui_clamp_edge(right, 0, c->width - 1);
    int ya = ui_clamp_edge(top, 0, c->height - 1);
    int yb = ui_clamp_edge(bottom, 0, c->height - 1);
    float dx = x1 - x0;
    float dy = y1 - y0;
    float len2 = dx * dx + dy * dy;
    for (int py = ya; py <= yb; py++) {
        uint32_t* row = c->pixels + py * c->width;
        for (int px = xa; px <= xb; px++) {
            float t = 0.0f;
            if (len2 > 0.0f) {
                t = (((float)px - x0) * dx + ((float)py - y0) * dy) / len2;
                if (t < 0.0f)
                    t = 0.0f;
                if (t > 1.0f)
                    t = 1.0f;
            }
            float ex = (float)px - (x0 + t * dx);
            float ey = (float)py - (y0 + t * dy);
            float d = sqrtf(ex * ex + ey * ey) - hw;
            if (d <= -0.5f) {
                row[px] = opaque;
                continue;
            }
            if (d >= 0.5f)
                continue;
            uint32_t weight = (uint32_t)((0.5f - d) * 255.0f);
            if (weight == 0)
                continue;
            if (weight >= 255)
                row[px] = opaque;
            else
                draw_blend_pixel_opaque(row + px, colour & 0xFFFFFF, weight);
        }
    }
}

void ui_draw_badge(int cy, int kind)
{
    const float hw = 3.5f;
    const uint32_t white = 0xFFFFFF;
    float y = (float)cy;
    if (kind == 1) {
        draw_fill_round_rect(&setup_canvas, 72, cy - 26, 52, 52, 26, 0xFF2EB85C);
        ui_draw_line(86.0f, y + 1.0f, 95.0f, y + 10.0f, hw, white);
        ui_draw_line(95.0f, y + 10.0f, 111.0f, y - 9.0f, hw, white);
    } else if (kind == 2) {
        draw_fill_round_rect(&setup_canvas, 72, cy - 26, 52, 52, 26, 0xFFE0A020);
        ui_draw_line(98.0f, y - 13.0f, 98.0f, y + 3.0f, hw, white);
        draw_fill_round_rect(&setup_canvas, 94, cy + 8, 8, 8, 4, 0xFFFFFFFF);
    } else {
        draw_fill_round_rect(&setup_canvas, 72, cy - 26, 52, 52, 26, 0xFFD8402C);
        ui_draw_line(88.0f, y - 10.0f, 108.0f, y + 10.0f, hw, white);
        ui_draw_line(108.0f, y - 10.0f, 88.0f, y + 10.0f, hw, white);
    }
}

void ui_fit_text(const char* src, int max, char out[400])
{
    snprintf(out, 400, "%s", src);
    if (out[0] == 0)
        return;
    if (draw_text_width(&font_small, out) <= max)
        return;
    int len = (int)strlen(src);
    // Cut bytes out of the middle, a third of what is kept before the
    // ellipsis and the rest after it, until it fits; the last try keeps 7.
    for (int keep = len - 1; keep > 6; keep--) {
        int head = keep / 3;
        int tail = keep - head;
        snprintf(out, 400, "%.*s...%s", head, src, src + len - tail);
        if (out[0] == 0 || draw_text_width(&font_small, out) <= max)
            return;
    }
}

void ui_draw_button(int x, int y, int w, const char* label, int32_t action, int primary)
{
    Canvas* c = &setup_canvas;
    int hovered = ui_hovered(x, y, w, 44);
    draw_fill_round_rect(c, x, y + 2, w, 44, 10, 0x60000000);
    uint32_t label_colour;
    if (primary) {
        draw_fill_round_rect(c, x, y, w, 44, 10, hovered ? 0xFFFC5440 : 0xFFE8402C);
        label_colour = 0xFFFFFF;
    } else {
        draw_fill_round_rect(c, x, y, w, 44, 10, hovered ? 0xFF3C3C4A : 0xFF2A2A34);
        draw_fill_round_rect(c, x + 1, y + 1, w - 2, 42, 9, hovered ? 0xFF3C3C4A : 0xFF24242C);
        label_colour = 0xEDE6DE;
    }
    int tw = draw_text_width(&font_small, label);
    draw_text(c, &font_small, x + (w >> 1) - tw / 2, y + 11, label, label_colour, 255);
    ui_add_region(x, y, w, 44, action);
}

void ui_draw_row_button(int x, int w, const char* label, int32_t action)
{
    Canvas* c = &setup_canvas;
    int hovered = ui_hovered(x, 419, w, 34);
    draw_fill_round_rect(c, x, 419, w, 34, 8, hovered ? 0xFF4A4A58 : 0xFF33333E);
    int tw = draw_text_width(&font_small, label);
    draw_text(c, &font_small, x + (w >> 1) - tw / 2, 425, label, 0xF2EAE0, 255);
    ui_add_region(x, 419, w, 34, action);
}

void ui_draw_checkbox(int y, const char* label, int on, int32_t action)
{
    Canvas* c = &setup_canvas;
    int tw = draw_text_width(&font_small, label);
    int hovered = ui_hovered(68, y, tw + 40, 26); // the box and its label
    draw_fill_round_rect(c, 68, y, 24, 24, 6, hovered ? 0xFF8A8A9A : 0xFF6A6A7A);
    if (on) {
        draw_fill_round_rect(c, 70, y + 2, 20, 20, 5, 0xFFE8402C);
        float fy = (float)y;
        ui_draw_line(74.0f, fy + 12.0f, 78.0f, fy + 17.0f, 2.0f, 0xFFFFFF);
        ui_draw_line(78.0f, fy + 17.0f, 86.0f, fy + 7.0f, 2.0f, 0xFFFFFF);
    } else {
        draw_fill_round_rect(c, 70, y + 2, 20, 20, 5, 0xFF1C1C24);
    }
    draw_text(c, &font_small, 102, y, label, 0xEDE6DE, 255);
    ui_add_region(68, y, tw + 40, 26, action);
}

static const char* const ui_step_labels[3] = {
    "1  Your game",
    "2  Location",
    "3  Install",
};

void ui_draw_steps(int current)
{
    Canvas* c = &setup_canvas;
    int x = 68;
    for (int i = 0; i < 3; i++) {
        const char* label = ui_step_labels[i];
        int tw = draw_text_width(&font_small, label);
        uint32_t colour = 0x8A8480;
        if (i == current) {
            draw_fill_round_rect(c, x - 10, 194, tw + 20, 30, 15, 0x50E8402C);
            colour = 0xFFFFFF;
        }
        draw_text(c, &font_small, x, 197, label, colour, 255);
        x += tw + 44;
    }
    draw_fill_round_rect(c, 64, 236, 896, 1, 0, 0x40FFFFFF);
}

int32_t ui_hit_test(int x, int y)
{
    int count = setup_hit_count;
    if (count > SETUP_MAX_REGIONS)
        count = SETUP_MAX_REGIONS;
    for (int i = count - 1; i >= 0; i--) {
        const SetupHitRegion* r = &setup_hit_regions[i];
        if (r->x <= x && x < r->x + r->w && r->y <= y && y < r->y + r->h)
            return r->action;
    }
    return 0;
}
