// Bytes as the settings file (qlbknative.ini), read by settings_load into
// the default record, as at the game program's start.
//
// What must hold beyond "no crash":
// - after every load the range checks hold: display 0-2, aspect 0-4, volume
//   0-150, the window at least 320 x 200;
// - settings_save of the loaded record, then settings_load into a record
//   whose every field is out of range, gives the loaded record back.
#include "settings.h"
#include "fuzz_fail.h"
#include "fuzz_scratch.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    (void)argv;
    // The file is written and read four times a run.
    snprintf(settings_path, sizeof settings_path, "%s", fuzz_scratch_file("settings", ".ini"));
    return 0;
}

static void settings_check_ranges(const char* when)
{
    const Settings& s = settings;
    if (s.display < 0 || s.display > 2 || s.aspect < 0 || s.aspect > 4 || s.volume < 0 || s.volume > 150 ||
        s.window_w < 320 || s.window_h < 200)
        fuzz_fail("%s: display %d aspect %d volume %d window %dx%d", when, (int)s.display, (int)s.aspect,
                  (int)s.volume, (int)s.window_w, (int)s.window_h);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(settings_path, "wb");
    if (!f)
        fuzz_fail("cannot write %s", settings_path);
    if (size > 0 && fwrite(data, 1, size, f) != size)
        fuzz_fail("cannot write %s", settings_path);
    fclose(f);

    settings = settings_defaults();
    settings_load();
    settings_check_ranges("after loading the input");
    const Settings loaded = settings;

    settings_save();
    // every field out of range and unlike the saved value before the second
    // load, so that a field the file fails to set shows
    auto other = [](int32_t v) { return v == -7 ? (int32_t)-8 : (int32_t)-7; };
    settings.display = other(loaded.display);
    settings.window_w = other(loaded.window_w);
    settings.window_h = other(loaded.window_h);
    settings.fullscreen_w = other(loaded.fullscreen_w);
    settings.fullscreen_h = other(loaded.fullscreen_h);
    settings.aspect = other(loaded.aspect);
    settings.smooth = other(loaded.smooth);
    settings.integer = other(loaded.integer);
    settings.vsync = other(loaded.vsync);
    settings.volume = other(loaded.volume);
    settings_load();
    settings_check_ranges("after saving and loading again");
    const Settings& again = settings;
    const int32_t a[10] = {loaded.display, loaded.window_w, loaded.window_h, loaded.fullscreen_w, loaded.fullscreen_h,
                           loaded.aspect, loaded.smooth, loaded.integer, loaded.vsync, loaded.volume};
    const int32_t b[10] = {again.display, again.window_w, again.window_h, again.fullscreen_w, again.fullscreen_h,
                           again.aspect, again.smooth, again.integer, again.vsync, again.volume};
    const char* names[10] = {"display", "window_w", "window_h", "fullscreen_w", "fullscreen_h",
                             "aspect", "smooth", "integer", "vsync", "volume"};
    for (int i = 0; i < 10; i++)
        if (a[i] != b[i])
            fuzz_fail("%s was %d, saved and loaded it is %d", names[i], (int)a[i], (int)b[i]);
    return 0;
}
