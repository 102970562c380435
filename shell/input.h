// Keyboard, game controllers and mouse: turns the program's input events into
// the two controller bytes the console core latches (pad_state) and into
// settings-menu actions.
//
// Every input source (key, controller button, stick direction, trigger) adds
// to one count per player and button; the game sees a button pressed while
// its count is above zero. Keyboard keys go through a repeat filter
// (key_state), controller buttons do not. Sticks and triggers are turned into
// on/off sources through latches so that one push gives one press (or, with
// the menu open, one menu step).
//
// Driven from the main loop's event drain and its key script only, never
// while the core runs a frame.
#pragma once
#include <stdint.h>
#include <SDL.h>

enum { INPUT_SCANCODE_COUNT = 512, INPUT_MAX_CONTROLLERS = 2 };

// One hot-plugged controller; slot 0 drives player 1, slot 1 player 2.
struct ControllerSlot {
    SDL_GameController* controller; // null while the slot is empty
    int32_t instance_id;            // joystick instance id, -1 while empty
    int32_t stick_latches[4];       // left stick: left, right, up, down past 14000
    int32_t trigger_latches[2];     // left and right trigger past 12000
};

struct InputState {
    int32_t button_counts[2][8];             // [player][PadButton]: sources holding it
    int32_t key_state[INPUT_SCANCODE_COUNT]; // last pressed value applied per game key
    ControllerSlot controller_slots[INPUT_MAX_CONTROLLERS];
    int32_t pointer_seen;                    // a mouse motion has been seen
    int32_t pointer_x, pointer_y;            // its place on the screen (menu open or not)
};

extern InputState input_state;

// Back to the start state: no counts, no keys, both slots empty, both pad
// bytes 0 (does not close controllers; the program only does this before any
// is opened).
void input_reset();

// Builds player's byte from the counts (opposite directions cancel), stores
// it in pad_state[player] and returns it.
uint8_t input_update_pad_byte(int player);

// One source pressing (nonzero) or releasing (0) a PadButton of a player.
void input_set_button(int player, int button, int pressed);

// One key event (also the key script's). 1 when used or swallowed, 0 when
// the menu is closed and the scancode is not a game key.
int input_handle_key(uint32_t scancode, int32_t keycode, uint16_t mod, int pressed);

// Every other event: mouse (menu open only), window, game controllers.
void input_handle_event(const SDL_Event* event);

// 1 when a game controller is open in either slot (chooses legend and hint).
int input_controller_open();
