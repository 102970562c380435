// Window, renderer and presentation.
//
// The window is created windowed and then switched to the saved display mode
// by video_apply_settings, which every later change goes through as well.
// Each present uploads the whole 256 x 224 picture, places it by the aspect
// setting (optionally with whole-multiple heights), lays the overlay canvas
// over it when the caller has drawn something there (the menu dims the game
// first), and every 35th present writes a screenshot when QLBK_WINSHOT asks
// for it. Nothing here is destroyed before SDL shuts down at exit.
#include "video.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "assets.h"
#include "audio.h"
#include "platform.h"
#include "settings.h"
#include "shell.h"

SDL_Window* game_window = nullptr;
SDL_Renderer* game_renderer = nullptr;

static uint32_t overlay_pixels[OVERLAY_WIDTH * OVERLAY_HEIGHT];
Canvas overlay_canvas = {overlay_pixels, OVERLAY_WIDTH, OVERLAY_HEIGHT};
SDL_Rect overlay_rect = {0, 0, 0, 0};

DisplaySize mode_list[MODE_LIST_MAX];
int32_t mode_count = 0;

// Picture width over height by AspectRatio; 0 fills the whole output.
static const double aspect_ratios[ASPECT_RATIO_COUNT] = {
    4.0 / 3.0,  // Aspect4x3, the original television shape
    16.0 / 9.0, // Aspect16x9
    1.6,        // Aspect16x10
    0.0,        // AspectFill
    8.0 / 7.0   // AspectSquarePixels: 256 : 224
};

struct VideoState {
    SDL_Texture* picture_texture; // 256 x 224 ARGB8888, streaming
    SDL_Texture* overlay_texture; // 1280 x 720 ARGB8888, streaming, blended
    uint32_t last_frame_argb[PICTURE_WIDTH * PICTURE_HEIGHT]; // last picture given
    int winshot_read;             // QLBK_WINSHOT has been looked at
    int winshot_set;              // ... and is set
    char winshot_dir[600];        // its value
    int32_t winshot_count;        // presents counted while it is set
};

static VideoState video;

const uint8_t* overlay_icon_pixels()
{
    return game_icon_rgba;
}

SDL_Rect video_picture_rect(int ow, int oh, int aspect, int integer)
{
    SDL_Rect r = {0, 0, ow, oh};
    double ar = (aspect >= 0 && aspect < ASPECT_RATIO_COUNT) ? aspect_ratios[aspect] : 0.0;
    if (ar == 0.0)
        return r;
    int h = (int)(ow / ar + 0.5);
    int w = ow;
    if (oh < h) {
        h = oh;
        w = (int)(oh * ar + 0.5);
    }
    if (integer && settings_pixel_perfect_applies(aspect) && h > 223) {
        h = (h / 224) * 224;
        w = (int)(h * ar + 0.5);
    }
    r.x = (ow - w) / 2;
    r.y = (oh - h) / 2;
    r.w = w;
    r.h = h;
    return r;
}

SDL_Rect video_overlay_fit(int ow, int oh)
{
    SDL_Rect r;
    int b = ow * OVERLAY_HEIGHT / OVERLAY_WIDTH;
    if (oh < b) {
        int w = oh * OVERLAY_WIDTH / OVERLAY_HEIGHT;
        r.x = (ow - w) / 2;
        r.y = 0;
        r.w = w;
        r.h = oh;
    } else {
        r.x = 0;
        r.y = (oh - b) / 2;
        r.w = ow;
        r.h = b;
    }
    return r;
}

void video_set_window_icon(SDL_Window* window)
{
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        (void*)game_icon_rgba, GAME_ICON_SIZE, GAME_ICON_SIZE, 32, GAME_ICON_SIZE * 4,
        SDL_PIXELFORMAT_ABGR8888);
    if (!icon)
        return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// The distinct fullscreen sizes of display 0 at least 640 wide.
static void video_build_mode_list()
{
    mode_count = 0;
    int modes = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < modes && mode_count < MODE_LIST_MAX; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w < 640)
            continue;
        int listed = 0;
        for (int j = 0; j < mode_count; j++)
            if (mode_list[j].width == mode.w && mode_list[j].height == mode.h)
                listed = 1;
        if (listed)
            continue;
        mode_list[mode_count].width = mode.w;
        mode_list[mode_count].height = mode.h;
        mode_count++;
    }
    if (mode_count == 0) {
        mode_list[0].width = 1920;
        mode_list[0].height = 1080;
        mode_count = 1;
    }
}

// The game window, windowed at the saved size and centred.
static SDL_Window* video_create_window()
{
    return SDL_CreateWindow("Quillbrook", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            settings.window_w, settings.window_h,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
}

int video_init(const char* dir)
{
    settings_choose_path(dir);
    settings_load();

    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
        return 0;

    video_build_mode_list();
    if (settings.fullscreen_w == 0) {
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            settings.fullscreen_w = desktop.w;
            settings.fullscreen_h = desktop.h;
        } else {
            settings.fullscreen_w = mode_list[0].width;
            settings.fullscreen_h = mode_list[0].height;
        }
    }

    game_window = video_create_window();
    if (!game_window && (settings.window_w != 960 || settings.window_h != 720)) {
        // A saved size the window cannot have (above SDL's limit, say) must
        // not keep the game from starting, in any display mode: the default
        // size is taken, and the next save writes it.
        settings.window_w = 960;
        settings.window_h = 720;
        game_window = video_create_window();
    }
    if (!game_window)
        return 0;
    video_set_window_icon(game_window);

    game_renderer = SDL_CreateRenderer(game_window, -1, SDL_RENDERER_ACCELERATED);
    if (!game_renderer)
        game_renderer = SDL_CreateRenderer(game_window, -1, 0);
    if (!game_renderer)
        return 0;

    video.picture_texture = SDL_CreateTexture(game_renderer, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_STREAMING, PICTURE_WIDTH,
                                              PICTURE_HEIGHT);
    video.overlay_texture = SDL_CreateTexture(game_renderer, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_STREAMING, OVERLAY_WIDTH,
                                              OVERLAY_HEIGHT);
    if (video.overlay_texture) {
        SDL_SetTextureBlendMode(video.overlay_texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(video.overlay_texture, SDL_ScaleModeLinear);
    }

    video_apply_settings();
    SDL_GameControllerEventState(SDL_ENABLE);
    return 1;
}

void video_apply_settings()
{
    if (!game_window)
        return;
    SDL_SetWindowFullscreen(game_window, 0);
    if (settings.display == DisplayWindowed) {
        SDL_SetWindowSize(game_window, settings.window_w, settings.window_h);
        SDL_SetWindowPosition(game_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else if (settings.display == DisplayBorderless) {
        SDL_SetWindowFullscreen(game_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else { // DisplayExclusive
        SDL_DisplayMode wanted = {0, settings.fullscreen_w, settings.fullscreen_h, 0, nullptr};
        SDL_DisplayMode closest;
        if (SDL_GetClosestDisplayMode(0, &wanted, &closest))
            SDL_SetWindowDisplayMode(game_window, &closest);
        SDL_SetWindowFullscreen(game_window, SDL_WINDOW_FULLSCREEN);
    }
    if (game_renderer)
        SDL_RenderSetVSync(game_renderer, settings.vsync);
    if (video.picture_texture)
        SDL_SetTextureScaleMode(video.picture_texture,
                                settings.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    audio_set_volume_factor((float)settings.volume / 100.0f);
}

// Every 35th present while QLBK_WINSHOT is set: the output about to be shown,
// as a P6 picture "<dir>/win_NNNNN.ppm", which may also be a pipe or a
// device. Failures skip the file; a failed open or write is told on the
// error stream.
static void video_write_screenshot(int ow, int oh)
{
    if (!video.winshot_read) {
        video.winshot_read = 1;
        const char* dir = shell_env.winshot;
        if (dir) {
            video.winshot_set = 1;
            snprintf(video.winshot_dir, sizeof video.winshot_dir, "%s", dir);
        }
    }
    if (!video.winshot_set)
        return;
    video.winshot_count++;
    if (video.winshot_count % 35 != 0 || ow <= 0 || oh <= 0)
        return;

    uint32_t* pixels = (uint32_t*)malloc((size_t)ow * (size_t)oh * 4);
    if (!pixels)
        return;
    if (SDL_RenderReadPixels(game_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, ow * 4) == 0) {
        char path[600];
        int length = snprintf(path, sizeof path, "%s/win_%05d.ppm", video.winshot_dir,
                              (int)video.winshot_count);
        FILE* f = length > 0 ? platform_fopen_output(path, "wb") : nullptr;
        if (f) {
            fprintf(f, "P6\n%d %d\n255\n", ow, oh);
            for (size_t i = 0; i < (size_t)ow * (size_t)oh; i++) {
                uint8_t rgb[3] = {(uint8_t)(pixels[i] >> 16), (uint8_t)(pixels[i] >> 8),
                                  (uint8_t)pixels[i]};
                fwrite(rgb, 1, 3, f);
            }
            platform_close_output(f, path);
        }
    }
    free(pixels);
}

void video_present(const uint32_t* frame, int overlay)
{
    if (frame)
        memcpy(video.last_frame_argb, frame, sizeof video.last_frame_argb);
    if (!game_renderer)
        return;

    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(game_renderer, &ow, &oh);
    SDL_UpdateTexture(video.picture_texture, nullptr, video.last_frame_argb, PICTURE_WIDTH * 4);
    SDL_SetRenderDrawColor(game_renderer, 0, 0, 0, 255);
    SDL_RenderClear(game_renderer);
    SDL_Rect place = video_picture_rect(ow, oh, settings.aspect, settings.integer);
    SDL_RenderCopy(game_renderer, video.picture_texture, nullptr, &place);

    if (overlay != OverlayNone) {
        SDL_UpdateTexture(video.overlay_texture, nullptr, overlay_pixels, OVERLAY_WIDTH * 4);
        overlay_rect = video_overlay_fit(ow, oh);
        if (overlay == OverlayMenu) {
            SDL_SetRenderDrawBlendMode(game_renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(game_renderer, 0, 0, 0, 120);
            SDL_RenderFillRect(game_renderer, nullptr);
        }
        SDL_RenderCopy(game_renderer, video.overlay_texture, nullptr, &overlay_rect);
    }

    video_write_screenshot(ow, oh);
    SDL_RenderPresent(game_renderer);
}
