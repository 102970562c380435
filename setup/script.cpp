// The SETUP_SCRIPT list: action numbers separated by commas, one taken every
// tenth iteration of the event loop (setup.cpp), for automated runs.
#include "setup.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

int32_t setup_script_next(const char** list)
{
    const char* item = *list;
    // strtoll is 64 bits wide on both targets, where long is not
    long long value = strtoll(item, nullptr, 10);
    const char* comma = strchr(item, ',');
    *list = comma ? comma + 1 : nullptr;
    if (value < INT32_MIN || value > INT32_MAX)
        return 0;
    return (int32_t)value;
}
