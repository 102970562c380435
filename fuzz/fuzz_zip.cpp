// Bytes as a picked ".zip", through the setup's cartridge check (rom_verify):
// the archive's end record, its central directory, every member's local
// header, inflation, the header test, the CRC and the verdict.
//
// What must hold beyond "no crash":
// - The verdict is one that the check may give, word for word: each of its
//   headlines with its own lines, the figures of a kept image matching the
//   image's own bytes (read here), every line it does not write empty, and
//   an image kept only for the game itself (the whole image_size readable).
//   The file name shown is a base name that the archive holds.
// - The memory the check holds at once stays small: two images of at most
//   8 MiB (the best so far and the one being judged), and per input byte a
//   bounded share for the directory's window and the candidate list. The most it
//   held at once is measured here through the allocator's hooks; the
//   target's allocation limit (-malloc_limit_mb) bounds every single
//   allocation besides.
// - Each run ends quickly: the target's time limit (-timeout) is far below
//   what an archive whose records all name one large member, or whose local
//   headers overlap, took before a check passed over exact repeats, judged
//   each member by its header first and bounded its decoded bytes by the
//   archive's length.
#include "core.h"
#include "verify.h"
#include "fuzz_fail.h"
#include "fuzz_scratch.h"

#include <sanitizer/allocator_interface.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

static const char* zip_path; // the archive of the run (fuzz_scratch.h)

// ---- the memory the check holds ----

// Bytes allocated minus bytes freed since the check began, the lowest value
// that reached (a check first frees what the previous one kept) and the
// largest rise above that low. Counted only while measuring is set.
static std::atomic<int> measuring{0};
static int64_t live_bytes, lowest_bytes, peak_rise;

static void memory_on_malloc(const volatile void* pointer, size_t size)
{
    (void)pointer;
    if (!measuring.load(std::memory_order_relaxed))
        return;
    live_bytes += (int64_t)size;
    if (live_bytes - lowest_bytes > peak_rise)
        peak_rise = live_bytes - lowest_bytes;
}

static void memory_on_free(const volatile void* pointer)
{
    if (!measuring.load(std::memory_order_relaxed) || pointer == nullptr)
        return;
    live_bytes -= (int64_t)__sanitizer_get_allocated_size((const void*)pointer);
    if (live_bytes < lowest_bytes)
        lowest_bytes = live_bytes;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    (void)argv;
    zip_path = fuzz_scratch_file("zip", ".zip");
    __sanitizer_install_malloc_and_free_hooks(memory_on_malloc, memory_on_free);
    return 0;
}

// ---- the verdicts, as the check words them ----

static const char OPEN_HEADLINE[] = "Couldn't open that";
static const char OPEN_LINE[] = "Check the file still exists and isn't in use.";
static const char STOPPED_HEADLINE[] = "Couldn't check all of that";
static const char STOPPED_LINE[] = "Pick the game's .nes file itself.";
static const char DAMAGED_HEADLINE[] = "That .zip is incomplete or damaged";
static const char DAMAGED_LINE[] = "It may still be downloading. Let the download finish and try again.";
static const char NO_ROM_HEADLINE[] = "No NES ROM found";
static const char* const NO_ROM_LINES[] = {
    "Pick a .nes file, or a .zip with the .nes inside.",
    "This is Grendor for DOS. Use the Grendor setup instead.",
    "The .nes file couldn't be read (damaged or not a real ROM).",
};
static const char VERIFIED_HEADLINE[] = "Quillbrook  -  NES  -  USA  -  Rev 1";
static const char VERIFIED_LINE4[] = "Ready to install the native PC edition.";
static const char RECOGNISED_HEADLINE[] = "Quillbrook  -  other revision or region";
static const char RECOGNISED_LINE3[] =
    "This build runs the game through its built-in 6502 interpreter, so other";
static const char RECOGNISED_LINE4[] = "revisions play exactly the same way.";
static const char OTHER_HEADLINE[] = "This isn't Quillbrook";
static const char OTHER_LINE3[] = "QLBK is mapper 4 with 256 KB PRG and 128 KB CHR.";

enum { SUPPORTED_PRG = 262144, SUPPORTED_CHR = 131072, LINE_MAX = 199 };

static int same(const char* a, const char* b)
{
    return strcmp(a, b) == 0;
}

// Lines first to 6 of the verdict are empty.
static void expect_empty_from(int first)
{
    for (int i = first; i < 7; i++)
        if (rom_verdict.lines[i][0] != '\0')
            fuzz_fail("line %d of \"%s\" is \"%s\", not empty", i, rom_verdict.lines[0], rom_verdict.lines[i]);
}

static void expect_line(int i, const char* text)
{
    if (!same(rom_verdict.lines[i], text))
        fuzz_fail("line %d of \"%s\" is \"%s\", not \"%s\"", i, rom_verdict.lines[0], rom_verdict.lines[i], text);
}

static void expect_no_image()
{
    if (rom_verdict.image != nullptr)
        fuzz_fail("\"%s\" keeps an image", rom_verdict.lines[0]);
}

// A verdict without a candidate: its verdict number, headline and one of
// its explanations, nothing else.
static void expect_early(const char* const* explanations, int count)
{
    if (rom_verdict.verdict != VerdictRejected)
        fuzz_fail("\"%s\" has verdict %d", rom_verdict.lines[0], (int)rom_verdict.verdict);
    int found = 0;
    for (int i = 0; i < count; i++)
        found |= same(rom_verdict.lines[1], explanations[i]);
    if (!found)
        fuzz_fail("\"%s\" is explained by \"%s\"", rom_verdict.lines[0], rom_verdict.lines[1]);
    expect_empty_from(2);
    expect_no_image();
}

static int ends_with_nes(const char* name)
{
    size_t n = strlen(name);
    if (n < 4)
        return 0;
    const char* tail = name + n - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'n' && (tail[2] | 0x20) == 'e' && (tail[3] | 0x20) == 's';
}

// Line 1 of a verdict about an image: a member's base name (no separator),
// as the archive holds it, ending in ".nes" unless cut to the line's length.
static void expect_file_name(const uint8_t* data, size_t size)
{
    const char* name = rom_verdict.lines[1];
    size_t n = strlen(name);
    if (n == 0 || strchr(name, '/') != nullptr || strchr(name, '\\') != nullptr)
        fuzz_fail("\"%s\" names the file \"%s\"", rom_verdict.lines[0], name);
    if (!ends_with_nes(name) && n != LINE_MAX)
        fuzz_fail("\"%s\" names \"%s\", which is no .nes file", rom_verdict.lines[0], name);
    if (memmem(data, size, name, n) == nullptr)
        fuzz_fail("\"%s\" names \"%s\", which the archive does not hold", rom_verdict.lines[0], name);
}

// value with "," between groups of three digits.
static std::string grouped(long value)
{
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// A kept image: of the supported shape, every one of its image_size bytes
// readable, its CRC the one the lines print. Returns the CRC.
static uint32_t expect_supported_image()
{
    const uint8_t* image = rom_verdict.image;
    const int32_t size = rom_verdict.image_size;
    if (image == nullptr || size <= 0)
        fuzz_fail("\"%s\" keeps no image (size %d)", rom_verdict.lines[0], (int)size);
    // The install writes image_size bytes: each must be inside the buffer.
    uint32_t sum = 0;
    for (int32_t i = 0; i < size; i++)
        sum += image[i];
    (void)sum;
    InesInfo info;
    if (!cart_parse_header(image, size, &info) || info.mapper != 4 || info.prg_size != SUPPORTED_PRG ||
        info.chr_size != SUPPORTED_CHR)
        fuzz_fail("\"%s\" keeps an image that is not of the supported shape", rom_verdict.lines[0]);
    return cart_crc32(image + info.data_offset, SUPPORTED_PRG + SUPPORTED_CHR);
}

static void check_verdict(const uint8_t* data, size_t size)
{
    const char* headline = rom_verdict.lines[0];
    char text[256];
    if (same(headline, OPEN_HEADLINE)) {
        const char* const lines[] = {OPEN_LINE};
        expect_early(lines, 1);
    } else if (same(headline, DAMAGED_HEADLINE)) {
        const char* const lines[] = {DAMAGED_LINE};
        expect_early(lines, 1);
    } else if (same(headline, STOPPED_HEADLINE)) {
        const char* const lines[] = {STOPPED_LINE};
        expect_early(lines, 1);
    } else if (same(headline, NO_ROM_HEADLINE)) {
        expect_early(NO_ROM_LINES, 3);
    } else if (same(headline, VERIFIED_HEADLINE)) {
        if (rom_verdict.verdict != VerdictVerified)
            fuzz_fail("\"%s\" has verdict %d", headline, (int)rom_verdict.verdict);
        const uint32_t crc = expect_supported_image();
        if (crc != expected_cart_crc)
            fuzz_fail("\"%s\" for an image of CRC-32 %08X", headline, (unsigned)crc);
        expect_file_name(data, size);
        const std::string sizes =
            grouped((long)rom_verdict.image_size) + " bytes  -  mapper 4 (MMC3)  -  256 KB PRG + 128 KB CHR";
        expect_line(2, sizes.c_str());
        snprintf(text, sizeof text, "CRC-32 %08X  -  exact match", (unsigned)crc);
        expect_line(3, text);
        expect_line(4, VERIFIED_LINE4);
        expect_empty_from(5);
    } else if (same(headline, RECOGNISED_HEADLINE)) {
        if (rom_verdict.verdict != VerdictRecognised)
            fuzz_fail("\"%s\" has verdict %d", headline, (int)rom_verdict.verdict);
        const uint32_t crc = expect_supported_image();
        if (crc == expected_cart_crc)
            fuzz_fail("\"%s\" for the supported revision's CRC-32", headline);
        expect_file_name(data, size);
        snprintf(text, sizeof text, "CRC-32 %08X (the recompiled code was built from %08X, USA Rev 1)",
                 (unsigned)crc, (unsigned)expected_cart_crc);
        expect_line(2, text);
        expect_line(3, RECOGNISED_LINE3);
        expect_line(4, RECOGNISED_LINE4);
        expect_empty_from(5);
    } else if (same(headline, OTHER_HEADLINE)) {
        if (rom_verdict.verdict != VerdictRejected)
            fuzz_fail("\"%s\" has verdict %d", headline, (int)rom_verdict.verdict);
        expect_no_image();
        expect_file_name(data, size);
        // The figures as the line prints them, printed again the same way:
        // anything else in the line would not come back.
        int mapper = -1;
        long prg_kb = -1, chr_kb = -1;
        unsigned crc = 0;
        if (sscanf(rom_verdict.lines[2], "NES ROM, mapper %d, %ld KB PRG + %ld KB CHR, CRC-32 %X", &mapper, &prg_kb,
                   &chr_kb, &crc) != 4)
            fuzz_fail("\"%s\" has the details \"%s\"", headline, rom_verdict.lines[2]);
        snprintf(text, sizeof text, "NES ROM, mapper %d, %ld KB PRG + %ld KB CHR, CRC-32 %08X", mapper, prg_kb,
                 chr_kb, crc);
        expect_line(2, text);
        if (mapper < 0 || mapper > 255 || prg_kb < 0 || prg_kb > 255 * 16 || prg_kb % 16 != 0 || chr_kb < 0 ||
            chr_kb > 255 * 8 || chr_kb % 8 != 0)
            fuzz_fail("\"%s\" gives figures no header holds: %s", headline, rom_verdict.lines[2]);
        if (mapper == 4 && prg_kb == 256 && chr_kb == 128)
            fuzz_fail("\"%s\" for an image of the supported shape", headline);
        expect_line(3, OTHER_LINE3);
        expect_empty_from(4);
    } else {
        fuzz_fail("no verdict has the headline \"%s\" (verdict %d)", headline, (int)rom_verdict.verdict);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(zip_path, "wb");
    if (!f || (size > 0 && fwrite(data, 1, size, f) != size))
        fuzz_fail("cannot write %s", zip_path);
    fclose(f);

    live_bytes = lowest_bytes = peak_rise = 0;
    measuring.store(1);
    rom_verify(zip_path);
    measuring.store(0);

    // Two images of at most 8 MiB; per input byte the directory's window
    // and the candidate list (a record of at least 46 bytes becomes one
    // candidate of under 300 bytes, and a growing list is held twice for a
    // moment); a megabyte for the rest (the end record search, zlib's state
    // and its input, the open archive).
    const int64_t bound = 2 * (8388608 + 1) + 24 * (int64_t)size + 1048576;
    if (peak_rise > bound)
        fuzz_fail("the check held %lld bytes at once, above its bound of %lld for a %zu-byte archive",
                  (long long)peak_rise, (long long)bound, size);

    check_verdict(data, size);
    return 0;
}
