// The install layout (layout.cpp): the names of what an install writes,
// the temporary names it writes them under first, where its shortcuts go,
// and its log's format, read and appended. What of a folder is ours is
// judged from these by ours.h; the install worker (install.h) and the
// removal (uninstall.h) both go by that judgement.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "contract.h"
#include "platform.h"

// The product's title: the install folder's last name, the shortcuts' name
// and the uninstall entry's display name (the pages and the window show it
// too).
#define SETUP_TITLE "Quillbrook"
// The game program and the uninstaller, in the install folder.
#define SETUP_GAME_FILE "QLBK" PLATFORM_EXE
#define SETUP_UNINSTALLER_FILE "Uninstall" PLATFORM_EXE
#define SETUP_README_FILE "README.txt"
#define SETUP_LOG_FILE "install.log"
// The shortcuts' file name, in the desktop and programs folders.
#define SETUP_SHORTCUT_FILE SETUP_TITLE PLATFORM_LINK

// The files of the layout, in the order an install writes them.
enum { SETUP_LAYOUT_FILES = 4 };
extern const char* const setup_layout_names[SETUP_LAYOUT_FILES];

// The names a removal deletes from an install of ours after the logged
// files, in this order, ending with a null: three files of the sibling
// product Grendor, the game program's settings kept beside it, the log.
extern const char* const uninstall_fixed_files[];

// Each file is written whole under a temporary name beside it first: the
// name followed by ".new", or ".new2" to ".new9" when that one is taken.
enum { SETUP_TEMP_NAMES = 9 };
// The temporary name number k (0 to SETUP_TEMP_NAMES - 1) of the file at
// path into out (size bytes); 1 when it fits.
int setup_temp_path(const char* path, int k, char* out, int size);

// The path of a shell folder given by its CSIDL number in out (at least 780
// bytes), or out empty when it cannot be had.
void setup_known_folder(int csidl, char* out);
// The path of the shortcut an install saves in a known folder (the folder,
// the title and the shortcut suffix): 1 with it in out (size bytes), 0 with
// out empty when the folder cannot be had or the path does not fit.
int setup_shortcut_path(int csidl, char* out, int size);

// ---- the install log: one full path a line ----

// The longest log line read; a longer one is passed over whole.
enum { INSTALL_LOG_LINE_MAX = 1499 };
// The longest log read at all: a log of ours is a few kilobytes.
enum { INSTALL_LOG_MAX_BYTES = 262144 };
// The line end the install writes.
#define INSTALL_LOG_LINE_END PLATFORM_LINE_END

// How a log's bytes are written: as the install writes it (UTF-8), or as an
// editor may have saved it again. Lines are appended in the log's own.
enum InstallLogEncoding {
    LogUtf8 = 0,    // UTF-8 without a byte order mark
    LogUtf8Bom = 1, // UTF-8 after EF BB BF
    LogUtf16Le = 2, // UTF-16 after FF FE
    LogUtf16Be = 3  // UTF-16 after FE FF
};

// Decodes a whole log of length bytes to UTF-8 text in text (text_size
// bytes: at least length * 3 / 2 + 1 always suffices). The encoding goes
// to *encoding, and *ends_line is 1 when the text is empty or ends in a
// line feed. Returns the text's length, or -1 when the bytes are no text of
// those encodings (UTF-16 of an odd length or with a lone surrogate, or a
// text that does not fit).
long install_log_decode(const uint8_t* bytes, size_t length, char* text, size_t text_size,
                        int32_t* encoding, int32_t* ends_line);

// The next line of decoded text from *at: up to its line feed, cut at its
// first CR; empty lines, lines holding a NUL and lines longer than
// INSTALL_LOG_LINE_MAX bytes are passed over. 1 with it in line and *at past
// it, 0 at the end.
int install_log_next_line(const char** at, const char* end, char line[INSTALL_LOG_LINE_MAX + 1]);

// Appends one line (a path in UTF-8) with its line end to an open log in
// the log's encoding (a UTF-16 log gets UTF-16), after a line end when the
// log's last line has none (*ends_line 0, then set), and flushes it to the
// system. 1 only when every byte was written and flushed.
int install_log_append(FILE* log, int32_t encoding, int32_t* ends_line, const char* line);
