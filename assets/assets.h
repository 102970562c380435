// The data both programs embed at build time (besides the fonts, which live
// with the drawing toolkit): the two window icons, the setup's backdrop and
// the README that the setup installs. All read-only, never freed.
#pragma once
#include <stdint.h>

enum {
    GAME_ICON_SIZE = 64,     // game_icon_rgba is 64 x 64
    SETUP_ICON_SIZE = 112,   // setup_icon_rgba is 112 x 112
    BACKDROP_WIDTH = 1024,   // backdrop_rgb is 1024 x 576
    BACKDROP_HEIGHT = 576,
    README_TEXT_BYTES = 1427 // readme_text, ASCII with LF line ends, final LF
};

// The game program's window icon and menu-header picture: 4 bytes R, G, B, A
// per pixel, rows top-down.
extern const uint8_t game_icon_rgba[GAME_ICON_SIZE * GAME_ICON_SIZE * 4];

// The setup program's window icon: R, G, B, A per pixel, rows top-down.
extern const uint8_t setup_icon_rgba[SETUP_ICON_SIZE * SETUP_ICON_SIZE * 4];

// The setup program's backdrop: R, G, B per pixel, rows top-down.
extern const uint8_t backdrop_rgb[BACKDROP_WIDTH * BACKDROP_HEIGHT * 3];

// README.txt of an install, written byte for byte (no terminating zero).
extern const uint8_t readme_text[README_TEXT_BYTES];
