// Writes the committed seed corpora of the fuzz targets from our own code:
//
//   build/fuzz/fuzz_seedgen fuzz/corpus
//
// fills fuzz/corpus/<target>/ for fuzz_cart, fuzz_program, fuzz_settings,
// fuzz_keyscript, fuzz_zip and fuzz_uninstall_paths. The output is the same
// on every run; run it again after changing it and commit the result.
// Cartridge seeds are images made here (boundary headers, trainers, odd bank
// counts, CHR RAM, the program image with small 6502 routines); settings
// seeds are written by settings_save itself, plus hand-made hostile files;
// key-script seeds are texts. Archive seeds are built by the cartridge-check
// tests' own archive writer around images made here, and each is checked by
// rom_verify as it is written: a seed that no longer reaches the verdict it
// was made for fails the run. Uninstall seeds are the install folders,
// shortcut paths and log lines of an install and of the removal tests'
// hostile cases.
#include "core.h"
#include "ines_image.h"
#include "program_image.h"
#include "settings.h"
#include "pick.h"
#include "verify.h"
#include "zip_build.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

static std::string seed_root;
static int seed_failures;

static void seed_folder(const char* target)
{
    std::string path = seed_root + "/" + target;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "cannot make %s\n", path.c_str());
        seed_failures++;
    }
}

static void seed_write(const char* target, const char* name, const Bytes& bytes)
{
    std::string path = seed_root + "/" + target + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        seed_failures++;
    }
    if (f)
        fclose(f);
}

static void seed_text(const char* target, const char* name, const char* text)
{
    seed_write(target, name, Bytes(text, text + strlen(text)));
}

// ---------------------------------------------------------------- programs

// Small routines, each tiled over the PRG banks by program_image_build. Each
// is 2^k bytes long (padded with NOP), so every entry ($8000, $A000, $C000)
// starts at its first byte.
static const uint8_t routine_picture[] = {
    0x58,             // CLI
    0xAD, 0x02, 0x20, // LDA $2002
    0xA9, 0x3F,       // LDA #$3F
    0x8D, 0x06, 0x20, // STA $2006      palette
    0xA9, 0x00,       // LDA #$00
    0x8D, 0x06, 0x20, // STA $2006
    0xE8,             // INX
    0x8E, 0x07, 0x20, // STX $2007
    0x8E, 0x07, 0x20, // STX $2007
    0xA9, 0x20,       // LDA #$20
    0x8D, 0x06, 0x20, // STA $2006      name table
    0x8E, 0x06, 0x20, // STX $2006
    0x8E, 0x07, 0x20, // STX $2007
    0x8E, 0x05, 0x20, // STX $2005      scroll
    0x8C, 0x05, 0x20, // STY $2005
    0xC8,             // INY
    0x9D, 0x00, 0x02, // STA $0200,X
    0xA9, 0x02,       // LDA #$02
    0x8D, 0x14, 0x40, // STA $4014      sprite DMA from $0200
    0xA9, 0x1E,       // LDA #$1E
    0x8D, 0x01, 0x20, // STA $2001
    0x4C, 0x00, 0x80, // JMP $8000
};

static const uint8_t routine_mapper[] = {
    0x58,             // CLI
    0xE8,             // INX
    0x8A,             // TXA
    0x29, 0x07,       // AND #$07
    0x8D, 0x00, 0x80, // STA $8000      bank select
    0x8E, 0x01, 0x80, // STX $8001      bank data
    0x8E, 0x00, 0xA0, // STX $A000      mirroring
    0x8E, 0x00, 0xC0, // STX $C000      counter latch
    0x8D, 0x01, 0xC0, // STA $C001      reload
    0x8D, 0x00, 0xE0, // STA $E000      interrupt off, acknowledged
    0x8D, 0x01, 0xE0, // STA $E001      on again
    0xA9, 0xC0,       // LDA #$C0
    0x8D, 0x00, 0x80, // STA $8000      PRG mode, CHR inversion
    0x8E, 0x01, 0x80, // STX $8001
    0xAD, 0x02, 0x20, // LDA $2002
    0x4C, 0x00, 0x80, // JMP $8000
};

static const uint8_t routine_sound[] = {
    0x58,             // CLI
    0xE8,             // INX
    0x8A,             // TXA
    0x29, 0x17,       // AND #$17
    0xA8,             // TAY
    0x8A,             // TXA
    0x99, 0x00, 0x40, // STA $4000,Y    every sound register, DMA and strobe
    0xAD, 0x15, 0x40, // LDA $4015      acknowledges the frame interrupt
    0x8E, 0x17, 0x40, // STX $4017
    0xA9, 0x1F,       // LDA #$1F
    0x8D, 0x15, 0x40, // STA $4015      restarts the sample
    0xAD, 0x16, 0x40, // LDA $4016
    0x8D, 0x16, 0x40, // STA $4016
    0x4C, 0x00, 0x80, // JMP $8000
};

static const uint8_t routine_return[] = {
    0xE6, 0x00, // INC $00
    0x40,       // RTI   (entered from reset too: returns wherever the stack says)
};

static Bytes routine_input(uint8_t options, const uint8_t* code, size_t size, size_t padded)
{
    Bytes input(1 + padded, 0xEA); // NOP
    input[0] = options;
    memcpy(input.data() + 1, code, size);
    return input;
}

static Bytes random_input(uint8_t options, uint32_t seed, size_t size)
{
    Bytes input(1 + size);
    input[0] = options;
    for (size_t i = 1; i < input.size(); i++) {
        seed = seed * 1664525u + 1013904223u;
        input[i] = (uint8_t)(seed >> 24);
    }
    return input;
}

static void seed_programs()
{
    const char* t = "fuzz_program";
    seed_folder(t);
    seed_write(t, "picture", routine_input(0, routine_picture, sizeof routine_picture, 64));
    seed_write(t, "picture-chr-ram", routine_input(PROGRAM_OPTION_CHR_RAM, routine_picture, sizeof routine_picture, 64));
    seed_write(t, "mapper", routine_input(0, routine_mapper, sizeof routine_mapper, 64));
    seed_write(t, "mapper-chr-ram", routine_input(PROGRAM_OPTION_CHR_RAM, routine_mapper, sizeof routine_mapper, 64));
    seed_write(t, "sound", routine_input(0, routine_sound, sizeof routine_sound, 32));
    seed_write(t, "return", routine_input(0, routine_return, sizeof routine_return, 4));
    seed_write(t, "random-256", random_input(0, 1, 256));
    seed_write(t, "random-1024-chr-ram", random_input(PROGRAM_OPTION_CHR_RAM, 2, 1024));
    seed_write(t, "one-byte", Bytes{0, 0xEA});
}

// ---------------------------------------------------------------- cartridges

// The 16 bytes of an iNES header.
static Bytes header(uint8_t prg_units, uint8_t chr_units, uint8_t flags6, uint8_t flags7)
{
    Bytes image = ines_image_with_flags(prg_units, chr_units, flags6, flags7);
    image.resize(INES_HEADER_SIZE);
    return image;
}

// An image of prg_units and chr_units whose last 8 KB bank is the program
// image's (start-up routine, vectors, routine) and whose other bytes come
// from the routine too.
static Bytes runnable(uint8_t prg_units, uint8_t chr_units, uint8_t flags6, uint8_t flags7, const uint8_t* code,
                      size_t size, size_t padded)
{
    Bytes program = program_image_build(routine_input(0, code, size, padded).data(), 1 + padded);
    Bytes image = ines_image_with_flags(prg_units, chr_units, flags6, flags7);
    for (size_t i = INES_HEADER_SIZE; i < ines_prg_offset(image); i++)
        image[i] = (uint8_t)(i - INES_HEADER_SIZE); // trainer: never used
    const uint8_t* last_bank = program.data() + 16 + PROGRAM_PRG_UNITS * 16384 - 8192;
    uint8_t* prg_bytes = image.data() + ines_prg_offset(image);
    size_t prg = (size_t)prg_units * 16384;
    for (size_t i = 0; i < prg; i++)
        prg_bytes[i] = i >= prg - 8192 ? last_bank[i - (prg - 8192)] : program[16 + i % (PROGRAM_PRG_UNITS * 16384)];
    ines_fill_pattern(image.data() + ines_chr_offset(image), (size_t)chr_units * 8192);
    return image;
}

static void seed_cartridges()
{
    const char* t = "fuzz_cart";
    seed_folder(t);
    const uint8_t* p = routine_picture;
    const size_t ps = sizeof routine_picture;

    Bytes h = header(0, 0, 0x40, 0x00);
    seed_write(t, "fifteen-bytes", Bytes(h.begin(), h.begin() + 15));
    seed_write(t, "header-alone", h);                         // no PRG: refused
    Bytes no_prg = header(0, 1, 0x40, 0x00);
    no_prg.resize(16 + 8192, 0x55);
    seed_write(t, "no-prg", no_prg);

    Bytes exact = runnable(2, 1, 0x40, 0x00, p, ps, 64);
    seed_write(t, "exact", exact);
    seed_write(t, "one-short", Bytes(exact.begin(), exact.end() - 1));
    Bytes longer = exact;
    longer.resize(exact.size() + 100, 0xA5);                   // ignored tail
    seed_write(t, "tail", longer);
    seed_write(t, "trainer", runnable(2, 1, 0x44, 0x00, routine_mapper, sizeof routine_mapper, 64));
    seed_write(t, "mapper-20", runnable(2, 1, 0x40, 0x10, p, ps, 64)); // refused
    seed_write(t, "flags7-low-bits", runnable(2, 1, 0x40, 0x08, p, ps, 64));
    seed_write(t, "mapper-0", runnable(1, 1, 0x00, 0x00, p, ps, 64));  // refused
    seed_write(t, "chr-ram", runnable(2, 0, 0x40, 0x00, routine_sound, sizeof routine_sound, 32));
    seed_write(t, "one-prg-unit", runnable(1, 0, 0x41, 0x00, routine_mapper, sizeof routine_mapper, 64));
    seed_write(t, "odd-bank-counts", runnable(3, 3, 0x40, 0x00, routine_mapper, sizeof routine_mapper, 64));
    seed_write(t, "mirroring-battery-bits", runnable(2, 2, 0x4B, 0x0C, p, ps, 64));
}

// ---------------------------------------------------------------- archives

// An iNES image whose PRG and CHR bytes follow a short pattern (so that a
// deflated member stays small), salt varying it.
static Bytes pattern_image(uint8_t prg_units, uint8_t chr_units, int mapper, uint8_t salt)
{
    Bytes image = ines_image(prg_units, chr_units, mapper);
    ines_fill_pattern(image.data() + INES_HEADER_SIZE, ines_data_size(image), salt);
    return image;
}

// Writes an archive seed and checks that rom_verify gives it the headline
// (and, when given, the line 1) that it was made for.
static void seed_zip(const char* name, const Bytes& archive, const char* headline, const char* line1 = nullptr)
{
    seed_write("fuzz_zip", name, archive);
    std::string path = seed_root + "/.seed-check.zip";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || (!archive.empty() && fwrite(archive.data(), 1, archive.size(), f) != archive.size())) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        seed_failures++;
        if (f)
            fclose(f);
        return;
    }
    fclose(f);
    rom_verify(path.c_str());
    if (strcmp(rom_verdict.lines[0], headline) != 0 || (line1 && strcmp(rom_verdict.lines[1], line1) != 0)) {
        fprintf(stderr, "fuzz_zip/%s: \"%s\" / \"%s\", made for \"%s\" / \"%s\"\n", name, rom_verdict.lines[0],
                rom_verdict.lines[1], headline, line1 ? line1 : "");
        seed_failures++;
    }
    rom_free_candidates();
    remove(path.c_str());
}

// An archive of records naming one deflated member of 8 MiB (the supported
// image, then zeros), which a check must read once: the first record is the
// member's own, the others only name its local header.
static Bytes zip_shared_member(int records)
{
    Bytes image = pattern_image(16, 16, 4, 0);
    ines_forge_crc(image, expected_cart_crc);
    image.resize(8388608, 0);
    return zip_build(zip_records_for_one_member(image, records));
}

// headers local headers laid one over the next, each with a different
// offset and each (through its extra field's length) putting its data at
// the same deflated 8 MiB of zeros, and one central record for each: every
// member is another offset, so only the budget of bytes bounds the check.
static Bytes zip_overlapping_local_headers(int headers)
{
    const Bytes zeros(8388608, 0);
    const Bytes packed = zip_deflate_raw(zeros);
    const uint32_t crc = ines_crc32(zeros.data(), zeros.size());
    Bytes archive;
    for (int i = 0; i < headers; i++) {
        zip_put32(archive, 0x04034B50u);
        zip_put16(archive, 20);
        zip_put16(archive, 0);
        zip_put16(archive, 8);
        zip_put16(archive, 0);
        zip_put16(archive, 0x21);
        zip_put32(archive, crc);
        zip_put32(archive, (uint32_t)packed.size());
        zip_put32(archive, (uint32_t)zeros.size());
        zip_put16(archive, 0);                                    // no name
        zip_put16(archive, (uint32_t)(30 * (headers - 1 - i)));   // the later headers as extra field
    }
    archive.insert(archive.end(), packed.begin(), packed.end());
    const uint32_t dir_offset = (uint32_t)archive.size();
    for (int i = 0; i < headers; i++) {
        char name[32];
        snprintf(name, sizeof name, "z%04d.nes", i);
        zip_put32(archive, 0x02014B50u);
        zip_put16(archive, 20);
        zip_put16(archive, 20);
        zip_put16(archive, 0);
        zip_put16(archive, 8);
        zip_put16(archive, 0);
        zip_put16(archive, 0x21);
        zip_put32(archive, crc);
        zip_put32(archive, (uint32_t)packed.size());
        zip_put32(archive, (uint32_t)zeros.size());
        zip_put16(archive, (uint32_t)strlen(name));
        zip_put16(archive, 0);
        zip_put16(archive, 0);
        zip_put16(archive, 0);
        zip_put16(archive, 0);
        zip_put32(archive, 0);
        zip_put32(archive, (uint32_t)(30 * i));
        archive.insert(archive.end(), name, name + strlen(name));
    }
    const uint32_t dir_size = (uint32_t)archive.size() - dir_offset;
    zip_put32(archive, 0x06054B50u);
    zip_put16(archive, 0);
    zip_put16(archive, 0);
    zip_put16(archive, (uint32_t)headers);
    zip_put16(archive, (uint32_t)headers);
    zip_put32(archive, dir_size);
    zip_put32(archive, dir_offset);
    zip_put16(archive, 0);
    return archive;
}

static void seed_archives()
{
    seed_folder("fuzz_zip");
    const char* verified_headline = "Quillbrook  -  NES  -  USA  -  Rev 1";
    const char* recognised_headline = "Quillbrook  -  other revision or region";
    const char* other_headline = "This isn't Quillbrook";
    const char* no_rom = "No NES ROM found";
    const char* cannot_open = "Couldn't open that";
    const char* damaged = "That .zip is incomplete or damaged";
    const char* unreadable = "The .nes file couldn't be read (damaged or not a real ROM).";
    const char* pick = "Pick a .nes file, or a .zip with the .nes inside.";
    const char* sibling = "This is Grendor for DOS. Use the Grendor setup instead.";

    Bytes verified = pattern_image(16, 16, 4, 0);
    ines_forge_crc(verified, expected_cart_crc);
    const Bytes recognised = pattern_image(16, 16, 4, 0x5A);
    const Bytes small = pattern_image(1, 1, 0, 3);
    const Bytes sizes_zero = header(0, 0, 0x00, 0x00);
    Bytes junk(4000);
    for (size_t i = 0; i < junk.size(); i++)
        junk[i] = (uint8_t)(i * 31 + 7);

    // The verdicts, from stored and deflated members.
    seed_zip("verified-deflated", zip_build({zip_member("Quillbrook (USA) (Rev 1).nes", verified, 8)}),
             verified_headline);
    seed_zip("verified-stored", zip_build({zip_member("Q.nes", verified, 0)}), verified_headline);
    seed_zip("recognised-deflated", zip_build({zip_member("Quillbrook (Europe).NES", recognised, 8)}),
             recognised_headline);
    seed_zip("other-mapper-stored", zip_build({zip_member("other.nes", small, 0)}), other_headline);
    seed_zip("other-mapper-deflated", zip_build({zip_member("other.nes", small, 8)}), other_headline);
    seed_zip("sizes-zero", zip_build({zip_member("zero.nes", sizes_zero, 0)}), other_headline);
    Bytes trainer = pattern_image(1, 1, 4, 9);
    trainer[6] |= 0x04;
    trainer.insert(trainer.begin() + 16, 512, 0xEE);
    trainer.resize(trainer.size() + 100, 0x11);
    seed_zip("trainer-and-tail", zip_build({zip_member("t.nes", trainer, 8)}), other_headline);
    seed_zip("best-of-several",
             zip_build({zip_member("junk.nes", junk, 0), zip_member("small.nes", small, 8),
                        zip_member("recognised.nes", recognised, 8), zip_member("game.nes", verified, 8),
                        zip_member("again.nes", verified, 8)}),
             verified_headline, "game.nes");

    // Folders inside the archive.
    std::vector<ZipMember> nested = {zip_member("roms/", Bytes(), 0), zip_member("roms/usa/", Bytes(), 0),
                                     zip_member("roms/usa/readme.txt", Bytes(100, 'r'), 0),
                                     zip_member("roms\\eu\\old.nes", small, 8),
                                     zip_member("roms/usa/deep/er/Quillbrook.NES", verified, 8),
                                     zip_member("GRN/GRN.EXE", junk, 8)};
    seed_zip("nested-folders", zip_build(nested), verified_headline, "Quillbrook.NES");
    seed_zip("sibling", zip_build({zip_member("grendor/grn.exe", junk, 0), zip_member("broken.nes", junk, 8)}),
             no_rom, sibling);
    seed_zip("no-nes-member", zip_build({zip_member("readme.txt", Bytes(50, 't'), 0)}), no_rom, pick);
    seed_zip("damaged-member", zip_build({zip_member("broken.nes", junk, 8)}), no_rom, unreadable);
    std::string long_name = "n/" + std::string(252, 'x') + ".nes";
    seed_zip("names-258-and-259",
             zip_build({zip_member(long_name, small, 0), zip_member(long_name + "x", small, 0),
                        zip_member(long_name.substr(1), small, 0)}),
             other_headline);

    // Comments and extra fields.
    ZipEnd comment;
    comment.comment = std::string(300, 'c');
    seed_zip("comment", zip_build({zip_member("g.nes", verified, 8)}, comment), verified_headline);
    ZipEnd long_comment;
    long_comment.comment = std::string(65535, 'L');
    seed_zip("comment-65535", zip_build({zip_member("g.nes", recognised, 8)}, long_comment), recognised_headline);
    ZipEnd signature_comment;
    signature_comment.comment = std::string("PK\x05\x06", 4) + std::string(18, '\0') + "after";
    seed_zip("comment-with-end-signature", zip_build({zip_member("g.nes", verified, 8)}, signature_comment),
             no_rom, pick);
    ZipMember extras = zip_member("extras.nes", recognised, 8);
    extras.local_extra = 100;
    extras.central_extra = 36;
    extras.central_comment = 20;
    seed_zip("extra-fields-and-member-comment", zip_build({extras}), recognised_headline);

    // zip64 records: a member whose central sizes and offset are 0xFFFFFFFF
    // with the real ones in a zip64 extra field, and the zip64 end record
    // and locator before the end record.
    {
        ZipMember m = zip_member("big.nes", small, 0);
        m.central_extra = 28;
        m.central_size = 0xFFFFFFFF;
        m.central_compressed = 0xFFFFFFFF;
        m.central_offset = 0xFFFFFFFF;
        ZipLayout layout;
        Bytes archive = zip_build({zip_member("ok.nes", small, 8), m}, ZipEnd(), &layout);
        size_t extra = layout.dir_offset + layout.record_offsets[1] + 46 + m.name.size();
        Bytes field;
        zip_put16(field, 0x0001);
        zip_put16(field, 24);
        zip_put32(field, (uint32_t)small.size());
        zip_put32(field, 0);
        zip_put32(field, (uint32_t)small.size());
        zip_put32(field, 0);
        zip_put32(field, 0);
        zip_put32(field, 0);
        std::copy(field.begin(), field.end(), archive.begin() + (long)extra);
        // zip64 end record and locator between the directory and the end record.
        size_t end_at = archive.size() - 22;
        Bytes zip64;
        zip_put32(zip64, 0x06064B50u);
        zip_put32(zip64, 44);
        zip_put32(zip64, 0);
        zip_put32(zip64, 45 | (45u << 16));
        zip_put32(zip64, 0);
        zip_put32(zip64, 0);
        zip_put32(zip64, 2);
        zip_put32(zip64, 0);
        zip_put32(zip64, 2);
        zip_put32(zip64, 0);
        zip_put32(zip64, layout.dir_size);
        zip_put32(zip64, 0);
        zip_put32(zip64, layout.dir_offset);
        zip_put32(zip64, 0);
        zip_put32(zip64, 0x07064B50u);
        zip_put32(zip64, 0);
        zip_put32(zip64, (uint32_t)end_at);
        zip_put32(zip64, 0);
        zip_put32(zip64, 1);
        archive.insert(archive.begin() + (long)end_at, zip64.begin(), zip64.end());
        seed_zip("zip64-records", archive, other_headline, "ok.nes");
        // The end record as a zip64 archive leaves it: every count and
        // place 0xFFFF... (its directory then lies outside the archive).
        size_t end = archive.size() - 22;
        archive[end + 8] = archive[end + 9] = archive[end + 10] = archive[end + 11] = 0xFF;
        zip_set32(archive, end + 12, 0xFFFFFFFF);
        zip_set32(archive, end + 16, 0xFFFFFFFF);
        seed_zip("zip64-end-record", archive, cannot_open);
    }

    // Damaged archives and directories.
    seed_zip("empty", Bytes(), damaged);
    Bytes end_alone = zip_build({});
    seed_zip("end-record-alone", end_alone, no_rom, pick);
    seed_zip("short-21", Bytes(end_alone.begin(), end_alone.begin() + 21), damaged);
    Bytes whole = zip_build({zip_member("g.nes", verified, 8)});
    seed_zip("no-end-record", Bytes(whole.begin(), whole.end() - 22), damaged);
    seed_zip("cut-in-the-directory", Bytes(whole.begin(), whole.end() - 30), damaged);
    std::vector<ZipMember> three = {zip_member("a.nes", small, 0), zip_member("b.nes", recognised, 8),
                                    zip_member("c.nes", verified, 8)};
    three[2].broken_signature = true;
    seed_zip("third-record-damaged", zip_build(three), recognised_headline, "b.nes");
    ZipEnd outside;
    outside.dir_offset = 0x7FFFFFF0;
    seed_zip("directory-outside", zip_build({zip_member("g.nes", small, 0)}, outside), cannot_open);
    ZipEnd zero_records;
    zero_records.records = 0;
    seed_zip("zero-records", zip_build({zip_member("g.nes", small, 0)}, zero_records), no_rom, pick);
    ZipEnd tiny_directory;
    tiny_directory.dir_size = 45;
    seed_zip("directory-of-45-bytes", zip_build({zip_member("g.nes", small, 0)}, tiny_directory), no_rom, pick);
    ZipMember overrun = zip_member("g.nes", small, 0);
    overrun.central_comment = 10;
    ZipLayout overrun_layout;
    Bytes overrun_archive = zip_build({zip_member("first.nes", small, 8), overrun}, ZipEnd(), &overrun_layout);
    // The second record's comment length runs past the directory.
    overrun_archive[overrun_layout.dir_offset + overrun_layout.record_offsets[1] + 32] = 0xFF;
    seed_zip("record-runs-past-directory", overrun_archive, other_headline, "first.nes");

    // Members that cannot be loaded.
    ZipMember stored_short = zip_member("s.nes", small, 0);
    stored_short.central_size = (int64_t)small.size() + 5000;
    seed_zip("stored-size-beyond-data", zip_build({stored_short}), no_rom, unreadable);
    ZipMember method12 = zip_member("m.nes", small, 12);
    seed_zip("method-12", zip_build({method12}), no_rom, unreadable);
    ZipMember cut = zip_member("c.nes", verified, 8);
    cut.drop_data = 40;
    seed_zip("deflate-stream-cut", zip_build({cut}), no_rom, unreadable);
    ZipMember longer = zip_member("l.nes", small, 8);
    longer.central_size = (int64_t)small.size() + 1;
    seed_zip("deflated-shorter-than-listed", zip_build({longer}), no_rom, unreadable);
    ZipMember local_broken = zip_member("b.nes", small, 0);
    local_broken.broken_local = true;
    seed_zip("local-signature-damaged", zip_build({local_broken}), no_rom, unreadable);
    ZipMember over_limit = zip_member("big.nes", small, 8);
    over_limit.central_size = 8388609;
    seed_zip("size-8-mib-plus-one", zip_build({over_limit}), no_rom, pick);
    ZipMember at_limit = zip_member("limit.nes", small, 8);
    at_limit.central_size = 8388608;
    seed_zip("size-8-mib", zip_build({at_limit}), no_rom, unreadable);
    ZipMember huge = zip_member("huge.nes", small, 8);
    huge.central_size = 0x80000000LL;
    huge.central_compressed = 0xFFFFFFF0LL;
    seed_zip("size-2-gib", zip_build({huge}), no_rom, unreadable);
    ZipMember beyond = zip_member("far.nes", small, 0);
    beyond.central_offset = 0x7FFFFFFF;
    seed_zip("local-header-beyond-end", zip_build({beyond}), no_rom, unreadable);

    // The cases that froze the check before it read each member once and
    // judged each by its header first, at a size a fuzzer can work on.
    seed_zip("freeze-records-sharing-a-member", zip_shared_member(1000), verified_headline, "a.nes");
    seed_zip("freeze-overlapping-local-headers", zip_overlapping_local_headers(400), no_rom, unreadable);
    // Members of 8 MiB of zeros before the game: only their first bytes are
    // decoded, and the game is found.
    std::vector<ZipMember> zeros_first;
    const Bytes zeros(8388608, 0);
    for (int i = 0; i < 9; i++)
        zeros_first.push_back(zip_member("zero" + std::to_string(i) + ".nes", zeros, 8));
    zeros_first.push_back(zip_member("game.nes", verified, 8));
    seed_zip("budget-of-decoded-bytes", zip_build(zeros_first), verified_headline, "game.nes");
    // The same with a usable header on each and every stream cut short: each
    // is decoded whole before it fails, and the bound on decoded bytes stops
    // the check before the game.
    Bytes usable_zeros = header(2, 2, 0x20, 0x00);
    usable_zeros.resize(8388608, 0);
    std::vector<ZipMember> bound;
    for (int i = 0; i < 9; i++) {
        bound.push_back(zip_member("zero" + std::to_string(i) + ".nes", usable_zeros, 8));
        bound.back().drop_data = 4;
    }
    bound.push_back(zip_member("game.nes", verified, 8));
    seed_zip("bound-of-decoded-bytes", zip_build(bound), "Couldn't check all of that",
             "Pick the game's .nes file itself.");
    // Two records naming one local header: the first with method 99, the
    // second (read on its own) stored.
    ZipMember as_99 = zip_member("a.nes", recognised, 99);
    ZipMember same_header;
    same_header.name = "b.nes";
    same_header.central_only = true;
    same_header.central_offset = 0;
    same_header.central_size = (int64_t)recognised.size();
    same_header.central_compressed = (int64_t)recognised.size();
    seed_zip("one-header-two-methods", zip_build({as_99, same_header}), recognised_headline, "b.nes");
    // An end record that claims the whole file as its directory.
    ZipEnd whole_file;
    const Bytes plain = zip_build({zip_member("g.nes", small, 0)});
    whole_file.dir_offset = 0;
    whole_file.dir_size = (int64_t)plain.size() - 22;
    seed_zip("directory-claims-the-whole-file", zip_build({zip_member("g.nes", small, 0)}, whole_file), no_rom,
             pick);
}

// ---------------------------------------------------------------- uninstall paths

// One input: the style byte, the folder, the two shortcut paths, the log.
static void seed_uninstall(const char* name, int windows, const std::string& folder, const std::string& desktop,
                           const std::string& programs, const std::vector<std::string>& log,
                           const char* line_end = "\n")
{
    std::string text(1, windows ? '\x01' : '\x00');
    text += folder + "\n" + desktop + "\n" + programs + "\n";
    for (const std::string& line : log)
        text += line + line_end;
    seed_write("fuzz_uninstall_paths", name, Bytes(text.begin(), text.end()));
}

static void seed_uninstall_paths()
{
    seed_folder("fuzz_uninstall_paths");
    const std::string pf = "/home/zoe/Games/Quillbrook";
    const std::string pd = "/home/zoe/Desktop/Quillbrook.desktop";
    const std::string pp = "/home/zoe/.local/share/applications/Quillbrook.desktop";
    const std::string wf = "C:\\Games\\Quillbrook";
    const std::string wd = "C:\\Users\\Zo\xC3\xAB\\Desktop\\Quillbrook.lnk";
    const std::string wp = "C:\\Users\\Zo\xC3\xAB\\Start Menu\\Programs\\Quillbrook.lnk";

    // What an install writes.
    seed_uninstall("posix-install", 0, pf, pd, pp,
                   {pf + "/QLBK", pf + "/README.txt", pf + "/Quillbrook.nes", pf + "/Uninstall", pd, pp});
    seed_uninstall("windows-install-crlf", 1, wf, wd, wp,
                   {wf + "\\QLBK.exe", wf + "\\README.txt", wf + "\\Quillbrook.nes", wf + "\\Uninstall.exe", wd, wp},
                   "\r\n");
    seed_uninstall("windows-share-install", 1, "\\\\nas\\games\\Quillbrook", "", "",
                   {"\\\\NAS\\Games\\Quillbrook\\QLBK.exe", "\\\\nas\\games\\quillbrook\\README.txt"});
    seed_uninstall("no-shortcuts", 0, pf + "/", "", "", {pf + "/QLBK", pd});

    // Lines that name something else.
    seed_uninstall("posix-hostile-lines", 0, pf, pd, pp,
                   {"/etc/passwd", pf, pf + "/", pf + "/../../.bashrc", pf + "/./QLBK", pf + "/sub/..",
                    "/home/zoe/Games/QuillbrookOld/QLBK", "/home/zoe/Games/Quill", "/home/zoe/Games/quillbrook/QLBK",
                    pf + "\\..\\..\\x", "QLBK", "Games/Quillbrook/QLBK", "../x", "",
                    "/home/zoe/Desktop/Other.desktop", "/home/zoe/Desktop/./Quillbrook.desktop", pd + "/",
                    pf + "//sub/file", "/" + pf + "/QLBK", std::string(1600, 'a')});
    seed_uninstall("windows-hostile-lines", 1, wf, wd, wp,
                   {"C:\\Windows\\win.ini", "D:\\Games\\Quillbrook\\QLBK.exe", wf + "\\..\\..\\Windows\\win.ini",
                    wf + "/..\\x", wf + "\\.. \\x", wf + "\\...\\x", wf + "\\QLBK.exe.", wf + "\\QLBK.exe:stream",
                    wf + "\\*", "C:\\Games\\QuillbrookOld\\QLBK.exe", "C:Games\\Quillbrook\\QLBK.exe",
                    "\\Games\\Quillbrook\\QLBK.exe", "Quillbrook\\QLBK.exe", "\\\\?\\C:\\Games\\Quillbrook\\QLBK.exe",
                    "\\\\.\\C:\\Games\\Quillbrook\\QLBK.exe", "\\\\server\\share\\Games\\Quillbrook\\QLBK.exe",
                    "C:\\Users\\Zo\xC3\xAB\\Desktop\\Other.lnk", "c:\\users\\zo\xC3\xAB\\desktop\\quillbrook.lnk",
                    "c:/games/QUILLBROOK/Uninstall.exe", wf + "\\\\README.txt"});

    // Install folders that are no install: nothing may go for them.
    const char* const posix_folders[] = {"", "/", "//", "///", ".", "..", "Games/Quillbrook", "~/Quillbrook",
                                         "/home/zoe/../../etc", "/home/zoe/./Quillbrook", "C:\\Games\\Quillbrook"};
    int n = 0;
    for (const char* folder : posix_folders) {
        char name[48];
        snprintf(name, sizeof name, "posix-folder-%02d", n++);
        seed_uninstall(name, 0, folder, pd, pp,
                       {std::string(folder) + "/QLBK", "/etc/passwd", "QLBK", "./QLBK", pd});
    }
    const char* const windows_folders[] = {"C:", "C:\\", "C:/", "C:\\\\", "C:Games", "\\Games\\Quillbrook",
                                           "\\\\server\\share", "\\\\server\\share\\", "\\\\server",
                                           "\\\\?\\C:\\Games", "\\\\.\\C:\\Games", "/", ".", "Quillbrook",
                                           "C:\\Games\\..\\Windows", "C:\\Games\\.. \\Windows", "C:\\Games\\...",
                                           "C:\\Games:stream", "/home/zoe/Quillbrook"};
    n = 0;
    for (const char* folder : windows_folders) {
        char name[48];
        snprintf(name, sizeof name, "windows-folder-%02d", n++);
        seed_uninstall(name, 1, folder, wd, wp,
                       {std::string(folder) + "\\QLBK.exe", "C:\\Windows\\win.ini", "QLBK.exe", ".\\QLBK.exe", wd});
    }
}

// ---------------------------------------------------------------- settings

static void seed_saved(const char* name, const Settings& s)
{
    std::string path = seed_root + "/fuzz_settings/" + name;
    snprintf(settings_path, sizeof settings_path, "%s", path.c_str());
    settings = s;
    settings_save();
}

static void seed_settings()
{
    const char* t = "fuzz_settings";
    seed_folder(t);
    seed_saved("defaults", settings_defaults());
    Settings s = {2, 1280, 800, 1920, 1080, 4, 1, 1, 1, 150};
    seed_saved("every-setting-changed", s);
    Settings edge = {0, 320, 200, -1, 2147483647, 0, -2147483647 - 1, 7, -3, 0};
    seed_saved("range-edges", edge);

    seed_text(t, "out-of-range", "display=3\nwindow=319x199\naspect=-1\nvolume=151\n");
    seed_text(t, "too-large", "window=99999x99999\nfullscreen_res=2147483648x720\nwindow=2147483648x720\n"
                              "volume=4294967396\ndisplay=-4294967295\n");
    seed_text(t, "malformed", "=5\nDisplay=1\n display=1\nvolume =5\nwindow=640\nwindow=x480\n"
                              "fullscreen_res=800x\nsmooth\n;volume=5\n");
    seed_text(t, "crlf-no-final-newline", "display=0\r\nwindow=1024x768\r\nvolume=55");
    std::string long_line(300, 'k');
    long_line += "=1\n";
    std::string split(250, ';');
    split += "volume=42\n"; // the read of 255 characters ends inside it
    seed_text(t, "long-lines", (long_line + split).c_str());
    seed_write(t, "empty", Bytes());
    seed_write(t, "nul-in-line", Bytes{'v', 'o', 'l', 'u', 'm', 'e', '=', '7', 0, '5', '\n', 'a', 's', 'p',
                                       'e', 'c', 't', '=', '2', '\n'});
}

// ---------------------------------------------------------------- key scripts

static void seed_key_scripts()
{
    const char* t = "fuzz_keyscript";
    seed_folder(t);
    seed_text(t, "return-pressed", "120:40:1,126:40:0");
    seed_text(t, "menu-key", "1:69:1,2:69:0,3:81:1,4:81:0");
    seed_text(t, "blanks-signs-empty", " 1:+40:-1,::,2: 40:  0");
    seed_text(t, "wrong-separator", "1:40:1;2:40:0");
    seed_text(t, "trailing-comma", "1:2:3,");
    seed_text(t, "wide-numbers", "-4294967227:1:1,1:4294967365:1,1:-4294967227:1,9223372036854775808:40:1");
    seed_text(t, "actions", "4,6,11");
    seed_text(t, "actions-empty-items", ",,3,,0,-1,19");
    seed_text(t, "actions-wide", "4294967302,-4294967290,99999999999999999999,6");
    seed_text(t, "actions-all", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18");
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s CORPUS_FOLDER   (normally fuzz/corpus)\n", argv[0]);
        return 2;
    }
    seed_root = argv[1];
    seed_programs();
    seed_cartridges();
    seed_settings();
    seed_key_scripts();
    seed_archives();
    seed_uninstall_paths();
    if (seed_failures) {
        fprintf(stderr, "%d seeds could not be written\n", seed_failures);
        return 1;
    }
    return 0;
}
