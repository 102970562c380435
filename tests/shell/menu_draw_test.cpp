// The settings menu and the start hint as drawn into overlay_canvas: golden
// hashes of whole pictures (each tab, with and without a controller, a
// selected button, volume 0 and 150, the hint along its fade), and the
// layout checked at pixel level: boxes, knobs, arrows, key caps and the
// clickable regions.
//
// QLBK_RECORD_GOLDEN=1 rewrites menu_draw_golden.txt beside this file after
// an intended change of the pictures; QLBK_MENU_PICTURES=<folder> also writes
// every picture there as a PNG (composited over a grey checkerboard, through
// ImageMagick's convert) for looking at them.
#include "hash.h"
#include "menu_test_support.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

const int W = OVERLAY_WIDTH;
const int H = OVERLAY_HEIGHT;

// Pixels are stored row by row, W per row, as ARGB with alpha in the top byte (write_picture reads
// alpha at >> 24 and red at >> 16). No bounds are checked, so x must be in 0..W-1 and y in 0..H-1.
uint32_t px(int x, int y) { return overlay_canvas.pixels[y * W + x]; }

// The hash covers all W * H pixels, so any changed pixel anywhere changes it.
uint64_t canvas_hash() { return test_pixels_hash(overlay_canvas.pixels, (size_t)W * H); }

void clear_canvas()
{
    // 0 is fully transparent, which is what the hint and arrow tests take as "not drawn".
    for (int i = 0; i < W * H; i++) overlay_canvas.pixels[i] = 0;
}

// The panel's gradient colour for body row k (0..675).
uint32_t gradient(int k)
{
    // e scales rows 0..675 onto 0..254, and each channel fades from its top value by e/255 of its
    // range. Worked: k 675 gives e = 172125 / 676 = 254, red 14 - 2032/255 = 14 - 7 = 0x07, green
    // 30 - 17 = 0x0D, blue 78 - 45 = 0x21, i.e. 0xFF070D21. The callers pass y - 22 because the
    // body starts at y 22.
    uint32_t e = (uint32_t)k * 255 / 676;
    return 0xFF000000u | (14 - e * 8 / 255) << 16 | (30 - e * 18 / 255) << 8 | (78 - e * 46 / 255);
}

std::string golden_path()
{
    // The golden file sits beside this source, found through __FILE__. If the path has no
    // separator, the current directory is used.
    std::string here = __FILE__;
    size_t slash = here.find_last_of("/\\");
    return (slash == std::string::npos ? std::string(".") : here.substr(0, slash)) +
           "/menu_draw_golden.txt";
}

// Writes the canvas over a checkerboard as <dir>/<name>.png.
void write_picture(const std::string& dir, const std::string& name)
{
    std::string ppm = dir + "/" + name + ".ppm";
    // If the file cannot be opened, the picture is skipped without any message.
    FILE* f = fopen(ppm.c_str(), "wb");
    if (!f) return;
    // A binary PPM header: width, height and a maximum of 255 per channel.
    fprintf(f, "P6\n%d %d\n255\n", W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint32_t p = px(x, y);
            uint32_t a = p >> 24;
            // A checkerboard of 16-pixel squares in two greys, so that transparent regions stay
            // visible.
            uint32_t back = ((x / 16 + y / 16) & 1) ? 0x70 : 0x50;
            unsigned char rgb[3];
            for (int c = 0; c < 3; c++) {
                uint32_t s = (p >> (16 - 8 * c)) & 0xFF;
                // out = (s * a + back * (255 - a)) / 255. Alpha 0 gives the checker grey, alpha
                // 255 gives the pixel's own channel, and c 0, 1, 2 pick red, green and blue.
                rgb[c] = (unsigned char)((s * a + back * (255 - a)) / 255);
            }
            fwrite(rgb, 1, 3, f);
        }
    fclose(f);
    // convert runs through the shell, and the PPM is removed only when it succeeds. A failure is
    // printed and does not fail the test.
    std::string command = "convert '" + ppm + "' '" + dir + "/" + name + ".png' && rm -f '" + ppm + "'";
    if (system(command.c_str()) != 0) fprintf(stderr, "could not convert %s\n", ppm.c_str());
}

class MenuDrawTest : public MenuStateTest {
protected:
    // Stays -1 until connect_controller attaches a virtual device.
    int controller_index = -1;

    void TearDown() override
    {
        // Any virtual controller attached during the test is detached before the base fixture
        // tears down.
        menu_tests_detach_all_virtual();
        MenuStateTest::TearDown();
    }

    // One open virtual controller in slot 0.
    void connect_controller()
    {
        controller_index = menu_tests_attach_virtual_controller();
        ASSERT_GE(controller_index, 0) << SDL_GetError();
        // After the pump, input_controller_open must report 1 so that the controller variants of
        // the legend and hint are drawn.
        menu_tests_pump_controllers();
        ASSERT_EQ(input_controller_open(), 1);
    }

    void draw(int tab, int selection)
    {
        menu_tab = tab;
        menu_selection = selection;
        // menu_open is set as well, so the drawing registers the open menu's hit regions.
        menu_open = 1;
        menu_tests_draw_menu();
    }

    std::vector<MenuHitRegion> regions() const
    {
        // A copy of the regions registered by the last draw, menu_hit_regions[0 ..
        // menu_hit_count).
        return std::vector<MenuHitRegion>(menu_hit_regions, menu_hit_regions + menu_hit_count);
    }
};

// ---- golden pictures ----

struct Picture {
    const char* name;
    bool controller;
    std::function<void()> draw;
};

TEST_F(MenuDrawTest, PicturesMatchTheirGoldenHashes)
{
    // Every menu picture starts from the defaults, with the fullscreen size pinned to 1920 x 1080
    // whatever the defaults hold, and then applies its own change. No canvas clear is needed,
    // since DrawingIsRepeatableAndStartsFromScratch shows that a menu draw gives the same hash
    // over scribbled pixels.
    auto menu = [](int tab, int selection, std::function<void(Settings&)> change) {
        return [=]() {
            settings = settings_defaults();
            settings.fullscreen_w = 1920;
            settings.fullscreen_h = 1080;
            change(settings);
            menu_tab = tab;
            menu_selection = selection;
            menu_tests_draw_menu();
        };
    };
    auto hint = [](uint32_t elapsed) {
        return [=]() {
            // The hint covers only its box, so the canvas is cleared first; otherwise the previous
            // picture would show around it.
            clear_canvas();
            menu_tests_draw_hint(elapsed);
        };
    };
    auto same = [](Settings&) {};
    const Picture pictures[] = {
        {"menu_display", false, menu(0, 0, same)},
        {"menu_display_controller", true, menu(0, 0, same)},
        {"menu_display_quit_selected", false, menu(0, 8, same)},
        {"menu_display_resume_selected", false, menu(0, 7, same)},
        {"menu_display_windowed_toggles_on", false, menu(0, 5, [](Settings& s) {
             s.display = DisplayWindowed; s.aspect = Aspect4x3;
             s.integer = 1; s.vsync = 1; s.smooth = 1;
         })},
        {"menu_display_exclusive_wide_value", false, menu(0, 2, [](Settings& s) {
             s.display = DisplayExclusive; s.fullscreen_w = 2560; s.fullscreen_h = 1440;
             s.aspect = AspectSquarePixels;
         })},
        {"menu_sound", false, menu(1, 0, same)},
        {"menu_sound_controller", true, menu(1, 0, same)},
        {"menu_sound_volume_0", false, menu(1, 0, [](Settings& s) { s.volume = 0; })},
        {"menu_sound_volume_150", false, menu(1, 1, [](Settings& s) { s.volume = VOLUME_MAX; })},
        {"menu_controls", false, menu(2, 0, same)},
        {"menu_controls_controller", true, menu(2, 1, same)},
        {"hint_0", false, hint(0)},
        {"hint_4000", false, hint(4000)},
        {"hint_4750", false, hint(4750)},
        {"hint_5499", false, hint(5499)},
        {"hint_controller_0", true, hint(0)},
    };

    const char* record = getenv("QLBK_RECORD_GOLDEN");
    const char* picture_dir = getenv("QLBK_MENU_PICTURES");
    // Recording is on only when the variable is set, non-empty and does not start with '0': "1"
    // records, while "0" and "" do not.
    bool recording = record && *record && *record != '0';

    std::map<std::string, std::string> golden;
    {
        // Each line of the file is "name hash". A missing file leaves the map empty, so every
        // picture then fails with the hint to record.
        std::ifstream in(golden_path());
        std::string name, hash;
        while (in >> name >> hash) golden[name] = hash;
    }
    std::ostringstream recorded;
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        // The controller is attached or detached only when the flag changes from the previous
        // picture, and the ASSERT checks the state before drawing.
        if (p.controller && !input_controller_open()) connect_controller();
        if (!p.controller && input_controller_open()) menu_tests_detach_all_virtual();
        ASSERT_EQ(input_controller_open(), p.controller ? 1 : 0);
        p.draw();
        char hash[32];
        // 16 zero-padded hex digits, the same form as the golden file.
        snprintf(hash, sizeof hash, "%016llx", (unsigned long long)canvas_hash());
        recorded << p.name << " " << hash << "\n";
        if (picture_dir && *picture_dir) write_picture(picture_dir, p.name);
        if (!recording) {
            ASSERT_TRUE(golden.count(p.name))
                << "no golden hash for " << p.name << " in " << golden_path()
                << " (run with QLBK_RECORD_GOLDEN=1 to record)";
            EXPECT_EQ(hash, golden[p.name]) << "picture " << p.name << " changed; look at it with "
                                            << "QLBK_MENU_PICTURES=<folder>, then re-record with "
                                            << "QLBK_RECORD_GOLDEN=1";
        }
    }
    // The file is rewritten whole after all pictures, so it then holds exactly the pictures listed
    // above.
    if (recording) {
        std::ofstream out(golden_path(), std::ios::trunc);
        out << recorded.str();
        ASSERT_TRUE(out.good()) << "could not write " << golden_path();
    }
}

TEST_F(MenuDrawTest, DrawingIsRepeatableAndStartsFromScratch)
{
    draw(0, 3);
    uint64_t first = canvas_hash();
    // Every 7th pixel is scribbled and a stray region is added. The second draw must give the
    // first hash and exactly 22 regions, which shows that drawing repaints the canvas and restarts
    // the region list instead of appending to it.
    for (int i = 0; i < W * H; i += 7) overlay_canvas.pixels[i] = 0x12345678;
    menu_add_hit_region(0, 0, 1, 1, HitTab, 9);
    draw(0, 3);
    EXPECT_EQ(canvas_hash(), first);
    EXPECT_EQ(menu_hit_count, 22);
    // The pulse changes the selected row only.
    overlay_pulse_ticks = 408; // sin(408 / 260) is about 1: opacity 80
    draw(0, 3);
    EXPECT_NE(canvas_hash(), first);
}

// ---- regions ----

struct R {
    // Mirrors the fields of MenuHitRegion so that expected regions can be written as brace lists.
    int x, y, w, h, kind, value;
};

void expect_regions(const std::vector<MenuHitRegion>& got, const std::vector<R>& want)
{
    // The sizes are asserted first, so that the loop below indexes both vectors in range.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(testing::Message() << "region " << i);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].w, want[i].w);
        EXPECT_EQ(got[i].h, want[i].h);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].value, want[i].value);
    }
}

// The three tabs share y 134 and height 42 and are 10 pixels apart: 256 + 162 + 10 = 428 and 428 +
// 144 + 10 = 582.
const std::vector<R> tab_regions = {
    {256, 134, 162, 42, HitTab, 0}, {428, 134, 144, 42, HitTab, 1}, {582, 134, 195, 42, HitTab, 2}};

TEST_F(MenuDrawTest, DisplayTabRegisters22Regions)
{
    // 22 = 3 tabs + 5 value rows x (row, left arrow, right arrow) + 2 toggle rows + the Resume and
    // Quit buttons (rows 7 and 8).
    draw(0, 0);
    // Left arrows sit 16 pixels left of the value text, which ends at 976.
    auto left = [](const char* value) { return 942 - draw_text_width(&font_medium, value); };
    std::vector<R> want = tab_regions;
    const char* values[5] = {"Fullscreen (borderless)", "960 x 720", "1920 x 1080", "Fill screen",
                             "Sharp pixels"};
    for (int row = 0; row < 5; row++) {
        // Rows are 48 pixels apart from y 202: 202, 250, 298, 346, 394, then the toggle rows at
        // 442 and 490.
        int y = 202 + 48 * row;
        want.push_back({256, y, 768, 44, HitRow, row});
        want.push_back({left(values[row]), y, 40, 44, HitLeftArrow, row});
        want.push_back({978, y, 30, 44, HitRightArrow, row});
    }
    want.push_back({256, 442, 768, 44, HitRow, 5});
    want.push_back({256, 490, 768, 44, HitRow, 6});
    // The two buttons split the 768-wide row area: 256 + 376 = 632, a 16-pixel gap, then 648 + 376
    // = 1024.
    want.push_back({256, 572, 376, 44, HitRow, 7});
    want.push_back({648, 572, 376, 44, HitRow, 8});
    EXPECT_EQ(menu_hit_count, 22);
    expect_regions(regions(), want);
}

TEST_F(MenuDrawTest, SoundAndControlsRegions)
{
    draw(1, 2);
    std::vector<R> want = tab_regions;
    want.push_back({256, 202, 768, 44, HitRow, 0});
    // The Sound tab has one value row, with a slider region from x 690 to 1014, and then Resume
    // and Quit as rows 1 and 2.
    want.push_back({690, 202, 324, 44, HitVolumeSlider, 0});
    want.push_back({256, 572, 376, 44, HitRow, 1});
    want.push_back({648, 572, 376, 44, HitRow, 2});
    expect_regions(regions(), want);

    draw(2, 0);
    want = tab_regions;
    // The Controls tab has no value rows, only Resume and Quit as rows 0 and 1.
    want.push_back({256, 572, 376, 44, HitRow, 0});
    want.push_back({648, 572, 376, 44, HitRow, 1});
    expect_regions(regions(), want);
}

TEST_F(MenuDrawTest, WiderValueMovesOnlyTheLeftArrow)
{
    settings.fullscreen_w = 640;
    settings.fullscreen_h = 480;
    draw(0, 0);
    // Index 3 + 2 * 3 + 1 = 10 skips the three tabs and the first two rows' three regions each,
    // landing on row 2's left arrow (the fullscreen size row); + 2 is its right arrow.
    MenuHitRegion narrow_left = menu_hit_regions[3 + 2 * 3 + 1];
    MenuHitRegion narrow_right = menu_hit_regions[3 + 2 * 3 + 2];
    settings.fullscreen_w = 2560;
    settings.fullscreen_h = 1440;
    draw(0, 0);
    MenuHitRegion wide_left = menu_hit_regions[3 + 2 * 3 + 1];
    MenuHitRegion wide_right = menu_hit_regions[3 + 2 * 3 + 2];
    EXPECT_EQ(wide_left.kind, HitLeftArrow);
    // The left arrow moves left by exactly the difference in text width, while the right arrow
    // stays at 978.
    EXPECT_EQ(narrow_left.x - wide_left.x,
              draw_text_width(&font_medium, "2560 x 1440") - draw_text_width(&font_medium, "640 x 480"));
    EXPECT_LT(wide_left.x, narrow_left.x);
    EXPECT_EQ(wide_right.x, 978);
    EXPECT_EQ(narrow_right.x, 978);
}

// ---- pixels of the menu ----

TEST_F(MenuDrawTest, BackgroundPanelAndTabBoxes)
{
    draw(0, 0);
    // Darkened surroundings, gold edge, gradient body.
    EXPECT_EQ(px(0, 0), 0xB0000000u);
    EXPECT_EQ(px(1279, 719), 0xB0000000u);
    EXPECT_EQ(px(217, 360), 0xB0000000u);
    EXPECT_EQ(px(218, 360), 0xFFD4A020u);
    EXPECT_EQ(px(219, 360), 0xFFD4A020u);
    EXPECT_EQ(px(220, 360), gradient(360 - 22));
    EXPECT_EQ(px(1059, 360), gradient(360 - 22));
    EXPECT_EQ(px(1060, 360), 0xFFD4A020u);
    EXPECT_EQ(px(1062, 360), 0xB0000000u);
    EXPECT_EQ(px(640, 21), 0xFFD4A020u);
    EXPECT_EQ(px(640, 22), gradient(0));
    EXPECT_EQ(px(640, 697), gradient(675));
    EXPECT_EQ(gradient(0), 0xFF0E1E4Eu);
    EXPECT_EQ(gradient(675), 0xFF070D21u);
    EXPECT_EQ(px(640, 698), 0xFFD4A020u);
    // The body's rounded corner leaves gold between the two curves.
    EXPECT_EQ(px(230, 24), 0xFFD4A020u);
    EXPECT_EQ(px(231, 24), 0xFFD4A020u);
    EXPECT_EQ(px(232, 24), gradient(2));
    EXPECT_EQ(px(240, 22), gradient(0));
    EXPECT_EQ(px(239, 22), 0xFFD4A020u);

    // Tab boxes: DISPLAY selected (gold) at 256, SOUND at 428, CONTROLS at 582.
    const struct {
        int x, w;
        uint32_t inside;
    } tabs[] = {{256, 162, 0xFFD4A020u}, {428, 144, 0xFF101830u}, {582, 195, 0xFF101830u}};
    // x + 5 and x + w - 6 lie just inside both ends, while x - 1, x + w, y 133 and y 176 lie just
    // outside. Each box therefore spans x .. x + w - 1 and y 134..175.
    for (const auto& t : tabs) {
        EXPECT_EQ(px(t.x + 5, 160), t.inside) << t.x;
        EXPECT_EQ(px(t.x + t.w - 6, 160), t.inside) << t.x;
        EXPECT_EQ(px(t.x - 1, 155), gradient(155 - 22)) << t.x;
        EXPECT_EQ(px(t.x + t.w, 155), gradient(155 - 22)) << t.x;
        EXPECT_EQ(px(t.x + 20, 133), gradient(133 - 22)) << t.x;
        EXPECT_EQ(px(t.x + 20, 176), gradient(176 - 22)) << t.x;
    }
    EXPECT_EQ(px(428, 155), 0xFF152040u); // an unselected tab's 1-pixel edge
    EXPECT_EQ(px(429, 155), 0xFF101830u);
    EXPECT_EQ(px(256, 155), 0xFFD4A020u);
    // Separator.
    EXPECT_NE(px(600, 186), gradient(186 - 22));
    EXPECT_NE(px(600, 187), gradient(187 - 22));
    EXPECT_EQ(px(600, 188), gradient(188 - 22));
}

TEST_F(MenuDrawTest, DefaultsDimTheirRowsAndThePixelPerfectKnob)
{
    draw(0, 0);
    // Pixel-perfect row at y 442: off, dimmed knob at x 944 (centre 955, 464).
    EXPECT_EQ(px(955, 464), 0xFF8A8078u);
    EXPECT_EQ(px(987, 464), 0xFF2A3450u); // the off track where an on knob would be
    // The knob box's corner shows the track, so the knob is drawn round.
    EXPECT_EQ(px(944 + 11, 442 + 8), 0xFF2A3450u);
    // VSync row at 490: off, not dimmed.
    EXPECT_EQ(px(955, 512), 0xFFF8F0E0u);
    // A dimmed row's label colour: "Window size" in 0x6A5A52 somewhere in its label.
    bool dim_label = false, bright_label = false;
    // Row 1 (y 250) holds Window size and row 3 (y 346) holds Aspect ratio. Each search stops at
    // the first row where its colour turns up.
    for (int y = 250 + 7; y < 250 + 36 && !dim_label; y++)
        for (int x = 278; x < 420; x++)
            if (px(x, y) == 0xFF6A5A52u) dim_label = true;
    for (int y = 346 + 7; y < 346 + 36 && !bright_label; y++) // Aspect ratio, not dimmed
        for (int x = 278; x < 420; x++)
            if (px(x, y) == 0xFFD8CCC0u) bright_label = true;
    EXPECT_TRUE(dim_label);
    EXPECT_TRUE(bright_label);
}

TEST_F(MenuDrawTest, TogglesOnPutTheKnobRight)
{
    settings.aspect = Aspect4x3;
    settings.integer = 1;
    settings.vsync = 1;
    draw(0, 0);
    // An on knob sits at x 976, with its centre at 987, and the track left of it takes the on
    // colour.
    EXPECT_EQ(px(987, 464), 0xFFF8F0E0u); // pixel-perfect knob at 976
    EXPECT_EQ(px(955, 464), 0xFFE0A830u); // on track
    EXPECT_EQ(px(987, 512), 0xFFF8F0E0u); // vsync
    // Pixel-perfect stays on, but under AspectFill, as under the defaults, its row is dimmed;
    // under Aspect4x3 it is not.
    settings.aspect = AspectFill; // on but dimmed
    draw(0, 0);
    EXPECT_EQ(px(987, 464), 0xFF8A8078u);
    EXPECT_EQ(px(955, 464), 0xFF6A5020u);
}

TEST_F(MenuDrawTest, SelectedRowHasHighlightAndMarker)
{
    overlay_pulse_ticks = 0; // opacity 60
    draw(0, 1);
    uint32_t blended = px(600, 250 + 40);
    EXPECT_EQ(px(258, 250 + 20), 0xFFFFC840u); // marker at x 256, y + 8, 5 x 28
    EXPECT_NE(blended, gradient(290 - 22));
    // Highlight: 0xFF14245A with 0x3060FF at weight 60 over it.
    uint32_t r = (0x30 * 60 + 0x14 * 195) / 255, g = (0x60 * 60 + 0x24 * 195) / 255,
             b = (0xFF * 60 + 0x5A * 195) / 255;
    EXPECT_EQ(blended, 0xFF000000u | r << 16 | g << 8 | b);
    // Other rows show the panel behind them.
    EXPECT_EQ(px(600, 202 + 40), gradient(242 - 22));
    EXPECT_EQ(px(258, 202 + 20), gradient(222 - 22));
}

TEST_F(MenuDrawTest, SelectedQuitButtonAndNoHighlightElsewhere)
{
    draw(0, 8);
    // A selected button gets a gold outline at least two rows thick (572 and 573), and the Quit
    // button is filled red. The unselected Resume keeps its own outline and dark fill.
    EXPECT_EQ(px(648 + 188, 572), 0xFFFFD050u); // outline, top edge
    EXPECT_EQ(px(648 + 188, 573), 0xFFFFD050u);
    EXPECT_EQ(px(648 + 20, 572 + 40), 0xFF8A1A2Au); // red fill below the label
    EXPECT_EQ(px(256 + 188, 572), 0xFF3A4A70u);     // Resume not selected
    EXPECT_EQ(px(256 + 20, 572 + 40), 0xFF14203Cu);
    // With a button selected, rows 0..6 show neither the marker nor the highlight, only the
    // gradient.
    for (int row = 0; row < 7; row++) {
        int y = 202 + 48 * row;
        EXPECT_EQ(px(258, y + 20), gradient(y + 20 - 22)) << "row " << row;
        EXPECT_EQ(px(600, y + 40), gradient(y + 40 - 22)) << "row " << row;
    }
    // On SOUND, row 1 is Resume, and when selected it takes the amber fill.
    draw(1, 1); // Resume selected on SOUND: gold outline, amber fill
    EXPECT_EQ(px(256 + 188, 572), 0xFFFFD050u);
    EXPECT_EQ(px(256 + 20, 572 + 40), 0xFFB07A10u);
    EXPECT_EQ(px(648 + 20, 572 + 40), 0xFF14203Cu);
}

TEST_F(MenuDrawTest, VolumeKnobAndFillAtBothEnds)
{
    settings.volume = 0;
    draw(1, 0);
    // Volume 0 puts the knob's left edge at 691 and 100 puts it at 891, 2 pixels per step. At
    // VOLUME_MAX it lies at 991. The track right of the knob stays unfilled.
    EXPECT_EQ(px(702, 224), 0xFFFFFFFFu); // knob at 691, selected
    EXPECT_EQ(px(720, 222), 0xFF2A3450u); // no fill: track only
    EXPECT_EQ(px(990, 222), 0xFF2A3450u);
    settings.volume = VOLUME_MAX;
    draw(1, 1);
    EXPECT_EQ(px(1002, 224), 0xFFE8E0D0u); // knob at 991, not selected
    EXPECT_EQ(px(720, 222), 0xFFE0A830u);
    EXPECT_EQ(px(990, 222), 0xFFE0A830u);
    // x 1013 lies beyond the knob at VOLUME_MAX, where only the panel shows.
    EXPECT_EQ(px(1013, 224), gradient(224 - 22));
    settings.volume = 0;
    draw(1, 1);
    // A 2-pixel mark above the track at x 902..903 shows the 100 % point, which is the knob centre
    // at volume 100 (891 + 11).
    EXPECT_EQ(px(902, 215), px(903, 215)); // the 100 % mark, 2 wide, above the track
    EXPECT_NE(px(902, 215), px(901, 215));
    EXPECT_NE(px(902, 215), gradient(215 - 22));
    EXPECT_EQ(px(904, 215), gradient(215 - 22));
    settings.volume = 100; // the knob at 891 covers the mark
    draw(1, 1);
    EXPECT_EQ(px(902, 215), 0xFFE8E0D0u);
    EXPECT_EQ(px(850, 222), 0xFFE0A830u);
    EXPECT_EQ(px(950, 222), 0xFF2A3450u);
}

TEST_F(MenuDrawTest, DescriptionOnlyOnDisplayAndSound)
{
    auto description_pixels = [] {
        int n = 0;
        // The loop counts non-gradient pixels in rows 542..560 across the 768-wide body. More than
        // 100 is taken to mean a description is drawn, and 0 means none.
        for (int y = 542; y < 538 + 23; y++) // below the CONTROLS footer
            for (int x = 256; x < 1024; x++)
                if (px(x, y) != gradient(y - 22)) n++;
        return n;
    };
    draw(0, 0);
    EXPECT_GT(description_pixels(), 100);
    draw(1, 0);
    EXPECT_GT(description_pixels(), 100);
    draw(2, 0);
    EXPECT_EQ(description_pixels(), 0);
}

TEST_F(MenuDrawTest, LegendKeyCapsFollowTheirTexts)
{
    auto cap_lefts = [](const char* const keys[4], const char* const actions[4]) {
        std::vector<int> x;
        // Each legend item advances by cap width (text + 18), an 8-pixel gap, the action text and
        // a 26-pixel gap before the next cap, starting from x 260.
        int at = 260;
        for (int i = 0; i < 4; i++) {
            x.push_back(at);
            at += draw_text_width(&font_small, keys[i]) + 18 + 8 + draw_text_width(&font_small, actions[i]) + 26;
        }
        return x;
    };
    const char* const actions[4] = {"Select", "Change", "OK", "Back"};
    const char* const keyboard[4] = {"Up / Down", "Left / Right", "Enter", "Esc"};
    const char* const pad[4] = {"D-pad", "Left / Right", "Cross", "Circle"};
    for (int with_pad = 0; with_pad < 2; with_pad++) {
        if (with_pad) connect_controller();
        draw(0, 0);
        std::vector<int> lefts = cap_lefts(with_pad ? pad : keyboard, actions);
        for (int i = 0; i < 4; i++) {
            int tw = draw_text_width(&font_small, (with_pad ? pad : keyboard)[i]);
            SCOPED_TRACE(testing::Message() << "cap " << i << " pad " << with_pad);
            // The 2-pixel lower edge of the cap spans its width.
            EXPECT_EQ(px(lefts[i] + 7, 640 + 28), 0xFF6A7AA0u);
            EXPECT_EQ(px(lefts[i] + 7, 640 + 29), 0xFF6A7AA0u);
            EXPECT_EQ(px(lefts[i] + tw + 10, 640 + 28), 0xFF6A7AA0u);
            EXPECT_EQ(px(lefts[i] + 7, 640 + 27), 0xFF141C34u);
            EXPECT_EQ(px(lefts[i] - 1, 640 + 15), gradient(655 - 22));
            EXPECT_EQ(px(lefts[i] + tw + 18, 640 + 15), gradient(655 - 22));
        }
    }
}

// ---- pieces ----

TEST_F(MenuDrawTest, ArrowShapes)
{
    // dir -1 points left and +1 points right. Each arrow has 64 pixels of one colour, its tip 4
    // pixels out from (x, y) and its flat side 3 pixels back, spanning 15 rows (y - 7 .. y + 7).
    for (int dir = -1; dir <= 1; dir += 2) {
        clear_canvas();
        overlay_draw_arrow(100, 50, dir, 0xFFFFC840);
        int count = 0;
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 200; x++)
                if (px(x, y)) {
                    count++;
                    EXPECT_EQ(px(x, y), 0xFFFFC840u);
                }
        EXPECT_EQ(count, 64);
        EXPECT_NE(px(100 + 4 * dir, 50), 0u); // tip
        EXPECT_EQ(px(100 + 5 * dir, 50), 0u);
        for (int i = -7; i <= 7; i++) EXPECT_NE(px(100 - 3 * dir, 50 + i), 0u); // flat side
        EXPECT_EQ(px(100 - 3 * dir, 42), 0u);
        EXPECT_EQ(px(100 - 3 * dir, 58), 0u);
        EXPECT_EQ(px(100 - 4 * dir, 50), 0u);
    }
    // Colour and opacity travel separately; pixels off the canvas are skipped.
    clear_canvas();
    // Near the top-left corner part of the arrow would fall at negative x or y. Those pixels are
    // dropped, and the rest are written with the given colour's alpha 0x40 as they are, not
    // blended over the cleared canvas.
    overlay_draw_arrow(2, 3, -1, 0x40FFFFFF);
    EXPECT_EQ(px(5, 3), 0x40FFFFFFu);
    EXPECT_EQ(px(0, 3), 0x40FFFFFFu);
    EXPECT_EQ(px(1, 0), 0x40FFFFFFu);
    EXPECT_EQ(px(0, 0), 0u);
    clear_canvas();
    // Pointing right from x 1278, the tip would lie past x 1279; the arrow is still drawn up to
    // the canvas edge.
    overlay_draw_arrow(1278, 718, +1, 0x90A08070);
    EXPECT_EQ(px(1279, 718), 0x90A08070u);
}

TEST_F(MenuDrawTest, KeyCapWidthAndShape)
{
    clear_canvas();
    int width = -1;
    overlay_draw_keycap(100, 100, "Esc", &width);
    int tw = draw_text_width(&font_small, "Esc");
    // The cap is 18 pixels wider than its text. It is 30 rows tall (100..129), with a 1-row top
    // edge, a 2-row lower edge and a 1-column right edge at width - 1.
    EXPECT_EQ(width, tw + 18);
    EXPECT_EQ(px(100 + width / 2, 100), 0xFF6A7AA0u);        // top edge
    EXPECT_EQ(px(100 + width / 2, 100 + 28), 0xFF6A7AA0u);   // lower edge, 2 rows
    EXPECT_EQ(px(100 + width / 2, 100 + 29), 0xFF6A7AA0u);
    EXPECT_EQ(px(100 + width / 2, 100 + 30), 0u);
    EXPECT_EQ(px(100 + 8, 100 + 27), 0xFF141C34u);
    EXPECT_EQ(px(100 + width - 1, 115), 0xFF6A7AA0u);
    EXPECT_EQ(px(100 + width, 115), 0u);
}

// ---- start hint ----

TEST_F(MenuDrawTest, HintBoxAndFade)
{
    const struct {
        uint32_t elapsed;
        uint32_t background; // the box's pixels
        uint32_t f;          // accent and text opacity
    } cases[] = {
        {0, 0xC80A1430u, 255},    {3999, 0xC80A1430u, 255}, {4000, 0xC80A1430u, 255},
        {4750, 0x640A1430u, 128}, {5499, 0x00000000u, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "elapsed " << c.elapsed);
        // The expected accent is the box pixel with the gold blended over it at weight f.
        uint32_t accent = c.background; // the accent bar blended over the box
        draw_blend_pixel(&accent, 0xD4A020, c.f);
        clear_canvas();
        menu_tests_draw_hint(c.elapsed);
        // "Press F12 for Settings": a 256-wide box at x 1000, y 24..63.
        EXPECT_EQ(draw_text_width(&font_small, "Press F12 for Settings") + 36, 256);
        EXPECT_EQ(px(1100, 60), c.background);
        EXPECT_EQ(px(1255, 44), c.background);
        EXPECT_EQ(px(1256, 44), 0u);
        EXPECT_EQ(px(999, 44), 0u);
        EXPECT_EQ(px(1100, 23), 0u);
        EXPECT_EQ(px(1100, 64), 0u);
        EXPECT_EQ(px(1001, 44), accent);
        EXPECT_EQ(px(1002, 44), accent);
        EXPECT_EQ(px(1004, 44), c.background);
    }
}

TEST_F(MenuDrawTest, HintTextFollowsTheController)
{
    clear_canvas();
    menu_tests_draw_hint(0);
    uint64_t keyboard = canvas_hash();
    connect_controller();
    clear_canvas();
    menu_tests_draw_hint(0);
    // The controller text is wider, and the box stays right-aligned at 1256, so its left edge
    // moves to 1256 - u, with gold one pixel inside.
    int u = draw_text_width(&font_small, "F12 or PS button:  Settings") + 36;
    EXPECT_EQ(px(1256 - u + 1, 44), 0xFFD4A020u);
    EXPECT_EQ(px(1256 - u - 1, 44), 0u);
    EXPECT_NE(canvas_hash(), keyboard);
}

TEST_F(MenuDrawTest, HintTextOpacityFollowsTheFade)
{
    // The text's brightest pixels carry the text opacity as their alpha.
    const struct {
        uint32_t elapsed, alpha;
    } cases[] = {{0, 255}, {4000, 255}, {4750, 128}, {5499, 1}};
    for (const auto& c : cases) {
        clear_canvas();
        menu_tests_draw_hint(c.elapsed);
        uint32_t top = 0;
        for (int y = 32; y < 55; y++)
            for (int x = 1000 + 20; x < 1250; x++) {
                // Only alpha is compared, over the text area inside the box, past the accent.
                uint32_t a = px(x, y) >> 24;
                if (a > top) top = a;
            }
        // Text over the box: at least as opaque as the text itself.
        EXPECT_GE(top, c.alpha) << c.elapsed;
    }
}

// ---- this present's overlay ----

// A run's presents, in order: the tick count, whether the menu is open and a
// controller connected, and what overlay_draw answers. The hint's 5.5 s run
// from the first present, even when the menu is open there; the canvas is
// cleared for the hint and left alone when nothing is shown.
TEST_F(MenuDrawTest, EachPresentDrawsTheMenuOrTheHintOrNothing)
{
    struct Step {
        const char* name;
        uint32_t now;
        int menu, controller;
        int overlay;       // VideoOverlay
        uint32_t corner;   // the canvas at (0, 0) afterwards
        uint32_t hint_box; // at (1100, 60): inside the hint's box, outside the panel
    };
    // The canvas is filled with mark before each present, so a step that draws nothing leaves mark
    // at both checked points.
    const uint32_t mark = 0x12345678u;
    // Run 1: the hint starts at the first present (1000), so 6499 = 1000 + 5499 is its last
    // present and 6500 is over. Run 2: the clock starts at 500 even with the menu open, so the
    // hint shows at 3000 after the menu closes and is over at 6000.
    const Step runs[2][5] = {
        {
            {"first present", 1000, 0, 0, OverlayHint, 0u, 0xC80A1430u},
            {"menu opened", 2000, 1, 0, OverlayMenu, 0xB0000000u, 0xB0000000u},
            {"closed again, last hint present", 6499, 0, 0, OverlayHint, 0u, 0u},
            {"hint over", 6500, 0, 0, OverlayNone, mark, mark},
            {"menu after the hint", 90000, 1, 0, OverlayMenu, 0xB0000000u, 0xB0000000u},
        },
        {
            {"menu open at the first present", 500, 1, 0, OverlayMenu, 0xB0000000u, 0xB0000000u},
            {"closed, hint still running", 3000, 0, 0, OverlayHint, 0u, 0xC80A1430u},
            {"controller's hint", 3000, 0, 1, OverlayHint, 0u, 0xC80A1430u},
            {"hint over", 6000, 0, 0, OverlayNone, mark, mark},
            {"never again", 6001, 0, 0, OverlayNone, mark, mark},
        },
    };
    for (const auto& run : runs) {
        // Zeroing overlay_hint_start_ticks starts a new run, and as the steps show, the next
        // present's tick count becomes the hint's start.
        overlay_hint_start_ticks = 0; // a new run
        for (const Step& step : run) {
            SCOPED_TRACE(step.name);
            menu_open = step.menu;
            for (int i = 0; i < W * H; i++) overlay_canvas.pixels[i] = mark;
            // menu_hit_count is zeroed each step so that the count checked below comes from this
            // present alone.
            menu_hit_count = 0;
            EXPECT_EQ(overlay_draw(step.now, step.controller), step.overlay);
            // The corner is 0 on hint steps because the canvas is cleared for the hint. With the
            // menu shown it is the darkened 0xB0000000, and with nothing shown it keeps mark.
            EXPECT_EQ(px(0, 0), step.corner);
            EXPECT_EQ(px(1100, 60), step.hint_box);
            // 22 regions, as the Display tab registers, only when the menu is drawn; the hint
            // registers none.
            EXPECT_EQ(menu_hit_count, step.menu ? 22 : 0);
            if (step.overlay == OverlayHint) {
                // The box's left edge shows which text it holds.
                int u = draw_text_width(&font_small, step.controller ? "F12 or PS button:  Settings"
                                                                     : "Press F12 for Settings") +
                        36;
                // The box's left edge lies at 1256 - u, so it matches the hint text only if the
                // drawn text's width decides the box.
                EXPECT_NE(px(1256 - u, 44), 0u);
                EXPECT_EQ(px(1256 - u - 1, 44), 0u);
            }
        }
    }
}

} // namespace
