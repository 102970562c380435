// Mouse input on the settings menu: hover, clicks on tabs, arrows, rows and
// buttons, the right button, the wheel, the volume sliders, and window
// positions taken through the overlay rectangle.
#include "input_test_support.h"

namespace {

class InputMouseTest : public MenuStateTest {
protected:
    void SetUp() override
    {
        MenuStateTest::SetUp();
        menu_open = 1;
        overlay_rect = SDL_Rect{0, 0, 1280, 720}; // window, output and overlay agree
        menu_tests_draw_menu();
        forget_save();
    }
    void redraw() { menu_tests_draw_menu(); }
    void click(int x, int y, uint8_t button = SDL_BUTTON_LEFT)
    {
        SDL_Event e = menu_tests_mouse_button(SDL_MOUSEBUTTONDOWN, x, y, button);
        input_handle_event(&e);
    }
    // A real move of the pointer to window position (x, y): SDL reports it
    // with the relative motion from the last place it reported.
    void move(int x, int y, uint32_t buttons = 0)
    {
        report(x, y, x - last_x, y - last_y, buttons);
    }
    // Any motion report, as SDL may send one.
    void report(int x, int y, int xrel, int yrel, uint32_t buttons = 0)
    {
        SDL_Event e = menu_tests_mouse_motion(x, y, buttons);
        e.motion.xrel = xrel;
        e.motion.yrel = yrel;
        input_handle_event(&e);
        last_x = x;
        last_y = y;
    }
    int last_x = 0;
    int last_y = 0;
    void wheel(int x, int y)
    {
        SDL_Event e = menu_tests_wheel(x, y);
        input_handle_event(&e);
    }
};

TEST_F(InputMouseTest, HoverSelectsRows)
{
    const struct {
        int x, y, selection;
    } cases[] = {
        {300, 202, 0}, {1023, 245, 0}, {600, 250, 1}, {600, 300, 2}, {600, 470, 5},
        {600, 533, 6}, {300, 580, 7},  {1000, 615, 8}, {600, 540, 8}, // 540: between rows, unchanged
        {640, 600, 8},                                                 // between the buttons
    };
    for (const auto& c : cases) {
        move(c.x, c.y);
        EXPECT_EQ(menu_selection, c.selection) << c.x << "," << c.y;
    }
    EXPECT_FALSE(saved());
}

// After a change made with the keys, SDL reports motions at the pointer that
// has not moved; none of them may take the row the keys chose, so the next
// key changes that row again. A real move selects the row under the pointer.
TEST_F(InputMouseTest, MotionsAtAnUnmovedPointerKeepTheKeyboardsRow)
{
    const struct {
        const char* name;
        int x, y;      // the report that follows the change (window position) ...
        int follows;   // ... or 1: at the pointer's unmoved place in the moved window
    } cases[] = {
        {"entered again or warped, same window place", 600, 300, 0},
        {"entered again, clamped to an old window size (X11)", 639, 479, 0},
        {"window moved under the still pointer (Windows)", 0, 0, 1},
    };
    for (const auto& c : cases) {
        input_reset();
        settings = settings_defaults();
        settings.display = DisplayWindowed; // so that applying moves the window
        settings.window_w = 1280;
        settings.window_h = 720;
        settings.fullscreen_w = 1920;
        settings.fullscreen_h = 1080;
        SDL_SetWindowPosition(game_window, 0, 0);
        move(600, 300); // row 2, Fullscreen resolution
        ASSERT_EQ(menu_selection, 2) << c.name;
        key(SDL_SCANCODE_DOWN, 1); // row 3, Aspect ratio
        key(SDL_SCANCODE_RIGHT, 1); // applied: the window is centred again
        EXPECT_EQ(settings.aspect, AspectSquarePixels) << c.name;
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(game_window, &wx, &wy);
        if (c.follows) {
            ASSERT_TRUE(wx != 0 || wy != 0) << "the window did not move";
            // SDL's relative motion: from the last place it reported.
            report(600 - wx, 300 - wy, -wx, -wy);
        } else {
            report(c.x, c.y, 0, 0);
        }
        EXPECT_EQ(menu_selection, 3) << c.name;
        key(SDL_SCANCODE_RIGHT, 1);
        EXPECT_EQ(settings.aspect, Aspect4x3) << c.name;
        EXPECT_EQ(settings.display, DisplayWindowed) << c.name; // nothing else was stepped
        EXPECT_EQ(settings.fullscreen_w, 1920) << c.name;
        move(600, 250); // a real move, over row 1
        EXPECT_EQ(menu_selection, 1) << c.name;
    }
}

// Motions are noted with the menu closed too: after the menu opens, a report
// from a window that moved under the still pointer selects nothing.
TEST_F(InputMouseTest, MotionsWithTheMenuClosedAreNoted)
{
    menu_open = 0;
    SDL_SetWindowPosition(game_window, 0, 0);
    move(600, 350); // over row 3, ignored with the menu closed
    key(SDL_SCANCODE_F12, 1);
    ASSERT_EQ(menu_open, 1);
    SDL_SetWindowPosition(game_window, 100, 50);
    report(500, 300, -100, -50); // the same place on the screen, over row 2
    EXPECT_EQ(menu_selection, 0);
    move(500, 250); // a real move, over row 1
    EXPECT_EQ(menu_selection, 1);
}

TEST_F(InputMouseTest, ClicksOnTabsArrowsRowsAndButtons)
{
    click(500, 150); // SOUND tab (428..571)
    EXPECT_EQ(menu_tab, 1);
    EXPECT_EQ(menu_selection, 0);
    click(300, 150); // DISPLAY tab
    EXPECT_EQ(menu_tab, 0);
    redraw();

    settings.display = DisplayBorderless;
    const MenuHitRegion* left = nullptr;
    for (int i = 0; i < menu_hit_count; i++)
        if (menu_hit_regions[i].kind == HitLeftArrow && menu_hit_regions[i].value == 0)
            left = &menu_hit_regions[i];
    ASSERT_NE(left, nullptr);
    click(left->x + 5, left->y + 20);
    EXPECT_EQ(settings.display, DisplayWindowed);
    EXPECT_TRUE(saved());
    click(990, 210); // right arrow of row 0
    EXPECT_EQ(settings.display, DisplayBorderless);
    redraw();

    click(990, 400); // right arrow of row 4 (Scaling filter)
    EXPECT_EQ(menu_selection, 4);
    EXPECT_EQ(settings.smooth, 1);
    click(400, 500); // row 6, VSync: a row click is +1
    EXPECT_EQ(menu_selection, 6);
    EXPECT_EQ(settings.vsync, 1);
    click(400, 300); // row 2: Fullscreen resolution +1 switches to exclusive
    EXPECT_EQ(settings.display, DisplayExclusive);
    EXPECT_EQ(settings.fullscreen_w, 1280);
    redraw();

    click(640, 600); // between the buttons: nothing
    EXPECT_EQ(menu_open, 1);
    EXPECT_EQ(menu_selection, 2);
    click(400, 590, SDL_BUTTON_MIDDLE); // other buttons: nothing
    EXPECT_EQ(menu_open, 1);
    click(400, 590); // Resume
    EXPECT_EQ(menu_open, 0);
    EXPECT_EQ(menu_selection, 7);
    EXPECT_EQ(quit_requested, 0);

    menu_open = 1;
    click(800, 590); // Quit
    EXPECT_EQ(menu_open, 0);
    EXPECT_EQ(quit_requested, 1);
}

TEST_F(InputMouseTest, RightButtonClosesAnywhereAndReleasesAreIgnored)
{
    SDL_Event up = menu_tests_mouse_button(SDL_MOUSEBUTTONUP, 400, 590, SDL_BUTTON_LEFT);
    input_handle_event(&up);
    EXPECT_EQ(menu_open, 1);
    click(5, 5, SDL_BUTTON_RIGHT);
    EXPECT_EQ(menu_open, 0);
}

TEST_F(InputMouseTest, NothingBeforeTheFirstPresentButTheWheel)
{
    overlay_rect = SDL_Rect{0, 0, 0, 0};
    settings.display = DisplayBorderless;
    move(600, 300);
    click(990, 210);
    click(5, 5, SDL_BUTTON_RIGHT);
    EXPECT_EQ(menu_selection, 0);
    EXPECT_EQ(settings.display, DisplayBorderless);
    EXPECT_EQ(menu_open, 1);
    wheel(0, 1);
    EXPECT_EQ(settings.display, DisplayExclusive);
    overlay_rect = SDL_Rect{0, 0, 1280, 0};
    click(990, 210);
    EXPECT_EQ(settings.display, DisplayExclusive);
}

TEST_F(InputMouseTest, WheelStepsTheSelectedRow)
{
    settings.aspect = AspectFill;
    menu_selection = 3; // Aspect ratio
    wheel(0, 1);
    EXPECT_EQ(settings.aspect, AspectSquarePixels);
    wheel(5, -3); // only the vertical amount's sign counts
    EXPECT_EQ(settings.aspect, AspectFill);
    wheel(7, 0);
    EXPECT_EQ(settings.aspect, AspectFill);
    menu_selection = 7; // Resume: right selects Quit
    wheel(0, 2);
    EXPECT_EQ(menu_selection, 8);
}

TEST_F(InputMouseTest, MouseIsIgnoredWhileTheMenuIsClosed)
{
    menu_open = 0;
    settings.display = DisplayBorderless;
    move(600, 300, SDL_BUTTON_LMASK);
    click(990, 210);
    wheel(0, 1);
    EXPECT_EQ(menu_selection, 0);
    EXPECT_EQ(settings.display, DisplayBorderless);
    EXPECT_FALSE(saved());
}

// Volume from the slider region {690, y, 324, 44}: the track starts 12
// pixels inside each end, values round to the nearest multiple of 5.
TEST_F(InputMouseTest, SliderVolumeArithmetic)
{
    menu_tab = 1;
    redraw();
    const struct {
        int x, volume;
    } cases[] = {
        {690, 0},  {695, 0},  {701, 0},  {702, 0},   {703, 0}, {707, 0}, {708, 5},
        {852, 75}, {857, 75}, {858, 80}, {902, 100},
        {1001, VOLUME_MAX}, {1002, VOLUME_MAX}, {1003, VOLUME_MAX}, {1008, VOLUME_MAX},
        {1013, VOLUME_MAX},
    };
    for (const auto& c : cases) {
        settings.volume = 42;
        forget_save();
        click(c.x, 220);
        EXPECT_EQ(settings.volume, c.volume) << "x " << c.x;
        EXPECT_EQ(menu_selection, 0);
        EXPECT_TRUE(saved());
    }
    settings.volume = 42;
    click(1014, 220); // just outside the region: the row, volume + 5
    EXPECT_EQ(settings.volume, 47);
    click(689, 220);
    EXPECT_EQ(settings.volume, 52);
}

TEST_F(InputMouseTest, SliderDragNeedsTheLeftButton)
{
    menu_tab = 1;
    redraw();
    settings.volume = 100;
    move(702, 220); // hover only
    EXPECT_EQ(settings.volume, 100);
    EXPECT_FALSE(saved());
    move(702, 220, SDL_BUTTON_RMASK);
    EXPECT_EQ(settings.volume, 100);
    move(702, 220, SDL_BUTTON_LMASK);
    EXPECT_EQ(settings.volume, 0);
    EXPECT_NE(saved_text().find("volume=0\n"), std::string::npos);
    move(1002, 220, SDL_BUTTON_LMASK);
    EXPECT_EQ(settings.volume, VOLUME_MAX);
    EXPECT_NE(saved_text().find("volume=150\n"), std::string::npos);
    move(1002, 260, SDL_BUTTON_LMASK); // off the slider
    EXPECT_EQ(settings.volume, VOLUME_MAX);
}

TEST_F(InputMouseTest, MouseGoesThroughTheOverlayRectangle)
{
    // The overlay shown in the middle half of the window: (320, 180, 640, 360).
    overlay_rect = SDL_Rect{320, 180, 640, 360};
    move(320 + 600 / 2, 180 + 300 / 2); // overlay (600, 300): row 2
    EXPECT_EQ(menu_selection, 2);
    move(600, 300); // overlay (560, 240): row 0
    EXPECT_EQ(menu_selection, 0);
    click(320 + 500 / 2, 180 + 150 / 2); // overlay (500, 150): SOUND tab
    EXPECT_EQ(menu_tab, 1);
}

} // namespace
