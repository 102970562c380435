// The setup program's frame and page layouts (pages.cpp).
#pragma once
#include <stdint.h>

// Redraws setup_canvas for the current page, from the backdrop up, and
// refills the hit regions in drawing order. ticks (milliseconds) turn the
// installing page's spinner.
void setup_draw_frame(uint32_t ticks);
