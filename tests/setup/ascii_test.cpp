// The setup's case-insensitive comparisons: ASCII letters fold, nothing else
// does (no locale, no UTF-8 folding, no bit tricks that also join "[" and
// "{" or "@" and "`").
#include <gtest/gtest.h>

#include "ascii.h"

namespace {

TEST(AsciiNocase, OnlyAsciiLettersFold)
{
    struct Case {
        const char* a;
        const char* b;
        int equal;
    } cases[] = {
        {"Uninstall", "uNINSTALL", 1},
        {"GRN.EXE", "grn.exe", 1},
        {"", "", 1},
        {"a", "", 0},
        {"", "a", 0},
        {"abc", "abcd", 0},
        {"[", "{", 0},                  // 0x5B and 0x7B differ by the case bit only
        {"@", "`", 0},                  // 0x40 and 0x60 likewise
        {"Z", "z", 1},
        {"\xC3\x84", "\xC3\xA4", 0},    // UTF-8 A and a with diaeresis stay apart
        {"\xC3\x84", "\xC3\x84", 1},
        {"Caf\xC3\xA9", "CAF\xC3\xA9", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ascii_equal_nocase(c.a, c.b), c.equal) << '"' << c.a << "\" / \"" << c.b << '"';
    EXPECT_EQ(ascii_lower('A'), 'a');
    EXPECT_EQ(ascii_lower('['), '[');
    EXPECT_EQ(ascii_lower(0xC4), 0xC4);
}

TEST(AsciiNocase, LengthBoundedCompareLooksAtExactlyThatMany)
{
    EXPECT_EQ(ascii_equal_nocase_n("Games/x", "gAMES/y", 5), 1);
    EXPECT_EQ(ascii_equal_nocase_n("Games/x", "gAMES/y", 7), 0);
    EXPECT_EQ(ascii_equal_nocase_n("anything", "else", 0), 1);
}

TEST(AsciiNocase, SuffixesIgnoreCaseAndMayBeTheWholeText)
{
    struct Case {
        const char* text;
        const char* suffix;
        int ends;
    } cases[] = {
        {"game.NES", ".nes", 1},
        {"GAME.ZIP", ".zip", 1},
        {".zip", ".zip", 1},
        {"zip", ".zip", 0},
        {"", ".nes", 0},
        {"game.nes.bak", ".nes", 0},
        {"game.ne", ".nes", 0},
        {"game[nes", "{nes", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ascii_ends_with_nocase(c.text, c.suffix), c.ends) << c.text << " / " << c.suffix;
}

} // namespace
