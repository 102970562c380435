// The setup program's controls (widgets.cpp), drawn on setup_canvas by the
// page layouts. Each control registers its clickable rectangle while it is
// drawn; the event loop finds the action under a click or for Enter there.
#pragma once
#include <stdint.h>

struct SetupHitRegion {
    int32_t x, y, w, h;
    int32_t action;
};
enum { SETUP_MAX_REGIONS = 16 };
extern SetupHitRegion setup_hit_regions[SETUP_MAX_REGIONS];
extern int32_t setup_hit_count;

void draw_blend_pixel_opaque(uint32_t* pixel, uint32_t colour, uint32_t a);
void ui_draw_line(float x0, float y0, float x1, float y1, float hw, uint32_t colour);
void ui_draw_badge(int cy, int kind);
void ui_fit_text(const char* src, int max, char out[400]);
void ui_draw_button(int x, int y, int w, const char* label, int32_t action, int primary);
void ui_draw_row_button(int x, int w, const char* label, int32_t action);
void ui_draw_checkbox(int y, const char* label, int on, int32_t action);
void ui_draw_steps(int current);
int32_t ui_hit_test(int x, int y);
