// Bytes as a whole cartridge image, as the game program hands a candidate
// file to the core: the header check, cart_load, power-on and 30 frames with
// controller bytes taken from the input's tail.
//
// What must hold beyond "no crash":
// - cart_parse_header and cart_load decide as the iNES header says (read here
//   byte by byte), and a refused image leaves nothing bound: it never runs.
// - A loaded image is only ever read inside its PRG and CHR bytes. The image
//   sits in a buffer of exactly its declared size, so a read past the end is
//   an ASan report; the header, the trainer and any bytes after CHR are
//   poisoned while the core runs, so a read of them is one too; and after
//   every frame every PRG and CHR window must lie whole inside its ROM (or
//   the CHR RAM).
#include "core_internal.h"
#include "fuzz_fail.h"

#include <sanitizer/asan_interface.h>

#include <stdlib.h>
#include <string.h>

enum { CART_FRAMES = 30 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const int32_t n = (int32_t)size;

    // What the header says, from the bytes themselves.
    int magic = n >= 16 && data[0] == 'N' && data[1] == 'E' && data[2] == 'S' && data[3] == 0x1A;
    int32_t offset = 0, prg_size = 0, chr_size = 0;
    int mapper = -1;
    if (magic) {
        offset = (data[6] & 0x04) ? 528 : 16;
        prg_size = data[4] * 16384;
        chr_size = data[5] * 8192;
        mapper = (data[7] & 0xF0) | (data[6] >> 4);
    }
    const int usable = magic && offset + prg_size + chr_size <= n;
    const int runnable = usable && mapper == 4 && prg_size > 0;

    core_test_reset();
    uint8_t* image = (uint8_t*)malloc(size ? size : 1); // exactly the input's length
    if (!image)
        return 0;
    memcpy(image, data, size);

    InesInfo info;
    memset(&info, 0, sizeof info);
    if (cart_parse_header(image, n, &info) != usable)
        fuzz_fail("cart_parse_header says %d, the header says %d", !usable, usable);
    if (usable && (info.mapper != mapper || info.data_offset != offset || info.prg_size != prg_size ||
                   info.chr_size != chr_size || info.has_trainer != (offset == 528)))
        fuzz_fail("cart_parse_header read the header wrongly");

    const int loaded = cart_load(image, n);
    if (loaded != runnable)
        fuzz_fail("cart_load returned %d for an image that is %srunnable", loaded, runnable ? "" : "not ");
    if (!loaded) {
        Cartridge nothing;
        memset(&nothing, 0, sizeof nothing);
        if (memcmp(&cart, &nothing, sizeof cart) != 0)
            fuzz_fail("a refused image left a binding behind");
        free(image);
        return 0;
    }
    if (cart.prg != image + offset || cart.prg_banks != prg_size / 8192 || cart.chr != image + offset + prg_size ||
        cart.chr_size != chr_size)
        fuzz_fail("cart_load bound the image wrongly");

    // Nothing but PRG and CHR may be read from here on.
    const int32_t end = offset + prg_size + chr_size;
    ASAN_POISON_MEMORY_REGION(image, (size_t)offset);
    ASAN_POISON_MEMORY_REGION(image + end, (size_t)(n - end));

    core_power_on();
    for (int f = 0; f < CART_FRAMES; f++) {
        // controller bytes from the input's last 60 bytes
        size_t k = 2 * (size_t)f;
        pad_state[0] = size >= 2 * CART_FRAMES ? data[size - 2 * CART_FRAMES + k] : 0;
        pad_state[1] = size >= 2 * CART_FRAMES ? data[size - 2 * CART_FRAMES + k + 1] : 0;
        core_run_frame();
        for (int w = 0; w < 4; w++) {
            ptrdiff_t at = mmc3.prg_windows[w] - cart.prg;
            if (at < 0 || at > prg_size - 8192 || at % 8192 != 0)
                fuzz_fail("frame %d: PRG window %d at offset %td of %d bytes", f, w, at, prg_size);
        }
        const uint8_t* chr_base = chr_size ? cart.chr : mmc3.chr_ram;
        const int32_t chr_bytes = chr_size ? chr_size : (int32_t)sizeof mmc3.chr_ram;
        for (int w = 0; w < 8; w++) {
            ptrdiff_t at = mmc3.chr_windows[w] - chr_base;
            if (at < 0 || at > chr_bytes - 1024 || at % 1024 != 0)
                fuzz_fail("frame %d: CHR window %d at offset %td of %d bytes", f, w, at, chr_bytes);
        }
        for (size_t i = 0; i < sizeof frame_buffer; i++)
            if (frame_buffer[i] > 63)
                fuzz_fail("frame %d: colour number %d in the picture", f, frame_buffer[i]);
        if (sample_queue.count < 0 || sample_queue.count > 16383)
            fuzz_fail("frame %d: %d values queued", f, sample_queue.count);
        int16_t samples[16384];
        apu_read_samples(samples, 16384);
    }

    ASAN_UNPOISON_MEMORY_REGION(image, size);
    free(image);
    return 0;
}
