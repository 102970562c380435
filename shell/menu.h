// The settings menu's model: open/closed, selected tab and row, the rows of
// each tab, what each row shows and how it changes the settings, navigation
// actions, what the mouse does on the menu, the clickable regions the
// drawing registers, and the mapping of window mouse positions onto the
// overlay canvas.
//
// The input unit decodes keys, pads and the mouse and calls in here; every
// rule of the menu lives here. Every change goes straight through
// video_apply_settings and settings_save; there is no apply step and no
// cancel.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "settings.h" // DISPLAY_MODE_COUNT, ASPECT_RATIO_COUNT

enum MenuItemId {
    ItemDisplayMode = 0,
    ItemWindowSize = 1,
    ItemFullscreenResolution = 2,
    ItemAspectRatio = 3,
    ItemScalingFilter = 4,
    ItemPixelPerfect = 5,
    ItemVSync = 6,
    ItemMasterVolume = 7,
    ItemResume = 8,
    ItemQuit = 9
};

// What a key, a controller button, a stick push or the wheel asks of the menu.
enum MenuAction {
    MenuUp = 0,          // previous row, from the first to the last
    MenuDown = 1,        // next row, from the last to the first
    MenuLeft = 2,        // step the row's value down; on Quit select Resume
    MenuRight = 3,       // step the row's value up; on Resume select Quit
    MenuActivate = 4,    // Resume closes, Quit ends the program, others step up
    MenuNextTab = 5,     // next tab, first row
    MenuPreviousTab = 6, // previous tab, first row
    MenuClose = 7        // close the menu
};

enum MenuHitKind {
    HitRow = 0, // a whole row, or a button
    HitTab = 1,
    HitLeftArrow = 2,
    HitRightArrow = 3,
    HitVolumeSlider = 4
};

// A clickable rectangle in overlay-canvas pixels (1280 x 720). value is the
// row index within the current tab, or the tab index for HitTab.
struct MenuHitRegion {
    int32_t x, y, w, h;
    int32_t kind;
    int32_t value;
};

enum {
    MENU_TAB_COUNT = 3,
    MENU_ITEM_COUNT = 10,
    MENU_MAX_ROWS = 9,
    MENU_MAX_HIT_REGIONS = 48,
    MENU_VALUE_TEXT_SIZE = 96,
    WINDOW_SIZE_COUNT = 10
};

extern int menu_open;      // nonzero: menu shown, game paused
extern int menu_tab;       // 0..2, kept while closed
extern int menu_selection; // row index in the current tab, kept while closed
extern int quit_requested; // set by "Quit to desktop", never cleared

extern MenuHitRegion menu_hit_regions[MENU_MAX_HIT_REGIONS];
extern int menu_hit_count;

extern const char* const menu_tab_names[MENU_TAB_COUNT];
extern const int menu_tab_items[MENU_TAB_COUNT][MENU_MAX_ROWS];
extern const int menu_tab_item_counts[MENU_TAB_COUNT];
extern const char* const menu_item_labels[MENU_ITEM_COUNT];
extern const char* const menu_item_descriptions[MENU_ITEM_COUNT];
extern const char* const display_mode_names[DISPLAY_MODE_COUNT]; // by DisplayMode
extern const char* const aspect_names[ASPECT_RATIO_COUNT];        // by AspectRatio
extern const int32_t window_sizes[WINDOW_SIZE_COUNT][2];

// Number of rows of the current tab, and the MenuItemId of one of its rows.
int menu_row_count();
int menu_row_item(int row);

// 1 when the item is shown in muted colours for the current settings.
int menu_item_dimmed(int item);

// The value text of a cycle, toggle or slider row ("" for the buttons).
void menu_item_value_text(int item, char* text, size_t size);

// Appends a region while fewer than MENU_MAX_HIT_REGIONS exist; returns its
// index, or -1 when it was dropped.
int menu_add_hit_region(int32_t x, int32_t y, int32_t w, int32_t h, int kind, int value);

// One MenuAction on the current tab and row; other values do nothing.
void overlay_menu_action(int action);

// Steps the selected row's setting by delta (-1 or +1), then applies and
// saves it; the buttons and a row the tab does not have change nothing.
void overlay_change_value(int delta);

// Opens (nonzero) or closes the menu.
void overlay_set_open(int open);

// A motion of the mouse over the open menu, in window coordinates: a real
// move (moved nonzero) selects the row under the pointer; with the left
// button held (buttons as SDL's motion state) the volume slider follows it.
void overlay_mouse_motion(int wx, int wy, uint32_t buttons, int moved);

// A mouse button pressed over the open menu, in window coordinates: the
// right button closes the menu, the left one acts on the tab, slider, arrow
// or row under the pointer; others do nothing.
void overlay_mouse_button(int wx, int wy, int button);

// Topmost (last registered) region of that kind containing the point, or null.
const MenuHitRegion* overlay_hit_test(int x, int y, int kind);

// Window coordinates to overlay-canvas coordinates through overlay_rect.
int overlay_map_mouse(int wx, int wy, int* ox, int* oy);

// For the main loop: menu_open and quit_requested, as ints.
int overlay_is_open();
int overlay_quit_requested();
