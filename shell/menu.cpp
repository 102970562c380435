// The settings menu's model: which tab and row are selected, what each row
// shows, how each row changes its setting, the navigation actions that keys,
// controller buttons and the wheel trigger, what a mouse motion or click on
// the menu does (hovering, tabs, arrows, rows and the volume slider), the
// clickable regions that the drawing registers, and the mapping of window
// mouse positions onto the 1280 x 720 overlay canvas.
//
// The menu owns no settings of its own: every change is made to the one
// Settings record and goes through video_apply_settings and settings_save at
// once. The regions are rebuilt by every menu drawing, so input always acts
// on the picture last shown.
#include "menu.h"

#include <stdio.h>

#include <SDL.h>

#include "settings.h"
#include "video.h"

int menu_open = 0;
int menu_tab = 0;
int menu_selection = 0;
int quit_requested = 0;

MenuHitRegion menu_hit_regions[MENU_MAX_HIT_REGIONS];
int menu_hit_count = 0;

const char* const menu_tab_names[MENU_TAB_COUNT] = {"DISPLAY", "SOUND", "CONTROLS"};

// Rows of each tab, by MenuItemId, in display order; every tab ends with
// Resume directly followed by Quit.
const int menu_tab_items[MENU_TAB_COUNT][MENU_MAX_ROWS] = {
    /* DISPLAY  */ {ItemDisplayMode, ItemWindowSize, ItemFullscreenResolution, ItemAspectRatio,
                    ItemScalingFilter, ItemPixelPerfect, ItemVSync, ItemResume, ItemQuit},
    /* SOUND    */ {ItemMasterVolume, ItemResume, ItemQuit},
    /* CONTROLS */ {ItemResume, ItemQuit},
};
const int menu_tab_item_counts[MENU_TAB_COUNT] = {9, 3, 2};

const char* const menu_item_labels[MENU_ITEM_COUNT] = {
    "Display mode",          // ItemDisplayMode
    "Window size",           // ItemWindowSize
    "Fullscreen resolution", // ItemFullscreenResolution
    "Aspect ratio",          // ItemAspectRatio
    "Scaling filter",        // ItemScalingFilter
    "Pixel-perfect scaling", // ItemPixelPerfect
    "VSync",                 // ItemVSync
    "Master volume",         // ItemMasterVolume
    "Resume game",           // ItemResume
    "Quit to desktop",       // ItemQuit
};

const char* const menu_item_descriptions[MENU_ITEM_COUNT] = {
    "Borderless fullscreen is recommended. Exclusive uses the resolution below.",
    "Size of the game window (windowed mode).",
    "Screen resolution used in exclusive fullscreen.",
    "Fill screen and 16:9 use the whole screen. 4:3 keeps the original shape.",
    "Sharp keeps crisp pixels. Smooth blends them for a softer look.",
    "Whole-number scaling. Works with 4:3 and square pixels only.",
    "Syncs frames to your monitor to stop tearing.",
    "Music and sound effects. 100% is the original level.",
    "Back to the game.",
    "Close the game.",
};

const char* const display_mode_names[DISPLAY_MODE_COUNT] = {
    "Windowed",                // DisplayWindowed
    "Fullscreen (borderless)", // DisplayBorderless
    "Fullscreen (exclusive)",  // DisplayExclusive
};

const char* const aspect_names[ASPECT_RATIO_COUNT] = {
    "4:3 original",     // Aspect4x3
    "16:9 widescreen",  // Aspect16x9
    "16:10 widescreen", // Aspect16x10
    "Fill screen",      // AspectFill
    "Square pixels",    // AspectSquarePixels
};

// Window sizes in the order "Window size" cycles through them.
const int32_t window_sizes[WINDOW_SIZE_COUNT][2] = {
    {640, 480},   {800, 600},  {960, 720},  {1280, 960},  {1440, 1080},
    {1600, 1200}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440},
};

// ---- rows ----

static int menu_current_tab()
{
    return (menu_tab >= 0 && menu_tab < MENU_TAB_COUNT) ? menu_tab : 0;
}

int menu_row_count()
{
    return menu_tab_item_counts[menu_current_tab()];
}

// -1 for a row the current tab does not have (a selection taken from regions
// of a tab drawn before a tab switch that has not been redrawn yet).
int menu_row_item(int row)
{
    if (row < 0 || row >= menu_row_count())
        return -1;
    return menu_tab_items[menu_current_tab()][row];
}

int menu_item_dimmed(int item)
{
    switch (item) {
    case ItemWindowSize: return settings.display != DisplayWindowed;
    case ItemFullscreenResolution: return settings.display != DisplayExclusive;
    case ItemPixelPerfect: return !settings_pixel_perfect_applies(settings.aspect);
    default: return 0;
    }
}

static const char* menu_name_or_empty(const char* const* names, int count, int index)
{
    return (index >= 0 && index < count) ? names[index] : "";
}

void menu_item_value_text(int item, char* text, size_t size)
{
    if (size == 0)
        return;
    text[0] = 0;
    switch (item) {
    case ItemDisplayMode:
        snprintf(text, size, "%s",
                 menu_name_or_empty(display_mode_names, DISPLAY_MODE_COUNT, settings.display));
        break;
    case ItemWindowSize:
        snprintf(text, size, "%d x %d", (int)settings.window_w, (int)settings.window_h);
        break;
    case ItemFullscreenResolution:
        snprintf(text, size, "%d x %d", (int)settings.fullscreen_w, (int)settings.fullscreen_h);
        break;
    case ItemAspectRatio:
        snprintf(text, size, "%s",
                 menu_name_or_empty(aspect_names, ASPECT_RATIO_COUNT, settings.aspect));
        break;
    case ItemScalingFilter:
        snprintf(text, size, "%s", settings.smooth == 0 ? "Sharp pixels" : "Smooth");
        break;
    case ItemPixelPerfect: snprintf(text, size, "%s", settings.integer ? "On" : "Off"); break;
    case ItemVSync: snprintf(text, size, "%s", settings.vsync ? "On" : "Off"); break;
    case ItemMasterVolume: snprintf(text, size, "%d%%", (int)settings.volume); break;
    default: break;
    }
}

int menu_add_hit_region(int32_t x, int32_t y, int32_t w, int32_t h, int kind, int value)
{
    if (menu_hit_count < 0)
        menu_hit_count = 0;
    if (menu_hit_count >= MENU_MAX_HIT_REGIONS)
        return -1;
    int index = menu_hit_count++;
    MenuHitRegion* region = &menu_hit_regions[index];
    region->x = x;
    region->y = y;
    region->w = w;
    region->h = h;
    region->kind = kind;
    region->value = value;
    return index;
}

// ---- actions ----

// A tab chosen (by its key, a shoulder button or a click) opens on its first
// row.
static void menu_select_tab(int tab)
{
    menu_tab = tab;
    menu_selection = 0;
}

// Activating a row (Enter, a pad's A, a click on the row): Resume closes the
// menu, Quit asks the program to end and closes it, every other row steps
// its value up.
static void menu_activate_row(int item)
{
    if (item == ItemResume) {
        menu_open = 0;
    } else if (item == ItemQuit) {
        quit_requested = 1;
        menu_open = 0;
    } else if (item >= 0) {
        overlay_change_value(+1);
    }
}

void overlay_menu_action(int action)
{
    int n = menu_row_count();
    int item = menu_row_item(menu_selection);
    switch (action) {
    case MenuUp: menu_selection = ((menu_selection % n) + n - 1) % n; break;
    case MenuDown: menu_selection = ((menu_selection % n) + 1) % n; break;
    case MenuLeft:
        if (item == ItemQuit)
            menu_selection -= 1; // Resume sits directly before Quit
        else if (item != ItemResume && item >= 0)
            overlay_change_value(-1);
        break;
    case MenuRight:
        if (item == ItemResume)
            menu_selection += 1;
        else if (item != ItemQuit && item >= 0)
            overlay_change_value(+1);
        break;
    case MenuActivate: menu_activate_row(item); break;
    case MenuNextTab: menu_select_tab((menu_tab + 1) % MENU_TAB_COUNT); break;
    case MenuPreviousTab:
        menu_select_tab((menu_tab + MENU_TAB_COUNT - 1) % MENU_TAB_COUNT);
        break;
    case MenuClose: menu_open = 0; break;
    default: break;
    }
}

void overlay_set_open(int open)
{
    menu_open = open ? 1 : 0;
}

// Index of a size in a list of pairs, 0 when it is not there.
static int menu_find_window_size(int32_t w, int32_t h)
{
    for (int i = 0; i < WINDOW_SIZE_COUNT; i++)
        if (window_sizes[i][0] == w && window_sizes[i][1] == h)
            return i;
    return 0;
}

static int menu_find_mode(int32_t w, int32_t h)
{
    for (int i = 0; i < mode_count && i < MODE_LIST_MAX; i++)
        if (mode_list[i].width == w && mode_list[i].height == h)
            return i;
    return 0;
}

static int32_t menu_flip(int32_t flag)
{
    return flag == 0 ? 1 : 0;
}

void overlay_change_value(int delta)
{
    switch (menu_row_item(menu_selection)) {
    case ItemDisplayMode:
        settings.display = ((settings.display % DISPLAY_MODE_COUNT) + delta + DISPLAY_MODE_COUNT) %
                           DISPLAY_MODE_COUNT;
        break;
    case ItemWindowSize: {
        int index = menu_find_window_size(settings.window_w, settings.window_h);
        int next = (index + delta + WINDOW_SIZE_COUNT) % WINDOW_SIZE_COUNT;
        settings.display = DisplayWindowed;
        settings.window_w = window_sizes[next][0];
        settings.window_h = window_sizes[next][1];
        break;
    }
    case ItemFullscreenResolution: {
        settings.display = DisplayExclusive;
        int count = mode_count < MODE_LIST_MAX ? mode_count : MODE_LIST_MAX;
        if (count > 0) { // the list is never empty once the window exists
            int index = menu_find_mode(settings.fullscreen_w, settings.fullscreen_h);
            int next = (index + delta + count) % count;
            settings.fullscreen_w = mode_list[next].width;
            settings.fullscreen_h = mode_list[next].height;
        }
        break;
    }
    case ItemAspectRatio:
        settings.aspect = ((settings.aspect % ASPECT_RATIO_COUNT) + delta + ASPECT_RATIO_COUNT) %
                          ASPECT_RATIO_COUNT;
        break;
    case ItemScalingFilter: settings.smooth = menu_flip(settings.smooth); break;
    case ItemPixelPerfect:
        if (settings_pixel_perfect_applies(settings.aspect))
            settings.integer = menu_flip(settings.integer);
        break;
    case ItemVSync: settings.vsync = menu_flip(settings.vsync); break;
    case ItemMasterVolume: {
        int32_t volume = settings.volume + VOLUME_STEP * delta;
        settings.volume = volume < 0 ? 0 : (volume > VOLUME_MAX ? VOLUME_MAX : volume);
        break;
    }
    default: // the buttons, or no row: nothing to change, apply or save
        return;
    }
    video_apply_settings();
    settings_save();
}

// ---- regions and mouse ----

const MenuHitRegion* overlay_hit_test(int x, int y, int kind)
{
    int count = menu_hit_count < MENU_MAX_HIT_REGIONS ? menu_hit_count : MENU_MAX_HIT_REGIONS;
    for (int i = count - 1; i >= 0; i--) {
        const MenuHitRegion* r = &menu_hit_regions[i];
        if (r->kind == kind && r->x <= x && x < r->x + r->w && r->y <= y && y < r->y + r->h)
            return r;
    }
    return nullptr;
}

int overlay_map_mouse(int wx, int wy, int* ox, int* oy)
{
    int ow = 0, oh = 0, ww = 0, wh = 0;
    if (game_window)
        SDL_GetWindowSize(game_window, &ww, &wh);
    if (!game_renderer || SDL_GetRendererOutputSize(game_renderer, &ow, &oh) != 0) {
        ow = ww; // no output to measure: window and output coordinates agree
        oh = wh;
    }
    float sx = ww != 0 ? (float)ow / (float)ww : 1.0f;
    float sy = wh != 0 ? (float)oh / (float)wh : 1.0f;
    if (overlay_rect.w == 0 || overlay_rect.h == 0) {
        // Nothing shown yet: no point of the window lies on the overlay.
        *ox = -1;
        *oy = -1;
        return 1;
    }
    *ox = (int)(((float)wx * sx - (float)overlay_rect.x) * 1280.0f / (float)overlay_rect.w);
    *oy = (int)(((float)wy * sy - (float)overlay_rect.y) * 720.0f / (float)overlay_rect.h);
    return 1;
}

// ---- the mouse on the menu ----

// The volume a point of the slider region stands for: the track begins
// SLIDER_INSET pixels inside each end and spans 0..VOLUME_MAX, and the value
// is rounded to the nearest step. Applied and saved at once, on every click
// and every motion of a drag.
enum { SLIDER_INSET = 12 };

static void menu_volume_from_slider(int x, const MenuHitRegion* slider)
{
    int32_t track = slider->w - 2 * SLIDER_INSET;
    if (track <= 0)
        return;
    int32_t v = VOLUME_MAX * (x - slider->x - SLIDER_INSET) / track;
    if (v < 0)
        settings.volume = 0;
    else if (v > VOLUME_MAX)
        settings.volume = VOLUME_MAX;
    else
        settings.volume = ((v + VOLUME_STEP / 2) / VOLUME_STEP) * VOLUME_STEP;
    video_apply_settings();
    settings_save();
}

// Before the first overlay is shown no point of the window lies on the
// menu: motions and clicks are ignored then.
static int menu_overlay_shown()
{
    return overlay_rect.w != 0 && overlay_rect.h != 0;
}

void overlay_mouse_motion(int wx, int wy, uint32_t buttons, int moved)
{
    if (!menu_overlay_shown())
        return;
    int x = 0, y = 0;
    overlay_map_mouse(wx, wy, &x, &y);
    const MenuHitRegion* row = moved ? overlay_hit_test(x, y, HitRow) : nullptr;
    if (row)
        menu_selection = row->value;
    if (buttons & SDL_BUTTON_LMASK) {
        const MenuHitRegion* slider = overlay_hit_test(x, y, HitVolumeSlider);
        if (slider)
            menu_volume_from_slider(x, slider);
    }
}

// The left button acts on the first region under the point, in this order:
// a tab, the volume slider, a left arrow, a right arrow, a row or button.
static void menu_left_click(int x, int y)
{
    const MenuHitRegion* region = overlay_hit_test(x, y, HitTab);
    if (region) {
        menu_select_tab(region->value);
        return;
    }
    region = overlay_hit_test(x, y, HitVolumeSlider);
    if (region) {
        menu_selection = region->value;
        menu_volume_from_slider(x, region);
        return;
    }
    region = overlay_hit_test(x, y, HitLeftArrow);
    if (region) {
        menu_selection = region->value;
        overlay_change_value(-1);
        return;
    }
    region = overlay_hit_test(x, y, HitRightArrow);
    if (region) {
        menu_selection = region->value;
        overlay_change_value(+1);
        return;
    }
    region = overlay_hit_test(x, y, HitRow);
    if (region) {
        menu_selection = region->value;
        menu_activate_row(menu_row_item(menu_selection));
    }
}

void overlay_mouse_button(int wx, int wy, int button)
{
    if (!menu_overlay_shown())
        return;
    int x = 0, y = 0;
    overlay_map_mouse(wx, wy, &x, &y);
    if (button == SDL_BUTTON_RIGHT)
        menu_open = 0;
    else if (button == SDL_BUTTON_LEFT)
        menu_left_click(x, y);
}

int overlay_is_open()
{
    return menu_open;
}

int overlay_quit_requested()
{
    return quit_requested;
}
