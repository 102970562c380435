// FNV-1a, the hash behind the tests' golden values: drawn pictures, sound,
// fonts and embedded assets. Continue a hash by passing the last one as h.
#pragma once
#include <stddef.h>
#include <stdint.h>

const uint32_t TEST_FNV1A32_START = 2166136261u;
const uint64_t TEST_FNV1A64_START = 0xCBF29CE484222325ull;

uint32_t test_fnv1a32(const void* data, size_t size, uint32_t h = TEST_FNV1A32_START);
uint64_t test_fnv1a64(const void* data, size_t size, uint64_t h = TEST_FNV1A64_START);

// 64-bit FNV-1a over count pixels, each taken as its four bytes from the
// lowest up (as a canvas's pixels lie in memory on x86).
uint64_t test_pixels_hash(const uint32_t* pixels, size_t count);
