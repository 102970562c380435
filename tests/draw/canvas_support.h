// Small helpers for the drawing tests: a canvas inside a guarded buffer (so a
// write outside the canvas is caught), and a tiny font with known bytes.
#pragma once
#include <stdint.h>
#include <vector>

#include "draw.h"

// A width x height canvas filled with one colour, with guard pixels on both
// sides of its memory that no routine may touch.
struct GuardedCanvas {
    std::vector<uint32_t> memory;
    Canvas canvas;
};

enum { CANVAS_GUARD = 4096 };
const uint32_t GUARD_PIXEL = 0x5A5A5A5Au;

inline void guarded_canvas_init(GuardedCanvas* g, int width, int height, uint32_t fill)
{
    g->memory.assign((size_t)width * height + 2 * CANVAS_GUARD, GUARD_PIXEL);
    for (int i = 0; i < width * height; i++)
        g->memory[CANVAS_GUARD + i] = fill;
    g->canvas.pixels = g->memory.data() + CANVAS_GUARD;
    g->canvas.width = width;
    g->canvas.height = height;
}

inline bool guarded_canvas_guards_intact(const GuardedCanvas* g)
{
    size_t inner = (size_t)g->canvas.width * g->canvas.height;
    for (size_t i = 0; i < CANVAS_GUARD; i++) {
        if (g->memory[i] != GUARD_PIXEL || g->memory[CANVAS_GUARD + inner + i] != GUARD_PIXEL)
            return false;
    }
    return true;
}

inline uint32_t canvas_at(const Canvas* c, int x, int y)
{
    return c->pixels[y * c->width + x];
}
