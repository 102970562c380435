// Running a cartridge image on the core without any window: shared by the
// headless runner, the benchmark and the cartridge-based tests.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct RomImage {
    uint8_t* data;        // whole file, owned (romrun_free)
    int32_t size;
    int mapper0_patched;  // a 16/32 KB NROM image whose copy was relabelled mapper 4
};

// Reads the file and, for a mapper-0 image with 16 or 32 KB of PRG, sets the
// mapper number of our in-memory copy to 4 (the power-on windows are then
// the NROM layout). Returns 1, or 0 with a message in err.
int romrun_load_file(const char* path, RomImage* out, char* err, size_t err_size);
void romrun_free(RomImage* image);

// cart_load and core_power_on; start_pc >= 0 replaces the reset vector.
int romrun_start(const RomImage* image, int start_pc);

// One trace line for the instruction about to run, in the form of nestest.log's
// register fields: "C000  A:00 X:00 Y:00 P:24 SP:FD CYC:7" (no newline).
void romrun_trace_line(char* out, size_t out_size);

// FNV-1a (32-bit) over the whole frame_buffer.
uint32_t romrun_frame_hash();

// Result protocol of test cartridges: $6001-$6003 hold $DE $B0 $61, $6000
// the status (0x80 while running, 0x81 asks for a reset), text from $6004.
// Returns 1 when the signature is present; text is NUL-terminated and
// bounded by text_size.
int romrun_result(uint8_t* status, char* text, size_t text_size);
