// What the two implementations of platform.h give the calls written once
// for both (platform_common.cpp). Private to platform/: the programs include
// platform.h only.
#pragma once

#include <stdio.h>

// fopen with a UTF-8 path, taking whatever the system opens under it (no
// regular-file rule): the open behind platform_fopen_output. Null with
// errno set on failure.
FILE* platform_fopen_any(const char* path, const char* mode);
