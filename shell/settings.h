// The game program's ten settings and the small text file that keeps them,
// "qlbknative.ini": where the file lives, how it is read (with range checks)
// and how it is written. The path is chosen once at start, before the window
// exists; every later change of a setting is written at once by its caller.
#pragma once
#include <stdint.h>

// The display modes, Settings.display.
enum DisplayMode {
    DisplayWindowed = 0,   // a window of window_w x window_h, centred
    DisplayBorderless = 1, // borderless fullscreen at the desktop's size
    DisplayExclusive = 2   // exclusive fullscreen at fullscreen_w x fullscreen_h
};

// The picture's aspect ratios, Settings.aspect.
enum AspectRatio {
    Aspect4x3 = 0,         // the original television shape
    Aspect16x9 = 1,
    Aspect16x10 = 2,
    AspectFill = 3,        // the picture fills the whole output
    AspectSquarePixels = 4 // 8:7, the picture's own 256 : 224 shape
};

enum {
    DISPLAY_MODE_COUNT = 3,
    ASPECT_RATIO_COUNT = 5,
    VOLUME_MAX = 150, // master volume, percent
    VOLUME_STEP = 5   // the menu's step, and what the slider rounds to
};

struct Settings {
    int32_t display;      // DisplayMode
    int32_t window_w;     // window width in windowed mode, pixels
    int32_t window_h;     // window height in windowed mode, pixels
    int32_t fullscreen_w; // exclusive fullscreen width; 0 = not chosen yet
    int32_t fullscreen_h; // exclusive fullscreen height
    int32_t aspect;       // AspectRatio
    int32_t smooth;       // 0 nearest-pixel scaling, nonzero linear
    int32_t integer;      // nonzero: whole-multiple heights, where settings_pixel_perfect_applies
    int32_t vsync;        // nonzero: wait for the display's vertical sync
    int32_t volume;       // master volume in percent, 0..VOLUME_MAX
};

// 1 when pixel-perfect (whole-multiple) scaling applies to an aspect ratio:
// only to 4:3 and square pixels; 0 for every other value.
int settings_pixel_perfect_applies(int32_t aspect);

// The one settings record of the program, starting with the defaults.
extern Settings settings;

// Full path of the settings file, fixed by settings_choose_path.
extern char settings_path[1024];

// The defaults: borderless, 960 x 720 window, fullscreen size not chosen,
// fill the output, sharp, no pixel-perfect, no vsync, volume 100.
Settings settings_defaults();

// The path rule: "<dir>/qlbknative.ini" (or "./qlbknative.ini" for an empty
// dir) when that file can be opened for appending, else the same name in the
// per-user folder "QLBKNative", else the first path anyway.
void settings_choose_path(const char* cartridge_dir);

// Reads settings_path into settings and applies the range checks; leaves
// settings untouched when the file cannot be opened.
void settings_load();

// Rewrites the whole file from settings; silently does nothing when the file
// cannot be opened.
void settings_save();
