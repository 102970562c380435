// Checks window screenshots of end-to-end runs of the game program for the
// settings menu and for the quill (the test cartridge's cursor, which
// follows player 1's pad).
//
//   menu_e2e_check menu SHOT.ppm
//       SHOT.ppm shows the settings menu's DISPLAY tab over the dimmed game:
//       the overlay is fitted into the output as the presenter fits it, and
//       points of the panel (gradient body, selected and unselected tabs,
//       the buttons, the highlighted row, the darkened surroundings) have their colours.
//   menu_e2e_check quill MOVED.ppm STILL.ppm
//       Two shots of the same frame, the picture filling the output, one of
//       a run that moved the quill with the pad and one of a run that did
//       not. Within the playfield the two differ in exactly two places: the
//       still quill at its start column 120 and the moved one elsewhere.
//       Prints "moved LEFT RIGHT" (picture columns of the moved quill).
//
// Exit status 0 when the check passes; the reason on stderr otherwise.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    uint32_t at(int x, int y) const
    {
        const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
};

int fail(const char* what, const std::string& detail)
{
    fprintf(stderr, "menu_e2e_check: %s: %s\n", what, detail.c_str());
    return 1;
}

bool read_ppm(const char* path, Shot* shot)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    int maxval = 0;
    bool ok = fscanf(f, "P6 %d %d %d", &shot->width, &shot->height, &maxval) == 3 &&
              maxval == 255 && shot->width > 0 && shot->height > 0 && fgetc(f) == '\n';
    if (ok) {
        shot->rgb.resize((size_t)shot->width * shot->height * 3);
        ok = fread(shot->rgb.data(), 1, shot->rgb.size(), f) == shot->rgb.size();
    }
    fclose(f);
    return ok;
}

std::string hex(uint32_t rgb)
{
    char text[16];
    snprintf(text, sizeof text, "%06X", (unsigned)rgb);
    return text;
}

bool near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance)
            return false;
    }
    return true;
}

uint32_t brightest_channel(uint32_t rgb)
{
    uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return r > g ? (r > b ? r : b) : (g > b ? g : b);
}

// The panel's body colour in overlay row y (rows 22..697).
uint32_t panel_gradient(int y)
{
    uint32_t e = (uint32_t)(y - 22) * 255 / 676;
    return (14 - e * 8 / 255) << 16 | (30 - e * 18 / 255) << 8 | (78 - e * 46 / 255);
}

int check_menu(const char* path)
{
    Shot shot;
    if (!read_ppm(path, &shot))
        return fail("cannot read", path);
    // The 16:9 overlay fitted into the output, as the presenter does it.
    int ow = shot.width, oh = shot.height;
    int rx, ry, rw, rh;
    int b = ow * 720 / 1280;
    if (oh < b) {
        rw = oh * 1280 / 720;
        rx = (ow - rw) / 2;
        ry = 0;
        rh = oh;
    } else {
        rx = 0;
        ry = (oh - b) / 2;
        rw = ow;
        rh = b;
    }
    auto sample = [&](int ox, int oy) {
        int x = rx + (int)((ox + 0.5) * rw / 1280);
        int y = ry + (int)((oy + 0.5) * rh / 720);
        return shot.at(x, y);
    };
    struct Point {
        const char* what;
        int x, y;
        uint32_t rgb;
    };
    // Centres of areas wide enough to survive the overlay's smooth scaling.
    const Point points[] = {
        {"panel body under the header", 800, 100, panel_gradient(100)},
        {"panel body between the rows", 640, 470, panel_gradient(470)},
        {"panel body at the bottom", 1000, 670, panel_gradient(670)},
        {"selected tab DISPLAY", 264, 160, 0xD4A020},
        {"unselected tab SOUND", 436, 160, 0x101830},
        {"Resume button", 276, 611, 0x14203C},
        {"Quit button", 1000, 611, 0x14203C},
        {"highlighted first row", 600, 238, 0x243680},
    };
    int failures = 0;
    for (const Point& p : points) {
        uint32_t got = sample(p.x, p.y);
        // The highlight pulses: only its blue dominance is stable.
        bool ok = p.rgb == 0x243680 ? ((got & 0xFF) > 0x60 && (got >> 16) < 0x40)
                                    : near(got, p.rgb, 10);
        if (!ok) {
            fprintf(stderr, "menu_e2e_check: %s at overlay (%d, %d): %s, expected %s\n", p.what,
                    p.x, p.y, hex(got).c_str(), hex(p.rgb).c_str());
            failures++;
        }
    }
    // Around the panel the game is darkened twice (whole output, then the
    // overlay's own black): nothing there is brighter than a fifth.
    const int dark[][2] = {{100, 360}, {1180, 200}, {100, 700}, {1200, 20}};
    for (const auto& d : dark) {
        uint32_t got = sample(d[0], d[1]);
        if (brightest_channel(got) > 255 / 5) {
            fprintf(stderr, "menu_e2e_check: not darkened at overlay (%d, %d): %s\n", d[0], d[1],
                    hex(got).c_str());
            failures++;
        }
    }
    if (failures)
        return fail("no settings menu in", path);
    printf("menu shown in %dx%d, overlay at %d,%d %dx%d\n", ow, oh, rx, ry, rw, rh);
    return 0;
}

int check_quill(const char* moved_path, const char* still_path)
{
    Shot moved, still;
    if (!read_ppm(moved_path, &moved))
        return fail("cannot read", moved_path);
    if (!read_ppm(still_path, &still))
        return fail("cannot read", still_path);
    if (moved.width != still.width || moved.height != still.height)
        return fail("shots differ in size", std::string(moved_path) + " " + still_path);
    // Picture columns that differ within the playfield rows 60..159 (below
    // the start hint's corner, above the bottom panel).
    std::vector<int> differs(256, 0);
    for (int r = 60; r < 160; r++)
        for (int c = 0; c < 256; c++) {
            int x = (int)((c + 0.5) * moved.width / 256);
            int y = (int)((r + 0.5) * moved.height / 224);
            if (moved.at(x, y) != still.at(x, y))
                differs[c] = 1;
        }
    // Runs of differing columns (gaps of up to 3 columns joined).
    std::vector<std::pair<int, int>> runs;
    for (int c = 0; c < 256; c++) {
        if (!differs[c])
            continue;
        if (!runs.empty() && c - runs.back().second <= 4)
            runs.back().second = c;
        else
            runs.push_back({c, c});
    }
    std::string found;
    for (const auto& run : runs)
        found += " " + std::to_string(run.first) + "-" + std::to_string(run.second);
    if (runs.size() != 2)
        return fail("expected two places where the quill differs, found", found);
    // The quill is two 8 x 16 sprites side by side; it starts at column 120.
    int still_run = -1;
    for (int i = 0; i < 2; i++)
        if (runs[i].first >= 120 && runs[i].second <= 135)
            still_run = i;
    if (still_run < 0)
        return fail("the still quill is not at columns 120-135:", found);
    const auto& m = runs[1 - still_run];
    if (m.second - m.first > 15)
        return fail("the moved quill is wider than 16 columns:", found);
    printf("moved %d %d\n", m.first, m.second);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "menu") == 0)
        return check_menu(argv[2]);
    if (argc == 4 && strcmp(argv[1], "quill") == 0)
        return check_quill(argv[2], argv[3]);
    fprintf(stderr, "usage: menu_e2e_check menu SHOT.ppm | quill MOVED.ppm STILL.ppm\n");
    return 2;
}
