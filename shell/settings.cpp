// Settings file: the record with its defaults, the rule that places the file
// beside the cartridge image (or in the per-user folder when that directory
// is not writable), the line reader with its range checks, and the writer.
// Read once at start; written by whoever changes a setting, and at exit.
// Paths are UTF-8 (the cartridge directory, SDL's per-user folder) and are
// opened through the platform layer.
#include "settings.h"

#include <stdio.h>
#include <string.h>

#include <SDL.h>

#include "platform.h"

//                                         display window     fullscreen aspect smooth integer vsync volume
static const Settings settings_default_values = {1, 960, 720, 0, 0, 3, 0, 0, 0, 100};

Settings settings = settings_default_values;
char settings_path[1024];

Settings settings_defaults()
{
    return settings_default_values;
}

void settings_choose_path(const char* cartridge_dir)
{
    const char* dir = (cartridge_dir && cartridge_dir[0]) ? cartridge_dir : ".";
    snprintf(settings_path, sizeof settings_path, "%s/qlbknative.ini", dir);

    // Opening for appending tells whether we may write here, and creates an
    // empty file on the first start.
    FILE* probe = platform_fopen(settings_path, "a");
    if (probe) {
        fclose(probe);
        return;
    }
    char* pref = SDL_GetPrefPath("QLBKNative", "QLBKNative");
    if (pref) {
        snprintf(settings_path, sizeof settings_path, "%sqlbknative.ini", pref);
        SDL_free(pref);
    }
}

// One line of the file; lines that match neither form are ignored.
static void settings_apply_line(const char* line)
{
    char key[64];
    int a = 0;
    int b = 0;
    if (sscanf(line, "%63[^=]=%dx%d", key, &a, &b) == 3) {
        if (strcmp(key, "window") == 0) {
            settings.window_w = a;
            settings.window_h = b;
        } else if (strcmp(key, "fullscreen_res") == 0) {
            settings.fullscreen_w = a;
            settings.fullscreen_h = b;
        }
        return;
    }
    if (sscanf(line, "%63[^=]=%d", key, &a) != 2)
        return;
    if (strcmp(key, "display") == 0)
        settings.display = a;
    else if (strcmp(key, "aspect") == 0)
        settings.aspect = a;
    else if (strcmp(key, "smooth") == 0)
        settings.smooth = a;
    else if (strcmp(key, "integer") == 0)
        settings.integer = a;
    else if (strcmp(key, "vsync") == 0)
        settings.vsync = a;
    else if (strcmp(key, "volume") == 0)
        settings.volume = a;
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

    if ((uint32_t)settings.display > 2)
        settings.display = 0;
    if ((uint32_t)settings.aspect > 4)
        settings.aspect = 0;
    if ((uint32_t)settings.volume > 150)
        settings.volume = 100;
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
