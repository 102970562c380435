// What e2e_check's commands share (e2e_check.cpp), and its checks of the
// pages the setup draws (e2e_check_pages.cpp).
#pragma once
#include <string>

// Writes what failed and the detail on the error stream; 1.
int e2e_fail(const char* what, const char* detail);
// The screenshot at path into data: 1 when it is a whole 1024 x 576 P6.
int e2e_read_shot(const char* path, std::string* data);

// 0 when the screenshot at path is, pixel for pixel, the failed page saying
// text; else 1 after a line on the error stream.
int e2e_check_failed_page(const char* text, const char* path);
// The same for the removal's page in uninstall mode or not (mode
// "uninstaller" or "setup") for the outcome named: moved (the files of an
// install moved to the folder named were left) or unreadable (the log named
// cannot be read).
int e2e_check_removed_page(const char* mode, const char* outcome, const char* named,
                           const char* path);
// The same for a raw 1024 x 576 RGB picture of the screen, which must show
// the setup's confirm page while its removal runs, the music switched off.
int e2e_check_removing_screen(const char* path);
