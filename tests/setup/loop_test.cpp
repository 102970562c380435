// The setup program's start-up rules and event loop helpers.
#include <gtest/gtest.h>

#include "actions.h"
#include "install.h"
#include "platform.h"
#include "setup.h"
#include "verify.h"
#include "widgets.h"

#include <vector>

#include "system.h"

TEST(SetupMode, UninstallerNameOrArgumentSelectsIt)
{
    struct Case {
        const char* argv0;
        const char* arg1; // may be null
        int expected;
    };
    const Case cases[] = {
        {"Uninstall" PLATFORM_EXE, nullptr, 1},
        {"UNINSTALL" PLATFORM_EXE, nullptr, 1},
        {"E:\\x\\uninstall" PLATFORM_EXE, nullptr, 1},
        {"/opt/q/Uninstall" PLATFORM_EXE, nullptr, 1},
        {"Uninstall" PLATFORM_EXE ".bak", nullptr, 0},
        {"setup" PLATFORM_EXE, nullptr, 0},
        {"setup" PLATFORM_EXE, "/UNINSTALL", 1},
        {"setup" PLATFORM_EXE, "--uninstall", 1},
        {"setup" PLATFORM_EXE, "-uninstall", 0},
    };
    for (const Case& c : cases) {
        char a0[300], a1[300];
        snprintf(a0, sizeof a0, "%s", c.argv0);
        snprintf(a1, sizeof a1, "%s", c.arg1 ? c.arg1 : "");
        char* argv[3] = {a0, a1, nullptr};
        EXPECT_EQ(setup_is_uninstall_mode(c.arg1 ? 2 : 1, argv), c.expected)
            << c.argv0 << " " << (c.arg1 ? c.arg1 : "");
    }
}

// The automation variables are read once, through the platform layer: an
// empty value is told from a missing one and a path outside ASCII arrives
// whole on both systems (on Windows they are set through the wide call, as
// a parent process or a shortcut would set them).
TEST(SetupEnvironment, EmptyValuesAndPathsOutsideAsciiArriveWhole)
{
    const char* const names[] = {"SETUP_WAV", "SETUP_NOMUSIC", "SETUP_AUTOPICK", "SETUP_SHOT",
                                 "SETUP_SCRIPT"};
    char* SetupEnvironment::*const fields[] = {&SetupEnvironment::wav, &SetupEnvironment::nomusic,
                                               &SetupEnvironment::autopick, &SetupEnvironment::shot,
                                               &SetupEnvironment::script};
    const char* const values[] = {nullptr, "", "1", "4,6,0,11",
                                  "C:\\Users\\Zo\xc3\xab \xc3\x98rsted \xe6\x97\xa5\xe6\x9c\xac\\"
                                  "Downloads\\Quillbrook \xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0.nes"};
    for (const char* value : values) {
        for (const char* name : names)
            test_set_env(name, value);
        setup_read_environment();
        for (int i = 0; i < 5; i++) {
            const char* got = setup_env.*fields[i];
            if (!value) {
                EXPECT_EQ(got, nullptr) << names[i];
            } else {
                ASSERT_NE(got, nullptr) << names[i] << " = '" << value << "'";
                EXPECT_STREQ(got, value) << names[i];
            }
        }
    }
    // A long list is kept whole, not cut to a buffer.
    std::string script(6000, ',');
    script += "11";
    test_set_env("SETUP_SCRIPT", script.c_str());
    setup_read_environment();
    ASSERT_NE(setup_env.script, nullptr);
    EXPECT_EQ(std::string(setup_env.script), script);
    // What was read stays read: the environment is not looked at again.
    test_set_env("SETUP_NOMUSIC", "");
    setup_read_environment();
    test_set_env("SETUP_NOMUSIC", nullptr);
    EXPECT_STREQ(setup_env.nomusic, "");
    for (const char* name : names)
        test_set_env(name, nullptr);
    setup_free_environment();
    EXPECT_EQ(setup_env.nomusic, nullptr);
    EXPECT_EQ(setup_env.script, nullptr);
}

// SETUP_FRAMES is looked up on every pass of the loop: the run ends after
// iteration i when i >= atol of the value; an empty value, text and negative
// numbers end it after the first.
TEST(SetupEnvironment, FrameLimitIsLookedUpOnEveryPass)
{
    struct Case {
        const char* value; // null: not set
        int32_t frame;
        int reached;
    };
    const Case cases[] = {
        {nullptr, 0, 0}, {nullptr, 1000000, 0}, {"20", 19, 0}, {"20", 20, 1}, {"20", 21, 1},
        {"0", 0, 1},     {"", 0, 1},            {"x", 0, 1},   {"-5", 0, 1},  {" 3x", 2, 0},
        {" 3x", 3, 1},
    };
    int32_t saved = setup_frame_count;
    for (const Case& c : cases) {
        test_set_env("SETUP_FRAMES", c.value);
        setup_frame_count = c.frame;
        EXPECT_EQ(setup_frame_limit_reached(), c.reached)
            << (c.value ? c.value : "(not set)") << " at " << c.frame;
    }
    test_set_env("SETUP_FRAMES", nullptr);
    setup_frame_count = saved;
}

// The SETUP_SCRIPT list, step by step: each step's number, the list used up
// after the last. A number beyond int32 names no action on either target
// (atoi wrapped 4294967302 onto 6, the install, where long is 64 bits).
TEST(SetupScript, StepsReadOneNumberPerItem)
{
    struct Case {
        const char* list;
        std::vector<int32_t> steps;
    };
    const Case cases[] = {
        {"4,6,0,11", {4, 6, 0, 11}},
        {"4,,3", {4, 0, 3}},              // an empty item passes a step
        {"", {0}},
        {"1,", {1, 0}},                   // the empty item after the last comma
        {" 7,x,-2,19,+5", {7, 0, -2, 19, 5}}, // blanks and signs as atoi reads them
        {"12abc,5", {12, 5}},
        {"2147483647,-2147483648", {2147483647, -2147483647 - 1}},
        {"4294967302,-4294967290,2147483648,99999999999999999999,6", {0, 0, 0, 0, 6}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> got;
        const char* list = c.list;
        while (list && got.size() < 20)
            got.push_back(setup_script_next(&list));
        EXPECT_EQ(got, c.steps) << "\"" << c.list << "\"";
        EXPECT_EQ(list, nullptr) << "\"" << c.list << "\"";
    }
}

// ---- events, keys and actions ----

#include "pages_util.h"

namespace {

SDL_Event key_event(SDL_Keycode sym)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event mouse_event(Uint32 type, int x, int y, Uint8 button)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
    }
    return e;
}

void add_region(int x, int y, int w, int h, int32_t action)
{
    setup_hit_regions[setup_hit_count++] = SetupHitRegion{x, y, w, h, action};
}

// The loop's state besides what the drawing fixture keeps.
class SetupLoopTest : public SetupDrawTest {
protected:
    void SetUp() override
    {
        SetupDrawTest::SetUp();
        saved_quit = setup_quit_requested;
        saved_redraw = redraw_count;
        setup_quit_requested = 0;
        redraw_count = 0;
    }
    void TearDown() override
    {
        setup_quit_requested = saved_quit;
        redraw_count = saved_redraw;
        SetupDrawTest::TearDown();
    }
    int32_t saved_quit = 0;
    int32_t saved_redraw = 0;
};

} // namespace

TEST_F(SetupLoopTest, EscapeGoesBackOrQuitsByPage)
{
    struct Case {
        int32_t page;
        int32_t page_after;
        int32_t quits;
    };
    const Case cases[] = {
        {PagePickGame, PagePickGame, 1},   {PageVerdict, PagePickGame, 0},
        {PageLocation, PageVerdict, 0},    {PageInstalling, PageInstalling, 0},
        {PageDone, PageDone, 1},           {PageFailed, PageFailed, 1},
        {PageConfirmRemove, PageConfirmRemove, 1}, {PageRemoved, PageRemoved, 1},
    };
    for (const Case& c : cases) {
        setup_page = c.page;
        setup_quit_requested = 0;
        redraw_count = 0;
        SDL_Event e = key_event(SDLK_ESCAPE);
        setup_handle_event(&e);
        EXPECT_EQ(setup_page, c.page_after) << "page " << c.page;
        EXPECT_EQ(setup_quit_requested, c.quits) << "page " << c.page;
        EXPECT_EQ(redraw_count, 2);
    }
}

TEST_F(SetupLoopTest, EnterTakesTheFirstQualifyingRegion)
{
    // Music first, then a Back and two Next-like regions: the first of
    // those registered wins, whatever lies under the pointer.
    setup_page = PageVerdict;
    add_region(940, 44, 44, 44, ActionToggleMusic);
    add_region(68, 468, 150, 44, ActionBack);
    add_region(806, 468, 150, 44, ActionNext);
    add_region(806, 468, 150, 44, ActionPlayNow);
    SDL_Event e = key_event(SDLK_RETURN);
    setup_handle_event(&e);
    EXPECT_EQ(setup_page, PageLocation);
    EXPECT_EQ(setup_quit_requested, 0);

    // Quit counts only on the removed page; Enter does nothing elsewhere.
    setup_hit_count = 0;
    add_region(806, 468, 150, 44, ActionQuit);
    setup_page = PageFailed;
    e = key_event(SDLK_KP_ENTER);
    setup_handle_event(&e);
    EXPECT_EQ(setup_quit_requested, 0);
    setup_page = PageRemoved;
    setup_handle_event(&e);
    EXPECT_EQ(setup_quit_requested, 1);
}

TEST_F(SetupLoopTest, ClicksPerformTheLastRegionHitWithTheLeftButton)
{
    // No window: window coordinates are multiplied by 1024 and 576 and not
    // divided, so (1, 0) is (1024, 0) and (1, 1) is (1024, 576).
    setup_page = PageLocation;
    add_region(1000, 0, 100, 600, ActionBack);
    add_region(1000, 500, 100, 100, ActionToggleDesktopShortcut);
    // Other buttons, presses and misses do nothing.
    SDL_Event e = mouse_event(SDL_MOUSEBUTTONUP, 1, 1, SDL_BUTTON_RIGHT);
    setup_handle_event(&e);
    e = mouse_event(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT);
    setup_handle_event(&e);
    e = mouse_event(SDL_MOUSEBUTTONUP, 0, 0, SDL_BUTTON_LEFT);
    setup_handle_event(&e);
    EXPECT_EQ(desktop_shortcut, 1);
    EXPECT_EQ(setup_page, PageLocation);
    // The overlap goes to the region registered last.
    e = mouse_event(SDL_MOUSEBUTTONUP, 1, 1, SDL_BUTTON_LEFT);
    setup_handle_event(&e);
    EXPECT_EQ(desktop_shortcut, 0);
    EXPECT_EQ(setup_page, PageLocation);
    e = mouse_event(SDL_MOUSEBUTTONUP, 1, 0, SDL_BUTTON_LEFT);
    setup_handle_event(&e);
    EXPECT_EQ(setup_page, PageVerdict);
}

TEST_F(SetupLoopTest, MouseIsScaledFromTheWindowToTheCanvas)
{
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct Case {
        int w, h, x, y, cx, cy;
    };
    const Case cases[] = {
        {1024, 576, 0, 0, 0, 0},       {1024, 576, 1023, 575, 1023, 575},
        {512, 288, 100, 50, 200, 100}, {2048, 1152, 1001, 577, 500, 288},
        {1000, 500, -3, -1, -3, -1},
    };
    for (const Case& c : cases) {
        setup_window = SDL_CreateWindow("t", 0, 0, c.w, c.h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(setup_window, nullptr) << SDL_GetError();
        int x = 0, y = 0;
        ui_map_mouse(c.x, c.y, &x, &y);
        EXPECT_EQ(x, c.cx) << c.w << "x" << c.h << " at " << c.x;
        EXPECT_EQ(y, c.cy) << c.w << "x" << c.h << " at " << c.y;
        SDL_DestroyWindow(setup_window);
        setup_window = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(SetupLoopTest, AnEventThatEndsTheIdleWaitIsHandledByTheNextDrain)
{
    // A quit request (SIGTERM, the window's close) that arrives alone while
    // the loop waits must end the program with the next drain of the queue.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    for (int pass = 0; pass < 3; pass++) {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        setup_quit_requested = 0;
        SDL_Event quit;
        SDL_zero(quit);
        quit.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&quit), 1);
        EXPECT_EQ(setup_wait_for_event(250), 1);
        while (SDL_PollEvent(&e))
            setup_handle_event(&e);
        EXPECT_EQ(setup_quit_requested, 1);
    }
    EXPECT_EQ(setup_wait_for_event(1), 0) << "nothing is left waiting";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(SetupLoopTest, MotionSetsTheHoverPointAndMKeyFlipsTheMusic)
{
    SDL_Event e = mouse_event(SDL_MOUSEMOTION, 321, 123, 0);
    setup_handle_event(&e); // no window: coordinates stay as they are
    EXPECT_EQ(hover_x, 321 * 1024);
    EXPECT_EQ(hover_y, 123 * 576);
    int32_t before = music_on.load();
    e = key_event(SDLK_m);
    setup_handle_event(&e);
    EXPECT_EQ(music_on.load(), before ^ 1);
    setup_handle_event(&e); // a repeat acts again
    EXPECT_EQ(music_on.load(), before);
}

TEST_F(SetupLoopTest, DroppedFilesAreCheckedOnlyOnTheFirstTwoPages)
{
    for (int32_t page : {PagePickGame, PageVerdict, PageLocation, PageInstalling, PageDone}) {
        setup_page = page;
        rom_verdict.verdict = 0;
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup("no-such-file.nes");
        setup_handle_event(&e); // the name is released in every case
        int checked = page == PagePickGame || page == PageVerdict;
        EXPECT_EQ(setup_page, checked ? PageVerdict : page) << "page " << page;
        EXPECT_EQ(rom_verdict.verdict, checked ? VerdictRejected : 0) << "page " << page;
    }
    rom_verify(""); // releases what the checks kept
}

TEST_F(SetupLoopTest, ActionsMoveBetweenPages)
{
    struct Case {
        int32_t mode;
        int32_t page;
        int32_t action;
        int32_t page_after;
        int32_t quits;
    };
    const Case cases[] = {
        {0, PageLocation, ActionBack, PageVerdict, 0},
        {0, PageDone, ActionBack, PagePickGame, 0},
        {0, PageVerdict, ActionBack, PagePickGame, 0},
        {0, PageVerdict, ActionNext, PageLocation, 0},
        {0, PageFailed, ActionBackToLocation, PageLocation, 0},
        {0, PagePickGame, ActionAskRemove, PageConfirmRemove, 0},
        {0, PageConfirmRemove, ActionCancelRemove, PagePickGame, 0},
        {1, PageConfirmRemove, ActionCancelRemove, PageConfirmRemove, 1},
        {0, PageRemoved, ActionBackToSetup, PagePickGame, 0},
        {0, PageDone, ActionQuit, PageDone, 1},
        {0, PageLocation, 0, PageLocation, 0},
        {0, PageLocation, 19, PageLocation, 0},
        {0, PageLocation, -3, PageLocation, 0},
    };
    for (const Case& c : cases) {
        uninstall_mode = c.mode;
        setup_page = c.page;
        setup_quit_requested = 0;
        setup_do_action(c.action);
        EXPECT_EQ(setup_page, c.page_after) << "page " << c.page << " action " << c.action;
        EXPECT_EQ(setup_quit_requested, c.quits) << "page " << c.page << " action " << c.action;
    }
}

TEST_F(SetupLoopTest, TogglesFlipTheirFlags)
{
    setup_do_action(ActionToggleDesktopShortcut);
    setup_do_action(ActionToggleStartMenuShortcut);
    setup_do_action(ActionToggleStartMenuShortcut);
    EXPECT_EQ(desktop_shortcut, 0);
    EXPECT_EQ(start_menu_shortcut, 1);
}

TEST(SetupFolder, PickedFolderGetsTheTitleOnce)
{
    struct Case {
        const char* picked;
        const char* expected;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"D:\\Games\\", "D:\\Games\\Quillbrook"},
        {"D:\\Games", "D:\\Games\\Quillbrook"},
        {"D:\\Games\\quillbrook", "D:\\Games\\quillbrook"},
        {"D:\\", "D:\\Quillbrook"},
        {"D:\\Games/", "D:\\Games/\\Quillbrook"},
        {"D:\\Games\\Quillbrook\\", "D:\\Games\\Quillbrook"},
    };
#else
    const Case cases[] = {
        {"/home/p/Games/", "/home/p/Games/Quillbrook"},
        {"/home/p/Games", "/home/p/Games/Quillbrook"},
        {"/home/p/QUILLBROOK", "/home/p/QUILLBROOK"},
        {"/", "/Quillbrook"},
        {"/home/p/Quillbrook/", "/home/p/Quillbrook"},
    };
#endif
    for (const Case& c : cases) {
        char out[1024];
        setup_install_folder_from_pick(c.picked, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.picked;
    }
}

TEST(SetupFolder, LongPickIsCutToTheFolderBuffer)
{
    std::string picked(2000, 'a');
    char out[1024];
    setup_install_folder_from_pick(picked.c_str(), out, sizeof out);
    EXPECT_EQ(strlen(out), 1023u);
}

TEST_F(SetupLoopTest, WhileTheWorkerRunsOnlyMusicAndQuitAreTaken)
{
    // Only whether a worker exists is looked at; it is never joined here.
    int stand_in = 0;
    install_worker = (SDL_Thread*)&stand_in;
    setup_page = PageInstalling;
    snprintf(install_job.folder, sizeof install_job.folder, "kept");
    int32_t music = music_on.load();
    for (int32_t action = 1; action <= 18; action++)
        if (action != ActionQuit)
            setup_do_action(action);
    EXPECT_EQ(setup_page, PageInstalling);
    EXPECT_STREQ(install_job.folder, "kept");
    EXPECT_EQ(desktop_shortcut, 1);
    EXPECT_EQ(start_menu_shortcut, 1);
    EXPECT_EQ(setup_quit_requested, 0);
    EXPECT_EQ(music_on.load(), music ^ 1);
    setup_do_action(ActionQuit);
    EXPECT_EQ(setup_quit_requested, 1);
    install_worker = nullptr;
}
