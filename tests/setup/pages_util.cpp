// Shared helpers of the widget and page tests.
#include "pages_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hash.h"

// Pictures are prepared before anything is saved, and setup_plain_state runs last. The snapshot
// therefore holds the globals as they were before the test, and each test starts from the plain
// state.
void SetupDrawTest::SetUp()
{
    setup_prepare_pictures();
    // Canvas is copied as a struct: the pixels pointer and the sizes, not the pixel contents.
    // TearDown thus restores whichever buffer setup_canvas pointed to, even after a test points it
    // at a guarded canvas.
    saved.canvas = setup_canvas;
    saved.hover_x = hover_x;
    saved.hover_y = hover_y;
    saved.page = setup_page;
    saved.uninstall_mode = uninstall_mode;
    saved.music_on = music_on.load();
    saved.desktop_shortcut = desktop_shortcut;
    saved.start_menu_shortcut = start_menu_shortcut;
    saved.install_found = install_found;
    memcpy(saved.existing_install_dir, existing_install_dir, sizeof saved.existing_install_dir);
    saved.verdict = rom_verdict.verdict;
    memcpy(saved.verdict_lines, rom_verdict.lines, sizeof saved.verdict_lines);
    memcpy(saved.source_path, candidate_list.source_path, sizeof saved.source_path);
    memcpy(saved.folder, install_job.folder, sizeof saved.folder);
    saved.progress = install_job.progress.load();
    // The status text is read through install_get_status_text, matching the setter that restores
    // and clears it.
    install_get_status_text(saved.status_text, sizeof saved.status_text);
    memcpy(saved.error_text, install_job.error_text, sizeof saved.error_text);
    memcpy(saved.regions, setup_hit_regions, sizeof saved.regions);
    saved.region_count = setup_hit_count;
    setup_plain_state();
}

// setup_canvas is left alone; only the page state and the hit list are reset.
void setup_plain_state()
{
    hover_x = -1;
    hover_y = -1;
    setup_page = PagePickGame;
    uninstall_mode = 0;
    music_on.store(1);
    desktop_shortcut = 1;
    start_menu_shortcut = 1;
    install_found = 0;
    existing_install_dir[0] = 0;
    rom_verdict.verdict = 0;
    memset(rom_verdict.lines, 0, sizeof rom_verdict.lines);
    candidate_list.source_path[0] = 0;
    install_job.folder[0] = 0;
    install_job.progress.store(0.0f);
    install_set_status_text("");
    install_job.error_text[0] = 0;
    // The regions are zeroed as well as the count, so stale entries read as all-zero rather than
    // as an earlier frame's rectangles.
    memset(setup_hit_regions, 0, sizeof setup_hit_regions);
    setup_hit_count = 0;
}

// Mirrors SetUp field by field; a field added to SetupDrawState needs a line in both.
void SetupDrawTest::TearDown()
{
    setup_canvas = saved.canvas;
    hover_x = saved.hover_x;
    hover_y = saved.hover_y;
    setup_page = saved.page;
    uninstall_mode = saved.uninstall_mode;
    music_on.store(saved.music_on);
    desktop_shortcut = saved.desktop_shortcut;
    start_menu_shortcut = saved.start_menu_shortcut;
    install_found = saved.install_found;
    memcpy(existing_install_dir, saved.existing_install_dir, sizeof saved.existing_install_dir);
    rom_verdict.verdict = saved.verdict;
    memcpy(rom_verdict.lines, saved.verdict_lines, sizeof saved.verdict_lines);
    memcpy(candidate_list.source_path, saved.source_path, sizeof saved.source_path);
    memcpy(install_job.folder, saved.folder, sizeof saved.folder);
    install_job.progress.store(saved.progress);
    install_set_status_text(saved.status_text);
    memcpy(install_job.error_text, saved.error_text, sizeof saved.error_text);
    memcpy(setup_hit_regions, saved.regions, sizeof saved.regions);
    setup_hit_count = saved.region_count;
}

// Length of each guard band, in 32-bit words, on either side of the canvas.
enum { GUARD_WORDS = 4096 };
static const uint32_t GUARD_WORD = 0x5A5A5A5Au;

void guarded_setup_canvas_init(GuardedSetupCanvas* g, uint32_t fill)
{
    size_t inner = (size_t)SETUP_WIDTH * SETUP_HEIGHT;
    // The whole buffer is first filled with GUARD_WORD, then the inner part is overwritten with
    // fill. The layout is 4096 guard words, the canvas, then 4096 guard words, so canvas.pixels
    // starts at index 4096.
    g->memory.assign(inner + 2 * GUARD_WORDS, GUARD_WORD);
    for (size_t i = 0; i < inner; i++)
        g->memory[GUARD_WORDS + i] = fill;
    g->canvas.pixels = g->memory.data() + GUARD_WORDS;
    g->canvas.width = SETUP_WIDTH;
    g->canvas.height = SETUP_HEIGHT;
}

bool guarded_setup_canvas_intact(const GuardedSetupCanvas* g)
{
    size_t inner = (size_t)SETUP_WIDTH * SETUP_HEIGHT;
    // Both bands are checked in one pass: index i before the canvas and GUARD_WORDS + inner + i
    // after it. One changed word returns false.
    for (size_t i = 0; i < GUARD_WORDS; i++) {
        if (g->memory[i] != GUARD_WORD || g->memory[GUARD_WORDS + inner + i] != GUARD_WORD)
            return false;
    }
    return true;
}

void setup_canvas_fill(uint32_t colour)
{
    for (int i = 0; i < SETUP_WIDTH * SETUP_HEIGHT; i++)
        setup_canvas.pixels[i] = colour;
}

uint32_t setup_px(int x, int y)
{
    // Row-major with rows SETUP_WIDTH pixels long. x must lie in [0, SETUP_WIDTH) and y in [0,
    // SETUP_HEIGHT).
    return setup_canvas.pixels[y * SETUP_WIDTH + x];
}

uint64_t setup_canvas_hash()
{
    // The hash covers exactly SETUP_WIDTH * SETUP_HEIGHT pixels, so setup_canvas must be the
    // setup's size.
    return test_pixels_hash(setup_canvas.pixels, (size_t)SETUP_WIDTH * SETUP_HEIGHT);
}

int setup_count_colour(int x0, int y0, int x1, int y1, uint32_t colour)
{
    int n = 0;
    // Bounds are half-open: x1 <= x0 or y1 <= y0 gives 0.
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++)
            n += setup_px(x, y) == colour;
    }
    return n;
}

void setup_maybe_write_picture(const char* name)
{
    const char* dir = getenv("QLBK_SETUP_PICTURES");
    // An unset or empty variable writes nothing.
    if (!dir || !dir[0])
        return;
    char ppm[600], png[600];
    // snprintf cuts paths longer than 599 characters.
    snprintf(ppm, sizeof ppm, "%s/%s.ppm", dir, name);
    snprintf(png, sizeof png, "%s/%s.png", dir, name);
    FILE* f = fopen(ppm, "wb");
    if (!f) {
        fprintf(stderr, "could not write %s\n", ppm);
        return;
    }
    // Binary PPM header: width, height and 255 as the maximum per channel.
    fprintf(f, "P6 %d %d 255\n", SETUP_WIDTH, SETUP_HEIGHT);
    for (int i = 0; i < SETUP_WIDTH * SETUP_HEIGHT; i++) {
        uint32_t p = setup_canvas.pixels[i];
        // Bits 16-23, 8-15 and 0-7 become red, green and blue; the top byte is dropped.
        unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
        fwrite(rgb, 1, 3, f);
    }
    fclose(f);
    char command[2000];
    // The PPM is removed only when convert succeeds; a failed conversion leaves it in the folder.
    snprintf(command, sizeof command, "convert '%s' '%s' && rm -f '%s'", ppm, png, ppm);
    if (system(command) != 0)
        fprintf(stderr, "could not convert %s\n", ppm);
}

uint32_t expect_blend(uint32_t dst, uint32_t rgb, uint32_t a)
{
    // The result's alpha is always 0xFF, whatever dst held.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t s = (rgb >> shift) & 0xFF;
        uint32_t d = (dst >> shift) & 0xFF;
        // Integer division truncates. s 255, d 0, a 128 gives 32640 / 255 = 128; s 100, d 0, a 128
        // gives 12800 / 255 = 50.
        out |= ((s * a + d * (255 - a)) / 255) << shift;
    }
    return out;
}

// ---- the page tests ----

void set_text(char* dst, size_t size, const char* text)
{
    // Using "%s" means text is never read as a format. The output is cut to size - 1 characters
    // and ends with NUL when size is non-zero.
    snprintf(dst, size, "%s", text);
}

namespace {

void set_lines(int verdict, const char* const lines[7])
{
    rom_verdict.verdict = verdict;
    // All seven lines are written, null entries as empty strings, so no line of an earlier verdict
    // survives.
    for (int k = 0; k < 7; k++)
        set_text(rom_verdict.lines[k], sizeof rom_verdict.lines[k], lines[k] ? lines[k] : "");
}

} // namespace

void verdict_verified()
{
    const char* const lines[7] = {
        "Quillbrook  -  NES  -  USA  -  Rev 1",
        "Quillbrook (USA) (Rev 1).nes",
        "393,232 bytes  -  mapper 4 (MMC3)  -  256 KB PRG + 128 KB CHR",
        "CRC-32 1234ABCD  -  exact match",
        "Ready to install the native PC edition.",
        nullptr,
        nullptr,
    };
    // The verdict and its lines go into rom_verdict, while the picked path goes into
    // candidate_list.source_path.
    set_lines(VerdictVerified, lines);
    set_text(candidate_list.source_path, sizeof candidate_list.source_path,
             "C:\\Users\\Player\\Downloads\\Quillbrook (USA) (Rev 1).nes");
}

void verdict_recognised()
{
    const char* const lines[7] = {
        "Quillbrook  -  other revision or region",
        "Quillbrook (Europe).nes",
        "CRC-32 89ABCDEF (the recompiled code was built from 1234ABCD, USA Rev 1)",
        "This build runs the game through its built-in 6502 interpreter, so other",
        "revisions play exactly the same way.",
        nullptr,
        nullptr,
    };
    set_lines(VerdictRecognised, lines);
    set_text(candidate_list.source_path, sizeof candidate_list.source_path,
             "D:\\Games\\NES\\Quillbrook (Europe).zip");
}

void verdict_rejected()
{
    const char* const lines[7] = {
        "This isn't Quillbrook",
        "Another Game (USA).nes",
        "NES ROM, mapper 1, 128 KB PRG + 128 KB CHR, CRC-32 0BADF00D",
        "QLBK is mapper 4 with 256 KB PRG and 128 KB CHR.",
        nullptr,
        nullptr,
        nullptr,
    };
    set_lines(VerdictRejected, lines);
    set_text(candidate_list.source_path, sizeof candidate_list.source_path,
             "C:\\Users\\Player\\Downloads\\Another Game (USA).nes");
}

// A folder path of 300 characters.
void long_folder(char* out, size_t size)
{
    std::string path = "C:\\Users\\Player\\Documents";
    // Each "\Deeper Folder" adds 14 characters until the path reaches at least 289. resize then
    // cuts it to exactly 289, possibly mid-name, and "\Quillbrook" adds 11, giving 300.
    while (path.size() < 289)
        path += "\\Deeper Folder";
    path.resize(289);
    path += "\\Quillbrook";
    // out needs 301 bytes for the whole path; a smaller size truncates it.
    snprintf(out, size, "%s", path.c_str());
}

std::string describe_regions()
{
    std::string s;
    // Only the first setup_hit_count entries are read, so a count of 0 gives an empty string.
    for (int i = 0; i < setup_hit_count; i++) {
        const SetupHitRegion& r = setup_hit_regions[i];
        char one[80];
        snprintf(one, sizeof one, "{%d,%d,%d,%d,%d} ", r.x, r.y, r.w, r.h, r.action);
        s += one;
    }
    return s;
}
