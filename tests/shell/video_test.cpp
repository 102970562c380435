// Presentation: where the picture and the overlay go for every worked output
// size, and a real present through SDL's dummy video driver with its
// window screenshot.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <SDL.h>

#include "audio.h"
#include "contract.h"
#include "files.h"
#include "input.h"
#include "menu.h"
#include "menu_draw.h"
#include "settings.h"
#include "shell.h"
#include "system.h"
#include "video.h"

namespace {

struct PictureCase {
    int ow, oh, aspect, integer;
    SDL_Rect expected;
};

std::string rect_text(const SDL_Rect& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
           ", " + std::to_string(r.h) + ")";
}

TEST(PresentationRect, WorkedPicturePlacements)
{
    const PictureCase cases[] = {
        // 1920 x 1080 output
        {1920, 1080, Aspect4x3, 0, {240, 0, 1440, 1080}},
        {1920, 1080, Aspect4x3, 1, {362, 92, 1195, 896}}, // pixel-perfect (4 x 224 rows)
        {1920, 1080, Aspect16x9, 0, {0, 0, 1920, 1080}},  // fills it
        {1920, 1080, Aspect16x9, 1, {0, 0, 1920, 1080}},  // pixel-perfect ignored
        {1920, 1080, AspectSquarePixels, 0, {343, 0, 1234, 1080}},
        {1920, 1080, AspectSquarePixels, 1, {448, 92, 1024, 896}}, // pixel-perfect
        {1920, 1080, AspectFill, 0, {0, 0, 1920, 1080}},
        {1920, 1080, AspectFill, 1, {0, 0, 1920, 1080}}, // pixel-perfect ignored
        // other outputs
        {800, 600, Aspect16x9, 0, {0, 75, 800, 450}},
        {1280, 720, Aspect16x10, 0, {64, 0, 1152, 720}},
        {1280, 720, Aspect16x10, 1, {64, 0, 1152, 720}}, // pixel-perfect ignored
        {960, 720, Aspect4x3, 1, {32, 24, 896, 672}},    // pixel-perfect
        {300, 200, Aspect4x3, 0, {16, 0, 267, 200}},
        {300, 200, Aspect4x3, 1, {16, 0, 267, 200}}, // fitted height 200 <= 223: unchanged
        {512, 448, AspectFill, 0, {0, 0, 512, 448}},
    };
    for (const PictureCase& c : cases) {
        SDL_Rect got = video_picture_rect(c.ow, c.oh, c.aspect, c.integer);
        EXPECT_TRUE(got.x == c.expected.x && got.y == c.expected.y && got.w == c.expected.w &&
                    got.h == c.expected.h)
            << c.ow << " x " << c.oh << " aspect " << c.aspect << " integer " << c.integer
            << ": got " << rect_text(got) << ", expected " << rect_text(c.expected);
    }
}

TEST(PresentationRect, OverlayFitsSixteenByNine)
{
    const struct {
        int ow, oh;
        SDL_Rect expected;
    } cases[] = {
        {1920, 1080, {0, 0, 1920, 1080}},
        {1024, 768, {0, 96, 1024, 576}},
        {2560, 1080, {320, 0, 1920, 1080}},
        {1366, 768, {0, 0, 1366, 768}},
        {1280, 720, {0, 0, 1280, 720}},
        {512, 448, {0, 80, 512, 288}},
    };
    for (const auto& c : cases) {
        SDL_Rect got = video_overlay_fit(c.ow, c.oh);
        EXPECT_TRUE(got.x == c.expected.x && got.y == c.expected.y && got.w == c.expected.w &&
                    got.h == c.expected.h)
            << c.ow << " x " << c.oh << ": got " << rect_text(got) << ", expected "
            << rect_text(c.expected);
    }
}

TEST(PresentationRect, ApplyWithoutAWindowDoesNothing)
{
    ASSERT_EQ(game_window, nullptr);
    audio_set_volume_factor(1.0f);
    settings.volume = 40;
    video_apply_settings();
    EXPECT_EQ(volume_factor, 1.0f);
    settings = settings_defaults();
}

// Reads a P6 file: width, height and RGB bytes; false when malformed.
bool read_ppm(const std::string& path, int* w, int* h, std::string* rgb)
{
    std::string data = test_read_file(path);
    int consumed = 0;
    int maxval = 0;
    if (sscanf(data.c_str(), "P6\n%d %d\n%d\n%n", w, h, &maxval, &consumed) != 3 || consumed == 0)
        return false;
    if (maxval != 255)
        return false;
    *rgb = data.substr((size_t)consumed);
    return rgb->size() == (size_t)(*w) * (size_t)(*h) * 3;
}

uint32_t ppm_pixel(const std::string& rgb, int w, int x, int y)
{
    size_t i = ((size_t)y * (size_t)w + (size_t)x) * 3;
    return ((uint32_t)(uint8_t)rgb[i] << 16) | ((uint32_t)(uint8_t)rgb[i + 1] << 8) |
           (uint32_t)(uint8_t)rgb[i + 2];
}

// A recognisable picture: colour by 16 x 16 block.
uint32_t test_picture_pixel(int x, int y)
{
    return 0xFF000000u | ((uint32_t)(x * 255 / 255) << 16) | ((uint32_t)(y & 0xFF) << 8) |
           (uint32_t)(((x / 16) + (y / 16)) % 2 ? 0xC0 : 0x20);
}

// One present as the main loop makes it: this present's overlay drawn, then
// the frame shown under it.
void present(const uint32_t* frame)
{
    video_present(frame, overlay_draw(SDL_GetTicks(), input_controller_open()));
}

TEST(Presentation, DummyDriverWindowedPresentAndScreenshots)
{
    ScratchDir dir;
    ScratchDir shots;
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    test_set_env("QLBK_WINSHOT", shots.path.c_str());
    shell_read_environment();
    test_write_file(dir.file(QLBK_SETTINGS_FILE),
                    "display=0\nwindow=512x448\naspect=3\nvolume=150\nfullscreen_res=0x0\n");
    std::string cart = dir.path + "/";
    ASSERT_EQ(video_init(cart.c_str()), 1) << SDL_GetError();
    ASSERT_NE(game_window, nullptr);
    ASSERT_NE(game_renderer, nullptr);
    overlay_hint_start_ticks = 0; // a new run: the hint starts at the first present
    EXPECT_EQ(settings.display, DisplayWindowed);
    EXPECT_EQ(volume_factor, 1.5f);
    EXPECT_GE(mode_count, 1);
    EXPECT_GT(settings.fullscreen_w, 0); // replaced by the desktop mode
    EXPECT_GT(settings.fullscreen_h, 0);

    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(game_renderer, &ow, &oh);
    ASSERT_EQ(ow, 512);
    ASSERT_EQ(oh, 448);

    // A null present before any picture shows the all-zero picture.
    std::vector<uint32_t> picture(PICTURE_WIDTH * PICTURE_HEIGHT);
    for (int y = 0; y < PICTURE_HEIGHT; y++)
        for (int x = 0; x < PICTURE_WIDTH; x++)
            picture[(size_t)y * PICTURE_WIDTH + x] = test_picture_pixel(x, y);
    for (int i = 1; i <= 34; i++)
        present(i == 1 ? nullptr : picture.data());
    EXPECT_FALSE(test_file_exists(shots.file("win_00034.ppm")));
    // The hint was shown, so the overlay sits on the centred 16:9 rectangle.
    EXPECT_EQ(overlay_rect.x, 0);
    EXPECT_EQ(overlay_rect.y, 80);
    EXPECT_EQ(overlay_rect.w, 512);
    EXPECT_EQ(overlay_rect.h, 288);

    present(nullptr); // the 35th present re-shows the last picture
    int w = 0, h = 0;
    std::string rgb;
    ASSERT_TRUE(read_ppm(shots.file("win_00035.ppm"), &w, &h, &rgb));
    ASSERT_EQ(w, 512);
    ASSERT_EQ(h, 448);
    // Fill screen at exactly twice the size: every picture pixel is a 2 x 2
    // block (the hint's corner of the overlay is left out).
    int mismatches = 0;
    for (int y = 0; y < PICTURE_HEIGHT; y++)
        for (int x = 0; x < PICTURE_WIDTH; x++) {
            if (x >= 180 && y >= 30 && y < 70)
                continue;
            uint32_t want = test_picture_pixel(x, y) & 0xFFFFFF;
            if (ppm_pixel(rgb, w, 2 * x, 2 * y) != want || ppm_pixel(rgb, w, 2 * x + 1, 2 * y + 1) != want)
                mismatches++;
        }
    EXPECT_EQ(mismatches, 0);

    // Borderless fullscreen takes the desktop size; the picture keeps its
    // aspect placement there.
    settings.display = DisplayBorderless;
    settings.aspect = Aspect4x3;
    video_apply_settings();
    for (int i = 36; i <= 70; i++)
        present(picture.data());
    SDL_GetRendererOutputSize(game_renderer, &ow, &oh);
    ASSERT_TRUE(read_ppm(shots.file("win_00070.ppm"), &w, &h, &rgb));
    EXPECT_EQ(w, ow);
    EXPECT_EQ(h, oh);
    SDL_Rect place = video_picture_rect(ow, oh, Aspect4x3, 0);
    EXPECT_EQ(ppm_pixel(rgb, w, place.x + place.w / 4, place.y + place.h / 2),
              test_picture_pixel(64, 112) & 0xFFFFFF);
    if (place.x > 0) {
        EXPECT_EQ(ppm_pixel(rgb, w, place.x - 1, oh / 2), 0u); // black bar
    }
    SDL_Quit();
    game_window = nullptr;
    game_renderer = nullptr;
    settings = settings_defaults();
}

// A saved window size that no window can have (above SDL's limit) starts the
// game at 960 x 720 in every display mode, and that size is saved.
TEST(Presentation, UnusableWindowSizeFallsBackToTheDefault)
{
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    const char* const sizes[] = {"99999x99999", "2147483647x720", "960x2000000"};
    for (int display = 0; display <= 2; display++) {
        for (const char* size : sizes) {
            ScratchDir dir;
            char ini[128];
            snprintf(ini, sizeof ini, "display=%d\nwindow=%s\naspect=0\n", display, size);
            test_write_file(dir.file(QLBK_SETTINGS_FILE), ini);
            settings = settings_defaults();
            std::string cart = dir.path + "/";
            ASSERT_EQ(video_init(cart.c_str()), 1)
                << "display " << display << ", window " << size << ": " << SDL_GetError();
            EXPECT_NE(game_window, nullptr);
            EXPECT_EQ(settings.display, display);
            EXPECT_EQ(settings.window_w, 960);
            EXPECT_EQ(settings.window_h, 720);
            settings_save();
            std::string saved = test_read_file(dir.file(QLBK_SETTINGS_FILE));
            EXPECT_NE(saved.find("window=960x720"), std::string::npos) << saved;
            // The renderer takes its textures with it; the next start makes
            // new ones.
            SDL_DestroyRenderer(game_renderer);
            SDL_DestroyWindow(game_window);
            SDL_Quit();
            game_window = nullptr;
            game_renderer = nullptr;
        }
    }
    settings = settings_defaults();
}

} // namespace
