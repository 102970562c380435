// headless: runs a cartridge image on the console core without any window
// and prints one summary line. A development tool, not part of the product.
//
//   headless CARTRIDGE [--frames N] [--pc ADDR] [--trace FILE]
//            [--pad FRAME:BYTE,...] [--pad2 FRAME:BYTE,...]
//            [--ppm FILE] [--wav FILE]
//
// N and FRAME are decimal; ADDR and BYTE hexadecimal (an optional $ or 0x in
// front). Frames count from 0: FRAME:BYTE sets the pad byte before frame
// FRAME runs, that is after FRAME frames, and it holds from then on.
//
// Summary line on stdout:
//   frames N interp I cycles C hash 0xHHHHHHHH [status 0xSS text "..."]
// (status and text only for cartridges that speak the $6000 result
// protocol). The exit status is 0 unless the image could not be loaded or
// was refused by the core.
#include "core_internal.h"
#include "palette.h"
#include "romrun.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// MAX_PAD_EVENTS caps each pad's script, so parse_pad_script refuses a 257th entry. SAMPLE_CHUNK
// is the most samples taken from the core per frame, and it sizes both sample_chunk and the byte
// buffer in main.
enum { MAX_PAD_EVENTS = 256, SAMPLE_CHUNK = 16384 };

// One scripted pad change. apply_pads compares frame with the frame about to run by exact
// equality, so an event at or past --frames never takes effect.
struct PadEvent {
    long frame;
    uint8_t value;
};

// Events are kept in the order given. Repeated --pad options append to the same script, and when
// two events share a frame the later one wins.
struct PadScript {
    PadEvent events[MAX_PAD_EVENTS];
    int count;
};

// Zeroed by parse_options, so a null path means the option was not given and both pad scripts
// start empty.
struct Options {
    const char* cartridge;
    long frames;
    long start_pc; // -1: the reset vector
    const char* trace_path;
    const char* ppm_path;
    const char* wav_path;
    PadScript pad[2];
};

// The hook is installed only after fopen succeeds and is cleared before fclose, so headless_trace
// never sees a null file.
static FILE* trace_file; // open while --trace is in effect
static int16_t sample_chunk[SAMPLE_CHUNK];

// Called through core_trace_hook and writes one line per call. snprintf truncates anything past 95
// characters.
static void headless_trace()
{
    char line[96];
    romrun_trace_line(line, sizeof line);
    fputs(line, trace_file);
    fputc('\n', trace_file);
}

// Accepts an optional $, 0x or 0X, then needs at least one hex digit and nothing after it. For
// example, "$C000" with max 0xFFFF gives 49152, while "0x100" with max 0xFF, "-1" and a bare "$"
// all return 0.
static int parse_hex(const char* text, long max, long* out)
{
    if (text[0] == '$')
        text++;
    else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    char* end = nullptr;
    long v = strtol(text, &end, 16);
    if (end == text || *end != 0 || v < 0 || v > max)
        return 0;
    *out = v;
    return 1;
}

// Same rules as parse_hex but in base 10 and with no upper bound.
static int parse_decimal(const char* text, long* out)
{
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end != 0 || v < 0)
        return 0;
    *out = v;
    return 1;
}

// "FRAME:BYTE,FRAME:BYTE,..." appended to script.
static int parse_pad_script(const char* text, PadScript* script)
{
    // Splits on commas and copies each entry into buf, so the colon can be overwritten with a NUL.
    // For example, "0:08,30:00" appends (0, 0x08) and (30, 0x00). An empty entry, as with a
    // trailing comma, fails the whole option.
    const char* entry = text;
    for (;;) {
        const char* comma = strchr(entry, ',');
        size_t len = comma ? (size_t)(comma - entry) : strlen(entry);
        char buf[64];
        // len must leave room for the terminating NUL in buf, and the count is checked before
        // anything is appended.
        if (len == 0 || len >= sizeof buf || script->count >= MAX_PAD_EVENTS)
            return 0;
        memcpy(buf, entry, len);
        buf[len] = 0;
        char* colon = strchr(buf, ':');
        if (!colon)
            return 0;
        *colon = 0;
        long frame, value;
        if (!parse_decimal(buf, &frame) || !parse_hex(colon + 1, 0xFF, &value))
            return 0;
        script->events[script->count].frame = frame;
        script->events[script->count].value = (uint8_t)value;
        script->count++;
        if (!comma)
            return 1;
        entry = comma + 1;
    }
}

static void usage()
{
    fprintf(stderr,
            "usage: headless CARTRIDGE [--frames N] [--pc ADDR] [--trace FILE]\n"
            "                [--pad FRAME:BYTE,...] [--pad2 FRAME:BYTE,...] [--ppm FILE] [--wav FILE]\n"
            "  N, FRAME decimal; ADDR, BYTE hexadecimal ($ or 0x optional)\n");
}

// Any argument not starting with "--" is taken as the cartridge. Every "--" argument consumes the
// next one as its value, even if that value itself starts with "--".
static int parse_options(int argc, char** argv, Options* o)
{
    memset(o, 0, sizeof *o);
    o->frames = 60;
    o->start_pc = -1;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg[0] != '-' || arg[1] != '-') {
            if (o->cartridge) {
                fprintf(stderr, "headless: more than one cartridge given\n");
                return 0;
            }
            o->cartridge = arg;
            continue;
        }
        // This check runs before the option name is looked at, so an unknown option given last is
        // reported as needing a value.
        if (!value) {
            fprintf(stderr, "headless: %s needs a value\n", arg);
            return 0;
        }
        int ok = 1;
        if (strcmp(arg, "--frames") == 0)
            ok = parse_decimal(value, &o->frames);
        else if (strcmp(arg, "--pc") == 0)
            ok = parse_hex(value, 0xFFFF, &o->start_pc);
        else if (strcmp(arg, "--trace") == 0)
            o->trace_path = value;
        else if (strcmp(arg, "--ppm") == 0)
            o->ppm_path = value;
        else if (strcmp(arg, "--wav") == 0)
            o->wav_path = value;
        else if (strcmp(arg, "--pad") == 0)
            ok = parse_pad_script(value, &o->pad[0]);
        else if (strcmp(arg, "--pad2") == 0)
            ok = parse_pad_script(value, &o->pad[1]);
        else {
            fprintf(stderr, "headless: unknown option %s\n", arg);
            return 0;
        }
        if (!ok) {
            fprintf(stderr, "headless: bad value for %s: %s\n", arg, value);
            return 0;
        }
        // Skips the value just consumed.
        i++;
    }
    if (!o->cartridge) {
        fprintf(stderr, "headless: no cartridge given\n");
        return 0;
    }
    return 1;
}

// Rows 8-231 of the last frame through the palette, as binary P6.
static int write_ppm(const char* path)
{
    // Each pixel byte is masked to 6 bits to index the palette. The entry is packed as 0xRRGGBB
    // and is written out high byte first. The 224 rows match the height in the header.
    FILE* f = fopen(path, "wb");
    if (!f)
        return 0;
    fprintf(f, "P6\n%d %d\n255\n", FRAME_WIDTH, 224);
    uint8_t row[FRAME_WIDTH * 3];
    for (int y = 8; y < 232; y++) {
        for (int x = 0; x < FRAME_WIDTH; x++) {
            uint32_t rgb = nes_palette[frame_buffer[y * FRAME_WIDTH + x] & 0x3F];
            row[x * 3 + 0] = (uint8_t)(rgb >> 16);
            row[x * 3 + 1] = (uint8_t)(rgb >> 8);
            row[x * 3 + 2] = (uint8_t)rgb;
        }
        fwrite(row, 1, sizeof row, f);
    }
    return fclose(f) == 0;
}

static void put_le(uint8_t* at, uint32_t value, int bytes)
{
    // Writes the low byte first: 0x12345678 with 4 bytes becomes 78 56 34 12.
    for (int i = 0; i < bytes; i++)
        at[i] = (uint8_t)(value >> (8 * i));
}

// 44-byte header of a 16-bit stereo 44,100 Hz PCM file with data_bytes of data.
static void wav_header(uint8_t* h, uint32_t data_bytes)
{
    memcpy(h, "RIFF", 4);
    // The RIFF size is the file length minus 8 bytes. main writes this header with 0 first and
    // rewrites it with the real count after the run.
    put_le(h + 4, 36 + data_bytes, 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    put_le(h + 16, 16, 4);         // fmt chunk size
    put_le(h + 20, 1, 2);          // PCM
    put_le(h + 22, 2, 2);          // channels
    put_le(h + 24, 44100, 4);      // sample rate
    // Block align 4 is 2 channels times 2 bytes, so the byte rate is 44100 times 4.
    put_le(h + 28, 44100 * 4, 4);  // byte rate
    put_le(h + 32, 4, 2);          // block align
    put_le(h + 34, 16, 2);         // bits per sample
    memcpy(h + 36, "data", 4);
    put_le(h + 40, data_bytes, 4);
}

static void apply_pads(const Options* o, long frame)
{
    // Scans both scripts in full before every frame. pad_state keeps its value between calls,
    // which is why a byte holds until the next event for that pad.
    for (int n = 0; n < 2; n++)
        for (int i = 0; i < o->pad[n].count; i++)
            if (o->pad[n].events[i].frame == frame)
                pad_state[n] = o->pad[n].events[i].value;
}

int main(int argc, char** argv)
{
    Options opt;
    if (!parse_options(argc, argv, &opt)) {
        usage();
        return 1;
    }

    RomImage image;
    char err[512];
    if (!romrun_load_file(opt.cartridge, &image, err, sizeof err)) {
        fprintf(stderr, "headless: %s\n", err);
        return 1;
    }
    if (image.mapper0_patched)
        fprintf(stderr, "headless: %s is a mapper-0 image; running it as mapper 4 (NROM layout)\n",
                opt.cartridge);
    // A start_pc of -1 keeps the reset vector. The image was loaded successfully, so it is freed
    // before returning.
    if (!romrun_start(&image, (int)opt.start_pc)) {
        fprintf(stderr, "headless: %s was refused by the core (not a runnable MMC3 image)\n",
                opt.cartridge);
        romrun_free(&image);
        return 1;
    }

    // A trace file that cannot be opened only costs the trace; the run goes on.
    if (opt.trace_path) {
        trace_file = fopen(opt.trace_path, "w");
        if (!trace_file)
            fprintf(stderr, "headless: cannot write %s; no trace\n", opt.trace_path);
        else
            core_trace_hook = headless_trace;
    }
    FILE* wav = nullptr;
    uint32_t wav_bytes = 0;
    // The header goes in with a zero data size so samples can be appended straight after it, and
    // it is patched once the loop ends.
    if (opt.wav_path) {
        wav = fopen(opt.wav_path, "wb");
        uint8_t header[44];
        wav_header(header, 0);
        if (!wav || fwrite(header, 1, sizeof header, wav) != sizeof header) {
            fprintf(stderr, "headless: cannot write %s; no sound file\n", opt.wav_path);
            if (wav)
                fclose(wav);
            wav = nullptr;
        }
    }

    long frames_run = 0;
    // frames_run is both the frame index passed to apply_pads and the number of frames completed.
    // With --frames 0 nothing runs.
    for (; frames_run < opt.frames; frames_run++) {
        apply_pads(&opt, frames_run);
        core_run_frame();
        // Samples are drained every frame, whether or not a sound file is open.
        int n = apu_read_samples(sample_chunk, SAMPLE_CHUNK);
        if (wav && n > 0) {
            uint8_t bytes[SAMPLE_CHUNK * 2];
            for (int i = 0; i < n; i++)
                put_le(bytes + 2 * i, (uint16_t)sample_chunk[i], 2);
            // Keeps the data size at or below 0x7FFFFFFF so that 36 plus it fits the RIFF field.
            // With n=1000, the 2000 bytes are written only while wav_bytes is at most 0x7FFFF82F;
            // later chunks are dropped.
            if (wav_bytes <= 0x7FFFFFFFu - (uint32_t)(2 * n)) {
                fwrite(bytes, 1, (size_t)(2 * n), wav);
                wav_bytes += (uint32_t)(2 * n);
            }
        }
    }

    // The hook is cleared before the file is closed, so no trace call can reach a closed file.
    if (trace_file) {
        core_trace_hook = nullptr;
        fclose(trace_file);
        trace_file = nullptr;
    }
    if (wav) {
        uint8_t header[44];
        wav_header(header, wav_bytes);
        if (fseek(wav, 0, SEEK_SET) != 0 || fwrite(header, 1, sizeof header, wav) != sizeof header)
            fprintf(stderr, "headless: cannot finish %s\n", opt.wav_path);
        fclose(wav);
    }
    // Uses frame_buffer as the last frame left it.
    if (opt.ppm_path && !write_ppm(opt.ppm_path))
        fprintf(stderr, "headless: cannot write %s\n", opt.ppm_path);

    char summary[1024];
    int len = snprintf(summary, sizeof summary, "frames %ld interp %" PRIu64 " cycles %" PRIu64 " hash 0x%08" PRIX32,
                       frames_run, interp_count, cpu.cycles, romrun_frame_hash());
    uint8_t status;
    char text[256];
    if (romrun_result(&status, text, sizeof text)) {
        char escaped[600];
        size_t k = 0;
        // A newline, quote or backslash becomes a two-byte escape, and other control or non-ASCII
        // bytes become ?. The text has at most 255 characters, so the result is at most 510 bytes
        // plus the NUL, within 600.
        for (size_t i = 0; text[i] && k + 3 < sizeof escaped; i++) {
            char c = text[i];
            if (c == '\n' || c == '"' || c == '\\') {
                escaped[k++] = '\\';
                escaped[k++] = c == '\n' ? 'n' : c;
            } else if ((unsigned char)c < 0x20 || (unsigned char)c >= 0x7F) {
                escaped[k++] = '?';
            } else {
                escaped[k++] = c;
            }
        }
        escaped[k] = 0;
        // Appends only when the first snprintf was not truncated.
        if (len > 0 && (size_t)len < sizeof summary)
            snprintf(summary + len, sizeof summary - (size_t)len, " status 0x%02X text \"%s\"", status, escaped);
    }
    puts(summary);
    romrun_free(&image);
    // Returns 0 whatever status the cartridge reported; the status is only printed.
    return 0;
}
