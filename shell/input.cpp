// Keyboard, game controllers and mouse for two players and the settings menu.
//
// Every source that can hold an NES button (a key, a controller button, a
// stick direction, a trigger) adds one to that player's count for the button
// while it holds it; the byte the core latches has a bit set for each count
// above zero, with opposite directions cancelling. Counts never drop below
// zero, so a release whose press was never counted does no harm.
//
// Keys pass a repeat filter (key_state keeps the last pressed value applied),
// controller buttons do not. Sticks and triggers become on/off sources
// through latches: one push past the threshold is one press, or one menu step
// while the menu is open. While the menu is open nothing changes a count,
// except that a focus loss or a controller's removal still clears them.
//
// With the menu open, keys, pad buttons, stick pushes and the mouse are
// decoded here and handed to the menu (menu.h), which holds every rule of
// what they do there. The mouse reaches the menu only while it is open; a
// motion counts as a move only when the pointer has really moved: SDL also
// reports motions at an unmoved pointer after a mode or size change, which
// must not take the row that the keyboard or a pad chose
// (input_pointer_moved).
//
// Called from the main loop's event drain and its key script only, never
// while the core runs a frame.
#include "input.h"

#include <string.h>

#include "core.h"
#include "menu.h"
#include "settings.h"
#include "video.h"

InputState input_state = {{}, {}, {{nullptr, -1, {}, {}}, {nullptr, -1, {}, {}}}, 0, 0, 0};

enum {
    STICK_THRESHOLD = 14000,  // left stick, strict compare either way
    TRIGGER_THRESHOLD = 12000 // analogue triggers, strict compare
};

// Stick latch indices within ControllerSlot.stick_latches.
enum { LatchLeft = 0, LatchRight = 1, LatchUp = 2, LatchDown = 3 };

// ---- tables ----

struct GameKey {
    uint32_t scancode;
    int player; // 0 player 1, 1 player 2
    int button; // PadButton
};

static const GameKey game_keys[] = {
    {SDL_SCANCODE_W, 0, PadUp},
    {SDL_SCANCODE_S, 0, PadDown},
    {SDL_SCANCODE_A, 0, PadLeft},
    {SDL_SCANCODE_D, 0, PadRight},
    {SDL_SCANCODE_K, 0, PadA},
    {SDL_SCANCODE_SPACE, 0, PadA},
    {SDL_SCANCODE_J, 0, PadB},
    {SDL_SCANCODE_LSHIFT, 0, PadB},
    {SDL_SCANCODE_RETURN, 0, PadStart},
    {SDL_SCANCODE_BACKSPACE, 0, PadSelect},
    {SDL_SCANCODE_TAB, 0, PadSelect},

    {SDL_SCANCODE_UP, 1, PadUp},
    {SDL_SCANCODE_DOWN, 1, PadDown},
    {SDL_SCANCODE_LEFT, 1, PadLeft},
    {SDL_SCANCODE_RIGHT, 1, PadRight},
    {SDL_SCANCODE_KP_2, 1, PadA},
    {SDL_SCANCODE_RCTRL, 1, PadA},
    {SDL_SCANCODE_KP_1, 1, PadB},
    {SDL_SCANCODE_RSHIFT, 1, PadB},
    {SDL_SCANCODE_KP_ENTER, 1, PadStart},
    {SDL_SCANCODE_KP_PERIOD, 1, PadSelect},
};

// Key presses while the menu is open, and the MenuAction each asks for.
struct MenuKey {
    uint32_t scancode;
    int action; // MenuAction
};

static const MenuKey menu_keys[] = {
    {SDL_SCANCODE_W, MenuUp},
    {SDL_SCANCODE_UP, MenuUp},
    {SDL_SCANCODE_S, MenuDown},
    {SDL_SCANCODE_DOWN, MenuDown},
    {SDL_SCANCODE_A, MenuLeft},
    {SDL_SCANCODE_LEFT, MenuLeft},
    {SDL_SCANCODE_D, MenuRight},
    {SDL_SCANCODE_RIGHT, MenuRight},
    {SDL_SCANCODE_RETURN, MenuActivate},
    {SDL_SCANCODE_SPACE, MenuActivate},
    {SDL_SCANCODE_KP_ENTER, MenuActivate},
    {SDL_SCANCODE_E, MenuNextTab},
    {SDL_SCANCODE_TAB, MenuNextTab},
    {SDL_SCANCODE_PAGEDOWN, MenuNextTab},
    {SDL_SCANCODE_Q, MenuPreviousTab},
    {SDL_SCANCODE_PAGEUP, MenuPreviousTab},
    {SDL_SCANCODE_ESCAPE, MenuClose},
    {SDL_SCANCODE_BACKSPACE, MenuClose},
};

// Controller buttons with the menu closed: the NES button they hold, or -1.
// Guide and touchpad open the menu instead (handled before this table).
static int input_pad_button_of(int controller_button)
{
    switch (controller_button) {
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_B: return PadA;
    case SDL_CONTROLLER_BUTTON_X:
    case SDL_CONTROLLER_BUTTON_Y: return PadB;
    case SDL_CONTROLLER_BUTTON_BACK: return PadSelect;
    case SDL_CONTROLLER_BUTTON_START: return PadStart;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadRight;
    default: return -1; // stick clicks, shoulders, misc and paddles
    }
}

// Controller buttons with the menu open (presses only): the MenuAction they
// ask for, or -1.
static int input_menu_action_of_button(int controller_button)
{
    switch (controller_button) {
    case SDL_CONTROLLER_BUTTON_A: return MenuActivate;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_GUIDE:
    case SDL_CONTROLLER_BUTTON_TOUCHPAD: return MenuClose;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return MenuPreviousTab;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return MenuNextTab;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return MenuUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return MenuDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return MenuLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return MenuRight;
    default: return -1;
    }
}

// ---- counts and bytes ----

void input_reset()
{
    memset(&input_state, 0, sizeof input_state);
    for (int i = 0; i < INPUT_MAX_CONTROLLERS; i++)
        input_state.controller_slots[i].instance_id = -1;
    input_update_pad_byte(0);
    input_update_pad_byte(1);
}

uint8_t input_update_pad_byte(int player)
{
    if (player < 0 || player > 1)
        return 0;
    uint8_t byte = 0;
    for (int i = 0; i < 8; i++)
        if (input_state.button_counts[player][i] != 0)
            byte |= (uint8_t)(1u << i);
    const uint8_t up_down = (1u << PadUp) | (1u << PadDown);
    const uint8_t left_right = (1u << PadLeft) | (1u << PadRight);
    if ((byte & up_down) == up_down)
        byte &= (uint8_t)~up_down;
    if ((byte & left_right) == left_right)
        byte &= (uint8_t)~left_right;
    pad_state[player] = byte;
    return byte;
}

void input_set_button(int player, int button, int pressed)
{
    if (player < 0 || player > 1 || button < 0 || button > 7)
        return;
    int32_t* count = &input_state.button_counts[player][button];
    if (pressed)
        *count += 1;
    else if (*count > 0)
        *count -= 1;
    input_update_pad_byte(player);
}

// Every button of one player released, whoever held it.
static void input_release_player(int player)
{
    for (int i = 0; i < 8; i++)
        input_state.button_counts[player][i] = 0;
    input_update_pad_byte(player);
}

int input_controller_open()
{
    for (int i = 0; i < INPUT_MAX_CONTROLLERS; i++)
        if (input_state.controller_slots[i].controller)
            return 1;
    return 0;
}

// ---- keyboard ----

int input_handle_key(uint32_t scancode, int32_t keycode, uint16_t mod, int pressed)
{
    // Alt+Enter toggles windowed and fullscreen, menu open or not, repeats too.
    if (pressed && keycode == SDLK_RETURN && (mod & KMOD_ALT)) {
        settings.display =
            settings.display == DisplayWindowed ? DisplayBorderless : DisplayWindowed;
        video_apply_settings();
        settings_save();
        return 1;
    }
    if (scancode == SDL_SCANCODE_F12) {
        if (pressed)
            overlay_set_open(!overlay_is_open());
        return 1;
    }
    if (overlay_is_open()) {
        if (pressed) {
            for (const MenuKey& key : menu_keys)
                if (key.scancode == scancode) {
                    overlay_menu_action(key.action);
                    break;
                }
        }
        return 1; // releases and other keys are swallowed
    }
    for (const GameKey& key : game_keys) {
        if (key.scancode != scancode)
            continue;
        int32_t* state = &input_state.key_state[scancode];
        if (*state == pressed)
            return 1; // a repeat, or a release never pressed
        *state = pressed;
        input_set_button(key.player, key.button, pressed);
        return 1;
    }
    return 0;
}

// ---- window ----

static void input_handle_window(const SDL_WindowEvent* window)
{
    switch (window->event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        memset(input_state.button_counts, 0, sizeof input_state.button_counts);
        memset(input_state.key_state, 0, sizeof input_state.key_state);
        input_update_pad_byte(0);
        input_update_pad_byte(1);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (settings.display == DisplayWindowed && game_window) {
            int w = 0, h = 0;
            SDL_GetWindowSize(game_window, &w, &h);
            settings.window_w = w;
            settings.window_h = h;
            settings_save();
        }
        break;
    default: break;
    }
}

// ---- game controllers ----

// The slot (0 or 1) holding the controller with this instance id, or -1.
static int input_slot_of(SDL_JoystickID instance_id)
{
    for (int i = 0; i < INPUT_MAX_CONTROLLERS; i++) {
        const ControllerSlot* slot = &input_state.controller_slots[i];
        if (slot->controller && slot->instance_id == instance_id)
            return i;
    }
    return -1;
}

static void input_controller_added(int device_index)
{
    for (int i = 0; i < INPUT_MAX_CONTROLLERS; i++) {
        ControllerSlot* slot = &input_state.controller_slots[i];
        if (slot->controller)
            continue;
        SDL_GameController* controller = SDL_GameControllerOpen(device_index);
        if (!controller)
            return; // the slot stays empty
        slot->controller = controller;
        slot->instance_id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        return;
    }
    // Both slots taken: a third controller is not opened.
}

static void input_controller_removed(SDL_JoystickID instance_id)
{
    for (int i = 0; i < INPUT_MAX_CONTROLLERS; i++) {
        ControllerSlot* slot = &input_state.controller_slots[i];
        if (!slot->controller || slot->instance_id != instance_id)
            continue;
        input_release_player(i);
        memset(slot->stick_latches, 0, sizeof slot->stick_latches);
        memset(slot->trigger_latches, 0, sizeof slot->trigger_latches);
        SDL_GameControllerClose(slot->controller);
        slot->controller = nullptr;
        slot->instance_id = -1;
    }
}

// One axis of the left stick: neg and pos are its two directions.
static void input_stick_axis(ControllerSlot* slot, int player, int value, int neg_latch,
                             int pos_latch, int neg_button, int pos_button, int neg_action,
                             int pos_action)
{
    int32_t neg = value < -STICK_THRESHOLD;
    int32_t pos = value > STICK_THRESHOLD;
    if (overlay_is_open()) {
        if (neg && slot->stick_latches[neg_latch] == 0)
            overlay_menu_action(neg_action);
        else if (pos && slot->stick_latches[pos_latch] == 0)
            overlay_menu_action(pos_action);
        slot->stick_latches[neg_latch] = neg;
        slot->stick_latches[pos_latch] = pos;
        return;
    }
    if (neg != slot->stick_latches[neg_latch]) {
        slot->stick_latches[neg_latch] = neg;
        input_set_button(player, neg_button, neg);
    }
    if (pos != slot->stick_latches[pos_latch]) {
        slot->stick_latches[pos_latch] = pos;
        input_set_button(player, pos_button, pos);
    }
}

static void input_controller_axis(const SDL_ControllerAxisEvent* axis)
{
    int player = input_slot_of(axis->which);
    if (player < 0)
        return;
    ControllerSlot* slot = &input_state.controller_slots[player];
    switch (axis->axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        input_stick_axis(slot, player, axis->value, LatchLeft, LatchRight, PadLeft, PadRight,
                         MenuLeft, MenuRight);
        break;
    case SDL_CONTROLLER_AXIS_LEFTY:
        input_stick_axis(slot, player, axis->value, LatchUp, LatchDown, PadUp, PadDown, MenuUp,
                         MenuDown);
        break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
        int32_t* latch = &slot->trigger_latches[axis->axis - SDL_CONTROLLER_AXIS_TRIGGERLEFT];
        int32_t on = axis->value > TRIGGER_THRESHOLD;
        if (overlay_is_open()) {
            *latch = on;
        } else if (on != *latch) {
            *latch = on;
            input_set_button(player, PadB, on);
        }
        break;
    }
    default: // right stick
        break;
    }
}

static void input_controller_button(const SDL_ControllerButtonEvent* button, int pressed)
{
    int player = input_slot_of(button->which);
    if (player < 0)
        return;
    if (overlay_is_open()) {
        if (pressed)
            overlay_menu_action(input_menu_action_of_button(button->button));
        return;
    }
    if (button->button == SDL_CONTROLLER_BUTTON_GUIDE ||
        button->button == SDL_CONTROLLER_BUTTON_TOUCHPAD) {
        if (pressed)
            overlay_set_open(1);
        return;
    }
    int pad_button = input_pad_button_of(button->button);
    if (pad_button >= 0)
        input_set_button(player, pad_button, pressed);
}

// ---- pointer ----

// Whether a motion report is a real move of the pointer; notes where it is.
//
// Applying a setting (a new display mode or window size) makes SDL report
// motions at a pointer that has not moved: the report it sends when the
// pointer enters the window again or after it warped the pointer, with no
// relative motion (on X11 at a place clamped to a window size that is
// already out of date), and on Windows a report in the new window's
// coordinates when the window moved under the pointer. Only a real move may
// select the row under the pointer, or the next key press would change a
// setting the player never chose. So a move needs relative motion and a
// place on the screen (the window's position plus the report's) that
// differs from the last one seen. Every motion is noted, with the menu open
// or not.
static int input_pointer_moved(const SDL_MouseMotionEvent* motion)
{
    int wx = 0, wy = 0;
    if (game_window)
        SDL_GetWindowPosition(game_window, &wx, &wy);
    int32_t x = wx + motion->x;
    int32_t y = wy + motion->y;
    int moved = (motion->xrel != 0 || motion->yrel != 0) &&
                (!input_state.pointer_seen || x != input_state.pointer_x ||
                 y != input_state.pointer_y);
    input_state.pointer_seen = 1;
    input_state.pointer_x = x;
    input_state.pointer_y = y;
    return moved;
}

// ---- dispatch ----

void input_handle_event(const SDL_Event* event)
{
    switch (event->type) {
    case SDL_MOUSEMOTION: {
        int moved = input_pointer_moved(&event->motion);
        if (overlay_is_open())
            overlay_mouse_motion(event->motion.x, event->motion.y, event->motion.state, moved);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (overlay_is_open())
            overlay_mouse_button(event->button.x, event->button.y, event->button.button);
        break;
    case SDL_MOUSEWHEEL: // wherever the pointer is: a step of the selected row
        if (overlay_is_open() && event->wheel.y != 0)
            overlay_menu_action(event->wheel.y > 0 ? MenuRight : MenuLeft);
        break;
    case SDL_WINDOWEVENT: input_handle_window(&event->window); break;
    case SDL_CONTROLLERDEVICEADDED: input_controller_added(event->cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: input_controller_removed(event->cdevice.which); break;
    case SDL_CONTROLLERAXISMOTION: input_controller_axis(&event->caxis); break;
    case SDL_CONTROLLERBUTTONDOWN: input_controller_button(&event->cbutton, 1); break;
    case SDL_CONTROLLERBUTTONUP: input_controller_button(&event->cbutton, 0); break;
    default: break;
    }
}
