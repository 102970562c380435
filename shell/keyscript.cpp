// Key script parsing. The text is walked again from its start after every
// frame; no state is kept between walks, and nothing is allocated.
#include "keyscript.h"

#include <limits.h>
#include <stdlib.h>

#include <SDL.h>

KeyScriptCursor keyscript_begin(const char* text)
{
    KeyScriptCursor c;
    c.next = text;
    c.done = text == nullptr;
    return c;
}

int keyscript_next(KeyScriptCursor* cursor, KeyScriptEntry* entry)
{
    if (cursor->done)
        return 0;
    char* end = nullptr;
    const char* p = cursor->next;

    long frame = strtol(p, &end, 10);
    if (*end != ':') {
        cursor->done = 1;
        return 0;
    }
    long scancode = strtol(end + 1, &end, 10);
    if (*end != ':') {
        cursor->done = 1;
        return 0;
    }
    long value = strtol(end + 1, &end, 10);

    entry->frame = frame;
    // Where long is wider than int, a scancode beyond the int range would
    // wrap onto a real key (-4294967227 onto F12); clamped, it names none,
    // as it does where long is int.
    if (scancode > INT_MAX)
        scancode = INT_MAX;
    if (scancode < INT_MIN)
        scancode = INT_MIN;
    entry->scancode = (uint32_t)scancode;
    // Keep the value's sign and nonzero-ness where long is wider than int.
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    entry->value = (int)value;

    if (*end != ',' || end[1] == 0)
        cursor->done = 1;
    else
        cursor->next = end + 1;
    return 1;
}

int32_t keyscript_keycode(uint32_t scancode)
{
    return scancode == SDL_SCANCODE_F12 ? (int32_t)SDLK_F12 : 0;
}
