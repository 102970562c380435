// An existing install and its removal (uninstall.cpp): finding the install
// through its uninstall entry, and removing it as the installed uninstaller
// ("self" mode) or from the setup's own pages ("setup" mode). Runs on the
// interface thread, never while the install worker runs.
#pragma once
#include <stdint.h>

#include "platform.h"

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
