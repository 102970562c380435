// The settings menu's model: every row's change rule, the navigation
// actions, dimmed rows and value texts, the hit test and the mapping of
// window positions onto the overlay canvas.
#include "menu_test_support.h"

namespace {

using MenuTest = MenuStateTest;

// Selects the row showing item on the tab that has it first.
void select_item(int item)
{
    // Scans tabs in order, and rows in order within each tab, so an item listed on several tabs
    // resolves to its first tab. Items 8 and 9 close every tab's list, so selecting them always
    // lands on DISPLAY (rows 7 and 8). Only menu_tab and menu_selection change, so it can be
    // called before or after the settings are set up.
    for (int tab = 0; tab < MENU_TAB_COUNT; tab++)
        for (int row = 0; row < menu_tab_item_counts[tab]; row++)
            if (menu_tab_items[tab][row] == item) {
                menu_tab = tab;
                menu_selection = row;
                return;
            }
    // Reached only when no tab lists the item; the test fails here and menu_tab and menu_selection
    // keep their previous values.
    FAIL() << "no row shows item " << item;
}

TEST_F(MenuTest, TabsListTheirRowsAndEndWithResumeAndQuit)
{
    // Item 7 appears only on SOUND, and every tab ends with items 8 then 9. DISPLAY has nine rows,
    // SOUND three and CONTROLS two, which the row indexes in the action table below depend on.
    const std::vector<int> expected[3] = {{0, 1, 2, 3, 4, 5, 6, 8, 9}, {7, 8, 9}, {8, 9}};
    for (int tab = 0; tab < MENU_TAB_COUNT; tab++) {
        menu_tab = tab;
        // ASSERT stops this test on a wrong count, because the per-row loop would otherwise read
        // past the expected list.
        ASSERT_EQ(menu_row_count(), (int)expected[tab].size());
        for (int row = 0; row < menu_row_count(); row++) EXPECT_EQ(menu_row_item(row), expected[tab][row]);
        // Indexes just outside the valid range on either side, -1 and the row count, both yield -1
        // rather than a neighbouring item.
        EXPECT_EQ(menu_row_item(-1), -1);
        EXPECT_EQ(menu_row_item(menu_row_count()), -1);
    }
    EXPECT_STREQ(menu_tab_names[0], "DISPLAY");
    EXPECT_STREQ(menu_tab_names[1], "SOUND");
    EXPECT_STREQ(menu_tab_names[2], "CONTROLS");
}

// The setting a row of the change table is about: one field, or the two
// fields of a size.
struct Field {
    // Pointers to members, so one table row can name any field and with() can write through it
    // without a switch.
    int32_t Settings::*first;
    // When second is null, with() writes only the first field and ignores Value::b.
    int32_t Settings::*second; // a size's height; null for one number
};

// Eight fields, one for each setting a change row is about.
const Field display_field = {&Settings::display, nullptr};
const Field window_field = {&Settings::window_w, &Settings::window_h};
const Field fullscreen_field = {&Settings::fullscreen_w, &Settings::fullscreen_h};
const Field aspect_field = {&Settings::aspect, nullptr};
const Field smooth_field = {&Settings::smooth, nullptr};
const Field integer_field = {&Settings::integer, nullptr};
const Field vsync_field = {&Settings::vsync, nullptr};
const Field volume_field = {&Settings::volume, nullptr};

// A value of a Field: the number, or a size's width and height.
struct Value {
    // For a size this is the width; for a single setting it is the whole value.
    int32_t a;
    // Defaults to 0 so that single-number cases can be written as {x}.
    int32_t b = 0;
};

// A record with one field (or a size) set.
Settings with(Settings s, const Field& field, Value value)
{
    // s arrives by value, so the caller's record is untouched and calls can be nested, as in
    // with(with(b, ...), ...).
    s.*field.first = value.a;
    if (field.second)
        s.*field.second = value.b;
    return s;
}

// Compares the ten fields one by one, so a failure names the field that differs instead of
// reporting two unequal records.
void expect_settings(const Settings& a, const Settings& b)
{
    EXPECT_EQ(a.display, b.display);
    EXPECT_EQ(a.window_w, b.window_w);
    EXPECT_EQ(a.window_h, b.window_h);
    EXPECT_EQ(a.fullscreen_w, b.fullscreen_w);
    EXPECT_EQ(a.fullscreen_h, b.fullscreen_h);
    EXPECT_EQ(a.aspect, b.aspect);
    EXPECT_EQ(a.smooth, b.smooth);
    EXPECT_EQ(a.integer, b.integer);
    EXPECT_EQ(a.vsync, b.vsync);
    EXPECT_EQ(a.volume, b.volume);
}

// One change of one row: the delta, the field it is about with its value
// before and after, and whether the change is applied and saved (every row
// from Display mode to Master volume is, changed or not). Every other field
// starts as the fixture has it (borderless, 960 x 720, 1920 x 1080, fill,
// sharp, both toggles off, volume 100) and keeps its value, but for the
// display mode that Window size and Fullscreen resolution switch to (the
// next table starts them from every mode). mode_list is 1920 x 1080,
// 1280 x 720, 800 x 600 (fixture).
struct ChangeCase {
    const char* name;
    int item;
    int delta;
    const Field* field;
    Value before;
    Value after;
    bool save;
};

// Window size steps through window_sizes, matching on both width and height: 1280 x 720 is found
// at its own entry (index 6) and steps to 1600 x 900, not to the entry after 1280 x 960. An
// unlisted size such as 1000 x 700 steps as if it sat at index 0 (+1 gives 800 x 600, -1 gives the
// last entry, 2560 x 1440). Fullscreen uses mode_list in the same way: 1234 x 567 +1 gives 1280 x
// 720, and 1920 x 1200 -1 gives 800 x 600. Volume clamps at both ends: 148 + 5 = 153 becomes
// VOLUME_MAX and 3 - 5 = -2 becomes 0. 73 + 5 = 78 shows the step is not rounded to a multiple of
// 5. For smoothing, any nonzero value counts as on, so 7 turns off.
const ChangeCase change_cases[] = {
    // Display mode cycles both ways.
    {"windowed +1", ItemDisplayMode, +1, &display_field, {DisplayWindowed}, {DisplayBorderless},
     true},
    {"borderless +1", ItemDisplayMode, +1, &display_field, {DisplayBorderless}, {DisplayExclusive},
     true},
    {"exclusive +1", ItemDisplayMode, +1, &display_field, {DisplayExclusive}, {DisplayWindowed},
     true},
    {"windowed -1", ItemDisplayMode, -1, &display_field, {DisplayWindowed}, {DisplayExclusive},
     true},
    {"exclusive -1", ItemDisplayMode, -1, &display_field, {DisplayExclusive}, {DisplayBorderless},
     true},
    // Window size: the next size of the list.
    {"window +1", ItemWindowSize, +1, &window_field, {960, 720}, {1280, 960}, true},
    {"window -1", ItemWindowSize, -1, &window_field, {960, 720}, {800, 600}, true},
    {"window wraps forward", ItemWindowSize, +1, &window_field, {2560, 1440}, {640, 480}, true},
    {"window wraps back", ItemWindowSize, -1, &window_field, {640, 480}, {2560, 1440}, true},
    {"custom window +1", ItemWindowSize, +1, &window_field, {1000, 700}, {800, 600}, true},
    {"custom window -1", ItemWindowSize, -1, &window_field, {1000, 700}, {2560, 1440}, true},
    {"window 1280 x 720 +1", ItemWindowSize, +1, &window_field, {1280, 720}, {1600, 900}, true},
    // Fullscreen resolution: the next mode of mode_list.
    {"fullscreen +1", ItemFullscreenResolution, +1, &fullscreen_field, {1920, 1080}, {1280, 720},
     true},
    {"fullscreen -1 wraps", ItemFullscreenResolution, -1, &fullscreen_field, {1920, 1080},
     {800, 600}, true},
    {"fullscreen last +1 wraps", ItemFullscreenResolution, +1, &fullscreen_field, {800, 600},
     {1920, 1080}, true},
    {"fullscreen not listed +1", ItemFullscreenResolution, +1, &fullscreen_field, {1234, 567},
     {1280, 720}, true},
    {"fullscreen not listed -1", ItemFullscreenResolution, -1, &fullscreen_field, {1920, 1200},
     {800, 600}, true},
    // Aspect ratio cycles through five.
    {"fill +1", ItemAspectRatio, +1, &aspect_field, {AspectFill}, {AspectSquarePixels}, true},
    {"square +1", ItemAspectRatio, +1, &aspect_field, {AspectSquarePixels}, {Aspect4x3}, true},
    {"4:3 -1", ItemAspectRatio, -1, &aspect_field, {Aspect4x3}, {AspectSquarePixels}, true},
    {"16:9 -1", ItemAspectRatio, -1, &aspect_field, {Aspect16x9}, {Aspect4x3}, true},
    // Toggles ignore the delta (pixel-perfect: its own table below).
    {"smooth on with -1", ItemScalingFilter, -1, &smooth_field, {0}, {1}, true},
    {"smooth 7 off", ItemScalingFilter, +1, &smooth_field, {7}, {0}, true},
    {"vsync on", ItemVSync, +1, &vsync_field, {0}, {1}, true},
    {"vsync off", ItemVSync, -1, &vsync_field, {1}, {0}, true},
    // Volume in steps of 5 within 0..VOLUME_MAX.
    {"volume 100 -5", ItemMasterVolume, -1, &volume_field, {100}, {95}, true},
    {"volume 100 +5", ItemMasterVolume, +1, &volume_field, {100}, {105}, true},
    {"volume at the top +5", ItemMasterVolume, +1, &volume_field, {VOLUME_MAX}, {VOLUME_MAX},
     true},
    {"volume 148 +5", ItemMasterVolume, +1, &volume_field, {148}, {VOLUME_MAX}, true},
    {"volume 0 -5", ItemMasterVolume, -1, &volume_field, {0}, {0}, true},
    {"volume 3 -5", ItemMasterVolume, -1, &volume_field, {3}, {0}, true},
    {"volume 73 +5", ItemMasterVolume, +1, &volume_field, {73}, {78}, true},
    // The buttons change, apply and save nothing.
    {"resume", ItemResume, +1, &display_field, {DisplayBorderless}, {DisplayBorderless}, false},
    {"quit", ItemQuit, -1, &display_field, {DisplayBorderless}, {DisplayBorderless}, false},
};

// Runs a single change and checks everything it touches: the whole record, the save, the applied
// volume, the saved text and the menu and quit flags.
class MenuChangeTest : public MenuStateTest {
protected:
    // Selects item, changes it by delta from the record start and expects
    // the record expected, saved (and applied) or not.
    void expect_change(int item, int delta, const Settings& start, const Settings& expected,
                       bool save)
    {
        // Replaces the whole record, so each case starts from exactly start and nothing carries
        // over from the previous case.
        settings = start;
        select_item(item);
        // Clears the record of earlier saves, so saved() afterwards reports only this change.
        forget_save();
        // -1 is a value that no volume/100 can produce, so it shows whether the settings were
        // applied at all.
        volume_factor = -1.0f; // set again by video_apply_settings
        // The delta is applied directly, not through an action, so the Resume and Quit rows reach
        // this path as well.
        overlay_change_value(delta);
        expect_settings(settings, expected);
        EXPECT_EQ(saved(), save);
        if (save) {
            // Applying sets volume_factor to volume/100; for example, volume 95 gives 0.95f, and
            // VOLUME_MAX likewise gives VOLUME_MAX/100.
            EXPECT_FLOAT_EQ(volume_factor, (float)expected.volume / 100.0f);
            // 96 bytes is enough for the three lines at the field widths used here.
            char lines[96];
            snprintf(lines, sizeof lines, "display=%d\nwindow=%dx%d\nfullscreen_res=%dx%d\n",
                     expected.display, expected.window_w, expected.window_h,
                     expected.fullscreen_w, expected.fullscreen_h);
            // The three lines must appear next to each other and in this order in the saved text;
            // the full text is printed if they do not.
            EXPECT_NE(saved_text().find(lines), std::string::npos) << saved_text();
        } else {
            // Still -1 means nothing was applied, which is what the button rows expect.
            EXPECT_EQ(volume_factor, -1.0f);
        }
        // A value change never closes the menu or asks to quit, even on the Resume and Quit rows;
        // only activation does, as the action table shows.
        EXPECT_EQ(menu_open, 0);
        EXPECT_EQ(quit_requested, 0);
        menu_tests_flush_events();
    }
};

TEST_F(MenuChangeTest, EveryRowsChangeRule)
{
    // The fixture's record is the base for every case; each case overrides one field and adds the
    // display switch where it applies.
    const Settings base = settings;
    for (const ChangeCase& c : change_cases) {
        SCOPED_TRACE(c.name);
        Settings start = with(base, *c.field, c.before);
        Settings expected = with(start, *c.field, c.after);
        // The size rows also change the display mode, which the table's single field cannot
        // express, so the expectation is patched here. The fixture starts borderless, so both
        // branches really change the display mode.
        if (c.item == ItemWindowSize)
            expected.display = DisplayWindowed;
        else if (c.item == ItemFullscreenResolution)
            expected.display = DisplayExclusive;
        expect_change(c.item, c.delta, start, expected, c.save);
    }
}

// Window size always switches to windowed and Fullscreen resolution to
// exclusive fullscreen, whatever the mode before; the size steps as above.
TEST_F(MenuChangeTest, SizeRowsChooseTheirDisplayMode)
{
    // Each case pairs a size step with a starting mode, covering all three modes for both size
    // rows.
    const struct {
        const char* name;
        int item, delta;
        Value size_before, size_after;
        int display_before, display_after;
    } cases[] = {
        {"custom window from windowed", ItemWindowSize, -1, {1000, 700}, {2560, 1440},
         DisplayWindowed, DisplayWindowed},
        {"window from borderless", ItemWindowSize, +1, {960, 720}, {1280, 960}, DisplayBorderless,
         DisplayWindowed},
        {"window from exclusive", ItemWindowSize, -1, {640, 480}, {2560, 1440}, DisplayExclusive,
         DisplayWindowed},
        {"fullscreen from windowed", ItemFullscreenResolution, +1, {800, 600}, {1920, 1080},
         DisplayWindowed, DisplayExclusive},
        {"fullscreen from borderless", ItemFullscreenResolution, +1, {1920, 1080}, {1280, 720},
         DisplayBorderless, DisplayExclusive},
        {"fullscreen from exclusive", ItemFullscreenResolution, -1, {1920, 1080}, {800, 600},
         DisplayExclusive, DisplayExclusive},
    };
    const Settings base = settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The item decides which pair of fields the size values refer to.
        const Field& size = c.item == ItemWindowSize ? window_field : fullscreen_field;
        // The size is set first and then the display, giving one start record with both fields
        // overridden.
        Settings start = with(with(base, size, c.size_before), display_field, {c.display_before});
        Settings expected = with(with(start, size, c.size_after), display_field, {c.display_after});
        // Both size rows are always saved, whether or not the mode actually changed.
        expect_change(c.item, c.delta, start, expected, true);
    }
}

// Pixel-perfect flips only where it applies (4:3, square pixels); with any
// other aspect it keeps its value, but the row is still applied and saved.
TEST_F(MenuChangeTest, PixelPerfectFlipsOnlyWhereItApplies)
{
    // before and after are the pixel-perfect values; the aspect decides whether the flip happens
    // at all.
    const struct {
        const char* name;
        int delta;
        int32_t aspect;
        int32_t before, after;
    } cases[] = {
        {"on with 4:3", +1, Aspect4x3, 0, 1},
        {"off with square pixels", -1, AspectSquarePixels, 1, 0},
        {"kept with fill", +1, AspectFill, 0, 0},
        {"kept with 16:9", -1, Aspect16x9, 1, 1},
        {"kept with 16:10", +1, Aspect16x10, 0, 0},
    };
    const Settings base = settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The aspect must be in place before the change, because it decides whether pixel-perfect
        // flips.
        Settings start = with(with(base, aspect_field, {c.aspect}), integer_field, {c.before});
        Settings expected = with(start, integer_field, {c.after});
        // save is true even in the 'kept' cases: the row is applied and saved even though its
        // value stays the same.
        expect_change(ItemPixelPerfect, c.delta, start, expected, true);
    }
}

TEST_F(MenuTest, DisplayModeAndAspectCycleAllTheWayRound)
{
    // Selecting only moves the cursor, so setting the display mode afterwards is still the start
    // value for the first step.
    select_item(ItemDisplayMode);
    settings.display = DisplayWindowed;
    // Four steps from windowed run once around the three modes and one step further, proving the
    // wrap from exclusive back to windowed.
    const int forward[] = {DisplayBorderless, DisplayExclusive, DisplayWindowed, DisplayBorderless};
    for (int d : forward) {
        overlay_change_value(+1);
        EXPECT_EQ(settings.display, d);
    }
    select_item(ItemAspectRatio);
    settings.aspect = Aspect4x3;
    // Stepping back from 4:3 visits square, fill, 16:10, 16:9 and 4:3 again, so the forward order
    // is fill, square, 4:3, 16:9, 16:10. Six steps cover the full cycle of five plus one.
    const int backward[] = {AspectSquarePixels, AspectFill, Aspect16x10, Aspect16x9, Aspect4x3,
                            AspectSquarePixels};
    for (int a : backward) {
        overlay_change_value(-1);
        EXPECT_EQ(settings.aspect, a);
    }
    menu_tests_flush_events();
}

TEST_F(MenuTest, WindowSizesCycleInTheirOrder)
{
    select_item(ItemWindowSize);
    settings.window_w = 640;
    settings.window_h = 480;
    // Starting at 640 x 480, which is index 0, step i lands on index i % WINDOW_SIZE_COUNT, so the
    // last step wraps back to index 0.
    for (int i = 1; i <= WINDOW_SIZE_COUNT; i++) {
        overlay_change_value(+1);
        EXPECT_EQ(settings.window_w, window_sizes[i % WINDOW_SIZE_COUNT][0]);
        EXPECT_EQ(settings.window_h, window_sizes[i % WINDOW_SIZE_COUNT][1]);
    }
    // Pins the table itself; note that the 16:9 sizes follow 1600 x 1200 and are not sorted by
    // width.
    const int32_t expected[WINDOW_SIZE_COUNT][2] = {
        {640, 480},   {800, 600},  {960, 720},  {1280, 960},  {1440, 1080},
        {1600, 1200}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440},
    };
    for (int i = 0; i < WINDOW_SIZE_COUNT; i++) {
        EXPECT_EQ(window_sizes[i][0], expected[i][0]);
        EXPECT_EQ(window_sizes[i][1], expected[i][1]);
    }
    menu_tests_flush_events();
}

TEST_F(MenuTest, FullscreenResolutionWithOneMode)
{
    // A single mode replaces the fixture's three-entry list; 1920 x 1080 is then unlisted.
    mode_list[0] = DisplaySize{1024, 768};
    mode_count = 1;
    select_item(ItemFullscreenResolution);
    settings.fullscreen_w = 1920;
    settings.fullscreen_h = 1080;
    // With only one mode, stepping backwards from an unlisted size still lands on that mode, and
    // the row switches to exclusive.
    overlay_change_value(-1);
    EXPECT_EQ(settings.fullscreen_w, 1024);
    EXPECT_EQ(settings.fullscreen_h, 768);
    EXPECT_EQ(settings.display, DisplayExclusive);
    menu_tests_flush_events();
}

// One action on one row: tab, selection, open and quit afterwards, and the
// setting it changes (display for the DISPLAY tab's first row, volume on
// SOUND).
struct ActionCase {
    // Where the row sits and which action is taken, followed by the expected state afterwards.
    int tab, selection, action;
    int tab_after, selection_after, open_after, quit_after;
    int display_after, volume_after;
};

TEST_F(MenuTest, ActionsOnEveryKindOfRow)
{
    // On DISPLAY (nine rows), Up from row 0 wraps to row 8 and Down from row 8 wraps to row 0.
    // Left and Right on the button rows (7 and 8 on DISPLAY, 0 and 1 on CONTROLS) move between
    // Resume and Quit without wrapping. On value rows they change the value: borderless - 1 gives
    // windowed, and volume 100 + 5 gives 105. Activate steps a value row like Right, closes the
    // menu on Resume, and also sets quit on Quit.
    const ActionCase cases[] = {
        {0, 0, MenuUp, 0, 8, 1, 0, DisplayBorderless, 100},
        {0, 8, MenuDown, 0, 0, 1, 0, DisplayBorderless, 100},
        {0, 3, MenuUp, 0, 2, 1, 0, DisplayBorderless, 100},
        {0, 3, MenuDown, 0, 4, 1, 0, DisplayBorderless, 100},
        {1, 0, MenuUp, 1, 2, 1, 0, DisplayBorderless, 100},
        {2, 1, MenuDown, 2, 0, 1, 0, DisplayBorderless, 100},
        {2, 0, MenuUp, 2, 1, 1, 0, DisplayBorderless, 100},
        {0, 8, MenuLeft, 0, 7, 1, 0, DisplayBorderless, 100},
        {0, 7, MenuRight, 0, 8, 1, 0, DisplayBorderless, 100},
        {0, 7, MenuLeft, 0, 7, 1, 0, DisplayBorderless, 100},
        {0, 8, MenuRight, 0, 8, 1, 0, DisplayBorderless, 100},
        {2, 1, MenuLeft, 2, 0, 1, 0, DisplayBorderless, 100},
        {2, 0, MenuRight, 2, 1, 1, 0, DisplayBorderless, 100},
        {0, 0, MenuLeft, 0, 0, 1, 0, DisplayWindowed, 100},
        {0, 0, MenuRight, 0, 0, 1, 0, DisplayExclusive, 100},
        {0, 0, MenuActivate, 0, 0, 1, 0, DisplayExclusive, 100},
        {1, 0, MenuActivate, 1, 0, 1, 0, DisplayBorderless, 105},
        {1, 0, MenuLeft, 1, 0, 1, 0, DisplayBorderless, 95},
        {1, 0, MenuRight, 1, 0, 1, 0, DisplayBorderless, 105},
        {0, 7, MenuActivate, 0, 7, 0, 0, DisplayBorderless, 100},
        {1, 2, MenuActivate, 1, 2, 0, 1, DisplayBorderless, 100},
        {2, 0, MenuActivate, 2, 0, 0, 0, DisplayBorderless, 100},
        {2, 1, MenuActivate, 2, 1, 0, 1, DisplayBorderless, 100},
        // Tab switches open the new tab on its first row and wrap both ways.
        {0, 4, MenuNextTab, 1, 0, 1, 0, DisplayBorderless, 100},
        {1, 2, MenuNextTab, 2, 0, 1, 0, DisplayBorderless, 100},
        {2, 1, MenuNextTab, 0, 0, 1, 0, DisplayBorderless, 100},
        {0, 5, MenuPreviousTab, 2, 0, 1, 0, DisplayBorderless, 100},
        {1, 2, MenuPreviousTab, 0, 0, 1, 0, DisplayBorderless, 100},
        {2, 1, MenuPreviousTab, 1, 0, 1, 0, DisplayBorderless, 100},
        // Close closes where it stands.
        {1, 2, MenuClose, 1, 2, 0, 0, DisplayBorderless, 100},
        // Any other value does nothing.
        {0, 0, 99, 0, 0, 1, 0, DisplayBorderless, 100},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << " row " << c.selection << " action "
                                        << c.action);
        // Every case starts from the defaults, borderless and volume 100, which the expected
        // display and volume columns assume for rows that change nothing.
        settings = settings_defaults();
        // Open is set explicitly because earlier cases may have closed the menu.
        menu_open = 1;
        quit_requested = 0;
        menu_tab = c.tab;
        menu_selection = c.selection;
        // Every field that an action might touch is checked, including the tab, so a stray side
        // effect is caught.
        overlay_menu_action(c.action);
        EXPECT_EQ(menu_selection, c.selection_after);
        EXPECT_EQ(menu_open, c.open_after);
        EXPECT_EQ(quit_requested, c.quit_after);
        EXPECT_EQ(settings.display, c.display_after);
        EXPECT_EQ(settings.volume, c.volume_after);
        EXPECT_EQ(menu_tab, c.tab_after);
        menu_tests_flush_events();
    }
}

TEST_F(MenuTest, ActivateOnRowsStepsLikeRight)
{
    // From the fixture's 960 x 720, Activate steps forward to 1280 x 960 and switches to windowed,
    // just like a +1 change.
    select_item(ItemWindowSize);
    overlay_menu_action(MenuActivate);
    EXPECT_EQ(settings.window_w, 1280);
    EXPECT_EQ(settings.display, DisplayWindowed);
    select_item(ItemVSync);
    // VSync starts off in the fixture, so Activate turns it on.
    overlay_menu_action(MenuActivate);
    EXPECT_EQ(settings.vsync, 1);
    menu_tests_flush_events();
}

TEST_F(MenuTest, QuitIsNeverCleared)
{
    // Activating Quit closes the menu, so it is reopened before Resume is activated.
    menu_open = 1;
    select_item(ItemQuit);
    overlay_menu_action(MenuActivate);
    EXPECT_EQ(quit_requested, 1);
    menu_open = 1;
    select_item(ItemResume);
    overlay_menu_action(MenuActivate);
    // Resume closes the menu but leaves an earlier quit request in place.
    EXPECT_EQ(quit_requested, 1);
    // The accessor reports the same flag, so the main loop still sees the quit request.
    EXPECT_EQ(overlay_quit_requested(), 1); // what the main loop reads
    EXPECT_EQ(overlay_is_open(), 0);
}

TEST_F(MenuTest, SelectionFromAnotherTabsRegionsIsHarmless)
{
    // Regions of DISPLAY, a switch to CONTROLS, then a click on DISPLAY's
    // row 5 before the next redraw: the selection names no row there.
    menu_tab = 2;
    // CONTROLS has only two rows, so selection 5 names no row on this tab.
    menu_selection = 5;
    Settings before = settings;
    overlay_change_value(+1);
    overlay_menu_action(MenuLeft);
    overlay_menu_action(MenuRight);
    overlay_menu_action(MenuActivate);
    // None of the value-changing paths alters settings for a row that does not exist.
    expect_settings(settings, before);
    // Nothing is saved for an out-of-range selection either.
    EXPECT_FALSE(saved());
    overlay_menu_action(MenuDown);
    // Down brings an out-of-range selection back to row 0.
    EXPECT_EQ(menu_selection, 0);
}

TEST_F(MenuTest, DimmedRows)
{
    struct Case {
        int display, aspect;
        int window, fullscreen, pixel_perfect;
    };
    // 1 means dimmed. Window size is undimmed only in windowed mode and fullscreen resolution only
    // in exclusive mode. In these cases pixel-perfect is undimmed only with 4:3 or square pixels,
    // the same aspects where it flips.
    const Case cases[] = {
        {DisplayBorderless, AspectFill, 1, 1, 1}, // the defaults
        {DisplayWindowed, AspectFill, 0, 1, 1},
        {DisplayExclusive, Aspect4x3, 1, 0, 0},
        {DisplayExclusive, AspectSquarePixels, 1, 0, 0},
        {DisplayWindowed, Aspect16x9, 0, 1, 1},
        {DisplayWindowed, Aspect16x10, 0, 1, 1},
    };
    for (const Case& c : cases) {
        settings.display = c.display;
        settings.aspect = c.aspect;
        EXPECT_EQ(menu_item_dimmed(ItemWindowSize), c.window);
        EXPECT_EQ(menu_item_dimmed(ItemFullscreenResolution), c.fullscreen);
        EXPECT_EQ(menu_item_dimmed(ItemPixelPerfect), c.pixel_perfect);
        const int never[] = {ItemDisplayMode, ItemAspectRatio, ItemScalingFilter, ItemVSync,
                             ItemMasterVolume, ItemResume, ItemQuit};
        // These rows stay undimmed in every combination tried.
        for (int item : never) EXPECT_EQ(menu_item_dimmed(item), 0);
    }
}

TEST_F(MenuTest, ValueTexts)
{
    // Each row sets the field its text shows; the toggles' rows also set the
    // other toggle the other way, which the text must not follow.
    const Settings b = settings; // the fixture's: borderless, 960 x 720, 1920 x 1080, fill
    struct Case {
        int item;
        Settings s;
        const char* text;
    };
    // Sizes are printed as they are, not looked up (319 x 5 is in no list), any nonzero smoothing
    // value reads as Smooth, and the buttons have empty text.
    const Case cases[] = {
        {ItemDisplayMode, with(b, display_field, {DisplayWindowed}), "Windowed"},
        {ItemDisplayMode, with(b, display_field, {DisplayBorderless}), "Fullscreen (borderless)"},
        {ItemDisplayMode, with(b, display_field, {DisplayExclusive}), "Fullscreen (exclusive)"},
        {ItemWindowSize, b, "960 x 720"},
        {ItemWindowSize, with(b, window_field, {319, 5}), "319 x 5"},
        {ItemFullscreenResolution, with(b, fullscreen_field, {2560, 1440}), "2560 x 1440"},
        {ItemAspectRatio, with(b, aspect_field, {Aspect4x3}), "4:3 original"},
        {ItemAspectRatio, with(b, aspect_field, {Aspect16x9}), "16:9 widescreen"},
        {ItemAspectRatio, with(b, aspect_field, {Aspect16x10}), "16:10 widescreen"},
        {ItemAspectRatio, with(b, aspect_field, {AspectFill}), "Fill screen"},
        {ItemAspectRatio, with(b, aspect_field, {AspectSquarePixels}), "Square pixels"},
        {ItemScalingFilter, with(b, smooth_field, {0}), "Sharp pixels"},
        {ItemScalingFilter, with(b, smooth_field, {3}), "Smooth"},
        {ItemPixelPerfect, with(with(b, integer_field, {1}), vsync_field, {0}), "On"},
        {ItemPixelPerfect, with(with(b, integer_field, {0}), vsync_field, {1}), "Off"},
        {ItemVSync, with(with(b, vsync_field, {1}), integer_field, {0}), "On"},
        {ItemVSync, with(with(b, vsync_field, {0}), integer_field, {1}), "Off"},
        {ItemMasterVolume, with(b, volume_field, {0}), "0%"},
        {ItemMasterVolume, with(b, volume_field, {VOLUME_MAX}), "150%"},
        {ItemResume, b, ""},
        {ItemQuit, b, ""},
    };
    for (const Case& c : cases) {
        settings = c.s;
        // The full-size buffer is enough for the longest expected text, "Fullscreen (borderless)".
        char text[MENU_VALUE_TEXT_SIZE];
        menu_item_value_text(c.item, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    // A short buffer truncates.
    settings.fullscreen_w = 2560;
    settings.fullscreen_h = 1440;
    // Six bytes hold five characters plus the terminator, so "2560 x 1440" is cut to "2560 ".
    char small[6];
    menu_item_value_text(ItemFullscreenResolution, small, sizeof small);
    EXPECT_STREQ(small, "2560 ");
}

// ---- regions ----

TEST_F(MenuTest, HitTestEdgesKindsAndOverlap)
{
    // Regions are given as x, y, w, h, with the right and bottom edges exclusive: the first covers
    // x 100..119 and y 50..59, and the second covers 110..129 and 55..64.
    menu_add_hit_region(100, 50, 20, 10, HitRow, 1);
    menu_add_hit_region(110, 55, 20, 10, HitRow, 2); // overlaps the first
    // Same rectangle as the first region but of a different kind; the tests show that queries only
    // return regions of the requested kind.
    menu_add_hit_region(100, 50, 20, 10, HitTab, 7);
    struct Case {
        int x, y, kind, value; // value -1: none
    };
    // At (115, 56) and (119, 59), both row regions match and 2 is returned, so the region added
    // later wins. (130, 64) and (129, 65) fall just past the second region's edges, and (99, 50)
    // and (100, 49) just before the first's.
    const Case cases[] = {
        {100, 50, HitRow, 1},  {119, 59, HitRow, 2}, {115, 52, HitRow, 1}, {115, 56, HitRow, 2},
        {129, 64, HitRow, 2},  {130, 64, HitRow, -1}, {129, 65, HitRow, -1}, {99, 50, HitRow, -1},
        {100, 49, HitRow, -1}, {105, 55, HitTab, 7}, {119, 59, HitTab, 7}, {120, 59, HitTab, -1},
        {105, 55, HitLeftArrow, -1}, {105, 55, HitVolumeSlider, -1},
    };
    for (const Case& c : cases) {
        const MenuHitRegion* r = overlay_hit_test(c.x, c.y, c.kind);
        if (c.value < 0)
            EXPECT_EQ(r, nullptr) << c.x << "," << c.y;
        else {
            ASSERT_NE(r, nullptr) << c.x << "," << c.y;
            EXPECT_EQ(r->value, c.value) << c.x << "," << c.y;
            EXPECT_EQ(r->kind, c.kind);
        }
    }
    // Resetting the count removes every region, so the same point then hits nothing.
    menu_hit_count = 0;
    EXPECT_EQ(overlay_hit_test(105, 55, HitRow), nullptr);
}

TEST_F(MenuTest, RegionsStopAtFortyEight)
{
    for (int i = 0; i < 60; i++) {
        // Ten-pixel regions side by side: region i covers x from i*10 to i*10+9. Adding returns
        // the new index while there is room and -1 once the table is full.
        int index = menu_add_hit_region(i * 10, 0, 10, 10, HitRow, i);
        EXPECT_EQ(index, i < MENU_MAX_HIT_REGIONS ? i : -1);
    }
    EXPECT_EQ(menu_hit_count, MENU_MAX_HIT_REGIONS);
    // x 475 lies in region 47, the last one accepted; x 485 would have been region 48.
    EXPECT_NE(overlay_hit_test(475, 5, HitRow), nullptr);
    EXPECT_EQ(overlay_hit_test(485, 5, HitRow), nullptr); // the 49th was dropped
}

// ---- mouse mapping ----

TEST_F(MenuTest, MouseMappingThroughOverlayRect)
{
    struct Case {
        SDL_Rect rect;
        // Window point (wx, wy) and the overlay point expected for it. The mapping is ox = (wx -
        // rect.x) * 1280 / rect.w, truncated toward zero, and likewise oy with 720 and rect.h. For
        // example, 960 in a 1920-wide rect gives 640, and (672 - 96) * 720 / 576 = 720 falls one
        // past the last row.
        int wx, wy, ox, oy;
    };
    const Case cases[] = {
        {{0, 0, 1280, 720}, 0, 0, 0, 0},
        {{0, 0, 1280, 720}, 1279, 719, 1279, 719},
        {{0, 0, 1920, 1080}, 960, 540, 640, 360},
        {{0, 0, 1920, 1080}, 1919, 1079, 1279, 719},
        {{0, 96, 1024, 576}, 512, 96, 640, 0},      // 1024 x 768 output
        {{0, 96, 1024, 576}, 512, 95, 640, -1},     // above the overlay: -1.25 truncates to -1
        {{0, 96, 1024, 576}, 0, 671, 0, 718},
        {{0, 96, 1024, 576}, 0, 672, 0, 720},       // below it
        {{320, 0, 1920, 1080}, 320, 0, 0, 0},       // 2560 x 1080 output
        {{320, 0, 1920, 1080}, 319, 0, 0, 0},       // -0.67 truncates toward zero
        {{320, 0, 1920, 1080}, 318, 0, -1, 0},
        {{320, 0, 1920, 1080}, 2239, 1079, 1279, 719},
        {{0, 0, 1366, 768}, 683, 384, 640, 360},
        {{0, 0, 1366, 768}, 100, 100, 93, 93},      // 100 * 1280 / 1366 = 93.7
    };
    for (const Case& c : cases) {
        overlay_rect = c.rect;
        // The sentinels show that both outputs are written, even for points outside the overlay.
        int ox = 12345, oy = 12345;
        // The return value is 1 in every case, including points outside the overlay; the result is
        // in the coordinates.
        EXPECT_EQ(overlay_map_mouse(c.wx, c.wy, &ox, &oy), 1);
        EXPECT_EQ(ox, c.ox) << "rect " << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x"
                            << c.rect.h << " at " << c.wx << "," << c.wy;
        EXPECT_EQ(oy, c.oy) << "rect " << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x"
                            << c.rect.h << " at " << c.wx << "," << c.wy;
    }
}

TEST_F(MenuTest, MouseMappingBeforeAnyOverlayHitsNothing)
{
    // A zero-size rect is the state before any overlay has been drawn.
    overlay_rect = SDL_Rect{0, 0, 0, 0};
    int ox = 0, oy = 0;
    EXPECT_EQ(overlay_map_mouse(300, 300, &ox, &oy), 1);
    // -1 lies outside the canvas of 0..1279 by 0..719, so a click made at this point can match no
    // region.
    EXPECT_EQ(ox, -1);
    EXPECT_EQ(oy, -1);
}

} // namespace
