// The setup program: installer and uninstaller of the game program.
//
// One interface thread runs the page machine, draws every frame in software
// on setup_canvas and handles input (setup.cpp, actions.cpp, widgets.cpp,
// pages.cpp); SDL's audio thread runs the music (music.cpp); one worker
// thread installs (install.cpp). The cartridge check (pick.cpp, verify.cpp)
// and the removal of an install (uninstall.cpp) run on the interface thread.
//
// Paths and texts are UTF-8 throughout; the platform layer converts them at
// every operating-system call.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <atomic>

#include <SDL.h>

#include "draw.h"
#include "platform.h"
#include "zip.h"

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

#define SETUP_TITLE "Quillbrook"
#define SETUP_GAME_FILE "QLBK" PLATFORM_EXE
#define SETUP_UNINSTALLER_FILE "Uninstall" PLATFORM_EXE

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
extern int32_t desktop_shortcut;        // read by the worker
extern int32_t start_menu_shortcut;     // read by the worker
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

// Window coordinates to canvas coordinates.
void ui_map_mouse(int x, int y, int* out_x, int* out_y);

// Enter: the first registered region whose action is Next, StartInstall,
// PlayNow or Remove, or Quit on PageRemoved; performed when found.
void ui_default_action();

// Handles one event as the event loop does (the redraw count included).
void setup_handle_event(SDL_Event* event);

// The loop's idle wait: up to timeout_ms for an event, which is left in the
// queue for the next SDL_PollEvent; 1 when one is there.
int setup_wait_for_event(int timeout_ms);

// Writes setup_canvas as "<folder>/shot_%04ld_s%d.ppm"; skipped silently
// when the file cannot be opened.
void setup_write_screenshot(const char* folder);

// ---- actions (actions.cpp) ----

void setup_do_action(int32_t action);

// ---- the SETUP_SCRIPT list (script.cpp) ----

// Takes the next item of a list of action numbers separated by commas: returns
// the number at the head of *list (read as atoi reads it: blanks, a sign,
// digits; no number is 0) and moves *list just past the next comma, or to
// null when none follows. A number outside int32 is 0, so that it names no
// action on either target (atoi would wrap it onto one).
int32_t setup_script_next(const char** list);

// The install folder rule of "Change...": a chosen folder whose last
// component is not "Quillbrook" (ASCII case ignored) gets "\Quillbrook"
// appended; one trailing separator is removed first. out holds size bytes.
void setup_install_folder_from_pick(const char* picked, char* out, int size);

// ---- widgets (widgets.cpp) ----

struct SetupHitRegion {
    int32_t x, y, w, h;
    int32_t action;
};
enum { SETUP_MAX_REGIONS = 16 };
extern SetupHitRegion setup_hit_regions[SETUP_MAX_REGIONS];
extern int32_t setup_hit_count;

void draw_blend_pixel_opaque(uint32_t* pixel, uint32_t colour, uint32_t a);
void ui_draw_line(float x0, float y0, float x1, float y1, float hw, uint32_t colour);
void ui_draw_badge(int cy, int kind);
void ui_fit_text(const char* src, int max, char out[400]);
void ui_draw_button(int x, int y, int w, const char* label, int32_t action, int primary);
void ui_draw_row_button(int x, int w, const char* label, int32_t action);
void ui_draw_checkbox(int y, const char* label, int on, int32_t action);
void ui_draw_steps(int current);
int32_t ui_hit_test(int x, int y);

// ---- page layouts (pages.cpp) ----

void setup_draw_frame(uint32_t ticks);

// ---- cartridge picking (pick.cpp) ----

struct RomCandidate {
    char name[260];
    int32_t size;
    int32_t local_header_offset;
    int32_t compressed_size;
    int32_t method;
    char* path; // owned; null for archive members
};

struct CandidateList {
    char source_path[1024];
    int32_t is_zip;
    ZipArchive zip;         // owned: the archive the members are read from, open until the list is released
    RomCandidate* entries;
    int32_t count;
    int32_t capacity;
};

extern CandidateList candidate_list;

// Releases the last list (as rom_free_candidates does) and builds the list
// of path: 1 when it was built (possibly empty), 0 when the file or archive
// cannot be opened or read, -1 for a ".zip" without an end record.
int rom_collect_candidates(const char* path);
// Frees every candidate's path and the entries, closes the archive and
// clears the list.
void rom_free_candidates();
void rom_scan_folder(const char* root, const char* relative, int depth);
RomCandidate* rom_add_candidate();

// ---- verification (verify.cpp) ----

enum { VerdictVerified = 1, VerdictRecognised = 2, VerdictRejected = 3 };

struct RomVerdict {
    int32_t verdict;
    char lines[7][200];
    uint8_t* image;     // owned; null unless verified or recognised
    int32_t image_size;
};

extern RomVerdict rom_verdict;
extern const uint32_t expected_cart_crc;

void rom_verify(const char* path);

// ---- install worker (install.cpp) ----

enum InstallStatus { InstallIdle = 0, InstallRunning = 1, InstallDone = 2, InstallFailed = 3 };

struct InstallJob {
    char folder[1024];
    std::atomic<int32_t> status;
    std::atomic<float> progress;
    char status_text[300];   // guarded by status_lock
    char error_text[300];    // read by the interface thread after the join
    FILE* log;
    SDL_mutex* status_lock;  // made on first use by install_status_text_*
};

extern InstallJob install_job;

// The embedded game program and its size.
extern const uint8_t game_program_image[];
extern const uint32_t game_program_size;

int install_thread(void* data);
int install_write_file(const char* folder, const char* name, const void* data, int64_t length);
void install_make_shortcut(const char* link_path, const char* target, const char* working_folder);
void install_set_reg_string(PlatformKey* key, const char* name, const char* text);
void setup_known_folder(int csidl, char* out); // out: at least 780 bytes
// The path of the shortcut an install saves in a known folder (the folder,
// the title and the shortcut suffix): 1 with it in out (size bytes), 0 with
// out empty when the folder cannot be had or the path does not fit.
int setup_shortcut_path(int csidl, char* out, int size);

// The status text hand-over between the worker and the interface thread.
void install_set_status_text(const char* text);
void install_get_status_text(char* out, int size);

// ---- existing install and uninstaller (uninstall.cpp) ----

extern char existing_install_dir[1024];
extern int32_t install_found;

void setup_detect_install();
void uninstall_run(const char* folder, int self);

// The file removal of uninstall_run: the files the install log names that
// uninstall_path_allowed lets go (in self mode not own_path, ASCII case
// ignored), then the fixed names, the log last. Nothing when the folder is
// not one uninstall_folder_allowed takes. The entry, the folder and the
// self-deleting command are uninstall_run's own later steps.
void uninstall_remove_files(const char* folder, const char* own_path, int self);
// The entry step of uninstall_run: setup mode deletes the uninstall entry;
// self mode only when its InstallLocation names folder (ASCII case and one
// trailing separator ignored).
void uninstall_remove_entry(const char* folder, int self);

// Path rules of the two systems, for the pure checks below. Windows: a
// drive ("C:\") or share ("\\server\share\") root, "\" and "/" both
// separate, names compare ignoring ASCII case. POSIX: a "/" root, "/"
// separates, names compare exactly.
enum UninstallPathStyle { PathStylePosix = 0, PathStyleWindows = 1 };
// The style of the system the program runs on.
#define UNINSTALL_HOST_STYLE (PLATFORM_SEP[0] == '\\' ? PathStyleWindows : PathStylePosix)

// 1 when folder may be removed as an install: an absolute path, below a
// root (not "/", "//", "C:", "C:\", "\\server\share"), with no "." or ".."
// component (nor, on Windows, a name that the system would read otherwise).
// Trailing separators are allowed. Pure text: nothing is looked up.
int uninstall_folder_allowed_as(int style, const char* folder);
int uninstall_folder_allowed(const char* folder);

// 1 when the install-log line may be deleted by the removal of folder: the
// folder is allowed, and the line is an absolute path with no "." or ".."
// component that lies below the folder once repeated separators are taken
// as one (and, on Windows, "/" as "\" and ASCII case ignored), or it is
// exactly desktop_link or programs_link, the two shortcut paths that an
// install forms (either may be empty or null: none). Pure text: nothing is
// looked up, so a link inside the folder is judged by its own path.
int uninstall_path_allowed_as(int style, const char* folder, const char* line,
                              const char* desktop_link, const char* programs_link);
int uninstall_path_allowed(const char* folder, const char* line, const char* desktop_link,
                           const char* programs_link);

// ---- music (music.cpp) ----

void music_parse_song();
void music_render(float* out, int frames);
void SDLCALL music_audio_callback(void* userdata, Uint8* stream, int len);
void music_render_to_file(const char* path);
