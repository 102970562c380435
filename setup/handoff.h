// The installed uninstaller's copy in the temporary folder (handoff.cpp).
//
// Where a running program's file cannot be deleted (Windows), the installed
// uninstaller cannot remove itself with the rest of its folder. At start-up
// in uninstall mode, before SDL is started, a setup that is not such a copy
// copies its own program file whole to the system's temporary folder, under
// a new name of the copy's form that no install uses, starts the copy there
// (its working folder, which keeps no install folder alive) with the folder
// to remove and its own process id (the automation variables that name
// files made full paths first), and ends without a window:
//
//   <copy> /uninstall /folder FOLDER /after PID
//
// The copy waits a few seconds for that process to end, then shows the
// uninstall pages for FOLDER and removes it as the folder's own uninstaller
// would, its uninstaller and log included. At its very end it has its own
// file deleted once it has ended. The folder argument only chooses what the
// removal looks at: what it deletes there is judged by ours.h alone. Where
// the copy cannot be made or started, the pages show in place and Remove
// changes nothing (UninstallNoCopy). Where a running program's file can go
// (POSIX), no copy is made: the uninstaller removes its own file in its
// turn.
#pragma once
#include <stdint.h>

// A copy's name: this prefix, the process id of the program that made it,
// "-", a number, and the program suffix.
#define HANDOFF_COPY_PREFIX "Quillbrook-uninstall-"

// How long a copy waits for the program that started it to end.
enum { HANDOFF_WAIT_MS = 5000 };

// What the arguments name: the folder to remove (empty when none) and the
// process to wait for (0 when none).
struct HandoffArguments {
    char folder[1024];
    uint32_t after;
};
// Reads "/folder FOLDER" and "/after PID" (the switches' ASCII case
// ignored) from argv[1..argc); every other argument is passed over. A folder
// that does not fit is none.
void handoff_read_arguments(int argc, char** argv, HandoffArguments* out);

// 1 when name (no folder) is of a copy's form.
int handoff_is_copy_name(const char* name);
// 1 when the program file at path is a copy: a name of the copy's form, in
// the system's temporary folder.
int handoff_is_copy(const char* path);

// Copies the program file own_path whole into the folder temp under the
// first free name of the copy's form: 1 with its path in copy (size bytes);
// 0 with the system's error in *error, nothing made.
int handoff_make_copy(const char* own_path, const char* temp, char* copy, int size, int* error);

// What start-up found, for the pages and Remove.
extern char handoff_folder[1024];  // the folder that the uninstall pages remove: the
                                   // /folder argument, else the program's own folder
extern int32_t handoff_failed;     // the copy could not be made or started
extern char handoff_reason[256];   // why, in the system's words
extern char handoff_temp[1024];    // the temporary folder it was to go to

// The automation variables that name files (SETUP_SHOT, SETUP_AUTOPICK)
// made to name them by their full paths in this process's environment, which
// the copy inherits: it runs in another folder, where a relative path would
// name another file.
void handoff_keep_paths();

// Start-up in uninstall mode, before SDL: 1 when a copy was started and this
// program ends now; 0 when this program shows the pages itself (it is a
// copy, its file may go while it runs, or its copy failed: handoff_failed).
// A program given /after waits for that process first.
int handoff_start(int argc, char** argv);

// The program's very last step in uninstall mode: a copy has its own file
// deleted once it has ended. Nothing for any other program.
void handoff_end();
