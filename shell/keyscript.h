// The QLBK_KEYS key script: entries "frame:scancode:value" joined by ",",
// for example 120:40:1,126:40:0 (Return pressed after frame 120, released
// after frame 126). The main loop walks the whole text after every emulated
// frame and fires the entries that name that frame, in list order.
#pragma once
#include <stdint.h>

struct KeyScriptEntry {
    long frame;       // the frame after which it fires (frames count from 1)
    uint32_t scancode;
    int value;        // the pressed value: 0 releases, anything else presses
};

// Position in a script being walked.
struct KeyScriptCursor {
    const char* next; // where the next entry starts
    int done;         // nothing more to read
};

// Starts walking text (null walks nothing).
KeyScriptCursor keyscript_begin(const char* text);

// Reads the next entry: 1 with it in entry when its three numbers were read,
// 0 at the end or at the first malformed entry (numbers are read as strtol
// reads them: leading blanks and a sign are allowed, an empty field is 0;
// a scancode or value beyond the int range is held at its end, so that it
// reads the same where long is wider than int).
int keyscript_next(KeyScriptCursor* cursor, KeyScriptEntry* entry);

// The keycode a scripted key is passed with: SDLK_F12 for scancode 69
// (the settings menu's key), 0 for every other.
int32_t keyscript_keycode(uint32_t scancode);
