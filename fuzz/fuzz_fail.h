// How a fuzz target reports a broken promise: the reason on the error
// stream, then abort(), which libFuzzer records as a crash with its input.
#pragma once
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

[[noreturn]] inline void fuzz_fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("fuzz target: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    fflush(stderr);
    abort();
}
