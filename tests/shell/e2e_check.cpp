// Checks the files that an end-to-end run of the game program leaves behind.
//
//   e2e_check picture SHOT.ppm CARTRIDGE FRAME OW OH X Y W H [KEYS]
//       SHOT.ppm must be an OW x OH P6 picture that shows, in the rectangle
//       X, Y, W, H, the console's picture after FRAME frames of CARTRIDGE
//       with the key script KEYS applied as the game program applies it,
//       and black around it (the start hint's corner of the overlay is not
//       looked at). Every picture pixel is compared at its centre. OW and
//       OH 0 accept any output size, with the picture filling it.
//   e2e_check settings FILE
//       FILE must hold exactly the lines the settings writer makes: the
//       comment line and the eight key lines (ten settings, window and
//       fullscreen size as pairs).
//
// Exit status 0 when the check passes; the reason on stderr otherwise.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <SDL.h>

#include "core.h"
#include "files.h"
#include "input.h"
#include "keyscript.h"
#include "shell.h"
#include "video.h"

namespace {

int16_t samples[16384]; // each frame's sound, dropped

int fail(const char* what, const std::string& detail)
{
    fprintf(stderr, "e2e_check: %s: %s\n", what, detail.c_str());
    return 1;
}

// The picture the game program shows after `frames` frames, computed the
// way its main loop does it: frame, then the script entries of that frame.
bool expected_picture(const char* cartridge, long frames, const char* keys,
                      std::vector<uint32_t>* argb)
{
    int size = 0;
    uint8_t* image = shell_load_file(cartridge, &size);
    if (!image || !cart_load(image, size))
        return false;
    core_power_on();
    input_reset();
    argb->assign(PICTURE_WIDTH * PICTURE_HEIGHT, 0);
    for (long frame = 1; frame <= frames; frame++) {
        core_run_frame();
        apu_read_samples(samples, 16384);
        shell_convert_frame(frame_buffer, argb->data());
        KeyScriptCursor cursor = keyscript_begin(keys);
        KeyScriptEntry e;
        while (keyscript_next(&cursor, &e))
            if (e.frame == frame)
                input_handle_key(e.scancode, keyscript_keycode(e.scancode), 0, e.value);
    }
    return true; // the image stays bound to the core until exit
}

int check_picture(int argc, char** argv)
{
    if (argc < 11)
        return fail("usage", "picture SHOT.ppm CARTRIDGE FRAME OW OH X Y W H [KEYS]");
    const char* shot = argv[2];
    long frames = atol(argv[4]);
    int ow = atoi(argv[5]), oh = atoi(argv[6]);
    SDL_Rect r = {atoi(argv[7]), atoi(argv[8]), atoi(argv[9]), atoi(argv[10])};
    const char* keys = argc > 11 ? argv[11] : nullptr;

    std::string data;
    if (!test_read_file(shot, &data))
        return fail("cannot read", shot);
    if (ow == 0 && oh == 0) {
        // Any output size, with the picture filling it.
        if (sscanf(data.c_str(), "P6\n%d %d\n", &ow, &oh) != 2 || ow <= 0 || oh <= 0)
            return fail("no P6 header", data.substr(0, 20));
        r = SDL_Rect{0, 0, ow, oh};
    }
    char header[64];
    int header_len = snprintf(header, sizeof header, "P6\n%d %d\n255\n", ow, oh);
    if (data.compare(0, (size_t)header_len, header) != 0)
        return fail("wrong header", data.substr(0, 20));
    const unsigned char* rgb = (const unsigned char*)data.data() + header_len;
    if (data.size() != (size_t)header_len + (size_t)ow * oh * 3)
        return fail("wrong size", std::to_string(data.size()));

    std::vector<uint32_t> want;
    if (!expected_picture(argv[3], frames, keys, &want))
        return fail("cannot run", argv[3]);

    // Where the start hint may lie: the top-right corner of the overlay.
    SDL_Rect ov = video_overlay_fit(ow, oh);
    int hint_x = ov.x + 880 * ov.w / OVERLAY_WIDTH;
    int hint_y = ov.y + 80 * ov.h / OVERLAY_HEIGHT;
    auto in_hint = [&](int x, int y) { return x >= hint_x && y < hint_y; };
    auto pixel = [&](int x, int y) {
        const unsigned char* p = rgb + ((size_t)y * ow + x) * 3;
        return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
    };

    long compared = 0, wrong = 0;
    std::string first_wrong;
    uint32_t distinct[4] = {0, 0, 0, 0};
    int distinct_count = 0;
    for (int row = 0; row < PICTURE_HEIGHT; row++)
        for (int col = 0; col < PICTURE_WIDTH; col++) {
            int x = r.x + (int)((col + 0.5) * r.w / PICTURE_WIDTH);
            int y = r.y + (int)((row + 0.5) * r.h / PICTURE_HEIGHT);
            if (in_hint(x, y))
                continue;
            uint32_t expect = want[(size_t)row * PICTURE_WIDTH + col] & 0xFFFFFF;
            uint32_t got = pixel(x, y);
            compared++;
            if (got != expect) {
                if (wrong++ == 0) {
                    char t[128];
                    snprintf(t, sizeof t, "picture (%d, %d) at output (%d, %d): %06X, expected %06X",
                             col, row, x, y, (unsigned)got, (unsigned)expect);
                    first_wrong = t;
                }
            }
            int seen = 0;
            for (int i = 0; i < distinct_count; i++)
                seen |= distinct[i] == expect;
            if (!seen && distinct_count < 4)
                distinct[distinct_count++] = expect;
        }
    if (wrong)
        return fail("picture differs", std::to_string(wrong) + " of " + std::to_string(compared) +
                                           " pixels, first " + first_wrong);
    if (distinct_count < 2)
        return fail("picture is one flat colour", "nothing to compare");

    // Black outside the rectangle (a band one pixel away from its edges).
    long bars = 0;
    for (int y = 0; y < oh; y++)
        for (int x = 0; x < ow; x++) {
            bool inside = x >= r.x - 1 && x <= r.x + r.w && y >= r.y - 1 && y <= r.y + r.h;
            if (inside || in_hint(x, y))
                continue;
            bars++;
            if (pixel(x, y) != 0) {
                char t[96];
                snprintf(t, sizeof t, "(%d, %d) is %06X", x, y, (unsigned)pixel(x, y));
                return fail("not black outside the picture", t);
            }
        }
    printf("picture ok: %ld pixels compared, %ld border pixels black\n", compared, bars);
    return 0;
}

int check_settings(int argc, char** argv)
{
    if (argc < 3)
        return fail("usage", "settings FILE");
    std::string text;
    if (!test_read_file(argv[2], &text))
        return fail("cannot read", argv[2]);
    std::string lf;
    for (char c : text)
        if (c != '\r')
            lf += c;
    int lines = 0;
    for (char c : lf)
        lines += c == '\n';
    if (lines != 9 || lf.empty() || lf.back() != '\n')
        return fail("not the comment and eight key lines", lf);
    const char* prefixes[9] = {"; Quillbrook native - settings (F12 in game)\n",
                               "display=", "window=", "fullscreen_res=", "aspect=", "smooth=",
                               "integer=", "vsync=", "volume="};
    size_t at = 0;
    for (int i = 0; i < 9; i++) {
        if (lf.compare(at, strlen(prefixes[i]), prefixes[i]) != 0)
            return fail("unexpected line", lf.substr(at, lf.find('\n', at) - at));
        at = lf.find('\n', at) + 1;
    }
    printf("settings ok\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "picture") == 0)
        return check_picture(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "settings") == 0)
        return check_settings(argc, argv);
    return fail("usage", "picture ... | settings FILE");
}
