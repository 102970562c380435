// Controller input: hot-plugged controllers in two slots, their button
// tables with the menu closed and open, and the stick and trigger latches.
#include "input_test_support.h"

namespace {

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
