// The console core's public face: what the game shell and the setup program
// may call or read. Everything else in core/ is private to the core.
#pragma once
#include <stdint.h>

// ---- cartridge image (header arithmetic and CRC-32 are shared with setup) ----

// What the 16-byte iNES header says, as both programs read it.
struct InesInfo {
    uint8_t mapper;       // (flags7 & 0xF0) | (flags6 >> 4)
    bool has_trainer;     // flags6 bit 2: 512 bytes skipped after the header
    int32_t data_offset;  // 16, or 528 with a trainer: where PRG begins
    int32_t prg_size;     // PRG ROM bytes (16 KB units)
    int32_t chr_size;     // CHR ROM bytes (8 KB units); 0 means CHR RAM
};

// Returns 1 when the image is long enough for what its header declares and
// carries the magic; the mapper is derived but not judged here.
int cart_parse_header(const uint8_t* image, int32_t size, InesInfo* out);

// Reflected CRC-32 (polynomial 0xEDB88320, ISO-HDLC / zlib / PNG).
uint32_t cart_crc32(const uint8_t* data, int32_t length);

// Checks an image and binds the core to it (no copy: the caller keeps the
// buffer alive and unchanged while the core runs). 1 accepted, 0 rejected.
int cart_load(const uint8_t* image, int32_t size);

// ---- running ----

void core_power_on();      // once, after cart_load has accepted an image
uint64_t core_run_frame(); // one frame; returns the CPU cycle count

// Takes up to max queued sound values (stereo interleaved, 44,100 Hz).
int apu_read_samples(int16_t* dst, int max);

// ---- shared data ----

enum { FRAME_WIDTH = 256, FRAME_HEIGHT = 240 };

// 240 rows of 256 colour numbers (0-63), row-major; the shell shows rows 8-231.
extern uint8_t frame_buffer[FRAME_HEIGHT * FRAME_WIDTH];

// Bit order of a controller byte, which is also the order the port reports.
enum PadButton {
    PadA = 0,
    PadB = 1,
    PadSelect = 2,
    PadStart = 3,
    PadUp = 4,
    PadDown = 5,
    PadLeft = 6,
    PadRight = 7
};

// [0] player 1, [1] player 2: written by the shell between frames.
extern uint8_t pad_state[2];

extern uint64_t interp_count; // instructions interpreted since program start
extern uint64_t native_count; // native-code executions: always 0 here
