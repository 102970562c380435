// Keyboard, controller, window and mouse input: the key tables, the repeat
// filter, the button counts, focus loss, hot-plugged controllers in two
// slots, stick and trigger latches, the menu keys and the mouse.
#include "menu_test_support.h"

namespace {

using InputTest = MenuStateTest;

uint8_t bit(int button) { return (uint8_t)(1u << button); }

int key(uint32_t scancode, int pressed, uint16_t mod = 0, int32_t keycode = 0)
{
    return input_handle_key(scancode, keycode, mod, pressed);
}

// ---- game keys ----

struct GameKeyCase {
    uint32_t scancode;
    int player;
    int button;
};

const GameKeyCase game_key_cases[] = {
    {SDL_SCANCODE_W, 0, PadUp},           {SDL_SCANCODE_S, 0, PadDown},
    {SDL_SCANCODE_A, 0, PadLeft},         {SDL_SCANCODE_D, 0, PadRight},
    {SDL_SCANCODE_K, 0, PadA},            {SDL_SCANCODE_SPACE, 0, PadA},
    {SDL_SCANCODE_J, 0, PadB},            {SDL_SCANCODE_LSHIFT, 0, PadB},
    {SDL_SCANCODE_RETURN, 0, PadStart},   {SDL_SCANCODE_BACKSPACE, 0, PadSelect},
    {SDL_SCANCODE_TAB, 0, PadSelect},     {SDL_SCANCODE_UP, 1, PadUp},
    {SDL_SCANCODE_DOWN, 1, PadDown},      {SDL_SCANCODE_LEFT, 1, PadLeft},
    {SDL_SCANCODE_RIGHT, 1, PadRight},    {SDL_SCANCODE_KP_2, 1, PadA},
    {SDL_SCANCODE_RCTRL, 1, PadA},        {SDL_SCANCODE_KP_1, 1, PadB},
    {SDL_SCANCODE_RSHIFT, 1, PadB},       {SDL_SCANCODE_KP_ENTER, 1, PadStart},
    {SDL_SCANCODE_KP_PERIOD, 1, PadSelect},
};

TEST_F(InputTest, EveryGameKeyPressesAndReleasesItsButton)
{
    for (const GameKeyCase& c : game_key_cases) {
        SCOPED_TRACE(testing::Message() << "scancode " << c.scancode);
        EXPECT_EQ(key(c.scancode, 1), 1);
        EXPECT_EQ(pad_state[c.player], bit(c.button));
        EXPECT_EQ(pad_state[1 - c.player], 0);
        EXPECT_EQ(input_state.button_counts[c.player][c.button], 1);
        EXPECT_EQ(input_state.key_state[c.scancode], 1);
        EXPECT_EQ(key(c.scancode, 0), 1);
        EXPECT_EQ(pad_state[c.player], 0);
        EXPECT_EQ(input_state.key_state[c.scancode], 0);
    }
}

TEST_F(InputTest, KeysOutsideTheTableAreNotUsed)
{
    const uint32_t others[] = {SDL_SCANCODE_Z, SDL_SCANCODE_E, SDL_SCANCODE_Q, SDL_SCANCODE_ESCAPE,
                               SDL_SCANCODE_F1, SDL_SCANCODE_LCTRL, 511, 512, 100000, 0xFFFFFFFFu};
    for (uint32_t sc : others) {
        SCOPED_TRACE(testing::Message() << "scancode " << sc);
        EXPECT_EQ(key(sc, 1), 0);
        EXPECT_EQ(key(sc, 0), 0);
        EXPECT_EQ(pad_state[0], 0);
        EXPECT_EQ(pad_state[1], 0);
        if (sc < INPUT_SCANCODE_COUNT) {
            EXPECT_EQ(input_state.key_state[sc], 0);
        }
    }
}

// A sequence of key events and the two pad bytes expected after the last.
struct KeySequenceCase {
    const char* name;
    std::vector<std::pair<uint32_t, int>> keys; // scancode, pressed value
    int pad1;
    int pad2;
};

TEST_F(InputTest, KeySequencesGiveTheExpectedPadBytes)
{
    const KeySequenceCase cases[] = {
        {"auto-repeat adds nothing",
         {{SDL_SCANCODE_K, 1}, {SDL_SCANCODE_K, 1}, {SDL_SCANCODE_K, 1}, {SDL_SCANCODE_K, 0}},
         0, 0},
        {"K and Space, one released",
         {{SDL_SCANCODE_K, 1}, {SDL_SCANCODE_SPACE, 1}, {SDL_SCANCODE_K, 0}},
         bit(PadA), 0},
        {"K and Space, both released",
         {{SDL_SCANCODE_K, 1}, {SDL_SCANCODE_SPACE, 1}, {SDL_SCANCODE_K, 0}, {SDL_SCANCODE_SPACE, 0}},
         0, 0},
        {"W and S cancel", {{SDL_SCANCODE_W, 1}, {SDL_SCANCODE_S, 1}}, 0, 0},
        {"W and S, S released",
         {{SDL_SCANCODE_W, 1}, {SDL_SCANCODE_S, 1}, {SDL_SCANCODE_S, 0}},
         bit(PadUp), 0},
        {"A and D cancel, K stays",
         {{SDL_SCANCODE_A, 1}, {SDL_SCANCODE_D, 1}, {SDL_SCANCODE_K, 1}},
         bit(PadA), 0},
        {"Up/Down cancel, Left stays",
         {{SDL_SCANCODE_UP, 1}, {SDL_SCANCODE_DOWN, 1}, {SDL_SCANCODE_LEFT, 1}},
         0, bit(PadLeft)},
        {"release never pressed", {{SDL_SCANCODE_J, 0}, {SDL_SCANCODE_J, 1}}, bit(PadB), 0},
        {"two players at once",
         {{SDL_SCANCODE_RETURN, 1}, {SDL_SCANCODE_KP_ENTER, 1}, {SDL_SCANCODE_RSHIFT, 1}},
         bit(PadStart), bit(PadStart) | bit(PadB)},
        {"scripted 2 then 1 is a new press",
         {{SDL_SCANCODE_K, 2}, {SDL_SCANCODE_K, 1}, {SDL_SCANCODE_K, 0}},
         bit(PadA), 0},
        {"scripted 2 then 0 releases", {{SDL_SCANCODE_K, 2}, {SDL_SCANCODE_K, 0}}, 0, 0},
    };
    for (const KeySequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        input_reset();
        for (const auto& k : c.keys) key(k.first, k.second);
        EXPECT_EQ(pad_state[0], c.pad1);
        EXPECT_EQ(pad_state[1], c.pad2);
    }
}

TEST_F(InputTest, ScriptedTwoThenOneCountsTwice)
{
    key(SDL_SCANCODE_K, 2);
    key(SDL_SCANCODE_K, 1);
    EXPECT_EQ(input_state.button_counts[0][PadA], 2);
    key(SDL_SCANCODE_K, 0);
    EXPECT_EQ(input_state.button_counts[0][PadA], 1);
}

TEST_F(InputTest, CountsNeverGoBelowZeroAndHaveNoUpperBound)
{
    input_set_button(1, PadSelect, 0);
    EXPECT_EQ(input_state.button_counts[1][PadSelect], 0);
    for (int i = 0; i < 1000; i++) input_set_button(1, PadSelect, 1);
    EXPECT_EQ(input_state.button_counts[1][PadSelect], 1000);
    EXPECT_EQ(pad_state[1], bit(PadSelect));
    for (int i = 0; i < 1001; i++) input_set_button(1, PadSelect, 0);
    EXPECT_EQ(input_state.button_counts[1][PadSelect], 0);
    EXPECT_EQ(pad_state[1], 0);
}

TEST_F(InputTest, PadByteFromCounts)
{
    struct Case {
        int32_t counts[8];
        uint8_t byte;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0x00},
        {{1, 0, 0, 0, 0, 0, 0, 0}, 0x01},
        {{0, 3, 0, 0, 0, 0, 0, 0}, 0x02},
        {{1, 1, 1, 1, 0, 0, 0, 0}, 0x0F},
        {{0, 0, 0, 0, 1, 0, 0, 0}, 0x10},
        {{0, 0, 0, 0, 1, 2, 0, 0}, 0x00}, // Up with Down
        {{0, 0, 0, 0, 0, 0, 1, 1}, 0x00}, // Left with Right
        {{0, 0, 0, 0, 1, 0, 0, 1}, 0x90},
        {{0, 0, 0, 0, 0, 1, 1, 0}, 0x60},
        {{1, 1, 1, 1, 1, 1, 1, 1}, 0x0F},
        {{-1, 0, 0, 0, 0, 0, 0, 0}, 0x01}, // any count but 0 holds the button
    };
    for (int player = 0; player < 2; player++)
        for (const Case& c : cases) {
            for (int i = 0; i < 8; i++) input_state.button_counts[player][i] = c.counts[i];
            EXPECT_EQ(input_update_pad_byte(player), c.byte);
            EXPECT_EQ(pad_state[player], c.byte);
        }
}

// ---- Alt+Enter and F12 ----

TEST_F(InputTest, AltEnterTogglesWindowedAndFullscreen)
{
    struct Case {
        int display_before;
        uint16_t mod;
        int display_after;
    };
    const Case cases[] = {
        {DisplayBorderless, KMOD_LALT, DisplayWindowed},
        {DisplayWindowed, KMOD_LALT, DisplayBorderless},
        {DisplayExclusive, KMOD_RALT, DisplayWindowed},
        {DisplayWindowed, KMOD_ALT, DisplayBorderless},
        {DisplayBorderless, (uint16_t)(KMOD_LALT | KMOD_LSHIFT), DisplayWindowed},
    };
    for (int open = 0; open < 2; open++)
        for (const Case& c : cases) {
            settings.display = c.display_before;
            menu_open = open;
            forget_save();
            EXPECT_EQ(key(SDL_SCANCODE_RETURN, 1, c.mod, SDLK_RETURN), 1);
            EXPECT_EQ(settings.display, c.display_after);
            EXPECT_TRUE(saved());
            EXPECT_NE(saved_text().find("display=" + std::to_string(c.display_after) + "\n"),
                      std::string::npos);
            EXPECT_EQ(pad_state[0], 0); // Start not pressed
            EXPECT_EQ(menu_open, open);
        }
}

TEST_F(InputTest, AltEnterRepeatsToggleAndTheReleaseIsFiltered)
{
    settings.display = DisplayBorderless;
    key(SDL_SCANCODE_RETURN, 1, KMOD_LALT, SDLK_RETURN);
    key(SDL_SCANCODE_RETURN, 1, KMOD_LALT, SDLK_RETURN);
    key(SDL_SCANCODE_RETURN, 1, KMOD_LALT, SDLK_RETURN);
    EXPECT_EQ(settings.display, DisplayWindowed);
    EXPECT_EQ(key(SDL_SCANCODE_RETURN, 0, KMOD_LALT, SDLK_RETURN), 1);
    EXPECT_EQ(input_state.key_state[SDL_SCANCODE_RETURN], 0);
    EXPECT_EQ(pad_state[0], 0);
}

TEST_F(InputTest, ReturnWithoutAltOrKeypadEnterWithAltIsAKey)
{
    EXPECT_EQ(key(SDL_SCANCODE_KP_ENTER, 1, KMOD_LALT, SDLK_KP_ENTER), 1);
    EXPECT_EQ(pad_state[1], bit(PadStart));
    EXPECT_EQ(settings.display, DisplayBorderless);
    EXPECT_EQ(key(SDL_SCANCODE_RETURN, 1, KMOD_CTRL, SDLK_RETURN), 1);
    EXPECT_EQ(pad_state[0], bit(PadStart));
    EXPECT_EQ(settings.display, DisplayBorderless);
    EXPECT_FALSE(saved());
    // With the menu open, keypad Enter with Alt activates the selected row.
    menu_open = 1;
    menu_selection = 7; // Resume on DISPLAY
    key(SDL_SCANCODE_KP_ENTER, 1, KMOD_LALT, SDLK_KP_ENTER);
    EXPECT_EQ(menu_open, 0);
    EXPECT_EQ(settings.display, DisplayBorderless);
}

TEST_F(InputTest, F12TogglesOnEveryPressIncludingRepeats)
{
    const int expected[] = {1, 0, 1};
    for (int open_after : expected) {
        EXPECT_EQ(key(SDL_SCANCODE_F12, 1, 0, SDLK_F12), 1);
        EXPECT_EQ(menu_open, open_after);
    }
    EXPECT_EQ(key(SDL_SCANCODE_F12, 0, 0, SDLK_F12), 1);
    EXPECT_EQ(menu_open, 1);
    // The scancode decides, not the keycode (the key script passes 0 for others).
    EXPECT_EQ(key(SDL_SCANCODE_F12, 1, 0, 0), 1);
    EXPECT_EQ(menu_open, 0);
}

// ---- menu keys ----

struct MenuKeyCase {
    uint32_t scancode;
    int tab, selection;          // before
    int tab_after, selection_after;
    int open_after;
};

TEST_F(InputTest, MenuKeyTable)
{
    const MenuKeyCase cases[] = {
        {SDL_SCANCODE_W, 0, 0, 0, 8, 1},        {SDL_SCANCODE_UP, 0, 3, 0, 2, 1},
        {SDL_SCANCODE_S, 0, 8, 0, 0, 1},        {SDL_SCANCODE_DOWN, 1, 1, 1, 2, 1},
        {SDL_SCANCODE_DOWN, 2, 1, 2, 0, 1},     {SDL_SCANCODE_UP, 1, 0, 1, 2, 1},
        {SDL_SCANCODE_A, 0, 8, 0, 7, 1},        {SDL_SCANCODE_LEFT, 2, 1, 2, 0, 1},
        {SDL_SCANCODE_D, 0, 7, 0, 8, 1},        {SDL_SCANCODE_RIGHT, 1, 1, 1, 2, 1},
        {SDL_SCANCODE_RETURN, 0, 7, 0, 7, 0},   {SDL_SCANCODE_SPACE, 2, 0, 2, 0, 0},
        {SDL_SCANCODE_KP_ENTER, 1, 1, 1, 1, 0}, {SDL_SCANCODE_E, 0, 4, 1, 0, 1},
        {SDL_SCANCODE_TAB, 2, 1, 0, 0, 1},      {SDL_SCANCODE_PAGEDOWN, 1, 2, 2, 0, 1},
        {SDL_SCANCODE_Q, 0, 5, 2, 0, 1},        {SDL_SCANCODE_PAGEUP, 1, 1, 0, 0, 1},
        {SDL_SCANCODE_ESCAPE, 0, 3, 0, 3, 0},   {SDL_SCANCODE_BACKSPACE, 1, 2, 1, 2, 0},
        {SDL_SCANCODE_Z, 0, 3, 0, 3, 1},        {SDL_SCANCODE_K, 0, 3, 0, 3, 1},
        {SDL_SCANCODE_F1, 1, 1, 1, 1, 1},       {0xFFFFFFFFu, 0, 3, 0, 3, 1},
    };
    for (const MenuKeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scancode " << c.scancode << " tab " << c.tab << " row "
                                        << c.selection);
        menu_open = 1;
        menu_tab = c.tab;
        menu_selection = c.selection;
        quit_requested = 0;
        EXPECT_EQ(key(c.scancode, 1), 1);
        EXPECT_EQ(menu_tab, c.tab_after);
        EXPECT_EQ(menu_selection, c.selection_after);
        EXPECT_EQ(menu_open, c.open_after);
        EXPECT_EQ(quit_requested, 0);
        EXPECT_EQ(pad_state[0] | pad_state[1], 0);
    }
}

TEST_F(InputTest, MenuKeysChangeTheSelectedRowsValue)
{
    menu_open = 1;
    settings.display = DisplayBorderless;
    key(SDL_SCANCODE_D, 1); // row 0, Display mode +1
    EXPECT_EQ(settings.display, DisplayExclusive);
    key(SDL_SCANCODE_LEFT, 1);
    key(SDL_SCANCODE_A, 1);
    EXPECT_EQ(settings.display, DisplayWindowed);
    key(SDL_SCANCODE_SPACE, 1);
    EXPECT_EQ(settings.display, DisplayBorderless);
    EXPECT_TRUE(saved());
    menu_selection = 8;
    key(SDL_SCANCODE_RETURN, 1);
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(menu_open, 0);
}

TEST_F(InputTest, KeysWhileTheMenuIsOpenChangeNoCountAndNoKeyState)
{
    menu_open = 1;
    EXPECT_EQ(key(SDL_SCANCODE_K, 1), 1);
    EXPECT_EQ(key(SDL_SCANCODE_K, 0), 1);  // releases swallowed
    EXPECT_EQ(key(SDL_SCANCODE_Z, 0), 1);
    EXPECT_EQ(input_state.key_state[SDL_SCANCODE_K], 0);
    EXPECT_EQ(input_state.button_counts[0][PadA], 0);
    EXPECT_EQ(pad_state[0], 0);
}

TEST_F(InputTest, KeyHeldThroughTheMenuStaysPressed)
{
    key(SDL_SCANCODE_W, 1);
    key(SDL_SCANCODE_F12, 1);
    key(SDL_SCANCODE_W, 0); // swallowed by the menu
    key(SDL_SCANCODE_F12, 0);
    key(SDL_SCANCODE_F12, 1); // closed again
    EXPECT_EQ(menu_open, 0);
    EXPECT_EQ(pad_state[0], bit(PadUp));
    key(SDL_SCANCODE_W, 1); // filtered: key_state already 1
    EXPECT_EQ(input_state.button_counts[0][PadUp], 1);
    key(SDL_SCANCODE_W, 0);
    EXPECT_EQ(pad_state[0], 0);
}

// ---- window events ----

TEST_F(InputTest, FocusLossReleasesEverythingButKeepsLatches)
{
    key(SDL_SCANCODE_W, 1);
    key(SDL_SCANCODE_K, 1);
    key(SDL_SCANCODE_KP_2, 1);
    input_set_button(1, PadB, 1);
    input_set_button(1, PadB, 1);
    input_state.controller_slots[0].stick_latches[2] = 1;
    input_state.controller_slots[1].trigger_latches[1] = 1;
    for (int open = 0; open < 2; open++) {
        menu_open = open;
        SDL_Event e = menu_tests_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
        input_handle_event(&e);
        EXPECT_EQ(pad_state[0], 0);
        EXPECT_EQ(pad_state[1], 0);
        for (int p = 0; p < 2; p++)
            for (int b = 0; b < 8; b++) EXPECT_EQ(input_state.button_counts[p][b], 0);
        for (int sc = 0; sc < INPUT_SCANCODE_COUNT; sc++) EXPECT_EQ(input_state.key_state[sc], 0);
        EXPECT_EQ(input_state.controller_slots[0].stick_latches[2], 1);
        EXPECT_EQ(input_state.controller_slots[1].trigger_latches[1], 1);
    }
    // A key held through the loss presses again on its next press.
    menu_open = 0;
    key(SDL_SCANCODE_W, 1);
    EXPECT_EQ(pad_state[0], bit(PadUp));
}

TEST_F(InputTest, OtherWindowEventsAreIgnored)
{
    key(SDL_SCANCODE_K, 1);
    const uint8_t events[] = {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MOVED,
                              SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_MINIMIZED};
    for (uint8_t which : events) {
        SDL_Event e = menu_tests_window_event(which);
        input_handle_event(&e);
    }
    EXPECT_EQ(pad_state[0], bit(PadA));
    EXPECT_FALSE(saved());
}

TEST_F(InputTest, SizeChangeIsSavedOnlyWhenWindowed)
{
    struct Case {
        int display;
        int w, h;
        bool save;
    };
    const Case cases[] = {
        {DisplayWindowed, 1000, 700, true},
        {DisplayWindowed, 300, 150, true}, // saved as it is; the next start's check replaces it
        {DisplayBorderless, 1100, 800, false},
        {DisplayExclusive, 1100, 800, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "display " << c.display << " " << c.w << "x" << c.h);
        settings = settings_defaults();
        settings.display = c.display;
        forget_save();
        SDL_SetWindowSize(game_window, c.w, c.h);
        SDL_Event e = menu_tests_window_event(SDL_WINDOWEVENT_SIZE_CHANGED);
        input_handle_event(&e);
        EXPECT_EQ(saved(), c.save);
        if (c.save) {
            EXPECT_EQ(settings.window_w, c.w);
            EXPECT_EQ(settings.window_h, c.h);
            EXPECT_NE(saved_text().find("window=" + std::to_string(c.w) + "x" + std::to_string(c.h)),
                      std::string::npos);
        } else {
            EXPECT_EQ(settings.window_w, 960);
            EXPECT_EQ(settings.window_h, 720);
        }
    }
}

// ---- mouse ----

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

// ---- controllers ----

class InputControllerTest : public MenuStateTest {
protected:
    void TearDown() override
    {
        menu_tests_detach_all_virtual();
        MenuStateTest::TearDown();
    }
    SDL_JoystickID id(int slot) const { return input_state.controller_slots[slot].instance_id; }
    void button(int slot, int b, int pressed)
    {
        SDL_Event e = menu_tests_controller_button(
            pressed ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP, id(slot), b);
        input_handle_event(&e);
    }
    void axis(int slot, int a, int value)
    {
        SDL_Event e = menu_tests_controller_axis(id(slot), a, value);
        input_handle_event(&e);
    }
    // Attaches n virtual controllers and hands their added events over.
    void plug(int n)
    {
        for (int i = 0; i < n; i++) ASSERT_GE(menu_tests_attach_virtual_controller(), 0) << SDL_GetError();
        menu_tests_pump_controllers();
    }
};

TEST_F(InputControllerTest, HotPlugFillsTwoSlotsAndIgnoresAThird)
{
    EXPECT_EQ(input_controller_open(), 0);
    plug(1);
    ASSERT_NE(input_state.controller_slots[0].controller, nullptr);
    EXPECT_EQ(input_state.controller_slots[1].controller, nullptr);
    EXPECT_EQ(input_state.controller_slots[1].instance_id, -1);
    EXPECT_EQ(id(0), SDL_JoystickInstanceID(
                         SDL_GameControllerGetJoystick(input_state.controller_slots[0].controller)));
    EXPECT_EQ(input_controller_open(), 1);
    plug(1);
    ASSERT_NE(input_state.controller_slots[1].controller, nullptr);
    EXPECT_NE(id(0), id(1));
    plug(1); // a third: not opened
    ASSERT_EQ(SDL_NumJoysticks(), 3);
    SDL_JoystickID third = SDL_JoystickGetDeviceInstanceID(2);
    EXPECT_NE(third, id(0));
    EXPECT_NE(third, id(1));
    EXPECT_EQ(SDL_GameControllerFromInstanceID(third), nullptr);
}

TEST_F(InputControllerTest, RealButtonsAndSticksOfTwoVirtualControllers)
{
    plug(2);
    SDL_Joystick* pad1 = SDL_GameControllerGetJoystick(input_state.controller_slots[0].controller);
    SDL_Joystick* pad2 = SDL_GameControllerGetJoystick(input_state.controller_slots[1].controller);
    SDL_JoystickSetVirtualButton(pad1, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(pad2, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    SDL_JoystickSetVirtualAxis(pad2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    menu_tests_pump_controllers();
    EXPECT_EQ(pad_state[0], bit(PadStart));
    EXPECT_EQ(pad_state[1], bit(PadLeft) | bit(PadB));
    SDL_JoystickSetVirtualButton(pad1, SDL_CONTROLLER_BUTTON_START, 0);
    SDL_JoystickSetVirtualAxis(pad2, SDL_CONTROLLER_AXIS_LEFTX, 0);
    menu_tests_pump_controllers();
    EXPECT_EQ(pad_state[0], 0);
    EXPECT_EQ(pad_state[1], bit(PadB));
}

TEST_F(InputControllerTest, RemovalReleasesThatPlayerOnlyAndFreesTheSlot)
{
    plug(2);
    SDL_JoystickID second = id(1);
    key(SDL_SCANCODE_UP, 1); // player 2 on the keyboard
    key(SDL_SCANCODE_K, 1);  // player 1 on the keyboard
    button(1, SDL_CONTROLLER_BUTTON_A, 1);
    axis(1, SDL_CONTROLLER_AXIS_LEFTX, 20000);
    axis(1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000);
    EXPECT_EQ(pad_state[1], bit(PadUp) | bit(PadA) | bit(PadRight) | bit(PadB));

    // Detach the second virtual controller: SDL reports it removed.
    int index = -1;
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == second) index = i;
    ASSERT_GE(index, 0);
    SDL_JoystickDetachVirtual(index);
    std::vector<uint32_t> seen = menu_tests_pump_controllers();
    EXPECT_NE(std::find(seen.begin(), seen.end(), (uint32_t)SDL_CONTROLLERDEVICEREMOVED), seen.end());

    EXPECT_EQ(pad_state[1], 0);
    for (int b = 0; b < 8; b++) EXPECT_EQ(input_state.button_counts[1][b], 0);
    EXPECT_EQ(pad_state[0], bit(PadA));
    EXPECT_EQ(input_state.controller_slots[1].controller, nullptr);
    EXPECT_EQ(id(1), -1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(input_state.controller_slots[1].stick_latches[i], 0);
    for (int i = 0; i < 2; i++) EXPECT_EQ(input_state.controller_slots[1].trigger_latches[i], 0);
    ASSERT_NE(input_state.controller_slots[0].controller, nullptr);

    // The player-2 key still held is released for good: its release is harmless.
    key(SDL_SCANCODE_UP, 0);
    EXPECT_EQ(input_state.button_counts[1][PadUp], 0);

    // Events of the removed controller no longer match a slot.
    SDL_Event e = menu_tests_controller_button(SDL_CONTROLLERBUTTONDOWN, second, SDL_CONTROLLER_BUTTON_A);
    input_handle_event(&e);
    EXPECT_EQ(pad_state[1], 0);
}

TEST_F(InputControllerTest, FreedSlotZeroTakesTheNextAddedController)
{
    plug(3);
    SDL_JoystickID first = id(0), second = id(1);
    int third_index = 2;
    SDL_JoystickID third = SDL_JoystickGetDeviceInstanceID(third_index);
    // Remove player 1's controller: slot 0 is free, but the third waits for a new event.
    SDL_JoystickDetachVirtual(0);
    menu_tests_pump_controllers();
    EXPECT_EQ(input_state.controller_slots[0].controller, nullptr);
    EXPECT_EQ(id(1), second);
    EXPECT_EQ(SDL_GameControllerFromInstanceID(third), nullptr);
    // A new added event (here fed by hand for the third one's device index).
    int index = -1;
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == third) index = i;
    ASSERT_GE(index, 0);
    SDL_Event e = menu_tests_controller_device(SDL_CONTROLLERDEVICEADDED, index);
    input_handle_event(&e);
    EXPECT_EQ(id(0), third);
    EXPECT_NE(id(0), first);
    EXPECT_EQ(id(1), second);
}

TEST_F(InputControllerTest, AControllerThatCannotBeOpenedLeavesTheSlotEmpty)
{
    SDL_Event e = menu_tests_controller_device(SDL_CONTROLLERDEVICEADDED, 57);
    input_handle_event(&e);
    EXPECT_EQ(input_state.controller_slots[0].controller, nullptr);
    EXPECT_EQ(id(0), -1);
    // Removal of an instance no slot holds, and events of unknown controllers.
    e = menu_tests_controller_device(SDL_CONTROLLERDEVICEREMOVED, 4242);
    input_handle_event(&e);
    e = menu_tests_controller_button(SDL_CONTROLLERBUTTONDOWN, 4242, SDL_CONTROLLER_BUTTON_A);
    input_handle_event(&e);
    e = menu_tests_controller_button(SDL_CONTROLLERBUTTONDOWN, -1, SDL_CONTROLLER_BUTTON_A);
    input_handle_event(&e); // -1 is an empty slot's id, never a match
    EXPECT_EQ(pad_state[0] | pad_state[1], 0);
    EXPECT_EQ(menu_open, 0);
}

// Controller buttons with the menu closed: which NES button each holds.
TEST_F(InputControllerTest, ButtonTableMenuClosed)
{
    plug(2);
    const struct {
        int button;
        int pad; // PadButton, or -1 for nothing
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, PadA},           {SDL_CONTROLLER_BUTTON_B, PadA},
        {SDL_CONTROLLER_BUTTON_X, PadB},           {SDL_CONTROLLER_BUTTON_Y, PadB},
        {SDL_CONTROLLER_BUTTON_BACK, PadSelect},   {SDL_CONTROLLER_BUTTON_START, PadStart},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PadUp},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadRight},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, -1},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, -1},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1},
        {SDL_CONTROLLER_BUTTON_MISC1, -1},         {SDL_CONTROLLER_BUTTON_PADDLE1, -1},
        {SDL_CONTROLLER_BUTTON_PADDLE4, -1},
    };
    for (int slot = 0; slot < 2; slot++)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "slot " << slot << " button " << c.button);
            uint8_t expect = c.pad >= 0 ? bit(c.pad) : 0;
            button(slot, c.button, 1);
            EXPECT_EQ(pad_state[slot], expect);
            EXPECT_EQ(pad_state[1 - slot], 0);
            button(slot, c.button, 1); // no repeat filter: a second source
            button(slot, c.button, 0);
            EXPECT_EQ(pad_state[slot], expect);
            button(slot, c.button, 0);
            EXPECT_EQ(pad_state[slot], 0);
            EXPECT_EQ(menu_open, 0);
        }
}

TEST_F(InputControllerTest, GuideAndTouchpadOpenTheMenu)
{
    plug(1);
    const int openers[] = {SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_TOUCHPAD};
    for (int b : openers) {
        menu_open = 0;
        button(0, b, 0);
        EXPECT_EQ(menu_open, 0); // a release does nothing
        button(0, b, 1);
        EXPECT_EQ(menu_open, 1);
        button(0, b, 1); // with the menu open it closes
        EXPECT_EQ(menu_open, 0);
        EXPECT_EQ(pad_state[0], 0);
    }
}

// Controller buttons with the menu open (presses only).
TEST_F(InputControllerTest, ButtonTableMenuOpen)
{
    plug(1);
    const struct {
        int button;
        int tab, selection;
        int tab_after, selection_after, open_after;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, 0, 7, 0, 7, 0},
        {SDL_CONTROLLER_BUTTON_B, 0, 3, 0, 3, 0},
        {SDL_CONTROLLER_BUTTON_GUIDE, 1, 1, 1, 1, 0},
        {SDL_CONTROLLER_BUTTON_TOUCHPAD, 2, 1, 2, 1, 0},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, 4, 2, 0, 1},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 2, 1, 0, 0, 1},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0, 0, 0, 8, 1},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1, 2, 1, 0, 1},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, 2, 1, 1, 1},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, 1, 1, 2, 1},
        {SDL_CONTROLLER_BUTTON_X, 0, 3, 0, 3, 1},
        {SDL_CONTROLLER_BUTTON_Y, 0, 3, 0, 3, 1},
        {SDL_CONTROLLER_BUTTON_START, 0, 3, 0, 3, 1},
        {SDL_CONTROLLER_BUTTON_BACK, 0, 3, 0, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button);
        menu_open = 1;
        menu_tab = c.tab;
        menu_selection = c.selection;
        button(0, c.button, 1);
        EXPECT_EQ(menu_tab, c.tab_after);
        EXPECT_EQ(menu_selection, c.selection_after);
        EXPECT_EQ(menu_open, c.open_after);
        menu_open = 1;
        menu_tab = c.tab;
        menu_selection = c.selection;
        button(0, c.button, 0); // releases dropped
        EXPECT_EQ(menu_open, 1);
        EXPECT_EQ(menu_selection, c.selection);
        for (int b = 0; b < 8; b++) EXPECT_EQ(input_state.button_counts[0][b], 0);
    }
}

TEST_F(InputControllerTest, ButtonHeldThroughTheMenuKeepsItsExtraCount)
{
    plug(1);
    button(0, SDL_CONTROLLER_BUTTON_X, 1); // B held
    menu_open = 1;
    button(0, SDL_CONTROLLER_BUTTON_X, 0); // dropped
    menu_open = 0;
    EXPECT_EQ(pad_state[0], bit(PadB));
    button(0, SDL_CONTROLLER_BUTTON_X, 1);
    button(0, SDL_CONTROLLER_BUTTON_X, 0);
    EXPECT_EQ(pad_state[0], bit(PadB));
    SDL_Event e = menu_tests_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    input_handle_event(&e);
    EXPECT_EQ(pad_state[0], 0);
}

TEST_F(InputControllerTest, ReleaseOfTheButtonThatClosedTheMenuIsARelease)
{
    plug(1);
    key(SDL_SCANCODE_K, 1); // A held on the keyboard: count 1
    menu_open = 1;
    menu_selection = 7; // Resume
    button(0, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_EQ(menu_open, 0);
    button(0, SDL_CONTROLLER_BUTTON_A, 0); // applied as a release of A
    EXPECT_EQ(input_state.button_counts[0][PadA], 0);
    EXPECT_EQ(pad_state[0], 0);
    button(0, SDL_CONTROLLER_BUTTON_B, 0); // at 0 already: stays 0
    EXPECT_EQ(input_state.button_counts[0][PadA], 0);
}

// Left stick and triggers, menu closed: a sequence of axis values and the
// pad byte after each.
TEST_F(InputControllerTest, StickAndTriggerLatchesMenuClosed)
{
    plug(1);
    const struct {
        int axis, value;
        int pad;
    } steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -14000, 0},
        {SDL_CONTROLLER_AXIS_LEFTX, -14001, bit(PadLeft)},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, bit(PadLeft)},
        {SDL_CONTROLLER_AXIS_LEFTX, 14000, 0},
        {SDL_CONTROLLER_AXIS_LEFTX, 14001, bit(PadRight)},
        {SDL_CONTROLLER_AXIS_LEFTX, -20000, bit(PadLeft)},
        {SDL_CONTROLLER_AXIS_LEFTY, -20000, bit(PadLeft) | bit(PadUp)},
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, bit(PadLeft) | bit(PadDown)},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, bit(PadDown)},
        {SDL_CONTROLLER_AXIS_LEFTY, 0, 0},
        {SDL_CONTROLLER_AXIS_RIGHTX, -32768, 0},
        {SDL_CONTROLLER_AXIS_RIGHTY, 32767, 0},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 12000, 0},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 12001, bit(PadB)},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, bit(PadB)},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, bit(PadB)}, // the right trigger still holds B
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, bit(PadB)},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 5000, 0},
    };
    for (const auto& s : steps) {
        axis(0, s.axis, s.value);
        EXPECT_EQ(pad_state[0], s.pad) << "axis " << s.axis << " value " << s.value;
    }
    for (int b = 0; b < 8; b++) EXPECT_EQ(input_state.button_counts[0][b], 0);
}

// Menu open: one menu action per push past the threshold; the latches follow.
TEST_F(InputControllerTest, StickAndTriggerLatchesMenuOpen)
{
    plug(1);
    menu_open = 1;
    menu_tab = 1; // SOUND: rows volume, Resume, Quit
    settings.volume = 100;
    const struct {
        int axis, value;
        int selection, volume;
    } steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, 20000, 1, 100},  // MenuDown
        {SDL_CONTROLLER_AXIS_LEFTY, 30000, 1, 100},  // still held: nothing
        {SDL_CONTROLLER_AXIS_LEFTY, 14000, 1, 100},  // back inside
        {SDL_CONTROLLER_AXIS_LEFTY, 14001, 2, 100},  // MenuDown
        {SDL_CONTROLLER_AXIS_LEFTY, -20000, 1, 100}, // straight across: MenuUp
        {SDL_CONTROLLER_AXIS_LEFTY, -20000, 1, 100},
        {SDL_CONTROLLER_AXIS_LEFTY, 0, 1, 100},
        {SDL_CONTROLLER_AXIS_LEFTY, -15000, 0, 100}, // MenuUp
        {SDL_CONTROLLER_AXIS_LEFTX, 20000, 0, 105},  // MenuRight on the volume
        {SDL_CONTROLLER_AXIS_LEFTX, 20000, 0, 105},
        {SDL_CONTROLLER_AXIS_LEFTX, -20000, 0, 100}, // MenuLeft
        {SDL_CONTROLLER_AXIS_LEFTX, 0, 0, 100},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000, 0, 100},
        {SDL_CONTROLLER_AXIS_RIGHTX, 30000, 0, 100},
    };
    for (const auto& s : steps) {
        axis(0, s.axis, s.value);
        EXPECT_EQ(menu_selection, s.selection) << "axis " << s.axis << " value " << s.value;
        EXPECT_EQ(settings.volume, s.volume) << "axis " << s.axis << " value " << s.value;
    }
    for (int b = 0; b < 8; b++) EXPECT_EQ(input_state.button_counts[0][b], 0);
    EXPECT_EQ(input_state.controller_slots[0].trigger_latches[0], 1);
    EXPECT_EQ(input_state.controller_slots[0].stick_latches[0], 0);
}

TEST_F(InputControllerTest, DirectionHeldAcrossMenuAndFocusLoss)
{
    plug(1);
    // Pushed while the menu is open: latched without a count, so closing the
    // menu does not press it; letting go then releases nothing.
    menu_open = 1;
    menu_tab = 2;
    axis(0, SDL_CONTROLLER_AXIS_LEFTX, 20000); // MenuRight on Resume: selects Quit
    EXPECT_EQ(menu_selection, 1);
    menu_open = 0;
    axis(0, SDL_CONTROLLER_AXIS_LEFTX, 25000);
    EXPECT_EQ(pad_state[0], 0);
    axis(0, SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(pad_state[0], 0);

    // Held through a focus loss: counted again only after coming back inside.
    axis(0, SDL_CONTROLLER_AXIS_LEFTX, 20000);
    EXPECT_EQ(pad_state[0], bit(PadRight));
    SDL_Event e = menu_tests_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    input_handle_event(&e);
    EXPECT_EQ(pad_state[0], 0);
    axis(0, SDL_CONTROLLER_AXIS_LEFTX, 21000);
    EXPECT_EQ(pad_state[0], 0);
    axis(0, SDL_CONTROLLER_AXIS_LEFTX, 0);
    axis(0, SDL_CONTROLLER_AXIS_LEFTX, 21000);
    EXPECT_EQ(pad_state[0], bit(PadRight));

    // Trigger held when the menu opens and let go inside it: the count stays.
    axis(0, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000);
    menu_open = 1;
    axis(0, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    menu_open = 0;
    EXPECT_EQ(input_state.button_counts[0][PadB], 1);
    EXPECT_EQ(pad_state[0], bit(PadRight) | bit(PadB));
}

} // namespace
