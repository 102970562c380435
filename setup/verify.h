// Cartridge verification (verify.cpp): the setup's one check of a picked
// path, and its verdict. The actions and the event loop run the check; the
// verdict page shows rom_verdict; an install starts from its image.
#pragma once
#include <stdint.h>

struct RomCandidate;

enum { VerdictVerified = 1, VerdictRecognised = 2, VerdictRejected = 3 };

struct RomVerdict {
    int32_t verdict;    // 0 before any check, else one of the three above
    char lines[7][200];
    uint8_t* image;     // owned; null unless verified or recognised
    int32_t image_size;
};

extern RomVerdict rom_verdict;
extern const uint32_t expected_cart_crc;

// Replaces candidate_list (pick.h) and rom_verdict with the check of path.
void rom_verify(const char* path);

// The CRC-32 that the check identifies an image by, of length bytes: the
// value of the core's cart_crc32, computed by zlib; 0 for no bytes.
uint32_t rom_crc32(const uint8_t* data, int32_t length);

// Tests only: called with a candidate that may be kept once its header has
// been read and judged, before the rest of it is read (a test changes the
// file there). Null in the programs.
extern void (*rom_header_read_hook)(const RomCandidate* entry);
