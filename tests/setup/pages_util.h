// Shared helpers of the widget and page tests: a fixture that keeps every
// global the drawing reads or writes and puts it back afterwards, a canvas
// with guard pixels around it, whole-picture hashes and picture files; and
// for the page tests (pages_*test.cpp) their fixture, the texts the pages
// use on each system and the states they draw.
#pragma once
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "install.h"
#include "pages.h"
#include "pick.h"
#include "setup.h"
#include "uninstall.h"
#include "verify.h"
#include "widgets.h"

// Everything the frame and the controls read or write, as saved by the
// fixture and restored after each test.
struct SetupDrawState {
    Canvas canvas;
    int32_t hover_x, hover_y;
    int32_t page;
    int32_t uninstall_mode;
    int32_t music_on;
    int32_t desktop_shortcut, start_menu_shortcut;
    int32_t install_found;
    char existing_install_dir[1024];
    int32_t verdict;
    char verdict_lines[7][200];
    char source_path[1024];
    char folder[1024];
    float progress;
    char status_text[400];
    char error_text[300];
    SetupHitRegion regions[SETUP_MAX_REGIONS];
    int32_t region_count;
};

// Saves the drawing state, prepares the pictures and sets a plain state:
// setup mode, page 0, no hover, music on, both shortcuts, no install found,
// no verdict, empty texts, no regions.
class SetupDrawTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    SetupDrawState saved;
};

// The plain state that SetupDrawTest starts from (nothing is saved).
void setup_plain_state();

// A canvas of the setup's size with guard words before and after it.
struct GuardedSetupCanvas {
    std::vector<uint32_t> memory;
    Canvas canvas;
};
void guarded_setup_canvas_init(GuardedSetupCanvas* g, uint32_t fill);
bool guarded_setup_canvas_intact(const GuardedSetupCanvas* g);

// Fills setup_canvas with one colour.
void setup_canvas_fill(uint32_t colour);

// Pixel (x, y) of setup_canvas.
uint32_t setup_px(int x, int y);

// FNV-1a over the bytes of every pixel of setup_canvas, low byte first.
uint64_t setup_canvas_hash();

// Number of pixels equal to colour in the rectangle [x0, x1) x [y0, y1).
int setup_count_colour(int x0, int y0, int x1, int y1, uint32_t colour);

// When QLBK_SETUP_PICTURES names a folder, writes setup_canvas there as
// <name>.png (through a PPM and ImageMagick's convert).
void setup_maybe_write_picture(const char* name);

// The opaque blend of the widgets, for expected values: (s a + d (255 - a)) / 255.
uint32_t expect_blend(uint32_t dst, uint32_t rgb, uint32_t a);

// ---- the page tests ----

class PageTest : public SetupDrawTest {};

const char* const DEFAULT_FOLDER = "C:\\Users\\Player\\AppData\\Local\\Programs\\Quillbrook";

// What the pages call the places the player finds the install in: Windows
// Settings and the Start menu there; elsewhere this setup's own list (its
// first page) and the applications menu.
#ifdef _WIN32
const char* const MENU_NAME = "Start menu";
const char* const MENU_OPTION = "Start menu shortcut";
const char* const REMOVE_HINT = "Remove it any time from Windows Settings > Apps.";
const char* const NO_ENTRY = "No entry in Windows Settings could be written. Uninstall.exe in the folder removes it.";
const char* const ENTRY_GONE = "Its shortcuts and its entry in Windows Settings are gone. You may delete the folder.";
#else
const char* const MENU_NAME = "applications menu";
const char* const MENU_OPTION = "Applications menu shortcut";
const char* const REMOVE_HINT = "Remove it any time with Uninstall on this setup's first page.";
const char* const NO_ENTRY = "No entry in this setup's list could be written. Uninstall in the folder removes it.";
const char* const ENTRY_GONE = "Its shortcuts and its entry in this setup's list are gone. You may delete the folder.";
#endif

// Writes text into dst, cut to size.
void set_text(char* dst, size_t size, const char* text);

// A verdict of each kind, with its lines and the picked file's path.
void verdict_verified();
void verdict_recognised();
void verdict_rejected();

// A folder path of 300 characters.
void long_folder(char* out, size_t size);

// The hit regions of the last frame as text, "{x,y,w,h,action} " each.
std::string describe_regions();
