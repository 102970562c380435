// Scanline renderer: one whole line of the picture at dot 256 of that line.
//
// The line is produced in one pass from the picture unit's state at that
// instant: 33 background tiles read from the scroll address v (the 33rd
// covers what fine X scrolls in at the right edge), the sprite evaluation
// (at most 8 sprites per line, in OAM order), at most 8 sprite fetches, then
// greyscale. There is no per-dot fetch pipeline, so a register change before
// dot 256 applies to the whole line and one after it to the next line.
// Pattern bytes come through the MMC3's precomputed CHR windows. Colour
// emphasis is not modelled.
//
// Background pixels are worked out eight at a time, one byte lane per pixel.
// Sprite evaluation usually comes from per-line lists built once per OAM
// content (a cache, checked against OAM on every line). Working data lives
// in small stack arrays; nothing allocates.
#include "core_internal.h"

#include <string.h>

uint8_t frame_buffer[FRAME_HEIGHT * FRAME_WIDTH];

enum {
    TILES_PER_LINE = 33,
    MAX_LINE_SPRITES = 8
};

// Pattern byte b spread into eight byte masks: byte c (bits 8c to 8c + 7)
// is 0xFF when pixel column c (bit 7 - c of b) is set, else 0.
struct PatternSpread {
    uint64_t row[256];
};

static constexpr PatternSpread render_make_spread()
{
    PatternSpread table = {};
    for (int b = 0; b < 256; b++) {
        uint64_t v = 0;
        for (int c = 0; c < 8; c++)
            v |= (uint64_t)(((b >> (7 - c)) & 1) * 0xFF) << (8 * c);
        table.row[b] = v;
    }
    return table;
}

static constexpr PatternSpread render_spread = render_make_spread();

// Per-line sprite lists, worked out from one copy of OAM. Only a cache: it is
// checked against the live OAM and sprite height before every use, so it
// needs no reset and never changes what is drawn.
struct SpriteLines {
    uint8_t oam[256];                               // the OAM the lists belong to
    int32_t height;                                 // 8 or 16; 0 before first use
    int32_t built;                                  // lists below match oam
    uint8_t count[FRAME_HEIGHT];                    // entries selected per line, at most 8
    uint8_t overflow[FRAME_HEIGHT];                 // a ninth entry is on the line
    uint8_t entry[FRAME_HEIGHT][MAX_LINE_SPRITES];  // selected OAM entry numbers, in OAM order
};
static SpriteLines render_sprite_lines;

static uint8_t render_pattern(uint16_t p)
{
    return mmc3.chr_windows[(p >> 10) & 7][p & 0x3FF];
}

// Each of the four background palettes as byte lanes, set up so that a
// pixel with pattern masks L (low bit) and H (high bit) gets
// base ^ (L & d1) ^ (H & d2) ^ (L & H & d3): the backdrop for pixel 0, the
// palette's entries 1-3 for pixels 1-3.
struct PaletteLanes {
    uint64_t base, d1, d2, d3;
};

// The four background palettes as lanes, worked out again only when the
// palette has changed since the last line (a cache: it is checked against
// the live palette on every line).
struct LaneCache {
    uint8_t palette[16]; // the background palettes the lanes were made from
    int32_t built;
    PaletteLanes lanes[4];
};
static LaneCache render_lane_cache;

static const PaletteLanes* render_palette_lanes()
{
    LaneCache* c = &render_lane_cache;
    if (c->built && memcmp(c->palette, ppu.palette_ram, sizeof c->palette) == 0)
        return c->lanes;
    memcpy(c->palette, ppu.palette_ram, sizeof c->palette);
    const uint64_t ones = 0x0101010101010101ull;
    for (int g = 0; g < 4; g++) {
        const uint8_t* p = ppu.palette_ram + 4 * g;
        uint64_t c0 = ones * ppu.palette_ram[0];
        uint64_t c1 = ones * p[1], c2 = ones * p[2], c3 = ones * p[3];
        c->lanes[g].base = c0;
        c->lanes[g].d1 = c1 ^ c0;
        c->lanes[g].d2 = c2 ^ c0;
        c->lanes[g].d3 = c3 ^ c2 ^ c1 ^ c0;
    }
    c->built = 1;
    return c->lanes;
}

// One background tile's eight pixels from its pattern row: colours and
// opaque flags (0xFF), eight byte lanes stored at once (lane c is pixel c,
// which needs a little-endian host, as both targets are).
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the renderer stores byte lanes in little-endian order"
#endif
static inline void render_tile(const uint8_t* pattern, const PaletteLanes& lane, uint8_t* colours,
                               uint8_t* opaque)
{
    uint64_t low = render_spread.row[pattern[0]];
    uint64_t high = render_spread.row[pattern[8]];
    uint64_t colour = lane.base ^ (low & lane.d1) ^ (high & lane.d2) ^ (low & high & lane.d3);
    uint64_t any = low | high;
    memcpy(colours, &colour, 8);
    memcpy(opaque, &any, 8);
}

// The 33 background tiles, tile k at [8k .. 8k + 7]: each pixel's colour
// (backdrop where the pattern pixel is 0) and whether it is opaque (0xFF).
// Screen pixel x is at [x + fine_x]; with fine_x 0 the 33rd tile would lie
// wholly beyond the right edge and is left out.
//
// Within one line only coarse X and the horizontal name-table bit of the
// scroll address move, so the two 1 KB name tables the line can reach, its
// tile row and its attribute row are found once, by the mirroring.
static void render_background_tiles(uint8_t* colours, uint8_t* opaque)
{
    const uint16_t v = ppu.v;
    const int coarse_y = (v >> 5) & 31;
    const int y_shift = (coarse_y & 2) << 1; // bottom half of a 32x32 attribute area
    const uint8_t* tables[2]; // by the horizontal name-table bit
    for (int h = 0; h < 2; h++) {
        int page = mmc3.mirroring ? (v >> 11) & 1 : h; // horizontal: bit 11 picks; vertical: bit 10
        tables[h] = ppu.nametable_ram + 0x400 * page;
    }
    const PaletteLanes* lanes = render_palette_lanes();
    // A pattern row: tile t of the background's 4 KB half lies in 1 KB
    // window t >> 6 at (t & 63) * 16, plus fine Y; its high byte 8 further
    // on, in the same window.
    const uint8_t* rows[4];
    for (int w = 0; w < 4; w++)
        rows[w] = mmc3.chr_windows[((ppu.ctrl & 0x10) ? 4 : 0) + w] + ((v >> 12) & 7);
    const int tile_row = coarse_y * 32;
    const int attribute_row = 0x3C0 + (coarse_y >> 2) * 8;
    int coarse_x = v & 31;
    int h = (v >> 10) & 1;
    int left = ppu.fine_x ? TILES_PER_LINE : TILES_PER_LINE - 1; // without fine X the 33rd is all off the edge
    while (left > 0) {
        // the tiles up to the right edge of this name table, then on into
        // the other horizontal one
        const uint8_t* names = tables[h] + tile_row;
        const uint8_t* attributes = tables[h] + attribute_row;
        const int end = coarse_x + left < 32 ? coarse_x + left : 32;
        left -= end - coarse_x;
        // the palette of each pair of columns (an even column and the next),
        // two to an attribute byte
        const PaletteLanes* pair_lanes[16];
        for (int a = coarse_x >> 2; a <= (end - 1) >> 2; a++) {
            int attribute = attributes[a] >> y_shift;
            pair_lanes[2 * a] = lanes + (attribute & 3);
            pair_lanes[2 * a + 1] = lanes + ((attribute >> 2) & 3);
        }
        for (int x = coarse_x; x < end; x++) {
            int tile = names[x];
            render_tile(rows[tile >> 6] + ((tile & 63) << 4), *pair_lanes[x >> 1], colours, opaque);
            colours += 8;
            opaque += 8;
        }
        coarse_x = 0;
        h ^= 1;
    }
}

// Evaluation the direct way: the first eight OAM entries on the line, in
// OAM order (a sprite at Y covers lines Y + 1 to Y + height); overflow when
// one more entry after the eighth is on the line.
static int render_scan_oam(int line, int height, uint8_t* selected, int* overflow)
{
    int count = 0;
    int n = 0;
    for (; n < 64 && count < MAX_LINE_SPRITES; n++) {
        if ((unsigned)(line - 1 - ppu.oam[4 * n]) < (unsigned)height)
            selected[count++] = (uint8_t)n;
    }
    *overflow = 0;
    if (count == MAX_LINE_SPRITES) {
        for (; n < 64; n++) {
            if ((unsigned)(line - 1 - ppu.oam[4 * n]) < (unsigned)height) {
                *overflow = 1;
                break;
            }
        }
    }
    return count;
}

// The same evaluation for all 240 lines at once, from one pass over OAM.
static void render_build_sprite_lines()
{
    SpriteLines* c = &render_sprite_lines;
    memset(c->count, 0, sizeof c->count);
    memset(c->overflow, 0, sizeof c->overflow);
    for (int n = 0; n < 64; n++) {
        int first = c->oam[4 * n] + 1;
        for (int line = first; line < first + c->height && line < FRAME_HEIGHT; line++) {
            if (c->count[line] < MAX_LINE_SPRITES)
                c->entry[line][c->count[line]++] = (uint8_t)n;
            else
                c->overflow[line] = 1;
        }
    }
    c->built = 1;
}

// Games mostly fill OAM once per frame, so the per-line lists are built once
// OAM has been seen unchanged on two consecutive rendered lines and then
// used until OAM or the sprite height changes; while OAM keeps changing,
// each line scans it directly. Both give the same lists.
static int render_evaluate_sprites(int line, int height, uint8_t* selected, int* overflow)
{
    SpriteLines* c = &render_sprite_lines;
    if (c->height != height || memcmp(c->oam, ppu.oam, sizeof c->oam) != 0) {
        memcpy(c->oam, ppu.oam, sizeof c->oam);
        c->height = height;
        c->built = 0;
        return render_scan_oam(line, height, selected, overflow);
    }
    if (!c->built)
        render_build_sprite_lines();
    memcpy(selected, c->entry[line], MAX_LINE_SPRITES);
    *overflow = c->overflow[line];
    return c->count[line];
}

static void render_sprites(int line, uint8_t* row, const uint8_t* opaque)
{
    int height = (ppu.ctrl & 0x20) ? 16 : 8;
    uint8_t selected[MAX_LINE_SPRITES];
    int overflow = 0;
    int count = render_evaluate_sprites(line, height, selected, &overflow);
    if (overflow)
        ppu.status |= 0x20; // sprite overflow
    if (count == 0)
        return;

    uint8_t claimed[FRAME_WIDTH];
    memset(claimed, 0, sizeof claimed);
    int show_left = (ppu.mask & 0x04) != 0;
    for (int i = 0; i < count; i++) {
        const uint8_t* entry = ppu.oam + 4 * selected[i];
        int y = entry[0];
        int tile = entry[1];
        int attributes = entry[2];
        int x0 = entry[3];
        int r = line - 1 - y;
        if (attributes & 0x80) // vertical flip
            r = (int)height - 1 - r;
        uint16_t address;
        if (height == 16)
            address = (uint16_t)(((tile & 1) ? 0x1000 : 0x0000) + (tile & 0xFE) * 16 + (r & 7) +
                                 (r > 7 ? 16 : 0));
        else
            address = (uint16_t)(((ppu.ctrl & 0x08) ? 0x1000 : 0x0000) + tile * 16 + r);
        int low = render_pattern(address);
        int high = render_pattern((uint16_t)(address + 8));
        uint8_t palette = (uint8_t)(0x10 + (attributes & 3) * 4);
        int hit_check = selected[i] == 0;
        for (int k = 0; k < 8 && x0 + k < FRAME_WIDTH; k++) {
            int x = x0 + k;
            int bit = (attributes & 0x40) ? k : 7 - k; // horizontal flip
            int pixel = (((high >> bit) & 1) << 1) | ((low >> bit) & 1);
            if (pixel == 0)
                continue;
            if (x < 8 && !show_left)
                continue; // hidden: no pixel, no claim, no hit
            if (hit_check && opaque[x] && x != 255)
                ppu.status |= 0x40; // sprite-0 hit
            if (claimed[x])
                continue;
            claimed[x] = 1;
            if ((attributes & 0x20) && opaque[x])
                continue; // behind an opaque background pixel
            row[x] = ppu.palette_ram[palette + pixel];
        }
    }
}

void ppu_render_scanline(int line)
{
    uint8_t* row = frame_buffer + line * FRAME_WIDTH;
    if (!(ppu.mask & 0x18)) { // rendering off: backdrop, no greyscale
        memset(row, ppu.palette_ram[0], FRAME_WIDTH);
        return;
    }

    // 33 tiles of 8 pixels: the 256 shown start fine_x pixels in.
    uint8_t colours[TILES_PER_LINE * 8];
    uint8_t opaque_tiles[TILES_PER_LINE * 8];
    uint8_t backdrop = ppu.palette_ram[0];
    const uint8_t* opaque = opaque_tiles;
    if (ppu.mask & 0x08) {
        // Without fine X the 32 tiles are the row itself.
        uint8_t* tiles = ppu.fine_x ? colours : row;
        render_background_tiles(tiles, opaque_tiles);
        opaque = opaque_tiles + ppu.fine_x;
        if (!(ppu.mask & 0x02)) { // background hidden in the leftmost 8 pixels
            memset(tiles + ppu.fine_x, backdrop, 8);
            memset(opaque_tiles + ppu.fine_x, 0, 8);
        }
        if (tiles != row)
            memcpy(row, colours + ppu.fine_x, FRAME_WIDTH);
    } else {
        memset(row, backdrop, FRAME_WIDTH);
        memset(opaque_tiles, 0, FRAME_WIDTH);
    }

    if (ppu.mask & 0x10)
        render_sprites(line, row, opaque);

    if (ppu.mask & 0x01) { // greyscale
        for (int x = 0; x < FRAME_WIDTH; x++)
            row[x] &= 0x30;
    }
}
