// The QLBK_KEYS parser: every rule and example of the key-script format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL.h>

#include "keyscript.h"

namespace {

struct Entry {
    long frame;
    uint32_t scancode;
    int value;
    bool operator==(const Entry& o) const
    {
        return frame == o.frame && scancode == o.scancode && value == o.value;
    }
};

std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << e.frame << ":" << e.scancode << ":" << e.value;
}

std::vector<Entry> parse(const char* text)
{
    std::vector<Entry> out;
    KeyScriptCursor cursor = keyscript_begin(text);
    KeyScriptEntry e;
    while (keyscript_next(&cursor, &e)) {
        out.push_back({e.frame, e.scancode, e.value});
        if (out.size() > 100)
            break; // a parser that never stops would loop here
    }
    return out;
}

// The entries that fire after the given frame, in order, as the main loop
// sees them when it walks the script after that frame.
std::vector<Entry> fired_after(const char* text, long frame)
{
    std::vector<Entry> out;
    for (const Entry& e : parse(text))
        if (e.frame == frame)
            out.push_back(e);
    return out;
}

struct ParseCase {
    const char* text;
    std::vector<Entry> entries;
};

TEST(KeyScript, ParsesEntriesAsTheFormatSays)
{
    const ParseCase cases[] = {
        // The documented example: Return pressed after 120, released after 126.
        {"120:40:1,126:40:0", {{120, 40, 1}, {126, 40, 0}}},
        {"", {}},
        {"5", {}},
        {"5:", {}},
        {"5:40", {}},
        {"5:40:", {{5, 40, 0}}},                 // an empty field reads as 0
        {"::1", {{0, 0, 1}}},                    // frame 0, scancode 0
        {"::", {{0, 0, 0}}},
        {"1:40:1;2:40:0", {{1, 40, 1}}},         // fires, then stops at ';'
        {"1:40:1,2;40:0,3:40:1", {{1, 40, 1}}},  // stops at the malformed entry
        {"1:40:1,", {{1, 40, 1}}},               // trailing comma ends the list
        {"1:40:1,,2:40:0", {{1, 40, 1}}},        // an empty frame followed by ',' stops
        {" 7: 40: 1, 8:+40:-1", {{7, 40, 1}, {8, 40, -1}}}, // blanks and signs
        {"5:40:1,5:40:0", {{5, 40, 1}, {5, 40, 0}}},
        {"9:69:1", {{9, 69, 1}}},
        {"3:40:2,4:40:1", {{3, 40, 2}, {4, 40, 1}}}, // values passed unchanged
        {"20:22:1,10:26:1", {{20, 22, 1}, {10, 26, 1}}}, // need not be sorted
        {"1x:40:1", {}},                         // frame not followed by ':'
        {"1:40x:1", {}},
        {"1:40:1x,2:40:0", {{1, 40, 1}}},        // three numbers read: fires, then stops
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parse(c.text), c.entries) << "script \"" << c.text << "\"";
    }
}

TEST(KeyScript, NullTextHasNoEntries)
{
    EXPECT_TRUE(parse(nullptr).empty());
}

TEST(KeyScript, EntriesFireAfterTheFrameTheyNameInListOrder)
{
    const char* script = "3:40:1,2:22:1,3:40:0,3:7:1";
    EXPECT_TRUE(fired_after(script, 1).empty());
    EXPECT_EQ(fired_after(script, 2), (std::vector<Entry>{{2, 22, 1}}));
    EXPECT_EQ(fired_after(script, 3), (std::vector<Entry>{{3, 40, 1}, {3, 40, 0}, {3, 7, 1}}));
    EXPECT_TRUE(fired_after(script, 4).empty());
}

TEST(KeyScript, FrameZeroNeverFires)
{
    // Frames are counted from 1, so "::1" never matches any frame.
    for (long frame = 1; frame <= 200; frame++)
        EXPECT_TRUE(fired_after("::1", frame).empty()) << frame;
}

TEST(KeyScript, SameFramePressAndReleaseBothFire)
{
    // 5:40:1,5:40:0 presses and releases Start in the same pass.
    EXPECT_EQ(fired_after("5:40:1,5:40:0", 5), (std::vector<Entry>{{5, 40, 1}, {5, 40, 0}}));
}

TEST(KeyScript, KeycodeIsF12OnlyForScancode69)
{
    EXPECT_EQ(keyscript_keycode(69), (int32_t)SDLK_F12);
    EXPECT_EQ(keyscript_keycode(69), 0x40000045);
    EXPECT_EQ(keyscript_keycode(40), 0);
    EXPECT_EQ(keyscript_keycode(0), 0);
    EXPECT_EQ(keyscript_keycode(70), 0);
}

TEST(KeyScript, HugeValuesKeepTheirSign)
{
    std::vector<Entry> got = parse("1:40:99999999999999999999,2:40:-99999999999999999999");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_GT(got[0].value, 0);
    EXPECT_LT(got[1].value, 0);
}

// A scancode beyond the int range names no key, and reads the same where
// long is 64 bits (Linux) as where it is 32 (Windows): held at the range's
// end. Wrapped, -4294967227 and 4294967365 were F12 (69) on Linux.
TEST(KeyScript, ScancodesBeyondTheIntRangeNameNoKey)
{
    std::vector<Entry> got = parse("1:-4294967227:1,2:4294967365:1,3:2147483648:1,4:-2147483649:1,5:-1:1");
    EXPECT_EQ(got, (std::vector<Entry>{{1, 0x80000000u, 1},
                                       {2, 0x7FFFFFFFu, 1},
                                       {3, 0x7FFFFFFFu, 1},
                                       {4, 0x80000000u, 1},
                                       {5, 0xFFFFFFFFu, 1}}));
}

} // namespace
