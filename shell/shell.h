// The game program's start-up helpers and the accessors of its main loop:
// the cartridge directory and search, the whole-file loader, the fatal-error
// routine, and the conversion of a console frame into an ARGB picture.
#pragma once
#include <stdint.h>

enum { CARTRIDGE_DIR_SIZE = 1024, CARTRIDGE_PATH_SIZE = 2048, CARTRIDGE_CANDIDATE_COUNT = 4 };

enum { INES_HEADER_BYTES = 16 };

// Where the cartridge image is looked for and the settings file is tried
// first: empty (the current directory) or ending in a separator.
extern char cartridge_dir[CARTRIDGE_DIR_SIZE];

// The file names tried first, in order, before every *.nes of the directory.
extern const char* const cartridge_candidates[CARTRIDGE_CANDIDATE_COUNT];

// The message of a search that found no usable image.
extern const char* const shell_no_cartridge_message;

// Reads a whole regular file into a new buffer (freed by the caller) and
// stores its size; null when it is no regular file (a folder, a FIFO, a
// device: refused without waiting on it) or cannot be opened, allocated or
// fully read. Files whose size does not fit the int size are refused.
uint8_t* shell_load_file(const char* path, int* size);

// The loader of a cartridge candidate, in two steps: the 16-byte header
// first, then, when it is an iNES header whose image fits the file, the
// image's own bytes (header, trainer, PRG and CHR) and nothing after them,
// however long the file is. The size stored is the image's. Anything else
// is refused unread; cart_load still decides on the image.
uint8_t* shell_load_candidate(const char* path, int* size);

// Tests only: called by shell_load_candidate once a header has passed and
// before the image's other bytes are read (a test changes the file there).
// Null in the program.
extern void (*shell_header_read_hook)(const char* path);

// Writes the message to the error stream, shows it in a message box titled
// "Quillbrook" and ends the process with status 1.
[[noreturn]] void shell_fatal(const char* message);

// The game program's automation variables, read once at start by
// shell_read_environment. Each text is null when its variable is not set and
// "" when it is set but empty (an empty QLBK_STATS or QLBK_DIR still counts).
struct ShellEnvironment {
    char* dir;     // QLBK_DIR: the cartridge directory
    char* quit;    // QLBK_QUIT: the frame limit
    char* keys;    // QLBK_KEYS: the key script
    char* stats;   // QLBK_STATS: the statistics line at the end
    char* winshot; // QLBK_WINSHOT: the folder of window screenshots
};

extern ShellEnvironment shell_env;

// Reads every variable of shell_env (UTF-8) through the platform layer,
// replacing what an earlier read held.
void shell_read_environment();

// Releases the texts of shell_env (all null afterwards).
void shell_free_environment();

// Fills cartridge_dir: QLBK_DIR (even empty) followed by "/", else SDL's base
// path, else empty. QLBK_DIR is taken from shell_env.
void shell_choose_cartridge_dir();

// Tries the candidate names, then every *.nes entry of dir, until cart_load
// accepts one. Returns that image (kept by the caller for the whole run) with
// its size, or null when none is accepted or the listing cannot start.
uint8_t* shell_search_cartridge(const char* dir, int* size);

// shell_search_cartridge on cartridge_dir, ending the program with the
// search's fatal message when nothing is accepted.
uint8_t* shell_find_cartridge(int* size);

// Rows 8-231 of the core's 256 x 240 frame of colour numbers through
// nes_palette into a 256 x 224 picture of opaque 0xAARRGGBB pixels.
void shell_convert_frame(const uint8_t* frame, uint32_t* argb);

// The settings save at the normal end of a run.
void settings_save_on_exit();
