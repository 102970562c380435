// Keyboard and window input: the key tables, the repeat filter, the button
// counts, Alt+Enter and F12, the menu keys, focus loss and window size
// changes. The mouse and the controllers have files of their own
// (input_mouse_test.cpp, input_controller_test.cpp).
#include "input_test_support.h"

namespace {

using InputTest = MenuStateTest;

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

// Every press is paired with its release, so each button's count returns to 0 before the next row;
// without the release, a second row on the same button (K and Space both give PadA) would read a
// count of 2.
TEST_F(InputTest, EveryGameKeyPressesAndReleasesItsButton)
{
    for (const GameKeyCase& c : game_key_cases) {
        SCOPED_TRACE(testing::Message() << "scancode " << c.scancode);
        // key() answers 1 when the event was used and 0 when it was ignored, as
        // KeysOutsideTheTableAreNotUsed shows.
        EXPECT_EQ(key(c.scancode, 1), 1);
        EXPECT_EQ(pad_state[c.player], bit(c.button));
        // The other player's byte must stay 0, so a row filed under the wrong player fails here.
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
    // Besides keys with no game meaning, this list holds values far beyond any table, up to
    // 0xFFFFFFFF, which must be answered with 0 and must not change either pad byte.
    const uint32_t others[] = {SDL_SCANCODE_Z, SDL_SCANCODE_E, SDL_SCANCODE_Q, SDL_SCANCODE_ESCAPE,
                               SDL_SCANCODE_F1, SDL_SCANCODE_LCTRL, 511, 512, 100000, 0xFFFFFFFFu};
    for (uint32_t sc : others) {
        SCOPED_TRACE(testing::Message() << "scancode " << sc);
        EXPECT_EQ(key(sc, 1), 0);
        EXPECT_EQ(key(sc, 0), 0);
        EXPECT_EQ(pad_state[0], 0);
        EXPECT_EQ(pad_state[1], 0);
        // key_state is read only where the scancode is a valid index; 100000 or 0xFFFFFFFF would
        // read past the array.
        if (sc < INPUT_SCANCODE_COUNT) {
            EXPECT_EQ(input_state.key_state[sc], 0);
        }
    }
}

// A sequence of key events and the two pad bytes expected after the last.
struct KeySequenceCase {
    const char* name;
    // The pressed value is passed through unchanged, so 2 stands for a scripted press that differs
    // from an ordinary 1.
    std::vector<std::pair<uint32_t, int>> keys; // scancode, pressed value
    int pad1;
    int pad2;
};

TEST_F(InputTest, KeySequencesGiveTheExpectedPadBytes)
{
    // "auto-repeat" relies on the repeat filter: only the first 1 counts, so one release clears
    // PadA. "release never pressed" relies on counts stopping at 0, so the later press still shows
    // PadB. "scripted 2 then 1" counts twice, so one release leaves PadA held.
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
        // Each sequence must start with no keys held and all counts at zero; input_reset is called
        // for that.
        input_reset();
        for (const auto& k : c.keys) key(k.first, k.second);
        EXPECT_EQ(pad_state[0], c.pad1);
        EXPECT_EQ(pad_state[1], c.pad2);
    }
}

// A 2 followed by a 1 is not filtered as a repeat, so both presses count and the count reaches 2.
// The one release then brings it to 1, and PadA stays held.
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
    // A release at count 0 leaves the count at 0 rather than taking it to -1.
    input_set_button(1, PadSelect, 0);
    EXPECT_EQ(input_state.button_counts[1][PadSelect], 0);
    for (int i = 0; i < 1000; i++) input_set_button(1, PadSelect, 1);
    EXPECT_EQ(input_state.button_counts[1][PadSelect], 1000);
    EXPECT_EQ(pad_state[1], bit(PadSelect));
    // One release more than there were presses: the extra release is clamped at 0, so the pad byte
    // clears instead of staying held by a count of -1.
    for (int i = 0; i < 1001; i++) input_set_button(1, PadSelect, 0);
    EXPECT_EQ(input_state.button_counts[1][PadSelect], 0);
    EXPECT_EQ(pad_state[1], 0);
}

TEST_F(InputTest, PadByteFromCounts)
{
    // counts[i] is the count for the button whose bit is 1 << i. Indexes 4 and 5 are Up and Down,
    // and 6 and 7 are Left and Right, as the case comments show.
    struct Case {
        int32_t counts[8];
        uint8_t byte;
    };
    // Worked example: {0,0,0,0,1,0,0,1} sets bits 4 and 7, 0x10 | 0x80 = 0x90 (Up with Right). A
    // count of 2 on Down beside Up still cancels both, to 0x00.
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
            // The counts are written directly, without input_set_button, so only
            // input_update_pad_byte builds the byte. It both returns the byte and stores it in
            // pad_state.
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
    // Any fullscreen mode (borderless or exclusive) goes to windowed, and windowed goes to
    // borderless. Either Alt key counts, and an extra Shift does not stop the toggle.
    const Case cases[] = {
        {DisplayBorderless, KMOD_LALT, DisplayWindowed},
        {DisplayWindowed, KMOD_LALT, DisplayBorderless},
        {DisplayExclusive, KMOD_RALT, DisplayWindowed},
        {DisplayWindowed, KMOD_ALT, DisplayBorderless},
        {DisplayBorderless, (uint16_t)(KMOD_LALT | KMOD_LSHIFT), DisplayWindowed},
    };
    // The cases run with the menu closed and then open: the toggle works in both states and leaves
    // menu_open as it was.
    for (int open = 0; open < 2; open++)
        for (const Case& c : cases) {
            settings.display = c.display_before;
            menu_open = open;
            // The saved record is cleared first so that saved() and saved_text() reflect this
            // press only.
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

// Repeats are not filtered for Alt+Enter. Borderless goes to windowed, borderless, windowed over
// the three presses. The release is consumed (1), and it leaves key_state and the pad at 0.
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
    // Only Return takes part in Alt+Enter. Keypad Enter with Alt is player 1's Start, and Return
    // with Ctrl is player 0's Start; neither changes the display or saves.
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
    // Each press flips the menu, repeats included: closed, open, closed, open.
    const int expected[] = {1, 0, 1};
    for (int open_after : expected) {
        EXPECT_EQ(key(SDL_SCANCODE_F12, 1, 0, SDLK_F12), 1);
        EXPECT_EQ(menu_open, open_after);
    }
    // The release is consumed but flips nothing.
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
    // The rows are {key, tab, row, tab after, row after, open after}. Tab 0 has rows 0..8, tab 1
    // has rows 0..2 and tab 2 has rows 0..1, and Up/Down wrap within them (row 0 Up gives 8 on tab
    // 0). E/Tab/PageDown go to the next tab, wrapping from 2 to 0, and Q/PageUp go to the previous
    // one; each tab change resets the row to 0. Return, Space and keypad Enter on a Resume row
    // close the menu. Escape and Backspace close it without moving.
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
        // Every field is set again for each case, because an earlier case may have closed the menu
        // or changed the tab.
        menu_open = 1;
        menu_tab = c.tab;
        menu_selection = c.selection;
        quit_requested = 0;
        // With the menu open every key is consumed, including ones the menu does not use (Z, K,
        // F1, 0xFFFFFFFF).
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
    // Display cycles windowed, borderless, exclusive. D from borderless gives exclusive. Left and
    // A step back twice to windowed, and Space on a value row steps forward again to borderless.
    key(SDL_SCANCODE_D, 1); // row 0, Display mode +1
    EXPECT_EQ(settings.display, DisplayExclusive);
    key(SDL_SCANCODE_LEFT, 1);
    key(SDL_SCANCODE_A, 1);
    EXPECT_EQ(settings.display, DisplayWindowed);
    key(SDL_SCANCODE_SPACE, 1);
    EXPECT_EQ(settings.display, DisplayBorderless);
    EXPECT_TRUE(saved());
    // Row 8 of tab 0 is Quit; activating it sets quit_requested and closes the menu.
    menu_selection = 8;
    key(SDL_SCANCODE_RETURN, 1);
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(menu_open, 0);
}

TEST_F(InputTest, KeysWhileTheMenuIsOpenChangeNoCountAndNoKeyState)
{
    menu_open = 1;
    EXPECT_EQ(key(SDL_SCANCODE_K, 1), 1);
    // Releases are consumed too, even for Z, which has no game meaning.
    EXPECT_EQ(key(SDL_SCANCODE_K, 0), 1);  // releases swallowed
    EXPECT_EQ(key(SDL_SCANCODE_Z, 0), 1);
    EXPECT_EQ(input_state.key_state[SDL_SCANCODE_K], 0);
    EXPECT_EQ(input_state.button_counts[0][PadA], 0);
    EXPECT_EQ(pad_state[0], 0);
}

// W's release is swallowed while the menu is open, so W stays counted as held after the menu
// closes. The next W press then meets key_state 1 and is filtered, the count stays 1, and one
// release clears Up.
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
    // Two direct presses give player 1's PadB a count of 2, so the focus loss must clear a count
    // above 1 as well.
    input_set_button(1, PadB, 1);
    input_set_button(1, PadB, 1);
    input_state.controller_slots[0].stick_latches[2] = 1;
    input_state.controller_slots[1].trigger_latches[1] = 1;
    // The loss is sent with the menu closed and then open, and both must clear every count and
    // key_state while keeping the controller stick and trigger latches.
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
    // key_state was cleared, so this press is not filtered as a repeat and counts again.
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
    // K is still held, so none of these events released input; nothing was saved either.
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
        // Settings return to their defaults for each case, so the unsaved cases can be compared
        // with the default 960 x 720.
        settings = settings_defaults();
        settings.display = c.display;
        forget_save();
        // The size is set on game_window before the event is handled; for windowed display the
        // saved size must equal it.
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

} // namespace
