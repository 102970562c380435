// The install worker (install.cpp) and the install layout it writes.
//
// The worker stands alone: everything a run writes is handed to it in
// install_job before it starts (install_prepare), so it reads nothing of the
// interface thread's state. ActionStartInstall readies the job and runs
// install_thread on a thread of its own; the interface thread only reads the
// progress, the status and the status text while it runs, joins it once the
// status is final, and then reads the error text. The uninstaller
// (uninstall.h) takes the shortcut paths and the file names of the layout
// from here.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <atomic>

#include <SDL.h>

#include "platform.h"

// ---- the install layout ----

// The product's title: the install folder's last name, the shortcuts' name
// and the uninstall entry's display name (the pages and the window show it
// too).
#define SETUP_TITLE "Quillbrook"
// The game program and the uninstaller, in the install folder.
#define SETUP_GAME_FILE "QLBK" PLATFORM_EXE
#define SETUP_UNINSTALLER_FILE "Uninstall" PLATFORM_EXE

// ---- the worker ----

enum InstallStatus { InstallIdle = 0, InstallRunning = 1, InstallDone = 2, InstallFailed = 3 };

struct InstallJob {
    char folder[1024];            // set by the interface thread; the worker takes a copy
    const uint8_t* image;         // the cartridge image to install, not owned (rom_verdict's)
    int32_t image_size;           // bytes
    int32_t desktop_shortcut;     // 1: save a desktop shortcut
    int32_t start_menu_shortcut;  // 1: save a start-menu shortcut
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

// Readies install_job for a run, before the worker starts: progress 0,
// running, no error text, and what the run installs. image is borrowed and
// must stay as it is until the worker has been joined.
void install_prepare(const uint8_t* image, int32_t image_size, int desktop_shortcut,
                     int start_menu_shortcut);

// The worker's body (data unused); returns 0.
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
