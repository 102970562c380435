// The setup program's start-up, event loop and orderly end.
//
// Everything here runs on the interface thread. The loop drains the events,
// notices a finished install or removal worker, redraws the canvas when
// something may have changed (after events, while installing, while taking
// screenshots), uploads and presents it every iteration, performs one
// scripted action every tenth iteration when SETUP_SCRIPT is set (held back
// while the install runs), and otherwise sleeps in SDL_WaitEventTimeout
// until the next event or at most 250 ms; that event is left in the queue
// for the next iteration's drain. While a removal runs on its worker the
// loop draws and answers in iterations that count as the one that started
// it; the worker ends with an event of its own, so that its page follows at
// once.
#include "setup.h"

#include <stdlib.h>
#include <string.h>

#include "actions.h"
#include "ascii.h"
#include "assets.h"
#include "handoff.h"
#include "install.h"
#include "music.h"
#include "pages.h"
#include "platform.h"
#include "uninstall.h"
#include "verify.h"
#include "widgets.h"

int32_t uninstall_mode;
int32_t setup_quit_requested;
int32_t setup_page = PagePickGame;
int32_t redraw_count;
int32_t setup_frame_count;
int32_t hover_x = -1, hover_y = -1;
std::atomic<int32_t> music_on{1};
SDL_AudioDeviceID music_device;
SDL_Thread* install_worker;
SDL_Thread* removal_worker;
std::atomic<int32_t> removal_done{0};
int32_t desktop_shortcut = 1;
int32_t start_menu_shortcut = 1;
SDL_Window* setup_window;
SDL_Renderer* setup_renderer;
SDL_Texture* setup_texture;
Canvas setup_canvas;
uint32_t backdrop_argb[SETUP_WIDTH * SETUP_HEIGHT];
uint32_t setup_icon_argb[SETUP_ICON_SIZE * SETUP_ICON_SIZE];

static uint32_t setup_canvas_pixels[SETUP_WIDTH * SETUP_HEIGHT];

SetupEnvironment setup_env;

// What is left of the SETUP_SCRIPT list (inside setup_env.script), null once
// it is used up or when there is none.
static const char* setup_script_left;

void setup_prepare_pictures()
{
    for (int i = 0; i < SETUP_WIDTH * SETUP_HEIGHT; i++) {
        const uint8_t* p = &backdrop_rgb[i * 3];
        backdrop_argb[i] = 0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    for (int i = 0; i < SETUP_ICON_SIZE * SETUP_ICON_SIZE; i++) {
        const uint8_t* p = &setup_icon_rgba[i * 4];
        setup_icon_argb[i] =
            (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    setup_canvas = Canvas{setup_canvas_pixels, SETUP_WIDTH, SETUP_HEIGHT};
}

int setup_is_uninstall_mode(int argc, char** argv)
{
    if (argc <= 0 || !argv || !argv[0])
        return 0;
    const char* base = argv[0];
    for (const char* p = argv[0]; *p; p++)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    if (ascii_equal_nocase(base, SETUP_UNINSTALLER_FILE))
        return 1;
    for (int i = 1; i < argc; i++)
        if (argv[i] && (ascii_equal_nocase(argv[i], "/uninstall") ||
                        ascii_equal_nocase(argv[i], "--uninstall")))
            return 1;
    return 0;
}

void setup_default_install_folder(char* out, int size)
{
    if (size <= 0)
        return;
    char appdata[780];
    setup_known_folder(PLATFORM_FOLDER_LOCAL_APPDATA, appdata);
    int n = snprintf(out, (size_t)size, "%s" PLATFORM_SEP "Programs" PLATFORM_SEP "%s", appdata,
                     SETUP_TITLE);
    if (!appdata[0] || n < 0 || n >= size)
        out[0] = 0;
}

void ui_map_mouse(int x, int y, int* out_x, int* out_y)
{
    int w = 0, h = 0;
    if (setup_window)
        SDL_GetWindowSize(setup_window, &w, &h);
    int32_t mx = (int32_t)x * SETUP_WIDTH;
    int32_t my = (int32_t)y * SETUP_HEIGHT;
    if (w != 0)
        mx /= w;
    if (h != 0)
        my /= h;
    *out_x = mx;
    *out_y = my;
}

void ui_default_action()
{
    for (int i = 0; i < setup_hit_count; i++) {
        int32_t a = setup_hit_regions[i].action;
        if (a == ActionNext || a == ActionStartInstall || a == ActionPlayNow ||
            a == ActionRemove || (a == ActionQuit && setup_page == PageRemoved)) {
            setup_do_action(a);
            return;
        }
    }
}

void setup_handle_event(SDL_Event* e)
{
    switch (e->type) {
    case SDL_QUIT:
        setup_quit_requested = 1;
        break;
    case SDL_KEYDOWN:
        switch (e->key.keysym.sym) {
        case SDLK_m:
            setup_do_action(ActionToggleMusic);
            break;
        case SDLK_ESCAPE:
            if (setup_page == PageVerdict || setup_page == PageLocation)
                setup_do_action(ActionBack);
            else if (setup_page != PageInstalling)
                setup_quit_requested = 1;
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            ui_default_action();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEMOTION:
        ui_map_mouse(e->motion.x, e->motion.y, &hover_x, &hover_y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e->button.button == SDL_BUTTON_LEFT) {
            int x, y;
            ui_map_mouse(e->button.x, e->button.y, &x, &y);
            int32_t action = ui_hit_test(x, y);
            if (action != 0)
                setup_do_action(action);
        }
        break;
    case SDL_DROPFILE:
        if ((setup_page == PagePickGame || setup_page == PageVerdict) &&
            e->drop.file && e->drop.file[0]) {
            rom_verify(e->drop.file);
            setup_page = PageVerdict;
        }
        SDL_free(e->drop.file);
        break;
    default:
        break;
    }
    redraw_count = 2;
}

void setup_write_screenshot(const char* folder)
{
    char path[600];
    snprintf(path, sizeof path, "%s/shot_%04ld_s%d.ppm", folder, (long)setup_frame_count,
             (int)setup_page);
    // A shot may be a pipe or a device too; failures are told on the error
    // stream.
    FILE* f = platform_fopen_output(path, "wb");
    if (!f)
        return;
    fprintf(f, "P6 %d %d 255\n", SETUP_WIDTH, SETUP_HEIGHT);
    uint8_t row[SETUP_WIDTH * 3];
    for (int y = 0; y < SETUP_HEIGHT; y++) {
        const uint32_t* src = &setup_canvas.pixels[y * SETUP_WIDTH];
        for (int x = 0; x < SETUP_WIDTH; x++) {
            row[x * 3 + 0] = (uint8_t)(src[x] >> 16);
            row[x * 3 + 1] = (uint8_t)(src[x] >> 8);
            row[x * 3 + 2] = (uint8_t)src[x];
        }
        fwrite(row, 1, sizeof row, f);
    }
    platform_close_output(f, path);
}

void setup_free_environment()
{
    free(setup_env.wav);
    free(setup_env.nomusic);
    free(setup_env.autopick);
    free(setup_env.shot);
    free(setup_env.script);
    setup_env = SetupEnvironment();
    setup_script_left = nullptr;
}

void setup_read_environment()
{
    // SDL_getenv cannot be used: on Windows it reads the ANSI block, so a
    // path outside its code page arrives broken, and it answers "not set"
    // for an empty value.
    setup_free_environment();
    setup_env.wav = platform_env_copy("SETUP_WAV");
    setup_env.nomusic = platform_env_copy("SETUP_NOMUSIC");
    setup_env.autopick = platform_env_copy("SETUP_AUTOPICK");
    setup_env.shot = platform_env_copy("SETUP_SHOT");
    setup_env.script = platform_env_copy("SETUP_SCRIPT");
    setup_script_left = setup_env.script;
}

int setup_frame_limit_reached()
{
    char* frames = platform_env_copy("SETUP_FRAMES");
    int reached = frames && setup_frame_count >= atol(frames);
    free(frames);
    return reached;
}

// One step of the SETUP_SCRIPT list: the number at its head, then the list
// moves past the next comma (or is used up).
static void setup_script_step()
{
    int32_t action = setup_script_next(&setup_script_left);
    if (action != 0)
        setup_do_action(action);
}

// Window, renderer and streaming texture; 0 when any of them cannot be made.
static int setup_open_window()
{
    char title[160];
    snprintf(title, sizeof title, "%s - %s", SETUP_TITLE, uninstall_mode ? "Uninstall" : "Setup");
    setup_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    SETUP_WIDTH, SETUP_HEIGHT, SDL_WINDOW_ALLOW_HIGHDPI);
    if (!setup_window)
        return 0;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        setup_icon_argb, SETUP_ICON_SIZE, SETUP_ICON_SIZE, 32, SETUP_ICON_SIZE * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (icon) {
        SDL_SetWindowIcon(setup_window, icon);
        SDL_FreeSurface(icon);
    }
    SDL_SetHint("SDL_RENDER_SCALE_QUALITY", "1");
    setup_renderer = SDL_CreateRenderer(setup_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!setup_renderer)
        setup_renderer = SDL_CreateRenderer(setup_window, -1, SDL_RENDERER_SOFTWARE);
    if (!setup_renderer)
        return 0;
    setup_texture = SDL_CreateTexture(setup_renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, SETUP_WIDTH, SETUP_HEIGHT);
    return setup_texture != nullptr;
}

static void setup_close_window()
{
    if (setup_renderer)
        SDL_DestroyRenderer(setup_renderer); // frees the texture with it
    if (setup_window)
        SDL_DestroyWindow(setup_window);
    setup_texture = nullptr;
    setup_renderer = nullptr;
    setup_window = nullptr;
}

// The music device: silent (music_device 0) when anything fails.
static void setup_open_music()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 44100;
    want.format = AUDIO_F32LSB;
    want.channels = 2;
    want.samples = 2048;
    want.callback = music_audio_callback;
    SDL_AudioSpec have;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id != 0) {
        music_device = id;
        SDL_PauseAudioDevice(id, 0);
    }
}

static void setup_present()
{
    SDL_UpdateTexture(setup_texture, nullptr, setup_canvas.pixels, SETUP_WIDTH * 4);
    SDL_RenderClear(setup_renderer);
    SDL_RenderCopy(setup_renderer, setup_texture, nullptr, nullptr);
    SDL_RenderPresent(setup_renderer);
}

int setup_wait_for_event(int timeout_ms)
{
    // The event stays where it is. Taking it and pushing it back would put
    // it behind the marker that ends SDL_PollEvent's pass over the queue, so
    // the next drain would stop before it, the next wait would return it at
    // once, and so on: a lone event arriving while idle (the quit that
    // SIGTERM or the window manager's close sends) would never be handled,
    // and the loop would spin.
    return SDL_WaitEventTimeout(nullptr, timeout_ms);
}

int setup_join_finished_worker()
{
    if (setup_page == PageInstalling && install_worker) {
        int32_t status = install_job.status.load();
        if (status == InstallDone || status == InstallFailed) {
            SDL_WaitThread(install_worker, nullptr);
            install_worker = nullptr;
            setup_page = status == InstallDone ? PageDone : PageFailed;
            setup_detect_install();
            redraw_count = 2;
            return 1;
        }
    }
    if (removal_worker && removal_done.load()) {
        // The removal found the install again as its last step.
        SDL_WaitThread(removal_worker, nullptr);
        removal_worker = nullptr;
        setup_page = PageRemoved;
        redraw_count = 2;
        return 1;
    }
    return 0;
}

static void setup_run_loop()
{
    for (;;) {
        if (setup_quit_requested)
            break;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            setup_handle_event(&e);

        setup_join_finished_worker();
        const int removing = removal_worker != nullptr;

        if (redraw_count > 0 || setup_page == PageInstalling || setup_env.shot) {
            setup_draw_frame(SDL_GetTicks());
            if (redraw_count > 0)
                redraw_count--;
        }
        setup_present();

        // While a removal runs (it may wait for another setup to let go of
        // the lock), the loop goes on drawing and answering in iterations of
        // the one whose step started it: no step, no screenshot, no frame
        // counted, so that the script and the frame limit go on as if the
        // removal took no time. The removal's closing event ends the wait.
        if (removing) {
            setup_wait_for_event(250);
            continue;
        }

        // A scripted step waits while the install worker runs: the worker
        // reads the folder, the options and the image that steps could
        // change, so the script goes on once the worker has been joined.
        if (setup_script_left && setup_frame_count % 10 == 9) {
            if (!install_worker)
                setup_script_step();
            redraw_count = 2;
        } else if (setup_env.shot && setup_frame_count % 10 == 8) {
            setup_write_screenshot(setup_env.shot);
        }

        if (setup_frame_limit_reached()) {
            setup_quit_requested = 1;
            break;
        }
        if (setup_quit_requested)
            break;
        setup_frame_count++;

        if (redraw_count == 0 && setup_page != PageInstalling && !setup_env.shot &&
            !setup_script_left)
            setup_wait_for_event(250);
    }
}

int setup_main(int argc, char** argv)
{
    uninstall_mode = setup_is_uninstall_mode(argc, argv);
    platform_set_dpi_aware();

    setup_read_environment();
    if (setup_env.wav) {
        music_render_to_file(setup_env.wav);
        setup_free_environment();
        return 0;
    }

    // Where its own file cannot go while it runs, the uninstaller hands the
    // removal to a copy of itself in the temporary folder and ends here.
    if (uninstall_mode && handoff_start(argc, argv)) {
        setup_free_environment();
        return 0;
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        setup_free_environment();
        return 1;
    }
    setup_prepare_pictures();
    if (!setup_open_window()) {
        // Without a renderer or texture nothing can be shown: end as for a
        // window that cannot be made.
        setup_close_window();
        SDL_Quit();
        setup_free_environment();
        return 1;
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

    setup_default_install_folder(install_job.folder, sizeof install_job.folder);
    setup_detect_install();
    music_parse_song();
    if (!setup_env.nomusic)
        setup_open_music();

    setup_page = uninstall_mode ? PageConfirmRemove : PagePickGame;
    if (setup_env.autopick && setup_env.autopick[0]) {
        rom_verify(setup_env.autopick);
        setup_page = PageVerdict;
    }
    redraw_count = 2;
    setup_frame_count = 0;

    setup_run_loop();

    if (install_worker) {
        SDL_WaitThread(install_worker, nullptr);
        install_worker = nullptr;
    }
    if (removal_worker) {
        SDL_WaitThread(removal_worker, nullptr);
        removal_worker = nullptr;
    }
    if (music_device != 0) {
        SDL_CloseAudioDevice(music_device);
        music_device = 0;
    }
    setup_close_window();
    SDL_Quit();
    setup_free_environment();
    // Last: the uninstaller's copy in the temporary folder has its own file
    // deleted once the program has ended.
    if (uninstall_mode)
        handoff_end();
    return 0;
}
