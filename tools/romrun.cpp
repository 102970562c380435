/*
 * Loads a cartridge file into memory, relabels small mapper-0 images as mapper 4, and hands the
 * image to the core. It then reads state back for tools: a register trace line, an FNV-1a hash of
 * frame_buffer, and the result block in prg_ram. Callers load, start, run frames, read results,
 * and free.
 */
#include "romrun.h"

#include "core_internal.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int romrun_load_file(const char* path, RomImage* out, char* err, size_t err_size)
{
    // Cleared first, so after a failed load romrun_free only frees null.
    memset(out, 0, sizeof *out);
    FILE* f = fopen(path, "rb");
    if (!f) {
        snprintf(err, err_size, "cannot open %s", path);
        return 0;
    }
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    if (size < 0 || size > 0x7FFFFFFF || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        snprintf(err, err_size, "cannot size %s", path);
        return 0;
    }
    // Allocates at least one byte, so an empty file still gets a buffer.
    uint8_t* data = (uint8_t*)malloc(size > 0 ? (size_t)size : 1);
    if (!data || fread(data, 1, (size_t)size, f) != (size_t)size) {
        free(data);
        fclose(f);
        snprintf(err, err_size, "cannot read %s", path);
        return 0;
    }
    fclose(f);
    out->data = data;
    out->size = (int32_t)size;
    InesInfo info;
    if (cart_parse_header(data, out->size, &info) && info.mapper == 0 &&
        (info.prg_size == 16384 || info.prg_size == 32768)) {
        // In iNES, byte 6's high nibble holds the low nibble of the mapper number and byte 7's
        // high nibble holds the high nibble. Setting them to 4 and 0 gives mapper 4.
        data[6] = (uint8_t)((data[6] & 0x0F) | 0x40);
        data[7] = (uint8_t)(data[7] & 0x0F);
        out->mapper0_patched = 1;
    }
    return 1;
}

void romrun_free(RomImage* image)
{
    free(image->data);
    memset(image, 0, sizeof *image);
}

int romrun_start(const RomImage* image, int start_pc)
{
    if (!cart_load(image->data, image->size))
        return 0;
    core_power_on();
    if (start_pc >= 0)
        cpu.pc = (uint16_t)start_pc;
    return 1;
}

void romrun_trace_line(char* out, size_t out_size)
{
    snprintf(out, out_size, "%04X  A:%02X X:%02X Y:%02X P:%02X SP:%02X CYC:%" PRIu64, cpu.pc, cpu.a, cpu.x,
             cpu.y, cpu.p, cpu.s, cpu.cycles);
}

uint32_t romrun_frame_hash()
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < sizeof frame_buffer; i++) {
        h ^= frame_buffer[i];
        h *= 16777619u;
    }
    return h;
}

int romrun_result(uint8_t* status, char* text, size_t text_size)
{
    if (prg_ram[1] != 0xDE || prg_ram[2] != 0xB0 || prg_ram[3] != 0x61)
        return 0;
    *status = prg_ram[0];
    size_t n = 0;
    // Copying stops at a NUL, at the end of prg_ram, or after text_size-1 characters.
    for (size_t i = 4; i < sizeof prg_ram && prg_ram[i] != 0 && n + 1 < text_size; i++)
        text[n++] = (char)prg_ram[i];
    if (text_size > 0)
        text[n] = 0;
    return 1;
}
