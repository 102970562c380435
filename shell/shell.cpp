// Start-up of the game program: the automation variables, the cartridge
// directory, the search for the player's cartridge image, the whole-file
// loader and the fatal-error routine; and the per-frame picture conversion of
// the main loop.
//
// Paths are UTF-8 from end to end (SDL's base path, QLBK_DIR, the listed
// names) and are listed and opened through the platform layer, so a folder
// named in any language works on Windows as well. A candidate is read only
// when it is a regular file (a FIFO named *.nes must not stop the start),
// and only as far as its header says the image goes: a file of any length
// costs no more than the image it holds.
#include "shell.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL.h>

#include "contract.h"
#include "core.h"
#include "palette.h"
#include "platform.h"
#include "settings.h"

char cartridge_dir[CARTRIDGE_DIR_SIZE];
void (*shell_header_read_hook)(const char* path);

const char* const cartridge_candidates[CARTRIDGE_CANDIDATE_COUNT] = {
    QLBK_CART_FILE,
    "Quillbrook (USA).nes",
    "Quillbrook (USA) (Rev 1).nes",
    "qlbk.nes",
};

const char* const shell_no_cartridge_message =
    "Could not find the Quillbrook ROM.\n\n"
    "Put your own copy of the game's .nes file in the same folder as this program.";

// Finishes a load: a buffer of length bytes whose first head_bytes are head
// (already read) and whose rest is read from f, which is closed in every
// case. Null, with the buffer freed, when memory or the read falls short.
static uint8_t* shell_finish_load(FILE* f, int64_t length, const uint8_t* head,
                                  int head_bytes, int* size)
{
    uint8_t* buffer = (uint8_t*)malloc(length > 0 ? (size_t)length : 1);
    int complete = buffer != nullptr;
    if (complete && head_bytes > 0)
        memcpy(buffer, head, (size_t)head_bytes);
    int64_t rest = length - head_bytes;
    if (complete && rest > 0)
        complete = fread(buffer + head_bytes, 1, (size_t)rest, f) == (size_t)rest;
    fclose(f);
    if (!complete) {
        free(buffer);
        return nullptr;
    }
    *size = (int)length;
    return buffer;
}

uint8_t* shell_load_file(const char* path, int* size)
{
    *size = 0;
    int64_t length = 0;
    FILE* f = platform_open_regular(path, &length);
    if (!f)
        return nullptr;
    // Anything larger than the int size that the cartridge check takes is
    // refused rather than truncated.
    if (length > INT32_MAX) {
        fclose(f);
        return nullptr;
    }
    return shell_finish_load(f, length, nullptr, 0, size);
}

uint8_t* shell_load_candidate(const char* path, int* size)
{
    *size = 0;
    int64_t length = 0;
    FILE* f = platform_open_regular(path, &length);
    if (!f)
        return nullptr;
    // The header says how many bytes the image needs; whatever follows them
    // (a tail of any length) is never read. The sizes come from the header
    // alone, so the whole-image test is made here against the file's length.
    uint8_t header[INES_HEADER_BYTES];
    InesInfo info;
    if (length < INES_HEADER_BYTES ||
        fread(header, 1, INES_HEADER_BYTES, f) != INES_HEADER_BYTES ||
        !cart_parse_header(header, INT32_MAX, &info)) {
        fclose(f);
        return nullptr;
    }
    int64_t needed = (int64_t)info.data_offset + info.prg_size + info.chr_size;
    if (needed > length) {
        fclose(f);
        return nullptr;
    }
    // The file may still shrink or fail to read from here on: a short read
    // refuses the candidate as a short file does.
    if (shell_header_read_hook)
        shell_header_read_hook(path);
    return shell_finish_load(f, needed, header, INES_HEADER_BYTES, size);
}

void shell_fatal(const char* message)
{
    fprintf(stderr, "%s\n", message);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quillbrook", message, nullptr);
    exit(1);
}

ShellEnvironment shell_env;

void shell_free_environment()
{
    free(shell_env.dir);
    free(shell_env.quit);
    free(shell_env.keys);
    free(shell_env.stats);
    free(shell_env.winshot);
    shell_env = ShellEnvironment();
}

void shell_read_environment()
{
    // SDL_getenv cannot be used: on Windows it reads the ANSI block and
    // answers "not set" for an empty value once its buffer exists.
    shell_free_environment();
    shell_env.dir = platform_env_copy("QLBK_DIR");
    shell_env.quit = platform_env_copy("QLBK_QUIT");
    shell_env.keys = platform_env_copy("QLBK_KEYS");
    shell_env.stats = platform_env_copy("QLBK_STATS");
    shell_env.winshot = platform_env_copy("QLBK_WINSHOT");
}

void shell_choose_cartridge_dir()
{
    const char* dir = shell_env.dir;
    if (dir) {
        snprintf(cartridge_dir, sizeof cartridge_dir, "%s/", dir);
        return;
    }
    char* base = SDL_GetBasePath();
    if (base) {
        snprintf(cartridge_dir, sizeof cartridge_dir, "%s", base);
        SDL_free(base);
        return;
    }
    cartridge_dir[0] = 0;
}

// Loads one candidate; the buffer when cart_load accepts it, else null.
static uint8_t* shell_try_candidate(const char* path, int* size)
{
    int length = 0;
    uint8_t* image = shell_load_candidate(path, &length);
    if (!image)
        return nullptr;
    if (cart_load(image, length) != 1) {
        free(image);
        return nullptr;
    }
    *size = length;
    return image;
}

uint8_t* shell_search_cartridge(const char* dir, int* size)
{
    char path[CARTRIDGE_PATH_SIZE];
    *size = 0;
    for (int i = 0; i < CARTRIDGE_CANDIDATE_COUNT; i++) {
        snprintf(path, sizeof path, "%s%s", dir, cartridge_candidates[i]);
        uint8_t* image = shell_try_candidate(path, size);
        if (image)
            return image;
    }

    char pattern[CARTRIDGE_PATH_SIZE];
    snprintf(pattern, sizeof pattern, "%s*.nes", dir);
    PlatformFind find;
    if (!platform_find_first(pattern, &find))
        return nullptr;
    do {
        snprintf(path, sizeof path, "%s%s", dir, find.name);
        uint8_t* image = shell_try_candidate(path, size);
        if (image) {
            platform_find_close(&find);
            return image;
        }
    } while (platform_find_next(&find));
    platform_find_close(&find);
    return nullptr;
}

uint8_t* shell_find_cartridge(int* size)
{
    uint8_t* image = shell_search_cartridge(cartridge_dir, size);
    if (!image)
        shell_fatal(shell_no_cartridge_message);
    return image;
}

void shell_convert_frame(const uint8_t* frame, uint32_t* argb)
{
    const uint8_t* src = frame + 8 * 256;
    for (int i = 0; i < 224 * 256; i++)
        argb[i] = nes_palette[src[i] & 0x3F] | 0xFF000000u;
}

void settings_save_on_exit()
{
    settings_save();
}
