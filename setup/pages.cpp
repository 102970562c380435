// One complete picture of the setup program: the frame that every page shares
// (backdrop, icon, title, subtitle, music button, card) and, on the card, the
// content of the current page with its controls.
//
// setup_draw_frame redraws setup_canvas from the backdrop up and refills
// setup_hit_regions in drawing order; that order is what Enter picks from, so
// the controls of each page are drawn in a fixed sequence. It only reads the
// program state. The only thing that moves with time is the spinner of the
// installing page, driven by the ticks passed in.
#include "pages.h"

#include <math.h>
#include <string.h>

#include "handoff.h"
#include "install.h"
#include "pick.h"
#include "setup.h"
#include "uninstall.h"
#include "verify.h"
#include "widgets.h"

// Text colours of the card.
enum : uint32_t {
    TEXT_WHITE = 0xFFFFFF,  // headings, primary lines
    TEXT_LIGHT = 0xD6CCC2,  // body lines
    TEXT_DIM = 0x9A918A,    // notes
    TEXT_GREY = 0x8A8480,   // the source line
    TEXT_ERROR = 0xF0B0A0,
    TEXT_PATH = 0xF2EAE0,
    TEXT_STATUS = 0xB8AEA6,
};

static void page_text(int x, int y, const char* text, uint32_t colour)
{
    draw_text(&setup_canvas, &font_small, x, y, text, colour, 255);
}

static void page_heading(int x, int y, const char* text)
{
    draw_text(&setup_canvas, &font_medium, x, y, text, TEXT_WHITE, 255);
}

// A text that may be long, shortened in the middle to max pixels.
static void page_fitted_text(int x, int y, const char* text, int max, uint32_t colour)
{
    char fitted[400];
    ui_fit_text(text, max, fitted);
    page_text(x, y, fitted, colour);
}

// Registers a region drawn by the frame itself (the music button), under the
// same 16-region limit as the controls.
static void page_add_region(int x, int y, int w, int h, int32_t action)
{
    if (setup_hit_count < 0 || setup_hit_count >= SETUP_MAX_REGIONS)
        return;
    setup_hit_regions[setup_hit_count++] = SetupHitRegion{x, y, w, h, action};
}

// ---- the frame ----

static void frame_icon()
{
    for (int y = 0; y < 112; y++) {
        uint32_t* row = setup_canvas.pixels + (40 + y) * setup_canvas.width + 40;
        const uint32_t* src = setup_icon_argb + y * 112;
        for (int x = 0; x < 112; x++) {
            uint32_t p = src[x];
            uint32_t a = p >> 24;
            if (a == 0)
                continue;
            if (a == 255)
                row[x] = 0xFF000000u | (p & 0xFFFFFF);
            else
                draw_blend_pixel_opaque(row + x, p & 0xFFFFFF, a);
        }
    }
}

static void frame_titles()
{
    Canvas* c = &setup_canvas;
    draw_text(c, &font_large, 176, 54, SETUP_TITLE, 0x000000, 160);
    draw_text(c, &font_large, 174, 52, SETUP_TITLE, 0xFFFFFF, 255);
    char subtitle[200];
    snprintf(subtitle, sizeof subtitle, "NES  -  native PC edition  -  setup");
    if (uninstall_mode) {
        char* word = strstr(subtitle, "setup");
        if (word)
            snprintf(word, sizeof subtitle - (size_t)(word - subtitle), "uninstall");
    }
    draw_text(c, &font_small, 178, 113, subtitle, 0x000000, 170);
    draw_text(c, &font_small, 177, 112, subtitle, 0xF2E8DC, 255);
}

static void frame_music_button()
{
    Canvas* c = &setup_canvas;
    int hovered = 940 <= hover_x && hover_x < 984 && 44 <= hover_y && hover_y < 88;
    draw_fill_round_rect(c, 940, 44, 44, 44, 22, hovered ? 0x90000000 : 0x60000000);
    // The speaker: a body and a cone of nine strokes fanning out to x 965.
    draw_fill_round_rect(c, 951, 61, 7, 10, 1, 0xFFF2EAE0);
    for (int k = 0; k <= 8; k++)
        ui_draw_line(957.0f, 66.0f, 965.0f, 56.0f + 2.5f * (float)k, 1.0f, 0xF2EAE0);
    if (music_on.load()) {
        // Two arcs of sound waves, as dots.
        for (int k = -3; k <= 3; k++) {
            float a = 0.25f * (float)k;
            draw_fill_round_rect(c, 967 + (int)(cosf(a) * 7.0f), 65 + (int)(sinf(a) * 7.0f), 2, 2,
                                 1, 0xFFF2EAE0);
        }
        for (int k = -4; k <= 4; k++) {
            float a = 0.2f * (float)k;
            draw_fill_round_rect(c, 967 + (int)(cosf(a) * 12.0f), 65 + (int)(sinf(a) * 12.0f), 2,
                                 2, 1, 0xFFF2EAE0);
        }
    } else {
        ui_draw_line(968.0f, 61.0f, 976.0f, 71.0f, 1.6f, 0xF2EAE0);
        ui_draw_line(976.0f, 61.0f, 968.0f, 71.0f, 1.6f, 0xF2EAE0);
    }
    page_add_region(940, 44, 44, 44, ActionToggleMusic); // always the frame's first region
}

static void frame_card()
{
    Canvas* c = &setup_canvas;
    draw_fill_round_rect(c, 40, 180, 944, 360, 18, 0x60000000); // shadow
    draw_fill_round_rect(c, 40, 176, 944, 360, 18, 0xFF4A6AB0); // border
    draw_fill_round_rect(c, 42, 178, 940, 356, 16, 0xD810204C); // body, translucent
}

// ---- the pages ----

static void page_pick_game()
{
    ui_draw_steps(0);
    page_heading(68, 258, "Select your game");
    page_text(68, 302, "Choose your Quillbrook (NES) ROM: a .nes file or a .zip with it inside.",
              TEXT_LIGHT);
    page_text(68, 328, "You can also drag it onto this window.", TEXT_LIGHT);
    page_text(68, 360, "Setup checks that your copy is the exact version the native edition",
              TEXT_DIM);
    page_text(68, 384, "was built from, then installs it using your game files.", TEXT_DIM);
    if (install_found) {
        // The installed row: a green tick, the folder, Uninstall and Play.
        draw_fill_round_rect(&setup_canvas, 64, 414, 896, 44, 10, 0x40FFFFFF);
        draw_fill_round_rect(&setup_canvas, 76, 424, 24, 24, 12, 0xFF2EB85C);
        ui_draw_line(82.0f, 436.0f, 86.0f, 441.0f, 2.0f, 0xFFFFFF);
        ui_draw_line(86.0f, 441.0f, 94.0f, 432.0f, 2.0f, 0xFFFFFF);
        page_text(112, 425, "Installed:", TEXT_WHITE);
        page_fitted_text(112 + draw_text_width(&font_small, "Installed:  "), 425,
                         existing_install_dir, 474, TEXT_LIGHT);
        ui_draw_row_button(820, 130, "Uninstall", ActionAskRemove);
        ui_draw_row_button(698, 110, "Play", ActionPlayInstalled);
    } else if (existing_install_dir[0]) {
        // An install is registered but its game program is not there (the
        // folder was deleted by hand, say): an amber mark, the folder, and
        // Uninstall, which clears what is left of it.
        draw_fill_round_rect(&setup_canvas, 64, 414, 896, 44, 10, 0x40FFFFFF);
        draw_fill_round_rect(&setup_canvas, 76, 424, 24, 24, 12, 0xFFE0A020);
        ui_draw_line(88.0f, 430.0f, 88.0f, 437.0f, 2.0f, 0xFFFFFF);
        draw_fill_round_rect(&setup_canvas, 86, 441, 4, 4, 2, 0xFFFFFFFF);
        // The folder fits the room left of "Uninstall", with the gap that
        // the installed row leaves before "Play".
        page_text(112, 425, "Not found in:", TEXT_WHITE);
        const int gap = 698 - (112 + draw_text_width(&font_small, "Installed:  ") + 474);
        const int x = 112 + draw_text_width(&font_small, "Not found in:  ");
        page_fitted_text(x, 425, existing_install_dir, 820 - gap - x, TEXT_LIGHT);
        ui_draw_row_button(820, 130, "Uninstall", ActionAskRemove);
    }
    ui_draw_button(736, 468, 220, "Choose ROM file...", ActionPickRomFile, 1);
    if (install_found)
        page_text(68, 479, "Pick your game again to reinstall.", TEXT_DIM);
}

static void page_verdict()
{
    int32_t verdict = rom_verdict.verdict;
    ui_draw_steps(0);
    ui_draw_badge(282, verdict); // tick, exclamation mark, or a cross for the rest
    const char* heading = "Can't use this";
    if (verdict == VerdictVerified)
        heading = "Verified";
    else if (verdict == VerdictRecognised)
        heading = "Recognised, with a note";
    page_heading(140, 254, heading);
    page_fitted_text(140, 288, rom_verdict.lines[0], 814,
                     verdict == VerdictRejected ? TEXT_ERROR : TEXT_WHITE);
    for (int k = 1; k <= 6; k++) {
        if (rom_verdict.lines[k][0] == 0)
            continue; // an empty line keeps its slot
        page_fitted_text(68, 332 + 26 * (k - 1), rom_verdict.lines[k], 884, TEXT_LIGHT);
    }
    page_text(68, 440, "From:", TEXT_GREY);
    page_fitted_text(130, 440, candidate_list.source_path, 814, TEXT_GREY);
    ui_draw_button(68, 468, 150, "Back", ActionBack, 0);
    if (verdict != VerdictRejected)
        ui_draw_button(806, 468, 150, "Next", ActionNext, 1);
}

static void page_location()
{
    ui_draw_steps(1);
    page_heading(68, 258, "Where should it go?");
    draw_fill_round_rect(&setup_canvas, 68, 304, 734, 40, 8, 0xFF0E0E14);
    page_fitted_text(80, 313, install_job.folder, 708, TEXT_PATH);
    ui_draw_button(814, 302, 142, "Change...", ActionChangeFolder, 0);
    ui_draw_checkbox(368, "Desktop shortcut", desktop_shortcut, ActionToggleDesktopShortcut);
    char menu_option[100];
    snprintf(menu_option, sizeof menu_option, "%s shortcut", platform_place_names.menu_label);
    ui_draw_checkbox(402, menu_option, start_menu_shortcut, ActionToggleStartMenuShortcut);
    page_text(68, 442, "Needs about 8 MB.", TEXT_DIM);
    ui_draw_button(68, 468, 150, "Back", ActionBack, 0);
    ui_draw_button(786, 468, 170, "Install", ActionStartInstall, 1);
}

static void page_installing(uint32_t ticks)
{
    Canvas* c = &setup_canvas;
    ui_draw_steps(2);
    page_heading(68, 258, "Installing...");
    draw_fill_round_rect(c, 68, 326, 888, 22, 11, 0xFF0E0E14);
    float progress = install_job.progress.load();
    if (!(progress >= 0.0f))
        progress = 0.0f; // also NaN
    if (progress > 1.0f)
        progress = 1.0f;
    int w = (int)(progress * 888.0f);
    if (w > 22) // a shorter fill could not hold its rounded ends
        draw_fill_round_rect(c, 68, 326, w, 22, 11, 0xFFE8402C);
    char status[400];
    install_get_status_text(status, sizeof status);
    page_fitted_text(68, 362, status, 888, TEXT_STATUS);
    // Spinner: eight dots from dark to light, one clockwise turn in about a second.
    for (int j = 0; j < 8; j++) {
        float a = 0.785f * (float)j + (float)ticks / 160.0f;
        draw_fill_round_rect(c, 921 + (int)(cosf(a) * 16.0f), 269 + (int)(sinf(a) * 16.0f), 6, 6,
                             3, 0xFF000000u | (0x282828u + (uint32_t)j * 0x1E1E1Eu));
    }
}

static void page_done()
{
    char line[400];
    ui_draw_steps(2);
    ui_draw_badge(282, 1);
    page_heading(140, 254, "All done!");
    snprintf(line, sizeof line, "%s is installed.", SETUP_TITLE);
    page_text(140, 288, line, TEXT_WHITE);
    page_fitted_text(68, 336, install_job.folder, 884, TEXT_LIGHT);
    page_text(68, 372, "Press F12 in the game for display, sound and control settings.", TEXT_DIM);
    // Where it is removed from, unless its entry could not be written.
    if (install_job.entry_result == EntryFailed) {
        snprintf(line, sizeof line, "No entry in %s could be written. %s in the folder removes it.",
                 platform_place_names.entries, SETUP_UNINSTALLER_FILE);
        page_fitted_text(68, 396, line, 884, TEXT_LIGHT);
    } else {
        snprintf(line, sizeof line, "Remove it any time %s.", platform_place_names.removed_from);
        page_text(68, 396, line, TEXT_DIM);
    }
    // The shortcuts asked for and not made, each with why.
    const struct {
        int32_t result;
        const char* name;
    } shortcuts[] = {{install_job.desktop_result, "desktop"},
                     {install_job.menu_result, platform_place_names.menu}};
    int y = 420;
    for (const auto& shortcut : shortcuts) {
        if (shortcut.result == ShortcutKept)
            snprintf(line, sizeof line,
                     "No %s shortcut made: your own %s shortcut there was kept.",
                     shortcut.name, SETUP_TITLE);
        else if (shortcut.result == ShortcutKeptOther)
            snprintf(line, sizeof line, "No %s shortcut made: your own %s there was kept.",
                     shortcut.name, SETUP_SHORTCUT_FILE);
        else if (shortcut.result == ShortcutFailed)
            snprintf(line, sizeof line, "The %s shortcut could not be made.", shortcut.name);
        else
            continue;
        page_fitted_text(68, y, line, 884, TEXT_LIGHT);
        y += 22;
    }
    ui_draw_button(68, 468, 150, "Close", ActionQuit, 0);
    ui_draw_button(626, 468, 160, "Open folder", ActionOpenFolder, 0);
    ui_draw_button(806, 468, 150, "Play now", ActionPlayNow, 1);
}

static void page_failed()
{
    ui_draw_badge(282, 3);
    page_heading(140, 254, "Install failed");
    page_fitted_text(140, 288, install_job.error_text, 814, TEXT_ERROR);
    ui_draw_button(68, 468, 150, "Back", ActionBackToLocation, 0);
    ui_draw_button(806, 468, 150, "Close", ActionQuit, 1);
}

static void page_confirm_remove()
{
    char heading[400];
    snprintf(heading, sizeof heading, "Remove %s?", SETUP_TITLE);
    page_heading(68, 216, heading);
    page_text(68, 268, "This removes the native edition, its settings and its shortcuts.",
              TEXT_LIGHT);
    page_text(68, 294, "Your original game files are not touched.", TEXT_LIGHT);
    if (removal_worker)
        page_text(68, 346, "Removing...", TEXT_STATUS); // the buttons wait for it
    ui_draw_button(68, 468, 150, "Cancel", ActionCancelRemove, 0);
    ui_draw_button(806, 468, 150, "Remove", ActionRemove, 1);
}

// The badge and heading of what a removal came to.
static void page_outcome(int badge, const char* heading)
{
    ui_draw_badge(246, badge);
    page_heading(140, 230, heading);
}

// Why nothing was removed, and the path it is about under it.
static void page_reason(const char* line, const char* path)
{
    page_fitted_text(68, 294, line, 884, TEXT_LIGHT);
    page_fitted_text(68, 320, path, 884, TEXT_PATH);
}

// What the removal came to: removed, not completely (what to do), files
// left (and why), nothing removed (and why), or no install in that folder.
static void page_removed()
{
    char line[400];
    switch (uninstall_outcome) {
    case UninstallIncomplete:
        page_outcome(2, "Not removed completely");
        page_text(68, 294, "Some of Quillbrook's files are still in use or protected.", TEXT_LIGHT);
        page_text(68, 320, "Close the game, then run the uninstaller again to finish.", TEXT_LIGHT);
        break;
    case UninstallBusy:
        page_outcome(2, "Nothing removed");
        page_text(68, 294, SETUP_BUSY_TEXT, TEXT_LIGHT);
        break;
    case UninstallLockUnusable:
        page_outcome(2, "Nothing removed");
        snprintf(line, sizeof line, SETUP_LOCK_UNUSABLE_TEXT, uninstall_outcome_why);
        page_reason(line, uninstall_outcome_lock);
        break;
    case UninstallNoCopy:
        page_outcome(2, "Nothing removed");
        snprintf(line, sizeof line, "Can't copy the uninstaller to the temporary folder (%s):",
                 handoff_reason);
        page_reason(line, handoff_temp);
        break;
    case UninstallLogUnreadable:
        page_outcome(2, "Nothing removed");
        page_reason("Quillbrook's list of its files can't be read:", uninstall_outcome_log);
        break;
    case UninstallNotFound:
        page_outcome(3, "Nothing removed");
        page_text(68, 294, "This folder holds no Quillbrook install.", TEXT_LIGHT);
        break;
    case UninstallListMissing:
        page_outcome(2, "Removed, files left");
        page_reason("Quillbrook's list of its files is missing, so its files in this folder were left:",
                    uninstall_outcome_folder);
        snprintf(line, sizeof line, "Its shortcuts and its entry in %s are gone. You may delete the folder.",
                 platform_place_names.entries);
        page_text(68, 346, line, TEXT_LIGHT);
        break;
    case UninstallMoved:
        page_outcome(2, "Removed, files left");
        page_reason("Quillbrook's files were moved to this folder by hand, so they were left:",
                    uninstall_outcome_folder);
        page_text(68, 346, "The shortcuts and the entry of the folder they came from are gone.",
                  TEXT_LIGHT);
        break;
    default:
        page_outcome(1, "Removed");
        page_text(68, 294,
                  uninstall_mode ? "You can close this window."
                                 : "Your original game files were not touched.",
                  TEXT_LIGHT);
        break;
    }
    if (!uninstall_mode)
        ui_draw_button(68, 468, 190, "Back to setup", ActionBackToSetup, 0);
    ui_draw_button(806, 468, 150, "Close", ActionQuit, 1);
}

void setup_draw_frame(uint32_t ticks)
{
    if (!setup_canvas.pixels)
        return; // the pictures are not prepared yet: nothing to draw on
    memcpy(setup_canvas.pixels, backdrop_argb, sizeof backdrop_argb);
    setup_hit_count = 0;
    draw_fill_round_rect(&setup_canvas, 32, 32, 128, 128, 26, 0x50000000); // icon plate
    frame_icon();
    frame_titles();
    frame_music_button();
    frame_card();
    switch (setup_page) {
    case PagePickGame: page_pick_game(); break;
    case PageVerdict: page_verdict(); break;
    case PageLocation: page_location(); break;
    case PageInstalling: page_installing(ticks); break;
    case PageDone: page_done(); break;
    case PageFailed: page_failed(); break;
    case PageConfirmRemove: page_confirm_remove(); break;
    case PageRemoved: page_removed(); break;
    default: break; // no content
    }
}
