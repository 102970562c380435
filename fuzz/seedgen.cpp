// Writes the committed seed corpora of the fuzz targets from our own code:
//
//   build/fuzz/fuzz_seedgen fuzz/corpus
//
// fills fuzz/corpus/<target>/ for fuzz_cart, fuzz_program, fuzz_settings and
// fuzz_keyscript. The output is the same on every run; run it again after
// changing it and commit the result. Cartridge seeds are images made here
// (boundary headers, trainers, odd bank counts, CHR RAM, the program image
// with small 6502 routines); settings seeds are written by settings_save
// itself, plus hand-made hostile files; key-script seeds are texts.
#include "core.h"
#include "program_image.h"
#include "settings.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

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

static Bytes header(uint8_t prg_units, uint8_t chr_units, uint8_t flags6, uint8_t flags7)
{
    Bytes h(16, 0);
    h[0] = 'N';
    h[1] = 'E';
    h[2] = 'S';
    h[3] = 0x1A;
    h[4] = prg_units;
    h[5] = chr_units;
    h[6] = flags6;
    h[7] = flags7;
    return h;
}

// An image of prg_units and chr_units whose last 8 KB bank is the program
// image's (start-up routine, vectors, routine) and whose other bytes come
// from the routine too.
static Bytes runnable(uint8_t prg_units, uint8_t chr_units, uint8_t flags6, uint8_t flags7, const uint8_t* code,
                      size_t size, size_t padded)
{
    Bytes program = program_image_build(routine_input(0, code, size, padded).data(), 1 + padded);
    Bytes image = header(prg_units, chr_units, flags6, flags7);
    if (flags6 & 0x04) {
        for (int i = 0; i < 512; i++)
            image.push_back((uint8_t)i); // trainer: never used
    }
    const uint8_t* last_bank = program.data() + 16 + PROGRAM_PRG_UNITS * 16384 - 8192;
    size_t prg = (size_t)prg_units * 16384;
    for (size_t i = 0; i < prg; i++)
        image.push_back(i >= prg - 8192 ? last_bank[i - (prg - 8192)] : program[16 + i % (PROGRAM_PRG_UNITS * 16384)]);
    for (size_t i = 0; i < (size_t)chr_units * 8192; i++)
        image.push_back((uint8_t)(i * 7 + (i >> 10)));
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
    if (seed_failures) {
        fprintf(stderr, "%d seeds could not be written\n", seed_failures);
        return 1;
    }
    return 0;
}
