// Scanline renderer: lines drawn from a small synthetic picture built in
// memory (CHR RAM with identity banks, or CHR ROM through bank registers).
#include "core_internal.h"
#include "ines_image.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

namespace {

// Palette: entry i holds colour 0x20 + i, so every pixel names its entry.
// Background group g pixel p shows 0x20 + 4g + p, sprite palette s pixel p
// shows 0x30 + 4s + p, the backdrop 0x20.
enum { BACKDROP = 0x20 };
int bg_colour(int group, int pixel) { return 0x20 + 4 * group + pixel; }
int sprite_colour(int palette, int pixel) { return 0x30 + 4 * palette + pixel; }

// Tile numbers in both pattern tables of CHR RAM.
enum {
    TILE_EMPTY = 0x00,
    TILE_SOLID1 = 0x01,
    TILE_SOLID2 = 0x02,
    TILE_SOLID3 = 0x03,
    TILE_COLUMNS = 0x04, // column c has pixel c & 3
    TILE_LAST_COL = 0x05, // only column 7 opaque (pixel 1)
    TILE_COL6 = 0x06,     // only column 6 opaque (pixel 1)
    TILE_RAMP = 0x07,     // row r is solid pixel 1 for r < 4, pixel 2 for r >= 4
    TILE_LEFT = 0x08      // only column 0 opaque (pixel 3)
};

class Render : public ::testing::Test {
protected:
    std::vector<uint8_t> image;

    void SetUp() override
    {
        core_test_reset();
        image = ines_image(2, 0); // CHR RAM
        ASSERT_EQ(cart_load(image.data(), (int32_t)image.size()), 1);
        core_power_on();
        // Identity CHR banks: $0000-$1FFF shows CHR RAM linearly.
        const uint8_t regs[6] = {0, 2, 4, 5, 6, 7};
        for (int i = 0; i < 6; i++)
            mmc3.bank_regs[i] = regs[i];
        mapper_update_banks();
        for (int i = 0; i < 32; i++)
            ppu.palette_ram[i] = (uint8_t)(0x20 + i);
        for (uint16_t table : {0x0000, 0x1000}) {
            put_tile(table, TILE_SOLID1, [](int, int) { return 1; });
            put_tile(table, TILE_SOLID2, [](int, int) { return 2; });
            put_tile(table, TILE_SOLID3, [](int, int) { return 3; });
            put_tile(table, TILE_COLUMNS, [](int, int c) { return c & 3; });
            put_tile(table, TILE_LAST_COL, [](int, int c) { return c == 7 ? 1 : 0; });
            put_tile(table, TILE_COL6, [](int, int c) { return c == 6 ? 1 : 0; });
            put_tile(table, TILE_RAMP, [](int r, int) { return r < 4 ? 1 : 2; });
            put_tile(table, TILE_LEFT, [](int, int c) { return c == 0 ? 3 : 0; });
        }
        // Hide all sprites (Y = 0xFF never shows).
        memset(ppu.oam, 0xFF, sizeof ppu.oam);
        ppu.mask = 0x1E; // background and sprites, left columns shown
    }

    // Writes tile `tile` of the pattern table at `table` from pixel(row, col).
    template <typename F>
    static void put_tile(uint16_t table, int tile, F pixel)
    {
        uint8_t* p = mmc3.chr_ram + table + tile * 16;
        for (int r = 0; r < 8; r++) {
            uint8_t low = 0, high = 0;
            for (int c = 0; c < 8; c++) {
                int v = pixel(r, c);
                low = (uint8_t)(low | ((v & 1) << (7 - c)));
                high = (uint8_t)(high | (((v >> 1) & 1) << (7 - c)));
            }
            p[r] = low;
            p[r + 8] = high;
        }
    }
    // Fills one row of tiles of a name table (vertical mirroring: table 0 at
    // offset 0, table 1 at 0x400).
    static void fill_row(int table, int coarse_y, uint8_t tile)
    {
        memset(ppu.nametable_ram + table * 0x400 + coarse_y * 32, tile, 32);
    }
    static void set_sprite(int n, uint8_t y, uint8_t tile, uint8_t attributes, uint8_t x)
    {
        ppu.oam[4 * n] = y;
        ppu.oam[4 * n + 1] = tile;
        ppu.oam[4 * n + 2] = attributes;
        ppu.oam[4 * n + 3] = x;
    }
    static const uint8_t* row(int line) { return frame_buffer + line * 256; }
};

// ---------------------------------------------------------------- background

TEST_F(Render, RenderingOffIsBackdropWithoutGreyscale)
{
    ppu.palette_ram[0] = 0x1D;
    fill_row(0, 0, TILE_SOLID1);
    for (uint8_t mask : {0x00, 0x01, 0x07}) {
        SCOPED_TRACE(mask);
        ppu.mask = mask;
        ppu_render_scanline(3);
        for (int x = 0; x < 256; x++)
            ASSERT_EQ(row(3)[x], 0x1D) << x;
    }
}

TEST_F(Render, FineXShiftsInThe33rdTile)
{
    ppu.nametable_ram[0] = TILE_COLUMNS;       // table 0, column 0
    ppu.nametable_ram[31] = TILE_EMPTY;        // table 0, column 31
    ppu.nametable_ram[0x400] = TILE_SOLID3;    // table 1, column 0: the 33rd tile
    struct FineCase {
        uint8_t fine_x;
        int expected[6]; // pixels 0, 1, 252, 253, 254, 255
    };
    const FineCase cases[] = {
        {0, {BACKDROP, bg_colour(0, 1), BACKDROP, BACKDROP, BACKDROP, BACKDROP}},
        {3, {bg_colour(0, 3), BACKDROP, BACKDROP, bg_colour(0, 3), bg_colour(0, 3), bg_colour(0, 3)}},
        {7, {bg_colour(0, 3), BACKDROP, bg_colour(0, 3), bg_colour(0, 3), bg_colour(0, 3), bg_colour(0, 3)}},
    };
    const int xs[6] = {0, 1, 252, 253, 254, 255};
    for (const FineCase& c : cases) {
        SCOPED_TRACE(c.fine_x);
        ppu.fine_x = c.fine_x;
        ppu.v = 0x0000;
        ppu_render_scanline(0);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(row(0)[xs[i]], c.expected[i]) << "x " << xs[i];
    }
}

TEST_F(Render, CoarseX31ContinuesInTheOtherTable)
{
    struct WrapCase {
        const char* name;
        uint8_t mirroring;
        uint16_t v;
        int first, second; // colours of pixels 0 and 8
    };
    // Table 0 row 0: column 0 solid 2, column 31 solid 1. Table 1 row 0
    // (vertical mirroring): column 0 solid 3.
    ppu.nametable_ram[0] = TILE_SOLID2;
    ppu.nametable_ram[31] = TILE_SOLID1;
    ppu.nametable_ram[0x400] = TILE_SOLID3;
    const WrapCase cases[] = {
        {"table 0 to table 1", 0, 0x001F, bg_colour(0, 1), bg_colour(0, 3)},
        {"table 1 back to table 0", 0, 0x041F, bg_colour(0, 1), bg_colour(0, 2)},
        {"horizontal mirroring: same RAM", 1, 0x001F, bg_colour(0, 1), bg_colour(0, 2)},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        mmc3.mirroring = c.mirroring;
        ppu.nametable_ram[0x400 + 31] = TILE_SOLID1;
        ppu.v = c.v;
        ppu_render_scanline(0);
        EXPECT_EQ(row(0)[0], c.first);
        EXPECT_EQ(row(0)[7], c.first);
        EXPECT_EQ(row(0)[8], c.second);
        EXPECT_EQ(ppu.v, c.v); // the renderer never moves v
    }
}

TEST_F(Render, AttributeGroupsFineYAndPatternTable)
{
    // Name table 0 rows 0-3 all TILE_RAMP; attribute byte 0 gives the four
    // 16x16 quadrants groups 0 (top left), 1 (top right), 2, 3.
    for (int y = 0; y < 4; y++)
        fill_row(0, y, TILE_RAMP);
    ppu.nametable_ram[0x3C0] = 0xE4; // 11 10 01 00
    // In the $1000 table TILE_RAMP is solid 3 instead.
    put_tile(0x1000, TILE_RAMP, [](int, int) { return 3; });
    struct AttrCase {
        const char* name;
        uint8_t ctrl;
        uint16_t v;
        int x;
        int expected;
    };
    const AttrCase cases[] = {
        {"top left, row 0", 0x00, 0x0000, 0, bg_colour(0, 1)},
        {"top right", 0x00, 0x0000, 16, bg_colour(1, 1)},
        {"bottom left, fine Y 5", 0x00, 0x5040, 0, bg_colour(2, 2)},
        {"bottom right", 0x00, 0x5040, 24, bg_colour(3, 2)},
        {"next attribute byte starts at column 4", 0x00, 0x0000, 32, bg_colour(0, 1)},
        {"line starting at column 1: column 2 switches palette", 0x00, 0x0001, 8, bg_colour(1, 1)},
        {"line starting at column 1 keeps column 1's palette", 0x00, 0x0001, 0, bg_colour(0, 1)},
        {"line starting at column 3", 0x00, 0x0003, 0, bg_colour(1, 1)},
        {"line starting at column 3, then column 4", 0x00, 0x0003, 8, bg_colour(0, 1)},
        {"background table at $1000", 0x10, 0x0000, 16, bg_colour(1, 3)},
        {"sprite table bit does not move the background", 0x08, 0x0000, 0, bg_colour(0, 1)},
    };
    ppu.nametable_ram[0x3C1] = 0x00;
    for (const AttrCase& c : cases) {
        SCOPED_TRACE(c.name);
        ppu.ctrl = c.ctrl;
        ppu.v = c.v;
        ppu_render_scanline(40);
        EXPECT_EQ(row(40)[c.x], c.expected);
    }
}

// ------------------------------------------------------------ left columns

struct LeftCase {
    const char* name;
    uint8_t mask, fine_x;
    uint8_t sprite_x;
    int pixel0, pixel7, pixel8; // colours at x 0, 7 and 8
    int hit;
};

TEST_F(Render, LeftColumnMasks)
{
    // Background: solid 1 everywhere. Sprite 0 (solid 2, palette 0) at
    // sprite_x on line 10.
    fill_row(0, 1, TILE_SOLID1);
    const int bg = bg_colour(0, 1);
    const int sp = sprite_colour(0, 2);
    const LeftCase cases[] = {
        {"all shown, sprite at 0", 0x1E, 0, 0, sp, sp, bg, 1},
        {"background hidden left", 0x1C, 0, 0, sp, sp, bg, 0},
        {"sprites hidden left", 0x1A, 0, 0, bg, bg, bg, 0},
        {"sprites hidden left, sprite at 4", 0x1A, 0, 4, bg, bg, sp, 1},
        {"both hidden left", 0x18, 0, 0, BACKDROP, BACKDROP, bg, 0},
        {"background hidden left, sprite at 1", 0x1C, 0, 1, BACKDROP, sp, sp, 1},
        {"background hidden left, fine X 5", 0x1C, 5, 100, BACKDROP, BACKDROP, bg, 1},
    };
    for (const LeftCase& c : cases) {
        SCOPED_TRACE(c.name);
        ppu.status = 0;
        ppu.mask = c.mask;
        ppu.fine_x = c.fine_x;
        ppu.v = 0x2020; // coarse Y 1, fine Y 2
        set_sprite(0, 9, TILE_SOLID2, 0x00, c.sprite_x);
        ppu_render_scanline(10);
        EXPECT_EQ(row(10)[0], c.pixel0);
        EXPECT_EQ(row(10)[7], c.pixel7);
        EXPECT_EQ(row(10)[8], c.pixel8);
        EXPECT_EQ((ppu.status & 0x40) != 0, c.hit != 0);
    }
}

// -------------------------------------------------------------------- sprites

struct SpriteLineCase {
    const char* name;
    uint8_t ctrl;
    uint8_t y, x;
    int line;
    int x_probe;
    int expected;
};

TEST_F(Render, SpriteVerticalAndHorizontalRange)
{
    const SpriteLineCase cases[] = {
        {"Y 0 not on line 0", 0x00, 0, 10, 0, 10, BACKDROP},
        {"Y 0 covers line 1", 0x00, 0, 10, 1, 10, sprite_colour(0, 1)},
        {"Y 0 covers line 8", 0x00, 0, 10, 8, 10, sprite_colour(0, 1)},
        {"Y 0 ends before line 9", 0x00, 0, 10, 9, 10, BACKDROP},
        {"Y 238 shows on line 239", 0x00, 238, 10, 239, 10, sprite_colour(0, 1)},
        {"Y 239 never shows", 0x00, 239, 10, 239, 10, BACKDROP},
        {"Y 255 never shows (line 0)", 0x00, 255, 10, 0, 10, BACKDROP},
        {"Y 255 never shows (line 7)", 0x00, 255, 10, 7, 10, BACKDROP},
        {"8x16 covers line Y + 16", 0x20, 20, 10, 36, 10, sprite_colour(0, 1)},
        {"8x16 ends before Y + 17", 0x20, 20, 10, 37, 10, BACKDROP},
        {"X 252 draws 252", 0x00, 50, 252, 51, 252, sprite_colour(0, 1)},
        {"X 252 draws 255", 0x00, 50, 252, 51, 255, sprite_colour(0, 1)},
        {"X 252 does not wrap to 0", 0x00, 50, 252, 51, 0, BACKDROP},
        {"X 252 does not wrap to 3", 0x00, 50, 252, 51, 3, BACKDROP},
        {"X 255 draws 255", 0x00, 50, 255, 51, 255, sprite_colour(0, 1)},
    };
    ppu.mask = 0x14; // sprites only
    for (const SpriteLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ppu.ctrl = c.ctrl;
        set_sprite(0, c.y, TILE_SOLID1, 0x00, c.x);
        ppu_render_scanline(c.line);
        EXPECT_EQ(row(c.line)[c.x_probe], c.expected);
    }
}

struct PatternCase {
    const char* name;
    uint8_t ctrl;
    uint8_t tile, attributes;
    int r; // line - 1 - Y
    int x_probe;
    int expected;
};

TEST_F(Render, SpritePatternsFlipsAndTables)
{
    // $1000 table: tile 0x20 rows 0-3 pixel 1, rows 4-7 pixel 3; tile 0x21
    // rows 0-3 pixel 2, rows 4-7 pixel 3. $0000 table: both solid 3 pixel 1
    // in column 0 only, to show when the wrong table is used.
    put_tile(0x1000, 0x20, [](int r, int) { return r < 4 ? 1 : 3; });
    put_tile(0x1000, 0x21, [](int r, int) { return r < 4 ? 2 : 3; });
    put_tile(0x0000, 0x20, [](int, int c) { return c == 0 ? 1 : 0; });
    put_tile(0x0000, 0x21, [](int, int c) { return c == 0 ? 1 : 0; });
    put_tile(0x0000, 0x40, [](int r, int) { return r == 0 ? 1 : 2; });
    const PatternCase cases[] = {
        {"8x16 tile 0x21: top half is 0x20 of $1000", 0x20, 0x21, 0x00, 0, 3, sprite_colour(0, 1)},
        {"8x16: row 4 of the top half", 0x20, 0x21, 0x00, 4, 3, sprite_colour(0, 3)},
        {"8x16: bottom half is 0x21", 0x20, 0x21, 0x00, 8, 3, sprite_colour(0, 2)},
        {"8x16: bottom half row 7", 0x20, 0x21, 0x00, 15, 3, sprite_colour(0, 3)},
        {"8x16 flipped: first row is 0x21 row 7", 0x20, 0x21, 0x80, 0, 3, sprite_colour(0, 3)},
        {"8x16 flipped: row 4 is 0x21 row 3", 0x20, 0x21, 0x80, 4, 3, sprite_colour(0, 2)},
        {"8x16 flipped: row 8 is 0x20 row 7", 0x20, 0x21, 0x80, 8, 3, sprite_colour(0, 3)},
        {"8x16 flipped: last row is 0x20 row 0", 0x20, 0x21, 0x80, 15, 3, sprite_colour(0, 1)},
        {"8x16 ignores CTRL bit 3", 0x28, 0x20, 0x00, 0, 3, BACKDROP},
        {"8x16 even tile from $0000", 0x20, 0x20, 0x00, 0, 0, sprite_colour(0, 1)},
        {"8x8 from $0000", 0x00, 0x40, 0x00, 0, 5, sprite_colour(0, 1)},
        {"8x8 vertical flip", 0x00, 0x40, 0x80, 0, 5, sprite_colour(0, 2)},
        {"8x8 vertical flip, last row", 0x00, 0x40, 0x80, 7, 5, sprite_colour(0, 1)},
        {"8x8 from $1000 with CTRL bit 3", 0x08, 0x20, 0x00, 5, 3, sprite_colour(0, 3)},
        {"palette from attribute bits 0-1", 0x08, 0x21, 0x03, 0, 3, sprite_colour(3, 2)},
        {"horizontal flip", 0x00, TILE_LAST_COL, 0x40, 0, 0, sprite_colour(0, 1)},
        {"horizontal flip, column 7 empty", 0x00, TILE_LAST_COL, 0x40, 0, 7, BACKDROP},
        {"no flip", 0x00, TILE_LAST_COL, 0x00, 0, 7, sprite_colour(0, 1)},
    };
    ppu.mask = 0x14;
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        ppu.ctrl = c.ctrl;
        const uint8_t y = 60;
        set_sprite(0, y, c.tile, c.attributes, 100);
        int line = y + 1 + c.r;
        ppu_render_scanline(line);
        EXPECT_EQ(row(line)[100 + c.x_probe], c.expected);
    }
}

TEST_F(Render, EightSpritesPerLineAndOverflow)
{
    struct OverflowCase {
        const char* name;
        int on_line;    // sprites 0..on_line-1 on line 30
        int extra;      // OAM index of one more sprite on the line, or -1
        int overflow;
    };
    const OverflowCase cases[] = {
        {"eight sprites", 8, -1, 0},
        {"nine sprites", 9, -1, 1},
        {"seven plus one far down OAM", 7, 63, 0},
        {"eight plus one far down OAM", 8, 63, 1},
        {"sixty-four sprites", 64, -1, 1},
    };
    ppu.mask = 0x14;
    for (const OverflowCase& c : cases) {
        SCOPED_TRACE(c.name);
        memset(ppu.oam, 0xFF, sizeof ppu.oam);
        ppu.status = 0;
        // Sprite n at x = 20 n (wrapping), palette n & 3.
        for (int n = 0; n < c.on_line; n++)
            set_sprite(n, 29, TILE_SOLID1, (uint8_t)(n & 3), (uint8_t)(20 * n));
        if (c.extra >= 0)
            set_sprite(c.extra, 25, TILE_SOLID1, 0x02, 200);
        ppu_render_scanline(30);
        EXPECT_EQ(ppu.status & 0x20, c.overflow ? 0x20 : 0);
        for (int n = 0; n < c.on_line && n < 8; n++)
            EXPECT_EQ(row(30)[20 * n + 1], sprite_colour(n & 3, 1)) << "sprite " << n;
        if (c.on_line >= 9) {
            EXPECT_EQ(row(30)[8 * 20 + 1], BACKDROP); // the ninth is not drawn
        }
        if (c.extra >= 0) { // drawn only as one of the first eight on the line
            EXPECT_EQ(row(30)[201], c.on_line < 8 ? sprite_colour(2, 1) : BACKDROP);
        }
    }
    // Overflow only ever gets set: a quiet line keeps an earlier flag.
    memset(ppu.oam, 0xFF, sizeof ppu.oam);
    ppu.status = 0x20;
    ppu_render_scanline(30);
    EXPECT_EQ(ppu.status, 0x20);
}

// Sprite lists come either from a scan of OAM on the line itself or from
// lists built for all lines once OAM has stayed the same from one line to
// the next. Alternating OAM between two contents forces the scan on every
// line; the lines drawn afterwards with OAM left alone use the lists. Both
// must give the same rows and status bits.
TEST_F(Render, SpriteListsMatchTheDirectScan)
{
    uint32_t seed = 7;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (uint8_t)(seed >> 16);
    };
    for (int i = 0; i < 8192; i++)
        mmc3.chr_ram[i] = next();
    for (uint8_t ctrl : {0x00, 0x20, 0x08}) {
        SCOPED_TRACE(ctrl);
        ppu.ctrl = ctrl;
        uint8_t a[256], b[256];
        for (int i = 0; i < 256; i++) {
            a[i] = next();
            b[i] = next();
        }
        for (int n = 0; n < 64; n++) // crowd the top lines so that some overflow
            a[4 * n] = (uint8_t)(n < 48 ? a[4 * n] % 40 : 200 + a[4 * n] % 56);
        std::vector<uint8_t> rows(240 * 256);
        uint8_t status[240];
        int overflow_lines = 0;
        for (int line = 0; line < 240; line++) {
            memcpy(ppu.oam, b, 256);
            ppu_render_scanline(line);
            memcpy(ppu.oam, a, 256);
            ppu.status = 0;
            ppu_render_scanline(line);
            memcpy(&rows[line * 256], row(line), 256);
            status[line] = ppu.status;
            overflow_lines += (ppu.status & 0x20) != 0;
        }
        EXPECT_GT(overflow_lines, 0);
        for (int pass = 0; pass < 2; pass++) {
            for (int line = pass ? 239 : 0; pass ? line >= 0 : line < 240; line += pass ? -1 : 1) {
                ppu.status = 0;
                ppu_render_scanline(line);
                ASSERT_EQ(memcmp(&rows[line * 256], row(line), 256), 0) << "line " << line;
                ASSERT_EQ(ppu.status, status[line]) << "line " << line;
            }
        }
    }
}

TEST_F(Render, PriorityAndClaims)
{
    fill_row(0, 2, TILE_COLUMNS); // background pixel c & 3: columns 0 and 4 transparent
    struct PriorityCase {
        const char* name;
        uint8_t attr0, attr1; // sprite 0 and sprite 1, both at x 16
        uint8_t tile0;
        int x;
        int expected;
    };
    const PriorityCase cases[] = {
        {"front sprite over background", 0x00, 0x01, TILE_SOLID2, 17, sprite_colour(0, 2)},
        {"behind sprite under opaque background", 0x20, 0x01, TILE_SOLID2, 17, bg_colour(0, 1)},
        {"behind sprite over transparent background", 0x20, 0x01, TILE_SOLID2, 16, sprite_colour(0, 2)},
        {"lower behind sprite still hides higher front one", 0x20, 0x01, TILE_SOLID2, 18, bg_colour(0, 2)},
        {"transparent pixel of lower sprite claims nothing", 0x00, 0x01, TILE_LEFT, 17, sprite_colour(1, 3)},
        {"opaque pixel of lower sprite wins", 0x00, 0x01, TILE_LEFT, 16, sprite_colour(0, 3)},
        {"empty sprite 0, sprite 1 behind opaque background", 0x00, 0x21, TILE_EMPTY, 17, bg_colour(0, 1)},
        {"empty sprite 0, sprite 1 behind transparent background", 0x00, 0x21, TILE_EMPTY, 20, sprite_colour(1, 3)},
    };
    for (const PriorityCase& c : cases) {
        SCOPED_TRACE(c.name);
        memset(ppu.oam, 0xFF, sizeof ppu.oam);
        set_sprite(0, 19, c.tile0, c.attr0, 16);
        set_sprite(1, 19, TILE_SOLID3, c.attr1, 16);
        ppu.v = 0x2040; // coarse Y 2, fine Y 2
        ppu_render_scanline(20);
        EXPECT_EQ(row(20)[c.x], c.expected);
    }
}

struct HitCase {
    const char* name;
    uint8_t mask;
    int sprite; // OAM entry that carries the tile
    uint8_t tile, attributes, x;
    int hit;
};

TEST_F(Render, SpriteZeroHit)
{
    fill_row(0, 3, TILE_SOLID1);
    const HitCase cases[] = {
        {"sprite 0 over opaque background", 0x1E, 0, TILE_SOLID2, 0x00, 100, 1},
        {"sprite 0 behind the background still hits", 0x1E, 0, TILE_SOLID2, 0x20, 100, 1},
        {"another sprite never hits", 0x1E, 1, TILE_SOLID2, 0x00, 100, 0},
        {"only at x 255: no hit", 0x1E, 0, TILE_LAST_COL, 0x00, 248, 0},
        {"at x 254: hit", 0x1E, 0, TILE_COL6, 0x00, 248, 1},
        {"background off: no hit", 0x14, 0, TILE_SOLID2, 0x00, 100, 0},
        {"transparent sprite pixels: no hit", 0x1E, 0, TILE_EMPTY, 0x00, 100, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        memset(ppu.oam, 0xFF, sizeof ppu.oam);
        ppu.status = 0;
        ppu.mask = c.mask;
        set_sprite(c.sprite, 29, c.tile, c.attributes, c.x);
        ppu.v = 0x2060; // coarse Y 3, fine Y 2
        ppu_render_scanline(30);
        EXPECT_EQ(ppu.status, c.hit ? 0x40 : 0x00);
    }
}

TEST_F(Render, BackgroundOffSpritesOn)
{
    fill_row(0, 3, TILE_SOLID1);
    ppu.mask = 0x16;
    set_sprite(0, 29, TILE_SOLID2, 0x20, 100); // behind the background
    ppu.v = 0x2060;
    ppu_render_scanline(30);
    EXPECT_EQ(row(30)[50], BACKDROP);
    EXPECT_EQ(row(30)[100], sprite_colour(0, 2));
    EXPECT_EQ(ppu.status, 0x00);
}

TEST_F(Render, Greyscale)
{
    // Palette entries with low bits set everywhere.
    for (int i = 0; i < 32; i++)
        ppu.palette_ram[i] = (uint8_t)(0x0F + (i & 3) * 0x10);
    ppu.palette_ram[0] = 0x2D;
    fill_row(0, 0, TILE_COLUMNS);
    set_sprite(0, 0, TILE_SOLID3, 0x01, 40);
    ppu.mask = 0x1F;
    ppu.v = 0x1000; // fine Y 1
    ppu_render_scanline(1);
    EXPECT_EQ(row(1)[0], 0x20);                 // backdrop 0x2D
    EXPECT_EQ(row(1)[1], 0x10);                 // entry 1: 0x1F
    EXPECT_EQ(row(1)[3], 0x30);                 // entry 3: 0x3F
    EXPECT_EQ(row(1)[40], 0x30);                // entry 0x17: 0x3F
    for (int x = 0; x < 256; x++)
        ASSERT_EQ(row(1)[x] & 0x0F, 0) << x;
    ppu.mask = 0x1E;
    ppu_render_scanline(1);
    EXPECT_EQ(row(1)[1], 0x1F);
}

TEST_F(Render, ChrRomThroughBankRegisters)
{
    // An image with 16 KB of CHR ROM: 1 KB bank b filled with tiles whose
    // every pixel is 1 + (b % 3); R2 selects the bank seen at $1000.
    Bytes rom = ines_image(2, 2);
    uint8_t* chr = rom.data() + ines_chr_offset(rom);
    for (int b = 0; b < 16; b++) {
        int pixel = 1 + (b % 3);
        for (int i = 0; i < 1024; i++)
            chr[b * 1024 + i] = (uint8_t)(((i & 8) ? (pixel >> 1) : (pixel & 1)) ? 0xFF : 0x00);
    }
    core_test_reset();
    ASSERT_EQ(cart_load(rom.data(), (int32_t)rom.size()), 1);
    core_power_on();
    for (int i = 0; i < 32; i++)
        ppu.palette_ram[i] = (uint8_t)(0x20 + i);
    memset(ppu.oam, 0xFF, sizeof ppu.oam);
    ppu.mask = 0x1E;
    ppu.ctrl = 0x18; // background and sprites from $1000
    set_sprite(0, 9, 0x00, 0x00, 200);
    for (uint8_t bank : {4, 5, 0x86}) { // 0x86 wraps to 6
        SCOPED_TRACE(bank);
        mmc3.bank_regs[2] = bank;
        mapper_update_banks();
        ppu_render_scanline(10);
        int pixel = 1 + ((bank % 16) % 3);
        EXPECT_EQ(row(10)[0], bg_colour(0, pixel));
        EXPECT_EQ(row(10)[200], sprite_colour(0, pixel));
    }
}

} // namespace
