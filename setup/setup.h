// The setup program: installer and uninstaller of the game program.
//
// One interface thread runs the page machine, draws every frame in software
// on setup_canvas and handles input (setup.cpp, actions.cpp, widgets.cpp,
// pages.cpp); SDL's audio thread runs the music (music.cpp); one worker
// thread installs (install.cpp). The cartridge check (verify.cpp over
// pick.cpp over zip.cpp) and the removal of an install (uninstall.cpp) run
// on the interface thread.
//
// This header holds what the interface thread's units share: the pages, the
// actions, the program state and the loop's own functions (setup.cpp). Each
// other unit has its own header: actions.h, pages.h, widgets.h, music.h,
// verify.h, pick.h, zip.h, install.h, uninstall.h, handoff.h (the
// uninstaller's copy in the temporary folder), and ascii.h for the one
// case-insensitive compare.
//
// Paths and texts are UTF-8 throughout; the platform layer converts them at
// every operating-system call.
#pragma once
#include <stdint.h>

#include <atomic>

#include <SDL.h>

#include "draw.h"

// ---- pages and actions ----

enum SetupPage {
    PagePickGame = 0,      // "Select your game"
    PageVerdict = 1,       // result of the cartridge check
    PageLocation = 2,      // "Where should it go?"
    PageInstalling = 3,    // "Installing..." with progress
    PageDone = 4,          // "All done!"
    PageFailed = 5,        // "Install failed"
    PageConfirmRemove = 6, // "Remove %s?"
    PageRemoved = 7        // "Removed"
};

enum SetupAction {
    ActionPickRomFile = 1,
    ActionPickSiblingFolder = 2,
    ActionBack = 3,
    ActionNext = 4,
    ActionChangeFolder = 5,
    ActionStartInstall = 6,
    ActionToggleDesktopShortcut = 7,
    ActionToggleStartMenuShortcut = 8,
    ActionPlayNow = 9,
    ActionOpenFolder = 10,
    ActionQuit = 11,
    ActionBackToLocation = 12,
    ActionRemove = 13,
    ActionCancelRemove = 14,
    ActionAskRemove = 15,
    ActionPlayInstalled = 16,
    ActionBackToSetup = 17,
    ActionToggleMusic = 18
};

enum { SETUP_WIDTH = 1024, SETUP_HEIGHT = 576 };

// ---- program state (setup.cpp), interface thread unless said otherwise ----

extern int32_t uninstall_mode;
extern int32_t setup_quit_requested;
extern int32_t setup_page;
extern int32_t redraw_count;
extern int32_t setup_frame_count;
extern int32_t hover_x, hover_y;        // -1, -1 before the first motion
extern std::atomic<int32_t> music_on;   // read by the audio thread
extern SDL_AudioDeviceID music_device;  // 0 = none
extern SDL_Thread* install_worker;      // null when none
extern SDL_Thread* removal_worker;      // the removal ActionRemove started; null when none
extern std::atomic<int32_t> removal_done; // set by the removal as its last step
extern int32_t desktop_shortcut;        // 1 at start; handed to the worker at its start
extern int32_t start_menu_shortcut;     // 1 at start; handed to the worker at its start
extern SDL_Window* setup_window;
extern SDL_Renderer* setup_renderer;
extern SDL_Texture* setup_texture;
extern Canvas setup_canvas;             // 1024 x 576, always opaque
extern uint32_t backdrop_argb[SETUP_WIDTH * SETUP_HEIGHT];
extern uint32_t setup_icon_argb[112 * 112];

// Converts the embedded backdrop and icon into backdrop_argb and
// setup_icon_argb, and points setup_canvas at its pixel store.
void setup_prepare_pictures();

// The start-up, event loop and end of the program; returns the exit status.
int setup_main(int argc, char** argv);

// 1 when the base name of argv0 is the uninstaller's file name or a later
// argument is "/uninstall" or "--uninstall" (ASCII case ignored).
int setup_is_uninstall_mode(int argc, char** argv);

// The default install folder, "Programs\Quillbrook" in the per-user local
// application data folder, into out (size bytes); left empty when that
// folder cannot be had or the path does not fit (the install then says the
// folder is missing, instead of a folder at the root).
void setup_default_install_folder(char* out, int size);

// Window coordinates to canvas coordinates.
void ui_map_mouse(int x, int y, int* out_x, int* out_y);

// Enter: the first registered region whose action is Next, StartInstall,
// PlayNow or Remove, or Quit on PageRemoved; performed when found.
void ui_default_action();

// Handles one event as the event loop does (the redraw count included).
void setup_handle_event(SDL_Event* event);

// Joins a worker whose job is over, as the loop does in every iteration: a
// finished install shows its done or failed page, a finished removal the
// removal's page. 1 when one was joined.
int setup_join_finished_worker();

// The loop's idle wait: up to timeout_ms for an event, which is left in the
// queue for the next SDL_PollEvent; 1 when one is there.
int setup_wait_for_event(int timeout_ms);

// Writes setup_canvas as "<folder>/shot_%04ld_s%d.ppm" (a file, a pipe or a
// device); a failed open or write skips the shot with a line on the error
// stream.
void setup_write_screenshot(const char* folder);

// The automation variables read once at start by setup_read_environment.
// Each text is null when its variable is not set and "" when it is set but
// empty (an empty SETUP_WAV or SETUP_NOMUSIC still counts).
struct SetupEnvironment {
    char* wav;      // SETUP_WAV: write the tune into this file instead
    char* nomusic;  // SETUP_NOMUSIC: no music device
    char* autopick; // SETUP_AUTOPICK: the image checked at start
    char* shot;     // SETUP_SHOT: the folder of screenshots
    char* script;   // SETUP_SCRIPT: the list of actions, as read
};

extern SetupEnvironment setup_env;

// Reads every variable of setup_env (UTF-8) through the platform layer,
// replacing what an earlier read held, and starts the SETUP_SCRIPT list
// from its head.
void setup_read_environment();

// Releases the texts of setup_env (all null afterwards).
void setup_free_environment();

// The frame limit, looked up again on every call: 1 when SETUP_FRAMES is set
// and setup_frame_count >= atol of its value.
int setup_frame_limit_reached();

// ---- the SETUP_SCRIPT list (script.cpp) ----

// Takes the next item of a list of action numbers separated by commas: returns
// the number at the head of *list (read as atoi reads it: blanks, a sign,
// digits; no number is 0) and moves *list just past the next comma, or to
// null when none follows. A number outside int32 is 0, so that it names no
// action on either target (atoi would wrap it onto one).
int32_t setup_script_next(const char** list);
