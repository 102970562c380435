// Settings file: the record with its defaults, the rule that places the file
// beside the cartridge image (or in the per-user folder when that directory
// is not writable), the line reader with its range checks, and the writer.
// Read once at start; written by whoever changes a setting, and at exit.
// Paths are UTF-8 (the cartridge directory, SDL's per-user folder) and are
// opened through the platform layer.
#include "settings.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL.h>

#include "contract.h"
#include "platform.h"

static const Settings settings_default_values = {
    DisplayBorderless, // display
    960, 720,          // window
    0, 0,              // fullscreen size: not chosen yet
    AspectFill,        // aspect
    0,                 // smooth
    0,                 // integer
    0,                 // vsync
    100,               // volume
};

Settings settings = settings_default_values;
char settings_path[1024];

Settings settings_defaults()
{
    return settings_default_values;
}

int settings_pixel_perfect_applies(int32_t aspect)
{
    return aspect == Aspect4x3 || aspect == AspectSquarePixels;
}

void settings_choose_path(const char* cartridge_dir)
{
    const char* dir = (cartridge_dir && cartridge_dir[0]) ? cartridge_dir : ".";
    snprintf(settings_path, sizeof settings_path, "%s/" QLBK_SETTINGS_FILE, dir);

    // Opening for appending tells whether we may write here, and creates an
    // empty file on the first start.
    FILE* probe = platform_fopen(settings_path, "a");
    if (probe) {
        fclose(probe);
        return;
    }
    char* pref = SDL_GetPrefPath(QLBK_PER_USER_NAME, QLBK_PER_USER_NAME);
    if (pref) {
        snprintf(settings_path, sizeof settings_path, "%s" QLBK_SETTINGS_FILE, pref);
        SDL_free(pref);
    }
}

// What a number outside int32 is read as: a value that fails the range
// check of display, aspect, volume and the window size, so those fields get
// what the check gives for a bad value. (scanf's %d leaves such a number
// undefined; glibc and the Windows runtime read it differently.)
enum { SETTINGS_OUT_OF_RANGE = -1 };

// A number as scanf's %d would read it: blanks skipped, an optional sign, at
// least one decimal digit. 1 with the value (SETTINGS_OUT_OF_RANGE and
// *in_range 0 when it lies outside int32) and *end after the digits; 0 when
// there is no number.
static int settings_read_number(const char* text, int32_t* value, int* in_range,
                                const char** end)
{
    char* stop = nullptr;
    errno = 0;
    long long n = strtoll(text, &stop, 10);
    if (stop == text)
        return 0;
    *in_range = errno != ERANGE && n >= INT32_MIN && n <= INT32_MAX;
    *value = *in_range ? (int32_t)n : SETTINGS_OUT_OF_RANGE;
    *end = stop;
    return 1;
}

// One line of the file, in the forms key=N and key=NxM; the key is 1 to 63
// characters before the first "=". Lines that match neither form are
// ignored, and so is a number outside int32 for a field without a range
// check (fullscreen_res, smooth, integer, vsync), which keeps its value.
static void settings_apply_line(const char* line)
{
    const char* equals = strchr(line, '=');
    size_t key_length = equals ? (size_t)(equals - line) : 0;
    if (key_length == 0 || key_length > 63)
        return;
    char key[64];
    memcpy(key, line, key_length);
    key[key_length] = 0;

    int32_t a = 0;
    int32_t b = 0;
    int a_in_range = 0;
    int b_in_range = 0;
    const char* end = nullptr;
    if (!settings_read_number(equals + 1, &a, &a_in_range, &end))
        return;
    if (*end == 'x' && settings_read_number(end + 1, &b, &b_in_range, &end)) {
        if (strcmp(key, "window") == 0) {
            settings.window_w = a;
            settings.window_h = b;
        } else if (strcmp(key, "fullscreen_res") == 0 && a_in_range && b_in_range) {
            settings.fullscreen_w = a;
            settings.fullscreen_h = b;
        }
        return;
    }
    if (strcmp(key, "display") == 0)
        settings.display = a;
    else if (strcmp(key, "aspect") == 0)
        settings.aspect = a;
    else if (strcmp(key, "volume") == 0)
        settings.volume = a;
    else if (!a_in_range)
        return;
    else if (strcmp(key, "smooth") == 0)
        settings.smooth = a;
    else if (strcmp(key, "integer") == 0)
        settings.integer = a;
    else if (strcmp(key, "vsync") == 0)
        settings.vsync = a;
}

void settings_load()
{
    FILE* f = platform_fopen(settings_path, "r");
    if (!f)
        return;
    char line[256];
    while (fgets(line, sizeof line, f))
        settings_apply_line(line);
    fclose(f);

    // Compared unsigned, so negative values are out of range too.
    if ((uint32_t)settings.display >= DISPLAY_MODE_COUNT)
        settings.display = DisplayWindowed;
    if ((uint32_t)settings.aspect >= ASPECT_RATIO_COUNT)
        settings.aspect = Aspect4x3;
    if ((uint32_t)settings.volume > VOLUME_MAX)
        settings.volume = settings_default_values.volume;
    if (settings.window_w <= 319 || settings.window_h <= 199) {
        settings.window_w = 960;
        settings.window_h = 720;
    }
}

void settings_save()
{
    FILE* f = platform_fopen(settings_path, "w");
    if (!f)
        return;
    fprintf(f, "; Quillbrook native - settings (F12 in game)\n");
    fprintf(f,
            "display=%d\nwindow=%dx%d\nfullscreen_res=%dx%d\naspect=%d\n"
            "smooth=%d\ninteger=%d\nvsync=%d\nvolume=%d\n",
            (int)settings.display, (int)settings.window_w, (int)settings.window_h,
            (int)settings.fullscreen_w, (int)settings.fullscreen_h,
            (int)settings.aspect, (int)settings.smooth, (int)settings.integer,
            (int)settings.vsync, (int)settings.volume);
    fclose(f);
}
