// artgen: paints the programs' pictures procedurally and writes them as the
// files the builds embed or reference:
//   game_icon.rgba   64 x 64 RGBA, the game program's window and menu icon
//   setup_icon.rgba  112 x 112 RGBA, the setup program's window icon
//   backdrop.rgb     1024 x 576 RGB, the setup program's backdrop
//   qlbk-N.png, setup-N.png (N = 16, 24, 32, 48, 64, 128, 256) and
//   qlbk.ico, setup.ico: the Windows icon groups (PNG-compressed entries)
//
// The art: a sunny tile with a brook winding through green hills and a bright
// quill feather across it (the setup's icon adds a green download badge), and
// a wide landscape for the backdrop whose upper left stays a calm deep sky
// for the title and whose middle, under the setup's card, stays smooth.
//
// Shapes are signed-distance functions sampled on a grid of sub-pixels, so
// every size is drawn from the same description. Everything is plain float
// arithmetic with fixed inputs: the output is the same on every run.
// Usage: artgen OUTDIR
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

struct Rgba {
    float r, g, b, a; // straight colour 0-1, opacity 0-1
};

static float art_clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

static float art_smooth(float e0, float e1, float v)
{
    float t = art_clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

static Rgba art_hex(unsigned rgb)
{
    Rgba c = {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f,
              (rgb & 0xFF) / 255.0f, 1.0f};
    return c;
}

static Rgba art_mix(Rgba a, Rgba b, float t)
{
    Rgba c = {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
              a.a + (b.a - a.a) * t};
    return c;
}

// Paints colour c with coverage k over dst (straight alpha, source-over).
static void art_over(Rgba* dst, Rgba c, float k)
{
    float a = art_clamp(c.a * k, 0.0f, 1.0f);
    if (a <= 0.0f)
        return;
    float oa = a + dst->a * (1.0f - a);
    dst->r = (c.r * a + dst->r * dst->a * (1.0f - a)) / oa;
    dst->g = (c.g * a + dst->g * dst->a * (1.0f - a)) / oa;
    dst->b = (c.b * a + dst->b * dst->a * (1.0f - a)) / oa;
    dst->a = oa;
}

// Coverage of a signed distance (negative inside) at an edge softness of px.
static float art_cov(float d, float px)
{
    return art_clamp(0.5f - d / px, 0.0f, 1.0f);
}

static float art_circle(float x, float y, float cx, float cy, float r)
{
    return sqrtf((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
}

static float art_round_box(float x, float y, float x0, float y0, float x1, float y1, float r)
{
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
    float qx = fabsf(x - cx) - hx, qy = fabsf(y - cy) - hy;
    float ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
    float inside = qx > qy ? qx : qy;
    return sqrtf(ox * ox + oy * oy) + (inside < 0 ? inside : 0) - r;
}

// Small deterministic hash for scattering flowers and sparkles.
static float art_hash(int n)
{
    unsigned h = (unsigned)n * 0x9E3779B1u;
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    return (h & 0xFFFFFF) / 16777216.0f;
}

// ---- the feather ----------------------------------------------------------

// A feather along the axis from its quill end (nx, ny) to its tip (tx, ty),
// curving to one side by bend, with a vane of half-width wide (in axis
// lengths). The vane's colour runs from base at the quill end over middle to
// tip. nib adds a steel pen nib at the quill end; detail 0 leaves out barbs
// and notches for the smallest icons.
struct Feather {
    float nx, ny, tx, ty;
    float bend, wide;
    unsigned base, middle, tip, outline;
    int nib;
    int detail;
};

static void art_feather(Rgba* out, const Feather* f, float x, float y, float px)
{
    float ax = f->tx - f->nx, ay = f->ty - f->ny;
    float len = sqrtf(ax * ax + ay * ay);
    float ux = ax / len, uy = ay / len; // along the axis
    float vx = -uy, vy = ux;            // across it
    float lx = x - f->nx, ly = y - f->ny;
    float u = (lx * ux + ly * uy) / len;  // 0 at the quill end, 1 at the tip
    float v = (lx * vx + ly * vy) / len;  // across, in axis lengths
    v -= f->bend * u * (1.0f - u);        // the shaft's gentle curve
    float pxu = px / len;                 // one pixel in axis lengths
    float av = fabsf(v);

    // Vane outline: a soft start above the bare quill, long even sides, a
    // rounded tip; one side a little narrower, as real vanes are.
    float half = 0.0f;
    if (u > 0.2f && u < 1.0f) {
        float rise = art_smooth(0.2f, 0.46f, u);
        float round = u > 0.68f ? sqrtf(art_clamp(1.0f - ((u - 0.68f) / 0.32f) * ((u - 0.68f) / 0.32f), 0.0f, 1.0f)) : 1.0f;
        half = f->wide * (0.35f + 0.65f * rise) * round * (v < 0 ? 0.82f : 1.0f);
        if (u < 0.46f)
            half *= rise;
    }
    // Barb coordinate: constant along one barb, which sweeps from the shaft
    // out toward the tip.
    float barb = u - av * 1.1f;
    float vane_d = av - half;
    if (f->detail && half > 0.0f) {
        // Two notches where barbs have parted, open at the edge.
        const float cuts[2] = {v > 0 ? 0.5f : 0.6f, v > 0 ? 0.76f : 0.84f};
        for (int k = 0; k < 2; k++) {
            float depth = av / half; // 0 at the shaft, 1 at the edge
            float open = 0.02f * art_smooth(0.5f, 1.0f, depth);
            float cut = open - fabsf(barb - cuts[k] + 0.12f);
            if (depth > 0.5f)
                vane_d = vane_d > cut ? vane_d : cut;
        }
    }
    if (u <= 0.2f || u >= 1.0f)
        vane_d = 1.0f;
    float shaft_half = (f->detail ? 0.014f : 0.022f) * (1.25f - 0.9f * u);
    float shaft_d = av - shaft_half;
    if (u < 0.0f || u > 0.97f)
        shaft_d = 1.0f;
    float nib_d = 1.0f;
    if (f->nib && u < 0.12f && u > -0.12f) {
        float t = (u + 0.12f) / 0.24f;
        nib_d = av - 0.04f * sqrtf(t);
    }
    float outline_w = (f->detail ? 1.4f : 1.0f) * pxu;
    float body_d = vane_d < shaft_d ? vane_d : shaft_d;
    body_d = body_d < nib_d ? body_d : nib_d;

    art_over(out, art_hex(f->outline), art_cov(body_d - outline_w, pxu));
    if (vane_d < outline_w) {
        float t = art_clamp((u - 0.2f) / 0.8f, 0.0f, 1.0f);
        Rgba c = t < 0.5f ? art_mix(art_hex(f->base), art_hex(f->middle), t * 2.0f)
                          : art_mix(art_hex(f->middle), art_hex(f->tip), (t - 0.5f) * 2.0f);
        float edge = half > 0 ? art_clamp(av / half, 0.0f, 1.0f) : 0.0f;
        c = art_mix(c, art_hex(0xFFFFFF), (1.0f - edge) * 0.3f * (v > 0 ? 1.0f : 0.6f));
        if (f->detail) {
            float s = barb * 46.0f;
            float stripe = fabsf(s - floorf(s) - 0.5f);
            c = art_mix(c, art_hex(f->outline), art_smooth(0.3f, 0.5f, stripe) * 0.22f * edge);
        }
        art_over(out, c, art_cov(vane_d, pxu));
    }
    if (shaft_d < outline_w)
        art_over(out, art_hex(v > 0 ? 0xFFFDF4 : 0xF6E2BC), art_cov(shaft_d, pxu));
    if (nib_d < outline_w) {
        Rgba c = art_mix(art_hex(0x2B3A67), art_hex(0x9AAAD8), art_clamp(0.5f + v * 20.0f, 0.0f, 1.0f));
        art_over(out, c, art_cov(nib_d, pxu));
    }
}

// ---- the icons --------------------------------------------------------------

// One point of an icon in unit coordinates (x right, y down, 0..1). kind 0 is
// the game's icon, 1 the setup's; small (16-24 pixels) simplifies the detail.
static Rgba art_icon_point(int kind, float x, float y, float px, int small)
{
    Rgba out = {0, 0, 0, 0};
    float tile = art_round_box(x, y, 0.03f, 0.03f, 0.97f, 0.97f, 0.22f);
    if (tile > px)
        return out;
    // Sky: deep azure above, pale near the hills; the setup's is a warm dawn.
    Rgba sky_top = art_hex(kind == 0 ? 0x2F8CEB : 0x3A7BE0);
    Rgba sky_low = art_hex(kind == 0 ? 0x9EE3FF : 0xFFD9A0);
    Rgba c = art_mix(sky_top, sky_low, art_smooth(0.05f, 0.7f, y));
    // Sun with its glow, upper left.
    float sun = art_circle(x, y, 0.3f, 0.3f, 0.13f);
    c = art_mix(c, art_hex(0xFFF4B0), art_smooth(0.22f, 0.0f, sun) * 0.55f);
    if (!small) {
        float ang = atan2f(y - 0.3f, x - 0.3f);
        float ray = cosf(ang * 9.0f);
        float r = sqrtf((x - 0.3f) * (x - 0.3f) + (y - 0.3f) * (y - 0.3f));
        if (r > 0.16f && r < 0.25f)
            c = art_mix(c, art_hex(0xFFE680), art_smooth(0.55f, 0.85f, ray) * art_smooth(0.25f, 0.17f, r) * 0.8f);
    }
    {
        Rgba s = art_mix(art_hex(0xFFE24A), art_hex(0xFFB627), art_smooth(0.18f, 0.42f, y));
        art_over(&c, s, art_cov(sun, px));
    }
    // Hills: a pale far ridge and a bright near one.
    float far = 0.64f + 0.05f * sinf(x * 7.0f + 0.6f) - 0.03f * x;
    float nearh = 0.76f + 0.06f * sinf(x * 5.0f + 2.4f);
    art_over(&c, art_hex(0x8FE06A), art_cov(far - y, px));
    art_over(&c, art_mix(art_hex(0x43C25A), art_hex(0x2A9A48), art_smooth(0.75f, 1.0f, y)),
             art_cov(nearh - y, px));
    // The brook: winds down from the far ridge to the bottom edge, widening.
    if (y > 0.6f) {
        float t = (y - 0.6f) / 0.4f;
        float centre = 0.72f - 0.1f * sinf(t * 3.4f) + 0.05f * t;
        float half = 0.012f + 0.11f * t * t + 0.02f * t;
        float d = fabsf(x - centre) - half;
        Rgba w = art_mix(art_hex(0x5CC8FA), art_hex(0x2E8FE0), t);
        art_over(&c, w, art_cov(d, px));
        if (!small) {
            float hl = fabsf(x - centre + half * 0.25f) - half * 0.22f;
            art_over(&c, art_hex(0xD8F6FF), art_cov(hl, px) * art_smooth(0.2f, 0.6f, t) * 0.8f);
        }
    }
    // The feather, nib at the lower left, tip at the upper right.
    Feather f = {0.16f, 0.88f, 0.9f, 0.12f, 0.12f, 0.15f, 0xFFD23F, 0xFF7B39, 0xE0356E,
                 0x7A1F3D, 1, small ? 0 : 1};
    if (kind == 1) {
        f.nx = 0.14f; f.ny = 0.80f; f.tx = 0.86f; f.ty = 0.10f;
    }
    art_feather(&c, &f, x, y, px);
    // The setup's badge: a green disc with a white arrow into a tray.
    if (kind == 1) {
        float bx = 0.72f, by = 0.72f;
        float disc = art_circle(x, y, bx, by, 0.2f);
        art_over(&c, art_hex(0xFFFFFF), art_cov(disc - 0.025f, px));
        Rgba g = art_mix(art_hex(0x4CD964), art_hex(0x1E9E4A), art_smooth(0.55f, 0.9f, y));
        art_over(&c, g, art_cov(disc, px));
        float stem = art_round_box(x, y, bx - 0.03f, by - 0.12f, bx + 0.03f, by + 0.02f, 0.01f);
        // Arrow head: a triangle pointing down.
        float hx = fabsf(x - bx), hy = y - (by - 0.01f);
        float head = (hx * 0.8f + hy * 0.6f) - 0.06f;
        if (hy < 0)
            head = head > -hy ? head : -hy;
        float tray = art_round_box(x, y, bx - 0.11f, by + 0.09f, bx + 0.11f, by + 0.125f, 0.015f);
        float arrow = stem < head ? stem : head;
        art_over(&c, art_hex(0xFFFFFF), art_cov(arrow, px));
        art_over(&c, art_hex(0xFFFFFF), art_cov(tray, px));
    }
    // A thin darker rim and a soft inner highlight at the top edge of the tile.
    art_over(&c, art_hex(kind == 0 ? 0x1B4F9C : 0x2C4A8C), art_cov(-tile - px * 1.2f, px) * 0.85f);
    c.a *= art_cov(tile, px);
    return c;
}

// Renders an icon at size x size with n x n sub-pixels per pixel into RGBA bytes.
static void art_icon(int kind, int size, uint8_t* rgba)
{
    int n = size <= 64 ? 8 : 4;
    float px = 1.0f / size;
    int small = size <= 24;
    for (int yy = 0; yy < size; yy++) {
        for (int xx = 0; xx < size; xx++) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < n; sy++) {
                for (int sx = 0; sx < n; sx++) {
                    float x = (xx + (sx + 0.5f) / n) / size;
                    float y = (yy + (sy + 0.5f) / n) / size;
                    Rgba c = art_icon_point(kind, x, y, px / n * 1.5f, small);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            uint8_t* o = rgba + (yy * size + xx) * 4;
            if (a <= 0.0f) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            o[0] = (uint8_t)lroundf(art_clamp(r / a, 0, 1) * 255.0f);
            o[1] = (uint8_t)lroundf(art_clamp(g / a, 0, 1) * 255.0f);
            o[2] = (uint8_t)lroundf(art_clamp(b / a, 0, 1) * 255.0f);
            o[3] = (uint8_t)lroundf(art_clamp(a / (n * n), 0, 1) * 255.0f);
        }
    }
}

// ---- the backdrop -------------------------------------------------------------

enum { BACKDROP_W = 1024, BACKDROP_H = 576 };

static float art_cloud(float x, float y, float cx, float cy, float s)
{
    float d = art_circle(x, y, cx, cy, 26 * s);
    float e;
    e = art_circle(x, y, cx - 30 * s, cy + 8 * s, 18 * s); d = d < e ? d : e;
    e = art_circle(x, y, cx + 32 * s, cy + 6 * s, 20 * s); d = d < e ? d : e;
    e = art_circle(x, y, cx + 10 * s, cy - 14 * s, 20 * s); d = d < e ? d : e;
    e = art_round_box(x, y, cx - 50 * s, cy + 6 * s, cx + 54 * s, cy + 26 * s, 10 * s);
    d = d < e ? d : e;
    return d;
}

// The brook's course on the backdrop: its centre and half-width on row y,
// from the far ridge (row 430) down to the bottom edge.
static const float BROOK_TOP = 430.0f;

static void art_brook(float y, float* centre, float* half)
{
    float t = art_clamp((y - BROOK_TOP) / (BACKDROP_H - BROOK_TOP), 0.0f, 1.0f);
    *centre = 610.0f - 140.0f * t + 55.0f * sinf(t * 5.5f);
    *half = 3.0f + 70.0f * t * t + 18.0f * t;
}

static Rgba art_backdrop_point(float x, float y)
{
    const float px = 1.0f;
    // Sky: deep calm azure at the top (where the title sits), brightening to a
    // soft turquoise and a warm glow at the horizon.
    Rgba c = art_mix(art_hex(0x1E5FC4), art_hex(0x4FA6EE), art_smooth(0.0f, 300.0f, y));
    c = art_mix(c, art_hex(0xA8E6FF), art_smooth(220.0f, 420.0f, y));
    c = art_mix(c, art_hex(0xFFE9A8), art_smooth(340.0f, 450.0f, y) * 0.8f);
    // The sun, upper right, with a broad glow and slow rays.
    float sx = 790.0f, sy = 72.0f;
    float r = sqrtf((x - sx) * (x - sx) + (y - sy) * (y - sy));
    c = art_mix(c, art_hex(0xFFF3B8), art_smooth(260.0f, 40.0f, r) * 0.55f);
    float ang = atan2f(y - sy, x - sx);
    float ray = art_smooth(0.6f, 0.9f, cosf(ang * 12.0f + 0.3f));
    c = art_mix(c, art_hex(0xFFF6C8), ray * art_smooth(300.0f, 60.0f, r) * art_smooth(40.0f, 70.0f, r) * 0.22f);
    art_over(&c, art_mix(art_hex(0xFFE45C), art_hex(0xFFB52E), art_smooth(20.0f, 100.0f, y)),
             art_cov(r - 44.0f, px));
    art_over(&c, art_hex(0xFFF7C2), art_cov(art_circle(x, y, sx - 12, sy - 14, 16), px) * 0.45f);
    // Clouds: kept off the title, the music button and the card's middle.
    struct { float x, y, s; } clouds[5] = {
        {735, 158, 0.75f}, {1000, 150, 1.0f}, {-18, 330, 1.0f}, {1045, 300, 0.9f}, {-10, 40, 0.6f}};
    for (int i = 0; i < 5; i++) {
        float d = art_cloud(x, y, clouds[i].x, clouds[i].y, clouds[i].s);
        float shade = art_smooth(clouds[i].y - 20 * clouds[i].s, clouds[i].y + 26 * clouds[i].s, y);
        Rgba w = art_mix(art_hex(0xFFFFFF), art_hex(0xCFE4F7), shade);
        art_over(&c, art_hex(0x2A6CC8), art_cov(art_cloud(x, y - 5, clouds[i].x + 4, clouds[i].y, clouds[i].s), 6.0f) * 0.12f);
        art_over(&c, w, art_cov(d, px) * 0.96f);
    }
    // Far blue-green ridge, then two green hills.
    float ridge = 420.0f + 18.0f * sinf(x * 0.011f + 1.0f) + 9.0f * sinf(x * 0.027f + 0.3f);
    art_over(&c, art_mix(art_hex(0x7CC7A0), art_hex(0x5DB58C), art_smooth(ridge, ridge + 60, y)),
             art_cov(ridge - y, px));
    float hill1 = 462.0f + 26.0f * sinf(x * 0.0075f + 2.2f) + 8.0f * sinf(x * 0.021f);
    art_over(&c, art_mix(art_hex(0x8EDB5E), art_hex(0x5DBE4A), art_smooth(hill1, hill1 + 90, y)),
             art_cov(hill1 - y, px));
    // The brook, from the far ridge to the bottom, widening toward us.
    const float top = BROOK_TOP;
    float centre, half;
    art_brook(y, &centre, &half);
    if (y > top - 2) {
        float t = art_clamp((y - top) / (BACKDROP_H - top), 0.0f, 1.0f);
        float d = fabsf(x - centre) - half;
        Rgba w = art_mix(art_hex(0x7FD8FF), art_hex(0x2D96E6), t);
        art_over(&c, art_hex(0xE8F7C8), art_cov(d - 4.0f - 6.0f * t, px) * art_smooth(top, top + 8, y));
        art_over(&c, w, art_cov(d, px) * art_smooth(top, top + 6, y));
        // Ripples: short light dashes across the water.
        float ripple = sinf(y * 0.55f + sinf(x * 0.05f) * 2.0f);
        float on = art_smooth(0.8f, 0.97f, ripple) * art_smooth(-half * 0.2f, -half * 0.6f, d) *
                   art_smooth(520.0f, 545.0f, y);
        art_over(&c, art_hex(0xE6FAFF), on * 0.7f * art_cov(d, px));
    }
    // Near hill in front, with flowers on it.
    float hill2 = 520.0f + 20.0f * sinf(x * 0.009f + 0.4f) + 6.0f * sinf(x * 0.031f + 1.7f);
    // The brook cuts through the near hill: the hill is drawn only beside it.
    {
        float gap = half + 10.0f - fabsf(x - centre); // positive over the water and its bank
        float k = art_cov(hill2 - y, px) * art_cov(gap, px);
        art_over(&c, art_mix(art_hex(0x4CC24E), art_hex(0x2F9E42), art_smooth(hill2, hill2 + 50, y)), k);
        if (k > 0.0f) {
            // Flowers: a loose scatter of five-petal blooms on a grid of cells.
            const unsigned petals[5] = {0xFF5E7E, 0xFFD43B, 0xFFFFFF, 0xC77DFF, 0xFF8C42};
            int gx = (int)floorf(x / 22.0f), gy = (int)floorf(y / 16.0f);
            for (int oy = -1; oy <= 1; oy++) {
                for (int ox = -1; ox <= 1; ox++) {
                    int cell = (gy + oy) * 97 + (gx + ox);
                    if (art_hash(cell * 3) > 0.55f)
                        continue;
                    float fx = (gx + ox) * 22.0f + art_hash(cell * 3 + 1) * 22.0f;
                    float fy = (gy + oy) * 16.0f + art_hash(cell * 3 + 2) * 16.0f;
                    float hy = 520.0f + 20.0f * sinf(fx * 0.009f + 0.4f) + 6.0f * sinf(fx * 0.031f + 1.7f);
                    if (fy < hy + 6.0f)
                        continue;
                    float size = 2.2f + 1.6f * art_smooth(520.0f, 576.0f, fy);
                    float rr = sqrtf((x - fx) * (x - fx) + (y - fy) * (y - fy));
                    float a = atan2f(y - fy, x - fx);
                    float petal = rr - size * (1.0f + 0.35f * cosf(a * 5.0f));
                    unsigned pc = petals[(int)(art_hash(cell * 7 + 5) * 5.0f) % 5];
                    art_over(&c, art_hex(pc), art_cov(petal, px) * k);
                    art_over(&c, art_hex(pc == 0xFFD43B ? 0xE86A1A : 0xFFE066),
                             art_cov(rr - size * 0.4f, px) * k);
                }
            }
        }
    }
    // A feather drifting on the breeze beside the title.
    Feather f = {545.0f, 150.0f, 700.0f, 40.0f, -0.16f, 0.16f, 0xFFD23F, 0xFF7B39, 0xE0356E,
                 0x8A2A48, 0, 1};
    art_feather(&c, &f, x, y, px);
    return c;
}

static void art_backdrop(uint8_t* rgb)
{
    const int n = 3;
    for (int yy = 0; yy < BACKDROP_H; yy++) {
        for (int xx = 0; xx < BACKDROP_W; xx++) {
            float r = 0, g = 0, b = 0;
            for (int sy = 0; sy < n; sy++) {
                for (int sx = 0; sx < n; sx++) {
                    Rgba c = art_backdrop_point(xx + (sx + 0.5f) / n, yy + (sy + 0.5f) / n);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            }
            uint8_t* o = rgb + (yy * BACKDROP_W + xx) * 3;
            o[0] = (uint8_t)lroundf(art_clamp(r / (n * n), 0, 1) * 255.0f);
            o[1] = (uint8_t)lroundf(art_clamp(g / (n * n), 0, 1) * 255.0f);
            o[2] = (uint8_t)lroundf(art_clamp(b / (n * n), 0, 1) * 255.0f);
        }
    }
}

// ---- files --------------------------------------------------------------------

static int art_write(const char* dir, const char* name, const uint8_t* data, size_t size)
{
    char path[1024];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    FILE* f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "artgen: cannot write %s\n", path);
        return 0;
    }
    int ok = fwrite(data, 1, size, f) == size;
    ok = (fclose(f) == 0) && ok;
    if (!ok)
        fprintf(stderr, "artgen: cannot write %s\n", path);
    return ok;
}

static void art_put32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Appends one PNG chunk to out at *used; returns the new length.
static size_t art_chunk(uint8_t* out, size_t used, const char* type, const uint8_t* data, uint32_t size)
{
    art_put32(out + used, size);
    memcpy(out + used + 4, type, 4);
    if (size)
        memcpy(out + used + 8, data, size);
    uLong crc = crc32(0L, out + used + 4, size + 4);
    art_put32(out + used + 8 + size, (uint32_t)crc);
    return used + 12 + size;
}

// Encodes size x size RGBA pixels as a PNG into out (capacity cap); returns its length or 0.
static size_t art_png(const uint8_t* rgba, int size, uint8_t* out, size_t cap)
{
    size_t raw_size = (size_t)size * (size * 4 + 1);
    uint8_t* raw = (uint8_t*)malloc(raw_size);
    uLongf packed_size = compressBound(raw_size);
    uint8_t* packed = (uint8_t*)malloc(packed_size);
    if (!raw || !packed || cap < packed_size + 64) {
        free(raw);
        free(packed);
        return 0;
    }
    for (int y = 0; y < size; y++) {
        raw[y * (size * 4 + 1)] = 0; // no filter
        memcpy(raw + y * (size * 4 + 1) + 1, rgba + y * size * 4, (size_t)size * 4);
    }
    int ok = compress2(packed, &packed_size, raw, raw_size, 9) == Z_OK;
    size_t used = 0;
    if (ok) {
        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        memcpy(out, signature, 8);
        uint8_t header[13];
        art_put32(header, (uint32_t)size);
        art_put32(header + 4, (uint32_t)size);
        header[8] = 8;  // bits per channel
        header[9] = 6;  // RGBA
        header[10] = 0; // deflate
        header[11] = 0; // adaptive filters
        header[12] = 0; // no interlace
        used = art_chunk(out, 8, "IHDR", header, 13);
        used = art_chunk(out, used, "IDAT", packed, (uint32_t)packed_size);
        used = art_chunk(out, used, "IEND", NULL, 0);
    }
    free(raw);
    free(packed);
    return used;
}

static const int icon_sizes[7] = {16, 24, 32, 48, 64, 128, 256};

// Writes the seven PNGs of one program's icon group and the .ico holding them.
static int art_icon_group(const char* dir, int kind, const char* stem)
{
    const size_t cap = 300000;
    uint8_t* ico = (uint8_t*)malloc(cap * 7 + 6 + 16 * 7);
    uint8_t* png = (uint8_t*)malloc(cap);
    uint8_t* rgba = (uint8_t*)malloc(256 * 256 * 4);
    int ok = ico && png && rgba;
    size_t ico_used = 6 + 16 * 7;
    if (ok) {
        ico[0] = 0; ico[1] = 0; // reserved
        ico[2] = 1; ico[3] = 0; // icon
        ico[4] = 7; ico[5] = 0; // image count
    }
    for (int i = 0; i < 7 && ok; i++) {
        int size = icon_sizes[i];
        art_icon(kind, size, rgba);
        size_t length = art_png(rgba, size, png, cap);
        char name[64];
        snprintf(name, sizeof name, "%s-%d.png", stem, size);
        ok = length > 0 && art_write(dir, name, png, length);
        if (!ok)
            break;
        uint8_t* e = ico + 6 + 16 * i;
        e[0] = (uint8_t)(size == 256 ? 0 : size);
        e[1] = e[0];
        e[2] = 0; e[3] = 0;
        e[4] = 1; e[5] = 0;  // planes
        e[6] = 32; e[7] = 0; // bits per pixel
        for (int b = 0; b < 4; b++) {
            e[8 + b] = (uint8_t)(length >> (8 * b));
            e[12 + b] = (uint8_t)(ico_used >> (8 * b));
        }
        memcpy(ico + ico_used, png, length);
        ico_used += length;
    }
    if (ok) {
        char name[64];
        snprintf(name, sizeof name, "%s.ico", stem);
        ok = art_write(dir, name, ico, ico_used);
    }
    free(ico);
    free(png);
    free(rgba);
    return ok;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: artgen OUTDIR\n");
        return 2;
    }
    const char* dir = argv[1];
    static uint8_t game_icon[64 * 64 * 4];
    static uint8_t setup_icon[112 * 112 * 4];
    static uint8_t backdrop[BACKDROP_W * BACKDROP_H * 3];
    art_icon(0, 64, game_icon);
    art_icon(1, 112, setup_icon);
    art_backdrop(backdrop);
    int ok = art_write(dir, "game_icon.rgba", game_icon, sizeof game_icon) &&
             art_write(dir, "setup_icon.rgba", setup_icon, sizeof setup_icon) &&
             art_write(dir, "backdrop.rgb", backdrop, sizeof backdrop) &&
             art_icon_group(dir, 0, "qlbk") && art_icon_group(dir, 1, "setup");
    return ok ? 0 : 1;
}
