// The pages the setup draws, compared with what a run of it showed: the
// screenshot of a page, or a picture of the screen (e2e_check.cpp names the
// commands).
#include "e2e_check_pages.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "files.h"
#include "install.h"
#include "pages.h"
#include "setup.h"
#include "uninstall.h"

// Whether the screenshot at path is, pixel for pixel, the page the setup
// draws in the state set up before (the pointer outside the window).
static int check_drawn_page(const char* path, const char* what)
{
    std::string data;
    if (!e2e_read_shot(path, &data))
        return e2e_fail("not a whole 1024 x 576 screenshot", path);
    setup_prepare_pictures();
    setup_draw_frame(0);
    for (int i = 0; i < 1024 * 576; i++) {
        const uint32_t p = setup_canvas.pixels[i];
        const unsigned char* shot = (const unsigned char*)data.data() + 16 + i * 3;
        if (shot[0] != (uint8_t)(p >> 16) || shot[1] != (uint8_t)(p >> 8) || shot[2] != (uint8_t)p)
            return e2e_fail("the page does not say", what);
    }
    return 0;
}

// Whether the raw RGB picture of the screen at path (1024 x 576, three bytes
// a pixel, as ImageMagick's "import -window root rgb:FILE" writes it) shows
// the removal's confirm page of the setup, not the uninstaller, while its
// removal runs ("Removing..."), with the music switched off: the window
// drawn and answering while the removal waits.
int e2e_check_removing_screen(const char* path)
{
    std::string data;
    if (!test_read_file(path, &data) || data.size() != (size_t)1024 * 576 * 3)
        return e2e_fail("not a 1024 x 576 RGB picture", path);
    setup_prepare_pictures();
    setup_page = PageConfirmRemove;
    uninstall_mode = 0;
    music_on.store(0);
    static int running;
    removal_worker = (SDL_Thread*)&running; // only looked at, never joined
    setup_draw_frame(0);
    removal_worker = nullptr;
    int differing = 0;
    for (int i = 0; i < 1024 * 576; i++) {
        const uint32_t p = setup_canvas.pixels[i];
        const unsigned char* screen = (const unsigned char*)data.data() + i * 3;
        for (int c = 0; c < 3; c++)
            if (abs((int)screen[c] - (int)(uint8_t)(p >> (16 - 8 * c))) > 2)
                differing++;
    }
    return differing == 0 ? 0 : e2e_fail("the screen is not the confirm page while removing", path);
}

// The failed page saying text.
int e2e_check_failed_page(const char* text, const char* path)
{
    setup_page = PageFailed;
    snprintf(install_job.error_text, sizeof install_job.error_text, "%s", text);
    return check_drawn_page(path, text);
}

// The removal's page in uninstall mode or not (mode "uninstaller" or
// "setup") for the outcome named (moved: the files of an install moved to
// named were left; unreadable: the log named cannot be read).
int e2e_check_removed_page(const char* mode, const char* outcome, const char* named,
                              const char* path)
{
    setup_page = PageRemoved;
    uninstall_mode = strcmp(mode, "uninstaller") == 0;
    snprintf(uninstall_outcome_folder, sizeof uninstall_outcome_folder, "%s", named);
    snprintf(uninstall_outcome_log, sizeof uninstall_outcome_log, "%s", named);
    if (strcmp(outcome, "moved") == 0)
        uninstall_outcome = UninstallMoved;
    else if (strcmp(outcome, "unreadable") == 0)
        uninstall_outcome = UninstallLogUnreadable;
    else
        return e2e_fail("no such outcome", outcome);
    return check_drawn_page(path, outcome);
}
