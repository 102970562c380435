// Draws what lies over the game picture: the settings menu (from scratch on
// every present while it is open, registering its clickable regions) and the
// start hint of the first seconds of a run, both into overlay_canvas.
#pragma once
#include <stdint.h>

// The pulsing highlight's clock: negative reads SDL_GetTicks, otherwise this
// tick value is used (lets pictures be compared exactly).
extern int64_t overlay_pulse_ticks;

void overlay_draw_menu();
void overlay_draw_menu_row(int item, int y, int selected, int row);
void overlay_draw_controls();
void overlay_draw_keycap(int x, int y, const char* text, int* width);
void overlay_draw_arrow(int x, int cy, int dir, uint32_t colour);
void overlay_draw_hint(uint32_t elapsed);
