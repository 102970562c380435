// FNV-1a (hash.h).
#include "hash.h"

// Computes 32- and 64-bit FNV-1a: each byte is XORed into the running value, which is then
// multiplied by the width's constant, so a result can seed the next call. test_pixels_hash does
// the same per pixel, lowest byte first, independent of memory byte order.
uint32_t test_fnv1a32(const void* data, size_t size, uint32_t h)
{
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < size; i++) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

uint64_t test_fnv1a64(const void* data, size_t size, uint64_t h)
{
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < size; i++) {
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

uint64_t test_pixels_hash(const uint32_t* pixels, size_t count)
{
    uint64_t h = TEST_FNV1A64_START;
    for (size_t i = 0; i < count; i++)
        for (int b = 0; b < 4; b++) {
            h ^= (pixels[i] >> (8 * b)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    return h;
}
