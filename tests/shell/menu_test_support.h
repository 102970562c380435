// Shared set-up for the input, menu and menu-drawing tests: SDL started once
// per test process on the dummy video driver, one small window with a
// software renderer standing in for the game window, and the input, menu and
// settings state put back to the start state before each test.
#pragma once
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "audio.h"
#include "contract.h"
#include "core.h"
#include "files.h"
#include "input.h"
#include "menu.h"
#include "menu_draw.h"
#include "settings.h"
#include "video.h"

// SDL with video (dummy driver), game controllers and events; started once
// and left running until the test process ends.
inline void menu_tests_start_sdl()
{
    if (SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) ==
        (SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER))
        return;
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0)
        << SDL_GetError();
    SDL_GameControllerEventState(SDL_ENABLE);
}

// The game window of a test: 1280 x 720 windowed with a software renderer,
// so window, output and overlay coordinates agree.
inline void menu_tests_make_window()
{
    menu_tests_start_sdl();
    ASSERT_EQ(game_window, nullptr) << "a game window is left over from another test";
    game_window = SDL_CreateWindow("Quillbrook test", 0, 0, 1280, 720, 0);
    ASSERT_NE(game_window, nullptr) << SDL_GetError();
    game_renderer = SDL_CreateRenderer(game_window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(game_renderer, nullptr) << SDL_GetError();
}

// Gives the game window back, so that tests without one find none.
inline void menu_tests_drop_window()
{
    if (game_renderer)
        SDL_DestroyRenderer(game_renderer);
    if (game_window)
        SDL_DestroyWindow(game_window);
    game_renderer = nullptr;
    game_window = nullptr;
}

// Drops every pending event (window events caused by applying settings).
inline void menu_tests_flush_events()
{
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Input, menu and settings back to the start; settings file in a scratch
// folder; a three-entry fullscreen mode list.
class MenuStateTest : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override
    {
        menu_tests_make_window();
        input_reset();
        pad_state[0] = pad_state[1] = 0;
        menu_open = menu_tab = menu_selection = quit_requested = 0;
        menu_hit_count = 0;
        overlay_rect = SDL_Rect{0, 0, 0, 0};
        overlay_pulse_ticks = 0;
        overlay_hint_start_ticks = 0;
        settings = settings_defaults();
        settings.fullscreen_w = 1920;
        settings.fullscreen_h = 1080;
        snprintf(settings_path, sizeof settings_path, "%s", dir.file(QLBK_SETTINGS_FILE).c_str());
        const DisplaySize modes[3] = {{1920, 1080}, {1280, 720}, {800, 600}};
        for (int i = 0; i < 3; i++) mode_list[i] = modes[i];
        mode_count = 3;
        menu_tests_flush_events();
    }

    void TearDown() override
    {
        // Leave no controller open for the next test.
        for (ControllerSlot& slot : input_state.controller_slots)
            if (slot.controller) SDL_GameControllerClose(slot.controller);
        input_reset();
        menu_tests_drop_window();
        menu_tests_flush_events();
        settings = settings_defaults();
        overlay_rect = SDL_Rect{0, 0, 0, 0};
        menu_open = menu_tab = menu_selection = quit_requested = 0;
        menu_hit_count = 0;
        overlay_pulse_ticks = -1;
        overlay_hint_start_ticks = 0;
        mode_count = 0;
    }

    bool saved() const { return test_file_exists(settings_path); }
    void forget_save() const { remove(settings_path); }
    // The settings file with Windows line ends read as plain newlines.
    std::string saved_text() const
    {
        std::string text = test_read_file(settings_path);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }
};

// The menu and the hint drawn as the main loop has them drawn: told whether
// the input unit has a game controller open.
inline void menu_tests_draw_menu()
{
    overlay_draw_menu(input_controller_open());
}

inline void menu_tests_draw_hint(uint32_t elapsed)
{
    overlay_draw_hint(elapsed, input_controller_open());
}

// Feeds events as the main loop would: keys to input_handle_key, everything
// else to input_handle_event.
inline void menu_tests_feed(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
        input_handle_key((uint32_t)event.key.keysym.scancode, event.key.keysym.sym,
                         (uint16_t)event.key.keysym.mod, event.type == SDL_KEYDOWN);
    else
        input_handle_event(&event);
}

// Pumps SDL and hands every pending controller event to input_handle_event;
// returns the types seen.
inline std::vector<uint32_t> menu_tests_pump_controllers()
{
    std::vector<uint32_t> seen;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type >= SDL_CONTROLLERAXISMOTION && event.type <= SDL_CONTROLLERDEVICEREMAPPED) {
            seen.push_back(event.type);
            input_handle_event(&event);
        }
    }
    return seen;
}

inline SDL_Event menu_tests_mouse_motion(int x, int y, uint32_t buttons)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = buttons;
    return e;
}

inline SDL_Event menu_tests_mouse_button(uint32_t type, int x, int y, uint8_t button)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

inline SDL_Event menu_tests_wheel(int x, int y)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED; // ignored
    return e;
}

inline SDL_Event menu_tests_window_event(uint8_t which)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    e.window.windowID = game_window ? SDL_GetWindowID(game_window) : 0;
    return e;
}

inline SDL_Event menu_tests_controller_button(uint32_t type, SDL_JoystickID id, int button)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.cbutton.which = id;
    e.cbutton.button = (uint8_t)button;
    e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

inline SDL_Event menu_tests_controller_axis(SDL_JoystickID id, int axis, int value)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = id;
    e.caxis.axis = (uint8_t)axis;
    e.caxis.value = (int16_t)value;
    return e;
}

inline SDL_Event menu_tests_controller_device(uint32_t type, int32_t which)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.cdevice.which = which;
    return e;
}

// A virtual game controller (every standard button and axis); returns its
// device index, or -1.
inline int menu_tests_attach_virtual_controller()
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Quillbrook test pad";
    return SDL_JoystickAttachVirtualEx(&desc);
}

// Detaches every virtual controller still attached.
inline void menu_tests_detach_all_virtual()
{
    for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
        if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    menu_tests_pump_controllers();
}
