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

// How long an install or a removal waits for another setup to finish its
// change to an install (the setup lock) before it tells the player, in
// these words, that one is running and changes nothing.
enum { INSTALL_LOCK_WAIT_MS = 2000 };
#define SETUP_BUSY_TEXT "Another " SETUP_TITLE " setup is running. Close it, then try again."
// What a setup says when the setup lock cannot be used at all
// (platform_setup_lock_take was Unusable), with the system's reason for %s;
// the lock it names follows.
#define SETUP_LOCK_UNUSABLE_TEXT "Can't use the setup's lock (%s):"
// That on one line with the lock, into out (size bytes).
void setup_lock_problem_text(char* out, int size);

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
// The line end the install writes.
#define INSTALL_LOG_LINE_END PLATFORM_LINE_END

// A line that says that a temporary name the log lists holds nothing of
// ours any more (its file was moved over its name, or deleted): this
// prefix, then the temporary name's line as it was written. It is no path,
// so a reader that does not know it passes it over.
#define INSTALL_LOG_DONE "done "

// How a log's bytes are written: as the install writes it (UTF-8), or as an
// editor may have saved it again. Lines are appended in the log's own.
enum InstallLogEncoding {
    LogUtf8 = 0,    // UTF-8 without a byte order mark
    LogUtf8Bom = 1, // UTF-8 after EF BB BF
    LogUtf16Le = 2, // UTF-16 after FF FE
    LogUtf16Be = 3  // UTF-16 after FE FF
};

// Reads a log a line at a time, from an open file or from bytes in memory,
// in a window of fixed size: a log of any length is read whole in the same
// memory. Lines are the text up to each line feed, cut at their first CR;
// empty lines, lines holding a NUL and lines longer than
// INSTALL_LOG_LINE_MAX bytes of UTF-8 are passed over.
struct InstallLogReader {
    FILE* file;            // read from this, or
    const uint8_t* memory; // from these bytes
    size_t memory_left;
    int32_t encoding;      // InstallLogEncoding, from the first bytes
    int32_t ends_line;     // at the end: the text is empty or ends in a line feed
    int32_t failed;        // a read failed: not every line was read
    int32_t not_text;      // at the end: UTF-16 of an odd length or with a lone surrogate
    int32_t at_end;        // no byte is left to read
    int32_t skipping;      // passing over the rest of a line too long for the window
    int32_t odd;           // a UTF-16 unit's first byte waits in odd_byte
    uint8_t odd_byte;
    uint32_t high;         // a UTF-16 high surrogate waiting for its low half, 0 when none
    int32_t any_text;      // some text was decoded
    char last;             // the last character decoded
    size_t text_at, text_end;
    char text[8192];       // decoded text not yet split into lines
};

// Starts reading the open file f (from its start) or length bytes.
void install_log_read_file(InstallLogReader* reader, FILE* f);
void install_log_read_memory(InstallLogReader* reader, const uint8_t* bytes, size_t length);
// The next line in line: 1, or 0 at the end (the reader's flags are then
// final).
int install_log_read_line(InstallLogReader* reader, char line[INSTALL_LOG_LINE_MAX + 1]);

// Appends one line (a path in UTF-8) with its line end to an open log in
// the log's encoding (a UTF-16 log gets UTF-16), after a line end when the
// log's last line has none (*ends_line 0, then set), and flushes it to the
// system. 1 only when every byte was written and flushed; a write that fails
// may leave part of the line, so *ends_line is then 0.
int install_log_append(FILE* log, int32_t encoding, int32_t* ends_line, const char* line);
