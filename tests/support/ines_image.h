// iNES cartridge images for the tests, the fuzz targets and their seeds:
// one builder for the header and the layout, the fills the suites use, and
// the CRC-32 that the setup's check computes over an image's PRG and CHR,
// with a way to forge it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

typedef std::vector<uint8_t> Bytes;

enum {
    INES_HEADER_SIZE = 16,
    INES_TRAINER_SIZE = 512,  // after the header when flags 6 bit 2 is set
    INES_PRG_UNIT = 16384,    // header byte 4 counts these
    INES_CHR_UNIT = 8192      // header byte 5 counts these
};

// An image whose header says what is given: "NES" 0x1A, the unit counts
// (their low eight bits), flags 6 and flags 7, the rest zero. Then a
// 512-byte trainer when flags6 has bit 2, the PRG and CHR units, and extra
// bytes. Every byte after the header is zero.
Bytes ines_image_with_flags(int prg_units, int chr_units, uint8_t flags6, uint8_t flags7,
                            size_t extra = 0);

// The same for a mapper number: its low four bits in the top of flags 6,
// its high four in the top of flags 7, and the trainer bit when trainer.
Bytes ines_image(int prg_units, int chr_units, int mapper = 4, bool trainer = false,
                 size_t extra = 0);

// Where the image's PRG starts (after the header and any trainer), where
// its CHR starts, and how many bytes of PRG and CHR the header states.
size_t ines_prg_offset(const Bytes& image);
size_t ines_chr_offset(const Bytes& image);
size_t ines_data_size(const Bytes& image);

// Every byte after the header (trainer, PRG, CHR, extra) set to value.
void ines_fill(Bytes& image, uint8_t value);
// Every byte after the header from a pseudo-random sequence that seed picks.
void ines_fill_random(Bytes& image, uint32_t seed);
// count bytes set to (i * 7 + i / 1024) ^ salt: every 1 KB bank different,
// and a short pattern that deflates well.
void ines_fill_pattern(uint8_t* bytes, size_t count, uint8_t salt = 0);

// A mapper-number image of random bytes (ines_image, then ines_fill_random).
Bytes ines_random_image(int prg_units, int chr_units, int mapper, uint32_t seed = 1,
                        bool trainer = false, size_t extra = 0);

// CRC-32 (reflected, polynomial 0xEDB88320) of length bytes.
uint32_t ines_crc32(const uint8_t* data, size_t length);
// The CRC-32 of the image's PRG and CHR bytes together.
uint32_t ines_data_crc(const Bytes& image);
// Rewrites the last four bytes of the image's PRG and CHR data so that
// their CRC-32 (ines_data_crc) becomes target.
void ines_forge_crc(Bytes& image, uint32_t target);
