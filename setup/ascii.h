// The setup's one rule for names that compare ignoring case: ASCII letters
// only, whatever the system's locale. Every other byte, UTF-8 included, must
// match exactly. File names that Windows treats alike (archive and image
// suffixes, the uninstaller's own name, the install folder's last name,
// Windows paths), and the command-line switches, all compare through here.
#pragma once
#include <stddef.h>

// c with A-Z turned into a-z; anything else as it is.
int ascii_lower(int c);

// 1 when the first length bytes of a and b are equal ignoring ASCII case.
// Both must hold at least length bytes; a NUL is compared like any byte.
int ascii_equal_nocase_n(const char* a, const char* b, size_t length);

// 1 when the texts a and b are equal ignoring ASCII case.
int ascii_equal_nocase(const char* a, const char* b);

// 1 when text ends in suffix ignoring ASCII case (text may be the suffix
// alone).
int ascii_ends_with_nocase(const char* text, const char* suffix);
