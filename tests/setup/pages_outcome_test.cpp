// What the done, removal and first pages say of how an install or a removal
// came out, in the words of each system: each text ends where its width
// says.
#include "pages_util.h"

#include "handoff.h"

#include <string>
#include <vector>

namespace {

// The rightmost column of [x0, x1) x [y0, y1) that holds colour; -1 for none.
int rightmost_colour(int x0, int y0, int x1, int y1, uint32_t colour)
{
    // Starts at -1 so an area without the colour reports -1, which the tests use to prove a line
    // is absent; every row is scanned and the largest matching x kept, so the order of the scan
    // does not matter.
    int right = -1;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (setup_px(x, y) == colour && x > right)
                right = x;
    return right;
}

// The removal's page of outcome, in the setup (mode 0) or the uninstaller
// (mode 1), from a plain state.
void show_removed(int32_t outcome, int mode)
{
    // The plain state is set first so nothing from an earlier case leaks in. Nothing is drawn
    // here: callers set the texts the outcome needs and then call setup_draw_frame themselves.
    setup_plain_state();
    setup_page = PageRemoved;
    uninstall_mode = mode;
    uninstall_outcome = outcome;
}

} // namespace

TEST_F(PageTest, RemovedPageTellsWhatTheRemovalCameTo)
{
    // White is the heading's colour and light the colour of the lines under it.
    const uint32_t white = 0xFFFFFFFF, light = 0xFFD6CCC2;
    struct Case {
        int outcome;
        int uninstall_mode;
        uint32_t badge;          // the disc's colour
        const char* heading;
        // A null entry means that slot must hold no light pixel at all.
        const char* lines[2];    // null: no such line
    };
    const Case cases[] = {
        {UninstallRemoved, 0, 0xFF2EB85C, "Removed", {"Your original game files were not touched.", nullptr}},
        {UninstallRemoved, 1, 0xFF2EB85C, "Removed", {"You can close this window.", nullptr}},
        {UninstallIncomplete, 0, 0xFFE0A020, "Not removed completely",
         {"Some of Quillbrook's files are still in use or protected.",
          "Close the game, then run the uninstaller again to finish."}},
        {UninstallIncomplete, 1, 0xFFE0A020, "Not removed completely",
         {"Some of Quillbrook's files are still in use or protected.",
          "Close the game, then run the uninstaller again to finish."}},
        {UninstallNotFound, 0, 0xFFD8402C, "Nothing removed", {"This folder holds no Quillbrook install.", nullptr}},
        {UninstallNotFound, 1, 0xFFD8402C, "Nothing removed", {"This folder holds no Quillbrook install.", nullptr}},
    };
    // Restored after the loop, so later tests see the outcome this test found.
    const int32_t saved_outcome = uninstall_outcome;
    for (const Case& c : cases) {
        // Labels each failure with its case, as the loop reuses the same assertions.
        SCOPED_TRACE(testing::Message() << "outcome " << c.outcome << " mode " << c.uninstall_mode);
        setup_plain_state();
        setup_page = PageRemoved;
        uninstall_mode = c.uninstall_mode;
        uninstall_outcome = c.outcome;
        setup_draw_frame(0);
        // (78, 246) lies inside the badge disc, so it must match the badge colour exactly.
        EXPECT_EQ(setup_px(78, 246), c.badge);
        // Each text ends where its width says (glyph edges are blended).
        const int heading_end = 140 + draw_text_width(&font_medium, c.heading);
        EXPECT_NEAR(rightmost_colour(140, 230, 960, 262, white), heading_end, 4) << c.heading;
        for (int i = 0; i < 2; i++) {
            const int top = 294 + 26 * i;
            if (!c.lines[i]) {
                EXPECT_EQ(rightmost_colour(68, top, 960, top + 23, light), -1);
                continue;
            }
            EXPECT_NEAR(rightmost_colour(68, top, 960, top + 23, light),
                        68 + draw_text_width(&font_small, c.lines[i]), 4)
                << c.lines[i];
        }
        // The same buttons whatever the outcome.
        std::string regions = describe_regions();
        EXPECT_EQ(regions, c.uninstall_mode ? "{940,44,44,44,18} {806,468,150,44,11} "
                                            : "{940,44,44,44,18} {68,468,190,44,17} {806,468,150,44,11} ");
    }
    uninstall_outcome = saved_outcome;
}

// Files of an install left: for want of its list, or because they were
// moved to the folder by hand; the folder named, and what went.
TEST_F(PageTest, RemovedPageSaysWhenTheFilesWereLeft)
{
    // Both the outcome and its folder are saved here and put back after the loops.
    const int32_t saved_outcome = uninstall_outcome;
    const std::string saved_folder = uninstall_outcome_folder;
    const struct {
        int32_t outcome;
        const char* first;
        const char* last;
    } cases[] = {
        {UninstallListMissing, "Quillbrook's list of its files is missing, so its files in this folder were left:",
         ENTRY_GONE},
        {UninstallMoved, "Quillbrook's files were moved to this folder by hand, so they were left:",
         "The shortcuts and the entry of the folder they came from are gone."},
    };
    for (const auto& c : cases) {
        for (int mode = 0; mode <= 1; mode++) {
            SCOPED_TRACE(testing::Message() << "outcome " << c.outcome << (mode ? " uninstall mode" : " setup mode"));
            show_removed(c.outcome, mode);
            // The folder is set after show_removed, so the plain state it resets cannot blank it
            // before drawing.
            set_text(uninstall_outcome_folder, sizeof uninstall_outcome_folder, DEFAULT_FOLDER);
            setup_draw_frame(0);
            // Both outcomes take the amber badge in either mode.
            EXPECT_EQ(setup_px(78, 246), 0xFFE0A020u) << "an amber badge";
            const char* heading = "Removed, files left";
            EXPECT_NEAR(rightmost_colour(140, 230, 960, 262, 0xFFFFFFFF),
                        140 + draw_text_width(&font_medium, heading), 4);
            EXPECT_NEAR(rightmost_colour(68, 294, 960, 317, 0xFFD6CCC2),
                        68 + draw_text_width(&font_small, c.first), 4);
            // The second slot holds the folder in the path colour, drawn whole because
            // DEFAULT_FOLDER is short.
            EXPECT_NEAR(rightmost_colour(68, 320, 960, 343, 0xFFF2EAE0),
                        68 + draw_text_width(&font_small, DEFAULT_FOLDER), 4)
                << "the folder";
            EXPECT_NEAR(rightmost_colour(68, 346, 960, 369, 0xFFD6CCC2),
                        68 + draw_text_width(&font_small, c.last), 4);
            // These texts must end left of x 954 by themselves, so a right edge that matches their
            // width cannot be hiding a clipped line.
            EXPECT_LT(68 + draw_text_width(&font_small, c.first), 954) << "inside the card";
            EXPECT_LT(68 + draw_text_width(&font_small, c.last), 954) << "inside the card";
        }
    }
    uninstall_outcome = saved_outcome;
    set_text(uninstall_outcome_folder, sizeof uninstall_outcome_folder, saved_folder.c_str());
}

// The uninstaller could not be copied to the temporary folder: nothing was
// removed, the system's reason, and the folder under it (fitted to the
// card, however long).
TEST_F(PageTest, RemovedPageSaysWhenTheUninstallerCouldNotBeCopied)
{
    const int32_t saved_outcome = uninstall_outcome;
    // Adds 16 characters at a time to a 29-character start. Seventeen additions give 301
    // characters, well past the card's width.
    std::string long_temp = "C:\\Users\\Player\\AppData\\Local";
    while (long_temp.size() < 300)
        long_temp += "\\Temporary Files";
    // Each folder is checked in both modes: a short one drawn whole and a long one that has to be
    // shortened.
    for (const std::string& temp : {std::string("C:\\Users\\Player\\AppData\\Local\\Temp"), long_temp}) {
        for (int mode = 0; mode <= 1; mode++) {
            SCOPED_TRACE(temp.size() > 100 ? "a long folder" : "a short folder");
            setup_plain_state();
            setup_page = PageRemoved;
            uninstall_mode = mode;
            uninstall_outcome = UninstallNoCopy;
            // The reason and the temporary folder are set after the plain state, and both are
            // cleared after the loops.
            set_text(handoff_reason, sizeof handoff_reason, "The directory name is invalid");
            set_text(handoff_temp, sizeof handoff_temp, temp.c_str());
            setup_draw_frame(0);
            EXPECT_EQ(setup_px(78, 246), 0xFFE0A020u) << "an amber badge";
            EXPECT_NEAR(rightmost_colour(140, 230, 960, 262, 0xFFFFFFFF),
                        140 + draw_text_width(&font_medium, "Nothing removed"), 4);
            const char* line =
                "Can't copy the uninstaller to the temporary folder (The directory name is invalid):";
            // The line that names the reason must fit by itself, so its right edge can be compared
            // with its width.
            EXPECT_LT(68 + draw_text_width(&font_small, line), 954) << "inside the card";
            EXPECT_NEAR(rightmost_colour(68, 294, 960, 317, 0xFFD6CCC2), 68 + draw_text_width(&font_small, line),
                        4);
            char fitted[400];
            // The expected folder text is whatever ui_fit_text makes of it for 884 pixels. With
            // the left edge at 68, the folder may reach x 952 at most.
            ui_fit_text(temp.c_str(), 884, fitted);
            EXPECT_NEAR(rightmost_colour(68, 320, 960, 343, 0xFFF2EAE0),
                        68 + draw_text_width(&font_small, fitted), 4)
                << "the folder";
            // This scan runs to x 1024, past the card, to catch any overrun the 960 limit above
            // would miss.
            EXPECT_LE(rightmost_colour(68, 320, 1024, 343, 0xFFF2EAE0), 68 + 884);
            EXPECT_EQ(rightmost_colour(68, 346, 960, 369, 0xFFD6CCC2), -1) << "no line under it";
        }
    }
    // These are shared globals, emptied so that later pages draw without them.
    handoff_reason[0] = 0;
    handoff_temp[0] = 0;
    uninstall_outcome = saved_outcome;
}

TEST_F(PageTest, DonePageNamesTheShortcutsThatWereNotMade)
{
    struct Case {
        int32_t desktop, menu;
        // The expected notes in order: the desktop first, then the menu. An empty list means
        // neither row is drawn.
        std::vector<std::string> lines; // at y 420, 442
    };
    const std::string kept_desktop = "No desktop shortcut made: your own Quillbrook shortcut there was kept.";
    const std::string kept_menu =
        std::string("No ") + MENU_NAME + " shortcut made: your own Quillbrook shortcut there was kept.";
    // SETUP_SHORTCUT_FILE is joined by literal concatenation, and MENU_NAME through std::string.
    const std::string other_desktop = "No desktop shortcut made: your own " SETUP_SHORTCUT_FILE " there was kept.";
    const std::string other_menu =
        std::string("No ") + MENU_NAME + " shortcut made: your own " SETUP_SHORTCUT_FILE " there was kept.";
    // Made and not-asked shortcuts add no note. A kept, kept-other or failed shortcut adds one, so
    // two such results fill both rows.
    const Case cases[] = {
        {ShortcutKeptOther, ShortcutKeptOther, {other_desktop, other_menu}},
        {ShortcutKeptOther, ShortcutKept, {other_desktop, kept_menu}},
        {ShortcutMade, ShortcutMade, {}},
        {ShortcutNotAsked, ShortcutNotAsked, {}},
        {ShortcutKept, ShortcutMade, {kept_desktop}},
        {ShortcutMade, ShortcutKept, {kept_menu}},
        {ShortcutKept, ShortcutKept, {kept_desktop, kept_menu}},
        {ShortcutFailed, ShortcutNotAsked, {"The desktop shortcut could not be made."}},
        {ShortcutNotAsked, ShortcutFailed, {std::string("The ") + MENU_NAME + " shortcut could not be made."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "desktop " << c.desktop << " menu " << c.menu);
        setup_plain_state();
        setup_page = PageDone;
        install_job.desktop_result = c.desktop;
        install_job.menu_result = c.menu;
        setup_draw_frame(0);
        for (int i = 0; i < 2; i++) {
            const int top = 420 + 22 * i;
            const int right = rightmost_colour(68, top, 960, top + 20, 0xFFD6CCC2);
            // Rows beyond the listed notes must hold no light pixel.
            if (i >= (int)c.lines.size()) {
                EXPECT_EQ(right, -1);
                continue;
            }
            EXPECT_NEAR(right, 68 + draw_text_width(&font_small, c.lines[i].c_str()), 4) << c.lines[i];
            EXPECT_LT(68 + draw_text_width(&font_small, c.lines[i].c_str()), 954) << "inside the card";
        }
    }
    // Both results go back to not asked, so other done-page tests start without notes.
    install_job.desktop_result = ShortcutNotAsked;
    install_job.menu_result = ShortcutNotAsked;
}

TEST_F(PageTest, PickPageOffersToClearAnInstallWhoseGameIsGone)
{
    // No install found, but a folder is still recorded: the page must offer to clear an install
    // whose game is gone.
    install_found = 0;
    set_text(existing_install_dir, sizeof existing_install_dir, DEFAULT_FOLDER);
    setup_draw_frame(0);
    EXPECT_EQ(setup_px(78, 436), 0xFFE0A020u) << "an amber disc";
    EXPECT_EQ(setup_px(88, 433), 0xFFFFFFFFu) << "its mark";
    // The label "Not found in:" takes the place of "Installed:", in white from x 112.
    EXPECT_NEAR(rightmost_colour(112, 425, 400, 448, 0xFFFFFFFF), 112 + draw_text_width(&font_small, "Not found in:"),
                4);
    EXPECT_GT(setup_count_colour(230, 425, 800, 448, 0xFFD6CCC2), 30); // the folder
    // The reinstall note belongs only to a found install.
    EXPECT_EQ(setup_count_colour(68, 479, 400, 502, 0xFF9A918A), 0) << "no reinstall note";
    // Uninstall, but no Play.
    EXPECT_EQ(describe_regions(), "{940,44,44,44,18} {820,419,130,34,15} {736,468,220,44,1} ");
}

TEST_F(PageTest, DonePageSaysWhenTheEntryCouldNotBeWritten)
{
    // Each entry result is drawn on its own from a plain state.
    for (int32_t entry : {EntryWritten, EntryFailed}) {
        SCOPED_TRACE(entry == EntryFailed ? "not written" : "written");
        setup_plain_state();
        setup_page = PageDone;
        install_job.entry_result = entry;
        setup_draw_frame(0);
        // The line under the settings hint: where the install is removed,
        // or that it has no entry and how it is removed then.
        const char* line = entry == EntryFailed ? NO_ENTRY : REMOVE_HINT;
        // The two lines take different colours: the missing-entry note in light and the removal
        // hint in grey.
        const uint32_t colour = entry == EntryFailed ? 0xFFD6CCC2u : 0xFF9A918Au;
        char fitted[400];
        ui_fit_text(line, 884, fitted);
        // The line must come back from ui_fit_text unchanged, so its full width is what the row
        // must end at.
        EXPECT_STREQ(fitted, line) << "the whole line fits the card";
        EXPECT_NEAR(rightmost_colour(68, 396, 960, 419, colour), 68 + draw_text_width(&font_small, line), 4);
        // The other colour must be absent from the row, so only one of the two lines is drawn.
        EXPECT_EQ(rightmost_colour(68, 396, 960, 419, entry == EntryFailed ? 0xFF9A918Au : 0xFFD6CCC2u), -1);
    }
    // Put back to written, the value the other done-page tests expect.
    install_job.entry_result = EntryWritten;
}

TEST_F(PageTest, RemovedPageSaysThatAnotherSetupRuns)
{
    const int32_t saved_outcome = uninstall_outcome;
    for (int mode = 0; mode <= 1; mode++) {
        SCOPED_TRACE(mode ? "uninstall mode" : "setup mode");
        setup_plain_state();
        setup_page = PageRemoved;
        uninstall_mode = mode;
        // The busy outcome names no file, so only the heading and the first line are checked.
        uninstall_outcome = UninstallBusy;
        setup_draw_frame(0);
        EXPECT_EQ(setup_px(78, 246), 0xFFE0A020u) << "an amber badge";
        EXPECT_NEAR(rightmost_colour(140, 230, 960, 262, 0xFFFFFFFF),
                    140 + draw_text_width(&font_medium, "Nothing removed"), 4);
        const char* line = "Another Quillbrook setup is running. Close it, then try again.";
        EXPECT_NEAR(rightmost_colour(68, 294, 960, 317, 0xFFD6CCC2), 68 + draw_text_width(&font_small, line), 4);
    }
    uninstall_outcome = saved_outcome;
}

// Nothing removed for a reason that names a file: the setup lock that
// cannot be used, the install's list that cannot be read. The reason, then
// what it names, in the path colour.
TEST_F(PageTest, RemovedPageSaysWhyNothingWasRemoved)
{
    const int32_t saved_outcome = uninstall_outcome;
    // One path for each case: the lock and the install's list.
    const std::string lock = "/home/player/.local/share/qlbk-registry/setup.lock";
    const std::string log = std::string(DEFAULT_FOLDER) + "\\install.log";
    const struct {
        int32_t outcome;
        const char* line;
        // A reference to the two local strings above, which outlive the loop.
        const std::string& named;
    } cases[] = {
        {UninstallLockUnusable, "Can't use the setup's lock (Permission denied):", lock},
        {UninstallLogUnreadable, "Quillbrook's list of its files can't be read:", log},
    };
    for (const auto& c : cases) {
        for (int mode = 0; mode <= 1; mode++) {
            SCOPED_TRACE(testing::Message() << "outcome " << c.outcome << (mode ? " uninstall mode" : " setup mode"));
            show_removed(c.outcome, mode);
            // All three texts are set in both cases. The second row must show only the one the
            // outcome names, the lock or the list, so the page has to choose between them.
            set_text(uninstall_outcome_why, sizeof uninstall_outcome_why, "Permission denied");
            set_text(uninstall_outcome_lock, sizeof uninstall_outcome_lock, lock.c_str());
            set_text(uninstall_outcome_log, sizeof uninstall_outcome_log, log.c_str());
            setup_draw_frame(0);
            EXPECT_EQ(setup_px(78, 246), 0xFFE0A020u) << "an amber badge";
            EXPECT_NEAR(rightmost_colour(140, 230, 960, 262, 0xFFFFFFFF),
                        140 + draw_text_width(&font_medium, "Nothing removed"), 4);
            EXPECT_NEAR(rightmost_colour(68, 294, 960, 317, 0xFFD6CCC2),
                        68 + draw_text_width(&font_small, c.line), 4);
            EXPECT_NEAR(rightmost_colour(68, 320, 960, 343, 0xFFF2EAE0),
                        68 + draw_text_width(&font_small, c.named.c_str()), 4)
                << "what it names, in the path colour";
            // Nothing may follow what is named, in the light colour.
            EXPECT_EQ(rightmost_colour(68, 346, 960, 369, 0xFFD6CCC2), -1) << "no line under it";
        }
    }
    uninstall_outcome = saved_outcome;
    // The reason and both named paths are emptied, along with the restored outcome, for later
    // tests.
    uninstall_outcome_why[0] = 0;
    uninstall_outcome_lock[0] = 0;
    uninstall_outcome_log[0] = 0;
}

TEST_F(PageTest, NotFoundRowFitsItsFolderLeftOfUninstall)
{
    // A long folder ran under the Uninstall button, its last letters hidden.
    std::string long_folder = "C:\\Users\\Player\\AppData\\Local\\Programs";
    // Adds 17 characters at a time to a 38-character start. Sixteen additions give 310 characters.
    while (long_folder.size() < 300)
        long_folder += "\\Quillbrook Games";
    install_found = 0;
    set_text(existing_install_dir, sizeof existing_install_dir, long_folder.c_str());
    setup_draw_frame(0);
    // The gap is the room the installed row leaves between x 698 and the end of its folder's
    // 474-pixel slot, which begins after "Installed:  " at x 112.
    const int gap = 698 - (112 + draw_text_width(&font_small, "Installed:  ") + 474);
    // The not-found row's folder must end at least that gap left of the Uninstall button at x 820,
    // yet within 20 pixels of that bound.
    const int right = rightmost_colour(112, 425, 820, 448, 0xFFD6CCC2);
    EXPECT_LT(right, 820 - gap + 1) << "the folder runs under the button";
    EXPECT_GT(right, 820 - gap - 20) << "the folder uses the room it has";
    // As the installed row does: the same gap before its button.
    install_found = 1;
    setup_draw_frame(0);
    // The installed row keeps the same gap before x 698.
    EXPECT_LT(rightmost_colour(112, 425, 698, 448, 0xFFD6CCC2), 698 - gap + 1);
    // Both are cleared, so the pick page draws no install row in later tests.
    install_found = 0;
    existing_install_dir[0] = 0;
}
