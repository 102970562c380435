// What is laid over the game picture: the settings menu and the start hint,
// drawn in software into overlay_canvas (1280 x 720, straight alpha) with the
// drawing toolkit, which video_present then uploads and scales onto the
// centred 16:9 overlay_rect.
//
// The main loop asks overlay_draw for this present's overlay just before it
// presents, and tells it whether a game controller is open. The menu is
// redrawn from scratch on every present while it is open (the canvas is
// filled by the menu itself) and registers its clickable regions as it goes,
// in drawing order, so the mouse always acts on the picture last shown. The
// hint is drawn on a canvas cleared to transparent, during the first 5.5 s
// after the first present.
//
// All coordinates are overlay-canvas pixels; shape colours are 0xAARRGGBB,
// text colours 0x00RRGGBB with the opacity passed separately.
#include "menu_draw.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <SDL.h>

#include "draw.h"
#include "menu.h"
#include "settings.h"
#include "video.h"

// Read by overlay_pulse_now: a value of 0 or more is cast to uint32_t and used as the pulse's time
// in place of SDL_GetTicks.
int64_t overlay_pulse_ticks = -1;
// Set by overlay_draw on its first call. A first present whose now is 0 leaves it at 0, so the
// following present sets it again.
uint32_t overlay_hint_start_ticks = 0;

// ---- texts ----

static const char* const menu_title = "SETTINGS";
static const char* const menu_subtitle = "Quillbrook  -  native Windows edition";
static const char* const tab_hint_keyboard = "Q / E  switch tab";
static const char* const tab_hint_controller = "L1 / R1  switch tab";
static const char* const hint_keyboard = "Press F12 for Settings";
static const char* const hint_controller = "F12 or PS button:  Settings";

// Legend under the rows: key cap text (keyboard, controller) and its action.
struct LegendKey {
    const char* keyboard;
    const char* controller;
    const char* action;
};

// Drawn left to right from x 260. Each entry takes its cap width + 8 + its action width + 26
// pixels.
static const LegendKey legend_keys[4] = {
    {"Up / Down", "D-pad", "Select"},
    {"Left / Right", "Left / Right", "Change"},
    {"Enter", "Cross", "OK"},
    {"Esc", "Circle", "Back"},
};

// The CONTROLS tab: label and key text per row, player 1 then player 2.
struct ControlsRow {
    // Index 0 is player 1 and index 1 is player 2, matching controls_headings and
    // controls_column_x.
    const char* label[2];
    const char* keys[2];
};

// Row r sits at y 238 + 34 r. The eighth row starts at 476, and its 30-pixel cap ends at 506,
// above the footer at 518.
static const ControlsRow controls_rows[8] = {
    {{"Move", "Move"}, {"W A S D", "Arrow keys"}},
    {{"Jump (A)", "Jump (A)"}, {"K / Space", "Num 2 / R-Ctrl"}},
    {{"Run / fire (B)", "Run / fire (B)"}, {"J / L-Shift", "Num 1 / R-Shift"}},
    {{"Start / pause", "Start / pause"}, {"Enter", "Num Enter"}},
    {{"Select", "Select"}, {"Backspace", "Num ."}},
    {{"Controller", "Controller"}, {"1st pad", "2nd pad"}},
    {{"Jump / Run", "Run (hold)"}, {"Cross / Square", "R2 / L2"}},
    {{"Start / Select", "Settings"}, {"Options / Share", "F12 / PS button"}},
};

static const char* const controls_headings[2] = {"PLAYER 1  (TOBBLE)", "PLAYER 2  (WENDLE)"};
// Left edges of the two columns. Each column's rule is 366 wide and its caps end at x + 366, so
// the right column ends at 1020.
static const int controls_column_x[2] = {260, 654};
static const char* const controls_footer =
    "PS4 / Xbox controllers work automatically. Alt+Enter toggles fullscreen.";

// ---- layout ----

enum {
    // Centred on the 1280 x 720 canvas: (1280 - 844) / 2 = 218, and 20 + 680 leaves 20 pixels
    // below.
    PANEL_X = 218,
    PANEL_Y = 20,
    PANEL_W = 844,
    PANEL_H = 680,
    BODY_ROWS = 676, // gradient rows inside the 2-pixel frame
    // Rows span 256..1024, centred on x 640. ROW_STEP is ROW_H plus a 4-pixel gap.
    ROW_X = 256,
    ROW_W = 768,
    ROW_H = 44,
    ROW_FIRST_Y = 202,
    ROW_STEP = 48,
    BUTTON_Y = 572,
    // Resume spans 256..632 and Quit spans 648..1024. Together they cover a row's width with a
    // 16-pixel gap between them.
    BUTTON_W = 376,
    RESUME_X = 256,
    QUIT_X = 648,
    VALUE_RIGHT = 976, // cycle values end here
    SLIDER_X = 702,    // volume track, 2 pixels per percent up to VOLUME_MAX
    HINT_RIGHT = 1256  // the hint box ends 24 pixels from the right edge
};

// ---- small helpers ----

static Canvas* overlay_menu_canvas()
{
    return &overlay_canvas;
}

static void overlay_text(const BitmapFont* font, int x, int y, const char* s, uint32_t colour)
{
    draw_text(overlay_menu_canvas(), font, x, y, s, colour, 255);
}

static void overlay_text_right(const BitmapFont* font, int right, int y, const char* s,
                               uint32_t colour)
{
    // x = right - width, so the text ends at right.
    overlay_text(font, right - draw_text_width(font, s), y, s, colour);
}

static void overlay_text_centred(const BitmapFont* font, int centre, int y, const char* s,
                                 uint32_t colour)
{
    // The half width is rounded down: a 101-pixel text centred on 640 starts at 590.
    overlay_text(font, centre - draw_text_width(font, s) / 2, y, s, colour);
}

static void overlay_fill(int x, int y, int w, int h, int r, uint32_t colour)
{
    draw_fill_round_rect(overlay_menu_canvas(), x, y, w, h, r, colour);
}

static uint32_t overlay_pulse_now()
{
    return overlay_pulse_ticks >= 0 ? (uint32_t)overlay_pulse_ticks : SDL_GetTicks();
}

// ---- pieces ----

void overlay_draw_keycap(int x, int y, const char* label, int* width)
{
    int tw = draw_text_width(&font_small, label);
    // The outer box is tw + 18 by 30, and the text starts 9 pixels in, which gives equal side
    // margins.
    overlay_fill(x, y, tw + 18, 30, 6, 0xFF6A7AA0);
    overlay_fill(x + 1, y + 1, tw + 16, 27, 5, 0xFF141C34); // 27 rows: a 2-pixel lower edge shows
    overlay_text(&font_small, x + 9, y + 4, label, 0xF0E0C0);
    if (width)
        *width = tw + 18;
}

// Draws a filled triangle 15 rows high with rows 8 - |i| long: 1 pixel at the tips and 8 at the
// centre row cy. With dir +1 the base is at x - 3 and the point at x + 4, so it points right. With
// dir -1 it is mirrored: base at x + 3, point at x - 4.
void overlay_draw_arrow(int x, int cy, int dir, uint32_t colour)
{
    Canvas* c = overlay_menu_canvas();
    // Opacity comes from the colour's top byte, unlike the text helpers, which take it separately.
    uint32_t a = colour >> 24;
    uint32_t rgb = colour & 0xFFFFFF;
    for (int i = -7; i <= 7; i++) {
        int py = cy + i;
        int len = 8 - (i < 0 ? -i : i);
        // The unsigned cast turns negative coordinates into large ones, so one compare rejects
        // pixels off either side of the canvas.
        if ((uint32_t)py >= (uint32_t)c->height)
            continue;
        for (int j = 0; j < len; j++) {
            int px = x - 3 * dir + j * dir;
            if ((uint32_t)px >= (uint32_t)c->width)
                continue;
            draw_blend_pixel(&c->pixels[py * c->width + px], rgb, a);
        }
    }
}

static void overlay_draw_button(int item, int y, int selected)
{
    int bx = item == ItemResume ? RESUME_X : QUIT_X;
    uint32_t label_colour;
    if (selected) {
        // When selected, the button gets a gold 2-pixel ring around an amber (Resume) or red
        // (Quit) fill. Otherwise it gets a blue-grey ring on dark blue.
        overlay_fill(bx, y, BUTTON_W, ROW_H, 10, 0xFFFFD050);
        overlay_fill(bx + 2, y + 2, BUTTON_W - 4, ROW_H - 4, 8,
                     item == ItemResume ? 0xFFB07A10 : 0xFF8A1A2A);
        label_colour = 0xFFFFFF;
    } else {
        overlay_fill(bx, y, BUTTON_W, ROW_H, 10, 0xFF3A4A70);
        overlay_fill(bx + 2, y + 2, BUTTON_W - 4, ROW_H - 4, 8, 0xFF14203C);
        label_colour = 0xC8B8A8;
    }
    overlay_text_centred(&font_medium, bx + BUTTON_W / 2, y + 7, menu_item_labels[item],
                         label_colour);
}

static void overlay_draw_cycle_value(int item, int y, int selected, int dimmed, int row)
{
    char value[MENU_VALUE_TEXT_SIZE];
    menu_item_value_text(item, value, sizeof value);
    int vw = draw_text_width(&font_medium, value);
    uint32_t arrow = dimmed ? 0x40FFFFFF : (selected ? 0xFFFFC840 : 0x90A08070);
    uint32_t colour = dimmed ? 0x6A5A52 : (selected ? 0xFFD860 : 0xE8DCC8);
    // Both arrows are centred on y + 22, the row's middle. The right arrow is fixed at 993..1000,
    // and the left one moves with the value's width.
    overlay_draw_arrow(996, y + 22, +1, arrow);
    overlay_text_right(&font_medium, VALUE_RIGHT, y + 7, value, colour);
    // Example: a 100-pixel value spans 876..976, and its left arrow spans 854..861.
    overlay_draw_arrow(958 - vw, y + 22, -1, arrow);
    // The left click area starts 12 pixels before the left arrow (842..882 for a 100-pixel value).
    // The right one, 978..1008, surrounds the fixed right arrow. Both carry the same row index as
    // the row's own region.
    menu_add_hit_region(942 - vw, y, 40, ROW_H, HitLeftArrow, row);
    menu_add_hit_region(978, y, 30, ROW_H, HitRightArrow, row);
}

static void overlay_draw_toggle(int item, int y, int dimmed)
{
    // ItemPixelPerfect reads settings.integer; any other item reads settings.vsync.
    int on = item == ItemPixelPerfect ? settings.integer != 0 : settings.vsync != 0;
    uint32_t track = on ? (dimmed ? 0xFF6A5020 : 0xFFE0A830) : 0xFF2A3450;
    // A 62 x 30 pill at 940..1002. The 22-pixel knob sits 4 pixels from the right end when on
    // (976) or from the left end when off (944). The toggle adds no hit region of its own, so
    // clicks land on the row region.
    overlay_fill(940, y + 7, 62, 30, 15, track);
    overlay_fill(on ? 976 : 944, y + 11, 22, 22, 11, dimmed ? 0xFF8A8078 : 0xFFF8F0E0);
    overlay_text_right(&font_small, 928, y + 10, on ? "On" : "Off", dimmed ? 0x6A5A52 : 0xB8A898);
}

static void overlay_draw_volume(int y, int selected, int row)
{
    // The value is clamped to 0..VOLUME_MAX, so an out-of-range setting still draws inside the
    // 702..1002 track.
    int v = settings.volume < 0 ? 0 : (settings.volume > VOLUME_MAX ? VOLUME_MAX : settings.volume);
    overlay_fill(SLIDER_X, y + 18, 2 * VOLUME_MAX, 8, 4, 0xFF2A3450);
    overlay_fill(SLIDER_X, y + 18, 2 * v, 8, 4, 0xFFE0A830);
    overlay_fill(SLIDER_X + 2 * 100, y + 12, 2, 20, 0, 0x80FFFFFF); // 100 %
    // The knob is centred on 702 + 2 v. For v = 100 it spans 891..913, centred on the 100 % mark
    // at 902.
    overlay_fill(SLIDER_X - 11 + 2 * v, y + 11, 22, 22, 11, selected ? 0xFFFFFFFF : 0xFFE8E0D0);
    char value[MENU_VALUE_TEXT_SIZE];
    snprintf(value, sizeof value, "%d%%", v);
    overlay_text_right(&font_medium, 684, y + 7, value, selected ? 0xFFD860 : 0xE8DCC8);
    // 690..1014 covers the track and the knob's overhang at both ends: 691 at 0 and 1013 at 150.
    menu_add_hit_region(690, y, 324, ROW_H, HitVolumeSlider, row);
}

void overlay_draw_menu_row(int item, int y, int selected, int row)
{
    // An item outside the item table draws nothing and registers no region.
    if (item < 0 || item >= MENU_ITEM_COUNT)
        return;
    // This region is added before any arrow or slider region of the same row. A negative return
    // means no region was added.
    int region = menu_add_hit_region(ROW_X, y, ROW_W, ROW_H, HitRow, row);
    if (item == ItemResume || item == ItemQuit) {
        if (region >= 0) { // a button's row region is the button itself
            menu_hit_regions[region].x = item == ItemResume ? RESUME_X : QUIT_X;
            menu_hit_regions[region].w = BUTTON_W;
        }
        overlay_draw_button(item, y, selected);
        return;
    }
    int dimmed = menu_item_dimmed(item);
    if (selected) {
        float t = (float)overlay_pulse_now();
        // The alpha p swings between 40 and 80 with a period of 2π·260 ≈ 1634 ms; at t = 0 it is
        // 60.
        int p = (int)((sinf(t / 260.0f) * 0.5f + 0.5f) * 40.0f + 40.0f);
        // The opaque base goes down first, so the translucent pulse over it looks the same
        // whatever the canvas held.
        overlay_fill(ROW_X, y, ROW_W, ROW_H, 10, 0xFF14245A);
        overlay_fill(ROW_X, y, ROW_W, ROW_H, 10, ((uint32_t)p << 24) | 0x3060FF);
        overlay_fill(ROW_X, y + 8, 5, 28, 2, 0xFFFFC840);
    }
    uint32_t label = dimmed ? 0x6A5A52 : (selected ? 0xFFFFFF : 0xD8CCC0);
    overlay_text(&font_medium, 278, y + 7, menu_item_labels[item], label);
    // Relies on the item order: items up to ItemScalingFilter are cycle values. Every other item
    // reaching this point that is not one of the two toggles is drawn as the volume slider.
    if (item <= ItemScalingFilter)
        overlay_draw_cycle_value(item, y, selected, dimmed, row);
    else if (item == ItemPixelPerfect || item == ItemVSync)
        overlay_draw_toggle(item, y, dimmed);
    else
        overlay_draw_volume(y, selected, row);
}

void overlay_draw_controls()
{
    for (int p = 0; p < 2; p++) {
        int x = controls_column_x[p];
        overlay_text(&font_small, x, 202, controls_headings[p], 0xFFC840);
        overlay_fill(x, 228, 366, 2, 0, 0x60D4A020);
        for (int r = 0; r < 8; r++) {
            int ry = 238 + 34 * r;
            overlay_text(&font_small, x + 4, ry + 5, controls_rows[r].label[p], 0xD8CCC0);
            int kw = draw_text_width(&font_small, controls_rows[r].keys[p]);
            // Cap right edge: (x + 348 - kw) + kw + 18 = x + 366, the end of the column's rule.
            overlay_draw_keycap(x + 348 - kw, ry, controls_rows[r].keys[p], nullptr);
        }
    }
    overlay_text_centred(&font_small, 640, 518, controls_footer, 0x8A7A6A);
}

// Panel: gold edge, a 676-row gradient body rounded with radius 20 inside a
// 2-pixel frame, and two faint gold rules.
static void overlay_draw_panel()
{
    // The gold fill shows only where the body rows leave it uncovered: the 2-pixel frame and the
    // rounded corners.
    overlay_fill(PANEL_X, PANEL_Y, PANEL_W, PANEL_H, 22, 0xFFD4A020);
    for (int k = 0; k < BODY_ROWS; k++) {
        // e runs from 0 to 254, shading the body from (14, 30, 78) at the top to (7, 13, 33) at
        // the bottom.
        uint32_t e = (uint32_t)k * 255 / BODY_ROWS;
        uint32_t r = 14 - e * 8 / 255, g = 30 - e * 18 / 255, b = 78 - e * 46 / 255;
        int s = 20, x = 220, w = 840;
        // The top and bottom 20 rows narrow along a circle of radius 20: s = sqrt(400 - d²), where
        // d is the distance from row 20 or 655. For example, k = 10 gives s = 17, x = 223, w =
        // 834, and k = 0 gives x = 240, w = 800. Middle rows use 220 and 840, the inside of the
        // frame.
        if (k < 20)
            s = (int)sqrtf((float)(400 - (20 - k) * (20 - k)));
        else if (k > 655)
            s = (int)sqrtf((float)(400 - (k - 655) * (k - 655)));
        if (k < 20 || k > 655) {
            x = 240 - s;
            w = 800 + 2 * s;
        }
        // Row k lands at y 22 + k, covering 22..697 and leaving 698..699 to the frame.
        overlay_fill(x, 22 + k, w, 1, 0, 0xFF000000 | r << 16 | g << 8 | b);
    }
    overlay_fill(244, 30, 792, 1, 0, 0x60D4A020);
    overlay_fill(244, 689, 792, 1, 0, 0x60D4A020);
}

static void overlay_draw_icon()
{
    const uint8_t* icon = overlay_icon_pixels();
    if (!icon)
        return;
    Canvas* c = overlay_menu_canvas();
    for (int r = 0; r < GAME_ICON_SIZE; r++)
        for (int col = 0; col < GAME_ICON_SIZE; col++) {
            // Each pixel is four bytes in R, G, B, A order; fully transparent pixels are skipped.
            const uint8_t* p = icon + (r * GAME_ICON_SIZE + col) * 4;
            if (p[3] == 0)
                continue;
            uint32_t rgb = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            // The icon's top-left corner is at (256, 48), left of the title.
            draw_blend_pixel(&c->pixels[(48 + r) * c->width + 256 + col], rgb, p[3]);
        }
}

static void overlay_draw_tabs(int controller)
{
    int x = 256;
    for (int t = 0; t < MENU_TAB_COUNT; t++) {
        int tw = draw_text_width(&font_medium, menu_tab_names[t]);
        // Each tab is its label plus 22 pixels on each side, and tabs are spaced 10 pixels apart.
        int bw = tw + 44;
        uint32_t label;
        if (t == menu_tab) {
            overlay_fill(x, 134, bw, 42, 10, 0xFFD4A020);
            label = 0x200800;
        } else {
            overlay_fill(x, 134, bw, 42, 10, 0xFF152040);
            overlay_fill(x + 1, 135, bw - 2, 40, 9, 0xFF101830);
            label = 0xB8A898;
        }
        overlay_text(&font_medium, x + bw / 2 - tw / 2, 140, menu_tab_names[t], label);
        menu_add_hit_region(x, 134, bw, 42, HitTab, t);
        x += bw + 10;
    }
    overlay_text_right(&font_small, 1020, 145, controller ? tab_hint_controller : tab_hint_keyboard,
                       0x7A6A5A);
    overlay_fill(256, 186, 768, 2, 0, 0x50D4A020);
}

static void overlay_draw_legend(int controller)
{
    int x = 260;
    for (const LegendKey& key : legend_keys) {
        int cw = 0;
        overlay_draw_keycap(x, 640, controller ? key.controller : key.keyboard, &cw);
        overlay_text(&font_small, x + cw + 8, 644, key.action, 0x9A8A7A);
        x += cw + 8 + draw_text_width(&font_small, key.action) + 26;
    }
}

void overlay_draw_menu(int controller)
{
    Canvas* c = overlay_menu_canvas();
    // Regions are rebuilt on every draw, so none from an earlier picture survive.
    menu_hit_count = 0;
    // Black at alpha 0xB0 over every pixel dims the game picture around the panel.
    for (int i = 0; i < c->width * c->height; i++)
        c->pixels[i] = 0xB0000000;

    overlay_draw_panel();
    overlay_draw_icon();
    overlay_text(&font_large, 336, 44, menu_title, 0xFFD040);
    overlay_text(&font_small, 340, 96, menu_subtitle, 0x9A8A7A);
    overlay_draw_tabs(controller);

    // An out-of-range menu_tab falls back to tab 0 here. overlay_draw_tabs compares menu_tab
    // itself, so no tab is highlighted in that case.
    int tab = (menu_tab >= 0 && menu_tab < MENU_TAB_COUNT) ? menu_tab : 0;
    // Tab 2 shows the controls grid; its listed items are still drawn by the loop below.
    if (tab == 2)
        overlay_draw_controls();

    int y = ROW_FIRST_Y;
    // Non-button items stack from y 202 in steps of 48, so the sixth is at 442. Resume and Quit
    // always sit at BUTTON_Y. i is both the selection index and the region's row.
    for (int i = 0; i < menu_tab_item_counts[tab]; i++) {
        int item = menu_tab_items[tab][i];
        int selected = i == menu_selection;
        if (item == ItemResume || item == ItemQuit) {
            overlay_draw_menu_row(item, BUTTON_Y, selected, i);
        } else {
            overlay_draw_menu_row(item, y, selected, i);
            y += ROW_STEP;
        }
    }

    // The selected item's description goes at y 538, between the rows and the buttons. It is not
    // shown on tab 2.
    if (tab != 2 && menu_selection >= 0 && menu_selection < menu_tab_item_counts[tab])
        overlay_text_centred(&font_small, 640, 538,
                             menu_item_descriptions[menu_tab_items[tab][menu_selection]], 0xB8A898);

    overlay_draw_legend(controller);
}

// ---- start hint ----

void overlay_draw_hint(uint32_t elapsed, int controller)
{
    // f is the opacity of the text and the gold strip, and background is the box's opacity. Both
    // stay full until 4000 ms.
    uint32_t f = 255, background = 200;
    if (elapsed >= 4000) {
        // fade = (elapsed - 4000) · 255 / 1500. At 4750 ms it is 127, giving f = 128 and
        // background = 100. At 5500 ms f reaches 0.
        uint32_t fade = elapsed >= 5500 ? 255 : (elapsed * 255 - 1020000) / 1500;
        f = 255 - (fade > 255 ? 255 : fade);
        background = f * 200 / 255;
    }
    const char* message = controller ? hint_controller : hint_keyboard;
    // The box is the text plus 20 pixels of padding on the left and 16 on the right. It ends at
    // HINT_RIGHT and spans y 24..64.
    int u = draw_text_width(&font_small, message) + 36;
    overlay_fill(HINT_RIGHT - u, 24, u, 40, 10, background << 24 | 0x0A1430);
    overlay_fill(HINT_RIGHT - u, 24, 4, 40, 2, f << 24 | 0xD4A020);
    draw_text(overlay_menu_canvas(), &font_small, HINT_RIGHT + 20 - u, 32, message, 0xF0E0C0,
              (int)f);
}

// ---- this present's overlay ----

int overlay_draw(uint32_t now, int controller)
{
    // The hint's time runs from the first present, menu open or not.
    if (overlay_hint_start_ticks == 0)
        overlay_hint_start_ticks = now;
    // The menu takes precedence, but the hint's clock keeps running, so a menu closed after 5.5 s
    // shows no hint.
    if (menu_open) {
        overlay_draw_menu(controller);
        return OverlayMenu;
    }
    // Unsigned subtraction gives the right difference even across a tick-counter wrap.
    uint32_t elapsed = now - overlay_hint_start_ticks;
    // This is the moment the fade reaches 0. The canvas is left as it was.
    if (elapsed > 5499)
        return OverlayNone;
    Canvas* c = overlay_menu_canvas();
    // The canvas is cleared to transparent because the hint covers only its box and the canvas may
    // still hold the last menu picture.
    memset(c->pixels, 0, (size_t)c->width * (size_t)c->height * sizeof c->pixels[0]);
    overlay_draw_hint(elapsed, controller);
    return OverlayHint;
}
