// Bytes as the two automation lists: the game program's QLBK_KEYS key
// script (shell/keyscript) and the setup's SETUP_SCRIPT action list
// (setup/script). The text is what the bytes hold up to the first NUL, in a
// buffer of exactly that length plus its terminator, so that a read past
// the end is an ASan report.
//
// What must hold beyond "no crash":
// - Each walk ends: the key script yields at most one entry per three
//   characters (two colons and a comma each) and the action list at most one
//   step per comma and one more, each moving forward inside the text.
// - No step outside the defined actions: a key-script entry fires the key
//   its text names, and a number that names no key (outside 0-511) fires
//   none; its value presses or releases as the text says; F12 alone gets a
//   keycode. An action-list step performs action 1-18 only when its item
//   names that number; every other item (no number, 0, negative, above 18,
//   beyond int32) performs nothing.
#include "keyscript.h"
#include "setup.h"
#include "fuzz_fail.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

enum { SCANCODE_KEYS = 512, ACTION_FIRST = 1, ACTION_LAST = 18 };

static void walk_key_script(const char* text, size_t length)
{
    KeyScriptCursor cursor = keyscript_begin(text);
    KeyScriptEntry entry;
    size_t entries = 0;
    for (;;) {
        const char* start = cursor.next;
        int was_done = cursor.done;
        if (!keyscript_next(&cursor, &entry))
            break;
        if (was_done)
            fuzz_fail("key script: an entry after the walk ended");
        if (++entries > length / 3 + 1)
            fuzz_fail("key script: %zu entries from %zu characters", entries, length);

        // The text of this entry, read again 64 bits wide.
        char* end = nullptr;
        long long frame = strtoll(start, &end, 10);
        if (*end != ':')
            fuzz_fail("key script: an entry read from a malformed frame field");
        long long scancode = strtoll(end + 1, &end, 10);
        if (*end != ':')
            fuzz_fail("key script: an entry read from a malformed scancode field");
        long long value = strtoll(end + 1, &end, 10);

        if ((long long)entry.frame != frame && frame >= (long long)LONG_MIN && frame <= (long long)LONG_MAX)
            fuzz_fail("key script: frame %lld read as %ld", frame, entry.frame);
        if (scancode >= 0 && scancode < SCANCODE_KEYS) {
            if (entry.scancode != (uint32_t)scancode)
                fuzz_fail("key script: scancode %lld read as %u", scancode, (unsigned)entry.scancode);
        } else if (entry.scancode < SCANCODE_KEYS) {
            fuzz_fail("key script: scancode %lld fires key %u", scancode, (unsigned)entry.scancode);
        }
        if ((entry.value != 0) != (value != 0) || (entry.value < 0) != (value < 0))
            fuzz_fail("key script: value %lld read as %d", value, entry.value);
        int32_t keycode = keyscript_keycode(entry.scancode);
        if (keycode != (entry.scancode == SDL_SCANCODE_F12 ? (int32_t)SDLK_F12 : 0))
            fuzz_fail("key script: scancode %u gets keycode %d", (unsigned)entry.scancode, (int)keycode);

        if (!cursor.done) {
            if (*end != ',' || end[1] == 0 || cursor.next != end + 1)
                fuzz_fail("key script: the walk goes on where the text does not");
            if (cursor.next <= start || cursor.next > text + length)
                fuzz_fail("key script: the walk stands still or leaves the text");
        }
    }
}

static void walk_action_list(const char* text, size_t length)
{
    size_t commas = 0;
    for (size_t i = 0; i < length; i++)
        commas += text[i] == ',';
    const char* list = text;
    size_t steps = 0;
    while (list) {
        const char* item = list;
        int32_t action = setup_script_next(&list);
        if (++steps > commas + 1)
            fuzz_fail("action list: %zu steps from %zu commas", steps, commas);
        long long named = strtoll(item, nullptr, 10);
        int defined = named >= ACTION_FIRST && named <= ACTION_LAST;
        if (defined && action != named)
            fuzz_fail("action list: item %lld read as %d", named, (int)action);
        if (!defined && action >= ACTION_FIRST && action <= ACTION_LAST)
            fuzz_fail("action list: item %lld performs action %d", named, (int)action);
        if (list && (list <= item || list > text + length))
            fuzz_fail("action list: the walk stands still or leaves the text");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* nul = (const uint8_t*)memchr(data, 0, size);
    size_t length = nul ? (size_t)(nul - data) : size;
    char* text = (char*)malloc(length + 1);
    if (!text)
        return 0;
    memcpy(text, data, length);
    text[length] = 0;
    walk_key_script(text, length);
    walk_action_list(text, length);
    free(text);
    return 0;
}
