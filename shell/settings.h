// The game program's ten settings and the small text file that keeps them,
// "qlbknative.ini": where the file lives, how it is read (with range checks)
// and how it is written. The path is chosen once at start, before the window
// exists; every later change of a setting is written at once by its caller.
#pragma once
#include <stdint.h>

struct Settings {
    int32_t display;      // 0 windowed, 1 borderless fullscreen, 2 exclusive fullscreen
    int32_t window_w;     // window width in windowed mode, pixels
    int32_t window_h;     // window height in windowed mode, pixels
    int32_t fullscreen_w; // exclusive fullscreen width; 0 = not chosen yet
    int32_t fullscreen_h; // exclusive fullscreen height
    int32_t aspect;       // 0 4:3, 1 16:9, 2 16:10, 3 fill the output, 4 square pixels
    int32_t smooth;       // 0 nearest-pixel scaling, nonzero linear
    int32_t integer;      // nonzero: whole-multiple heights (aspect 0 or 4 only)
    int32_t vsync;        // nonzero: wait for the display's vertical sync
    int32_t volume;       // master volume in percent, 0..150
};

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
