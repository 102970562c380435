// Draws what lies over the game picture: the settings menu (from scratch on
// every present while it is open, registering its clickable regions) and the
// start hint of the first seconds of a run, both into overlay_canvas. The
// main loop calls overlay_draw before each present and hands its answer to
// video_present.
#pragma once
#include <stdint.h>

// The pulsing highlight's clock: negative reads SDL_GetTicks, otherwise this
// tick value is used (lets pictures be compared exactly).
extern int64_t overlay_pulse_ticks;

// The start hint's clock: the tick value of the run's first overlay_draw (its
// first present); 0 until then.
extern uint32_t overlay_hint_start_ticks;

// Draws this present's overlay and returns what it is (a VideoOverlay): the
// menu while it is open; otherwise the start hint until 5.5 s after the
// first present, on a canvas cleared to transparent; after that nothing,
// and the canvas is left alone. now is SDL's tick count; controller is
// nonzero while a game controller is open (the texts name its buttons then).
int overlay_draw(uint32_t now, int controller);

void overlay_draw_menu(int controller);
void overlay_draw_menu_row(int item, int y, int selected, int row);
void overlay_draw_controls();
void overlay_draw_keycap(int x, int y, const char* text, int* width);
void overlay_draw_arrow(int x, int cy, int dir, uint32_t colour);
void overlay_draw_hint(uint32_t elapsed, int controller);
