// The game program's main function: start-up, the paced main loop and the
// orderly end of a run.
//
// One thread runs everything here. Each pass drains the events into the
// input handlers, pauses while the settings menu is open, and otherwise
// paces emulation by the sound still queued (or by a timer without a sound
// device), runs one console frame, queues its sound at the master volume,
// presents its picture and applies the automation variables (frame limit and
// key script). Before every present the loop has the overlay drawn (the menu,
// or the start hint of the first seconds) and tells the drawing what it
// needs to know of the input: whether a game controller is open. The loop
// allocates nothing.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <SDL.h>

#include "audio.h"
#include "core.h"
#include "input.h"
#include "keyscript.h"
#include "menu.h"
#include "menu_draw.h"
#include "settings.h"
#include "shell.h"
#include "video.h"

enum { SAMPLE_BUFFER_SIZE = 16384 };

// Everything the loop keeps for the whole run.
struct ShellRun {
    uint8_t* cartridge_image;  // the accepted image, owned until exit
    SDL_AudioDeviceID audio_device; // 0: no sound, timer pacing
    int32_t frame_count;       // frames emulated since start
    int32_t quit_after;        // QLBK_QUIT; 0 = no limit
    double frame_deadline;     // timer pacing: SDL ticks when the next frame is due
    int16_t sample_buffer[SAMPLE_BUFFER_SIZE];
    uint32_t frame_argb[PICTURE_WIDTH * PICTURE_HEIGHT];
};

static ShellRun run;

static void shell_open_audio()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec wanted;
    SDL_AudioSpec obtained;
    SDL_zero(wanted);
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = nullptr;
    wanted.userdata = nullptr;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device != 0) {
        run.audio_device = device;
        SDL_PauseAudioDevice(device, 0);
    }
}

// Fires the key-script entries that name the frame just emulated.
static void shell_run_key_script()
{
    KeyScriptCursor cursor = keyscript_begin(shell_env.keys);
    KeyScriptEntry entry;
    while (keyscript_next(&cursor, &entry))
        if (entry.frame == run.frame_count)
            input_handle_key(entry.scancode, keyscript_keycode(entry.scancode), 0, entry.value);
}

// Shows frame (null: the last one again) under this present's overlay.
static void shell_present(const uint32_t* frame)
{
    int overlay = overlay_draw(SDL_GetTicks(), input_controller_open());
    video_present(frame, overlay);
}

// One frame of the core with its sound taken; queued on the device if any.
static void shell_emulate_frame()
{
    core_run_frame();
    int n = apu_read_samples(run.sample_buffer, SAMPLE_BUFFER_SIZE);
    if (run.audio_device == 0 || n <= 0)
        return;
    audio_scale_samples(run.sample_buffer, n, volume_factor);
    SDL_QueueAudio(run.audio_device, run.sample_buffer, (uint32_t)n * 2);
}

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;

    shell_read_environment();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
        shell_fatal(SDL_GetError());

    shell_choose_cartridge_dir();
    int image_size = 0;
    run.cartridge_image = shell_find_cartridge(&image_size);
    core_power_on();

    if (!video_init(cartridge_dir))
        shell_fatal(SDL_GetError());
    shell_open_audio();

    run.quit_after = shell_env.quit ? (int32_t)atol(shell_env.quit) : 0;
    run.frame_deadline = (double)SDL_GetTicks();

    int keep = 1;
    while (keep) {
        int running = 1;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                running = 0;
            else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
                input_handle_key((uint32_t)event.key.keysym.scancode, event.key.keysym.sym,
                                 (uint16_t)event.key.keysym.mod, event.type == SDL_KEYDOWN);
            else
                input_handle_event(&event);
        }
        keep = overlay_quit_requested() ? 0 : running;

        if (overlay_is_open()) {
            if (run.audio_device)
                SDL_ClearQueuedAudio(run.audio_device);
            shell_present(nullptr);
            SDL_Delay(15);
            run.frame_deadline = (double)SDL_GetTicks();
            continue;
        }

        if (run.audio_device) {
            int pace = audio_pace_by_queue(SDL_GetQueuedAudioSize(run.audio_device));
            if (pace != AudioPaceRun) {
                if (pace == AudioPaceDrop)
                    SDL_ClearQueuedAudio(run.audio_device);
                SDL_Delay(1);
                continue;
            }
            shell_emulate_frame();
            run.frame_count++;
        } else {
            if (!audio_pace_by_timer((double)SDL_GetTicks(), &run.frame_deadline)) {
                SDL_Delay(1);
                continue;
            }
            run.frame_count++;
            shell_emulate_frame();
        }

        shell_convert_frame(frame_buffer, run.frame_argb);
        shell_present(run.frame_argb);

        if (run.quit_after != 0 && run.frame_count >= run.quit_after)
            keep = 0;
        shell_run_key_script();
    }

    settings_save_on_exit();
    if (shell_env.stats)
        fprintf(stderr, "frames %ld native %llu interp %llu\n", (long)run.frame_count,
                (unsigned long long)native_count, (unsigned long long)interp_count);
    SDL_Quit();
    free(run.cartridge_image);
    shell_free_environment();
    return 0;
}
