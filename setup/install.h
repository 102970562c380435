// The install worker (install.cpp) and the install layout it writes.
//
// The worker stands alone: everything a run writes is handed to it in
// install_job before it starts (install_prepare), so it reads nothing of the
// interface thread's state. ActionStartInstall readies the job and runs
// install_thread on a thread of its own; the interface thread only reads the
// progress, the status and the status text while it runs, joins it once the
// status is final, and then reads the error text. The names of what it
// writes, the shortcut paths and the log's lines are layout.h's, which the
// uninstaller (uninstall.h) reads back.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <atomic>

#include <SDL.h>

#include "layout.h"
#include "platform.h"

// ---- the worker ----

enum InstallStatus { InstallIdle = 0, InstallRunning = 1, InstallDone = 2, InstallFailed = 3 };

// What became of one shortcut the player asked for.
enum InstallShortcut {
    ShortcutNotAsked = 0, // the option was cleared
    ShortcutMade = 1,     // saved (a shortcut of an earlier install of ours replaced)
    ShortcutKept = 2,     // another shortcut of that name was there and kept: none made
    ShortcutFailed = 3,   // the folder cannot be had or the shortcut not saved
    ShortcutKeptOther = 4 // something that is no shortcut was at its name and kept:
                          // none made
};

// Whether the uninstall entry was written.
enum InstallEntry {
    EntryWritten = 0, // whole
    EntryFailed = 1   // it could not be written (no rights to its place, say)
};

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
    int32_t desktop_result;  // InstallShortcut; read after the join
    int32_t menu_result;     // InstallShortcut; read after the join
    int32_t entry_result;    // InstallEntry; read after the join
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

// Writes length bytes of data as folder/name, every path logged (when a log
// is open, unless listed already) before it is made: the bytes go whole to a
// new temporary name beside it, which is then moved over the name, so that
// a link at the name is replaced, never followed, and a failure leaves what
// was there whole. 1 on success; 0 with the temporary file gone otherwise
// (install_log_failed tells whether the log was what failed).
int install_write_file(const char* folder, const char* name, const void* data, int64_t length);
// Saves a shortcut at link_path as files are written (whole under a logged
// temporary name, then moved over the name); 1 when it was saved.
int install_make_shortcut(const char* link_path, const char* target, const char* working_folder);
// What a failed install says of the file it could not write: "Can't write
// <what>: <why>." where the system says why (error, as platform_last_error
// gave it: a full or read-only disk, access denied, not supported), else
// unknown when given (the game program's "Is the game still running?"),
// else "Can't write <what>.", into out (size bytes).
void install_failure_text(const char* what, const char* unknown, int error, char* out, int size);
// 1 when a line could not be written to the open log since the last install_prepare.
int install_log_failed();
void install_set_reg_string(PlatformKey* key, const char* name, const char* text);

// The status text hand-over between the worker and the interface thread.
void install_set_status_text(const char* text);
void install_get_status_text(char* out, int size);
