// The embedded data is the same in every build (the cross-built Windows tree
// included): each asset's bytes hash to the value of the committed files.
// Also the README text's form and the pictures' layout promises.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include "assets.h"
#include "draw.h"
#include "hash.h"

namespace {

// A font's hash covers its coverage bytes, then its three tables.
uint64_t font_hash(const BitmapFont* font, int total)
{
    uint64_t h = test_fnv1a64(font->glyph_data, (size_t)total);
    h = test_fnv1a64(font->glyph_offsets, 95 * sizeof(int32_t), h);
    h = test_fnv1a64(font->glyph_widths, 95, h);
    return test_fnv1a64(font->glyph_advances, 95, h);
}

struct HashCase {
    const char* name;
    uint64_t actual;
    uint64_t expected;
};

TEST(Embedded, SameBytesInEveryBuild)
{
    const HashCase cases[] = {
        {"font_large", font_hash(&font_large, 162972), 0xC42DDBABE5455D96ull},
        {"font_medium", font_hash(&font_medium, 47792), 0xE1FFB1B1349A0751ull},
        {"font_small", font_hash(&font_small, 28221), 0x13C46C1592320A05ull},
        {"game_icon_rgba", test_fnv1a64(game_icon_rgba, sizeof game_icon_rgba), 0x9E719BB3E6CF517Dull},
        {"setup_icon_rgba", test_fnv1a64(setup_icon_rgba, sizeof setup_icon_rgba), 0x29D4DB476B111461ull},
        {"backdrop_rgb", test_fnv1a64(backdrop_rgb, sizeof backdrop_rgb), 0x526A07F6398021BCull},
        {"readme_text", test_fnv1a64(readme_text, sizeof readme_text), 0x2BB12E3D32570515ull},
    };
    for (const HashCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name << std::hex << " hashes to 0x" << c.actual;
}

TEST(Embedded, ReadmeIsPlainTextWithLineFeeds)
{
    std::string text((const char*)readme_text, sizeof readme_text);
    EXPECT_EQ(text.rfind("QUILLBROOK - native Windows edition (public release build)\n" +
                             std::string(66, '=') + "\n\n",
                         0),
              0u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    int lines = 0;
    for (char c : text) {
        EXPECT_TRUE(c == '\n' || (c >= 32 && c <= 126)) << "byte " << (int)(unsigned char)c;
        lines += c == '\n';
    }
    EXPECT_EQ(lines, 30);
    EXPECT_NE(text.find("\n  Controllers:       1st pad = Player 1, 2nd pad = Player 2\n"),
              std::string::npos);
    const std::string last = "                     R2/L2 = run, Options = Start, Share = Select\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

// The icons are round-cornered tiles: clear in the corners, opaque inside.
TEST(Embedded, IconsAreTilesOnClearCorners)
{
    struct Icon {
        const uint8_t* rgba;
        int size;
    };
    const Icon icons[] = {{game_icon_rgba, GAME_ICON_SIZE}, {setup_icon_rgba, SETUP_ICON_SIZE}};
    for (const Icon& icon : icons) {
        int last = icon.size - 1;
        const int corners[4][2] = {{0, 0}, {last, 0}, {0, last}, {last, last}};
        for (const auto& c : corners)
            EXPECT_EQ(icon.rgba[(c[1] * icon.size + c[0]) * 4 + 3], 0) << icon.size;
        int half = icon.size / 2;
        EXPECT_EQ(icon.rgba[(half * icon.size + half) * 4 + 3], 255) << icon.size;
        int edge = icon.size / 16; // just inside the tile's left side
        EXPECT_EQ(icon.rgba[(half * icon.size + edge) * 4 + 3], 255) << icon.size;
    }
}

// Where the setup puts its white title and subtitle,
// the backdrop is a calm, deep sky: white text keeps a contrast
// ratio of at least 3.
TEST(Embedded, BackdropIsCalmUnderTheTitle)
{
    struct Area {
        const char* what;
        int x0, y0, x1, y1;
    };
    const Area areas[] = {
        {"title", 170, 48, 470, 110},
        {"subtitle", 170, 108, 520, 140},
    };
    for (const Area& a : areas) {
        double brightest = 0.0;
        for (int y = a.y0; y < a.y1; y++) {
            for (int x = a.x0; x < a.x1; x++) {
                const uint8_t* p = backdrop_rgb + (y * BACKDROP_WIDTH + x) * 3;
                double lin[3];
                for (int k = 0; k < 3; k++) {
                    double c = p[k] / 255.0;
                    lin[k] = c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
                }
                double lum = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
                brightest = lum > brightest ? lum : brightest;
            }
        }
        EXPECT_GE(1.05 / (brightest + 0.05), 3.0) << a.what;
    }
}

} // namespace
