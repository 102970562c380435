// Shared by the input tests (input_*test.cpp): the set-up of the menu tests
// (menu_test_support.h) and two shorthands.
#pragma once
#include <stdint.h>

#include "menu_test_support.h"

// The bit of an NES button in a pad byte.
inline uint8_t bit(int button) { return (uint8_t)(1u << button); }

// A key event straight to input_handle_key, as the main loop and the key
// script hand it over.
inline int key(uint32_t scancode, int pressed, uint16_t mod = 0, int32_t keycode = 0)
{
    return input_handle_key(scancode, keycode, mod, pressed);
}
