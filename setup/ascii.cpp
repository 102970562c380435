// ASCII case folding for the setup's name comparisons (see ascii.h).
#include "ascii.h"

#include <string.h>

int ascii_lower(int c)
{
    // Only the 26 ASCII capitals move; bytes of 128 and up pass through unchanged, so UTF-8
    // letters must match exactly.
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

int ascii_equal_nocase_n(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; i++)
        if (ascii_lower((unsigned char)a[i]) != ascii_lower((unsigned char)b[i]))
            return 0;
    return 1;
}

int ascii_equal_nocase(const char* a, const char* b)
{
    size_t length = strlen(a);
    // The lengths are compared first, so the byte loop never reads past the shorter text's end.
    return strlen(b) == length && ascii_equal_nocase_n(a, b, length);
}

int ascii_ends_with_nocase(const char* text, const char* suffix)
{
    size_t length = strlen(text), suffix_length = strlen(suffix);
    return length >= suffix_length &&
           ascii_equal_nocase_n(text + length - suffix_length, suffix, suffix_length);
}
