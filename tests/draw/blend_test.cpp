// draw_blend_pixel and draw_edge_coverage: the exact arithmetic.
#include <gtest/gtest.h>

#include "draw.h"

namespace {

// One worked blend: dst is the packed ARGB pixel before the call, colour a 24-bit RGB with no
// alpha byte, weight 0 to 255, and expected the whole pixel after.
struct BlendCase {
    const char* what;
    uint32_t dst;
    uint32_t colour;
    uint32_t weight;
    uint32_t expected;
};

// The cases mix destination alpha 0, partial and 0xFF; the partial ones pin the exact rounding,
// which the two formula checks below do not cover.
const BlendCase blend_cases[] = {
    {"white 200 on transparent gives white at 200", 0x00000000, 0xFFFFFF, 200, 0xC8FFFFFF},
    {"weight 0 on transparent leaves it", 0x00123456, 0xFFFFFF, 0, 0x00123456},
    {"any colour on transparent keeps its weight", 0x00000000, 0x3060FF, 77, 0x4D3060FF},
    {"opaque, half weight", 0xFF102030, 0xF0E0D0, 128, 0xFF808080},
    {"opaque, weight 1 rounds down", 0xFF000000, 0xFFFFFF, 1, 0xFF010101},
    {"opaque, weight 254 of black on white", 0xFFFFFFFF, 0x000000, 254, 0xFF010101},
    {"half-transparent destination", 0x80FF0000, 0x0000FF, 100, 0xB1700090},
    {"faint destination, strong source", 0x40204060, 0xC0A080, 200, 0xD5B69A7E},
    {"weight 255 stores the colour", 0xB0000000, 0xFFD4A0, 255, 0xFFFFD4A0},
    {"weight 1 over alpha 1 keeps alpha 1", 0x01FFFFFF, 0x000000, 1, 0x01FEFEFE},
};

TEST(DrawBlendPixel, WorkedValues)
{
    for (const BlendCase& c : blend_cases) {
        uint32_t pixel = c.dst;
        // The pixel is changed in place, so each case starts from its own copy of dst.
        draw_blend_pixel(&pixel, c.colour, c.weight);
        EXPECT_EQ(pixel, c.expected) << c.what;
    }
}

// On an opaque pixel the blend is the plain opaque formula for every weight.
TEST(DrawBlendPixel, OpaqueMatchesOpaqueFormula)
{
    const uint32_t dsts[] = {0xFF000000, 0xFFFFFFFF, 0xFF10204C, 0xFF7F8081, 0xFFD4A020};
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x3060FF, 0xF2EAE0, 0x010203};
    for (uint32_t d : dsts) {
        for (uint32_t c : colours) {
            // All 256 weights, ends included, against every destination and colour: 5 x 5 x 256
            // calls.
            for (uint32_t a = 0; a <= 255; a++) {
                uint32_t pixel = d;
                draw_blend_pixel(&pixel, c, a);
                // The alpha byte stays 0xFF whatever the weight; only the three colour bytes
                // blend.
                uint32_t expected = 0xFF000000;
                for (int shift = 0; shift <= 16; shift += 8) {
                    uint32_t s = (c >> shift) & 0xFF, dd = (d >> shift) & 0xFF;
                    // Integer division truncates: red 0xF0 at weight 128 over 0x10 gives (240*128
                    // + 16*127)/255 = 32752/255 = 128, the 0x80 of the half-weight case above.
                    expected |= ((s * a + dd * (255 - a)) / 255) << shift;
                }
                ASSERT_EQ(pixel, expected) << std::hex << "dst " << d << " colour " << c
                                           << std::dec << " weight " << a;
            }
        }
    }
}

// On a fully transparent pixel the result is the colour with the weight as alpha
// (and nothing at all for weight 0).
TEST(DrawBlendPixel, TransparentTakesSourceAndWeight)
{
    for (uint32_t a = 0; a <= 255; a++) {
        uint32_t pixel = 0x00ABCDEF;
        draw_blend_pixel(&pixel, 0x123456, a);
        // Weight 0 leaves the old RGB bytes as well as alpha 0.
        uint32_t expected = a == 0 ? 0x00ABCDEFu : (a << 24 | 0x123456u);
        ASSERT_EQ(pixel, expected) << "weight " << a;
    }
}

struct CoverageCase {
    float d;
    float expected;
};

TEST(DrawEdgeCoverage, ThreeWayRule)
{
    // The values follow 1 up to d = -0.5, 0 from d = 0.5 on, and 0.5 - d between: d = 0.25 gives
    // 0.25, d = -0.4375 gives 0.9375.
    const CoverageCase cases[] = {
        {-10.0f, 1.0f}, {-0.5f, 1.0f}, {-0.4375f, 0.9375f}, {-0.25f, 0.75f}, {0.0f, 0.5f},
        {0.25f, 0.25f}, {0.4375f, 0.0625f}, {0.5f, 0.0f},   {3.0f, 0.0f},
    };
    for (const CoverageCase& c : cases)
        EXPECT_FLOAT_EQ(draw_edge_coverage(c.d), c.expected) << "d = " << c.d;
}

} // namespace
