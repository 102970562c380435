// Window, renderer and presentation: the game window in its three display
// modes, the 256 x 224 picture placed with the chosen aspect ratio and
// pixel-perfect scaling, the 1280 x 720 overlay canvas fitted over it, and
// window screenshots for automated runs. What the canvas holds (the settings
// menu or the start hint) is drawn before the present by the main loop
// (menu_draw.h); this unit only shows it.
#pragma once
#include <stdint.h>

#include <SDL.h>

#include "assets.h" // GAME_ICON_SIZE, game_icon_rgba
#include "draw.h"

enum {
    PICTURE_WIDTH = 256,
    PICTURE_HEIGHT = 224,
    OVERLAY_WIDTH = 1280,
    OVERLAY_HEIGHT = 720,
    MODE_LIST_MAX = 64
};

// One fullscreen size of display 0.
struct DisplaySize {
    int32_t width;
    int32_t height;
};

extern SDL_Window* game_window;     // created once by video_init, kept until exit
extern SDL_Renderer* game_renderer; // the window's renderer, kept until exit

// 1280 x 720, straight alpha: the menu or the hint is drawn here.
extern Canvas overlay_canvas;

// Where the overlay was last shown in the renderer output (output pixels);
// all zero until the first overlay is shown.
extern SDL_Rect overlay_rect;

// Distinct fullscreen sizes of display 0 at least 640 wide, in SDL's order;
// at least one entry after video_init.
extern DisplaySize mode_list[MODE_LIST_MAX];
extern int32_t mode_count;

// What overlay_canvas holds at a present.
enum VideoOverlay {
    OverlayNone = 0, // nothing: the canvas is neither uploaded nor shown
    OverlayHint = 1, // the start hint
    OverlayMenu = 2  // the settings menu, shown over a dimmed game
};

// Chooses the settings path from dir and loads the settings, then creates the
// window, renderer and textures and applies the settings. A window that
// cannot be made at the saved windowed size is made at 960 x 720, which then
// becomes the setting. 1 on success, 0 on failure (SDL_GetError explains it).
int video_init(const char* dir);

// Applies display mode, vsync, picture filter and volume from settings.
void video_apply_settings();

// Shows one 256 x 224 ARGB picture, or the last one again when frame is null,
// with overlay_canvas over it unless overlay is OverlayNone (a VideoOverlay);
// writes QLBK_WINSHOT screenshots.
void video_present(const uint32_t* frame, int overlay);

// Makes the 64 x 64 game icon the window's icon.
void video_set_window_icon(SDL_Window* window);

// The 64 x 64 game icon, R, G, B, A bytes per pixel, rows top-down.
const uint8_t* overlay_icon_pixels();

// Where the picture goes in an ow x oh output for an aspect setting (an
// AspectRatio) and the pixel-perfect flag.
SDL_Rect video_picture_rect(int ow, int oh, int aspect, int integer);

// The 16:9 overlay fitted and centred in an ow x oh output.
SDL_Rect video_overlay_fit(int ow, int oh);
