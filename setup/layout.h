// The install layout (layout.cpp): the names of what an install writes,
// where its shortcuts go, and its log's lines, read and kept. The install
// worker (install.h) writes the layout and its log; the removal
// (uninstall.h) reads them back. Both use this, neither the other's half.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "platform.h"

// The product's title: the install folder's last name, the shortcuts' name
// and the uninstall entry's display name (the pages and the window show it
// too).
#define SETUP_TITLE "Quillbrook"
// The game program and the uninstaller, in the install folder.
#define SETUP_GAME_FILE "QLBK" PLATFORM_EXE
#define SETUP_UNINSTALLER_FILE "Uninstall" PLATFORM_EXE

// The path of a shell folder given by its CSIDL number in out (at least 780
// bytes), or out empty when it cannot be had.
void setup_known_folder(int csidl, char* out);
// The path of the shortcut an install saves in a known folder (the folder,
// the title and the shortcut suffix): 1 with it in out (size bytes), 0 with
// out empty when the folder cannot be had or the path does not fit.
int setup_shortcut_path(int csidl, char* out, int size);

// 1 when something is at path: a file, a folder, or a link (even one to
// nothing).
int setup_path_exists(const char* path);

// ---- the install log: one full path a line ----

// The longest log line read; a longer one is passed over whole.
enum { INSTALL_LOG_LINE_MAX = 1499 };
// The lines of a log that are kept over a rewrite (an install writes six).
enum { INSTALL_LOG_LINES = 64 };
struct InstallLogLines {
    int32_t count;
    char line[INSTALL_LOG_LINES][INSTALL_LOG_LINE_MAX + 1];
};

// The next line of an install log that names something: up to its line
// feed, cut at its first CR; empty lines, lines holding a NUL and lines
// longer than INSTALL_LOG_LINE_MAX bytes are passed over. 1 with it in line,
// 0 at the end.
int install_log_next_line(FILE* log, char line[INSTALL_LOG_LINE_MAX + 1]);
// Adds a line to lines unless it is there already (same text) or the table
// is full; 1 when it is listed afterwards.
int install_log_lines_add(InstallLogLines* lines, const char* line);
int install_log_lines_has(const InstallLogLines* lines, const char* line);
