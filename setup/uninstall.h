// An existing install and its removal (uninstall.cpp): finding the install
// through its uninstall entry, and removing it as the installed uninstaller
// ("self" mode) or from the setup's own pages ("setup" mode). Runs on the
// interface thread, never while the install worker runs.
#pragma once
#include <stdint.h>

#include "layout.h"
#include "platform.h"

extern char existing_install_dir[1024];
extern int32_t install_found;

// What the last removal came to, for the page that follows it.
enum UninstallOutcome {
    UninstallRemoved = 0,    // everything of the install is gone
    UninstallIncomplete = 1, // files of the install are still there; run again to finish
    UninstallNotFound = 2    // the folder holds no install of ours: nothing was touched
};
extern int32_t uninstall_outcome;

void setup_detect_install();
// Removes the install in folder (self: 1 as the installed uninstaller
// running from it, 0 from the setup's pages), keeps the outcome in
// uninstall_outcome and finds the install again.
void uninstall_run(const char* folder, int self);

// The removal of uninstall_run, with the running program's own file given
// (own_path; empty when unknown); returns the outcome. Nothing at all is
// touched unless folder is an install of ours: the registered one (the
// entry's InstallLocation names the same folder, by identity), or one whose
// install.log lists this very uninstaller (self mode: own_path; setup mode:
// the folder's own uninstaller), by identity, in that folder. Then the log's
// lines that uninstall_path_allowed takes against the folder as the install
// spelled it, and that reach no link below the folder, are deleted (the
// uninstaller's own line last), and the fixed names. Whatever of that is
// still there keeps the entry, the uninstaller and a log of what is left
// (Incomplete). Only a complete removal deletes the uninstaller (in self
// mode: leaves it to uninstall_start_exit_removal), the log, the entry (self
// mode: only the registered install's) and the folder when empty.
int uninstall_remove(const char* folder, const char* own_path, int self);

// The entry step of a complete removal: setup mode deletes the uninstall
// entry; self mode only when its InstallLocation names folder (by identity).
void uninstall_remove_entry(const char* folder, int self);

// 1 when the uninstall entry's InstallLocation names folder by identity;
// location (size bytes) gets its text either way ("" without one).
int uninstall_registered(const char* folder, char* location, int size);

// The self-deletion that a complete removal in self mode leaves for the
// program's end: the running program's file and its folder (both empty when
// none is due).
extern char uninstall_exit_file[1300];
extern char uninstall_exit_folder[1024];
// Starts the hidden self-deleting command when one is due, and forgets it.
// The program's very last step before it ends, so that the command's wait
// for the program to end starts only then.
void uninstall_start_exit_removal();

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
