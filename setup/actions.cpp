// The numbered actions of the setup program: what a button, a key or a
// SETUP_SCRIPT item does. Everything runs on the interface thread; the two
// dialogs are modal, so the event loop waits while one is open (the music
// goes on on the audio thread).
#include "actions.h"

#include <string.h>

#include "ascii.h"
#include "handoff.h"
#include "install.h"
#include "platform.h"
#include "setup.h"
#include "uninstall.h"
#include "verify.h"

void setup_install_folder_from_pick(const char* picked, char* out, int size)
{
    char path[2048];
    snprintf(path, sizeof path, "%s", picked);
    size_t n = strlen(path);
    if (n > 0 && path[n - 1] == PLATFORM_SEP[0])
        path[n - 1] = 0;
    const char* last = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/')
            last = p + 1;
    if (ascii_equal_nocase(last, SETUP_TITLE))
        snprintf(out, size, "%s", path);
    else
        snprintf(out, size, "%s" PLATFORM_SEP "%s", path, SETUP_TITLE);
}

// Starts the game program in folder, with folder as its working folder.
static void setup_play(const char* folder)
{
    char path[1300];
    snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, SETUP_GAME_FILE);
    platform_shell_open(path, folder);
}

// The removal's worker: what it removes, copied before it starts.
static char removal_folder[1024];
static int32_t removal_self;

static int removal_thread(void*)
{
    uninstall_run(removal_folder, removal_self);
    removal_done.store(1);
    // Wakes the loop from its idle wait, so that the page follows at once.
    SDL_Event done;
    SDL_zero(done);
    done.type = SDL_USEREVENT;
    SDL_PushEvent(&done);
    return 0;
}

// Starts the removal of folder on a worker of its own, so that the window
// goes on drawing and answering while it waits for another setup to finish
// (the setup lock); the loop shows its page once it has been joined. Where
// no worker can be started, it runs here.
static void setup_start_removal(const char* folder, int self)
{
    snprintf(removal_folder, sizeof removal_folder, "%s", folder);
    removal_self = self;
    removal_done.store(0);
    removal_worker = SDL_CreateThread(removal_thread, "remove", nullptr);
    if (!removal_worker) {
        uninstall_run(removal_folder, removal_self);
        setup_page = PageRemoved;
    }
}

static void setup_start_install()
{
    install_prepare(rom_verdict.image, rom_verdict.image_size, desktop_shortcut,
                    start_menu_shortcut);
    setup_page = PageInstalling;
    install_worker = SDL_CreateThread(install_thread, "install", nullptr);
    if (!install_worker) {
        // No worker: end the install at once as a failure the player can
        // read, instead of a progress page that never ends.
        snprintf(install_job.error_text, sizeof install_job.error_text,
                 "Can't start the install. Please try again.");
        install_job.status = InstallFailed;
    }
}

// While the install worker runs it reads the install folder, the shortcut
// options and the verified image, and it alone may touch the install; while
// a removal runs, its page is yet to come. So only the music switch and
// quitting (which waits for the worker) are taken until it has been joined.
static int setup_action_allowed_now(int32_t action)
{
    if (!install_worker && !removal_worker)
        return 1;
    return action == ActionToggleMusic || action == ActionQuit;
}

void setup_do_action(int32_t action)
{
    if (!setup_action_allowed_now(action))
        return;
    char path[2048];
    switch (action) {
    case ActionPickRomFile:
        if (platform_pick_file(setup_window, "Select your Quillbrook ROM", path, sizeof path) &&
            path[0]) {
            rom_verify(path);
            setup_page = PageVerdict;
        }
        break;
    case ActionPickSiblingFolder:
        if (platform_pick_folder(setup_window, "Select the Grendor game folder", path,
                                 sizeof path) &&
            path[0]) {
            rom_verify(path);
            setup_page = PageVerdict;
        }
        break;
    case ActionBack:
        setup_page = setup_page == PageLocation ? PageVerdict : PagePickGame;
        break;
    case ActionNext:
        setup_page = PageLocation;
        break;
    case ActionChangeFolder:
        if (platform_pick_folder(setup_window, "Install to which folder?", path, sizeof path))
            setup_install_folder_from_pick(path, install_job.folder, sizeof install_job.folder);
        break;
    case ActionStartInstall:
        setup_start_install();
        break;
    case ActionToggleDesktopShortcut:
        desktop_shortcut ^= 1;
        break;
    case ActionToggleStartMenuShortcut:
        start_menu_shortcut ^= 1;
        break;
    case ActionPlayNow:
        setup_play(install_job.folder);
        setup_quit_requested = 1;
        break;
    case ActionOpenFolder:
        platform_shell_open(install_job.folder, nullptr);
        break;
    case ActionQuit:
        setup_quit_requested = 1;
        break;
    case ActionBackToLocation:
        setup_page = PageLocation;
        break;
    case ActionRemove:
        if (uninstall_mode && handoff_failed) {
            // Not copied to the temporary folder: nothing is changed.
            snprintf(uninstall_outcome_folder, sizeof uninstall_outcome_folder, "%s",
                     handoff_folder);
            uninstall_outcome = UninstallNoCopy;
            setup_page = PageRemoved;
        } else {
            // The page follows once the removal's worker has been joined.
            setup_start_removal(uninstall_mode ? handoff_folder : existing_install_dir,
                                uninstall_mode);
        }
        break;
    case ActionCancelRemove:
        if (uninstall_mode)
            setup_quit_requested = 1;
        else
            setup_page = PagePickGame;
        break;
    case ActionAskRemove:
        setup_page = PageConfirmRemove;
        break;
    case ActionPlayInstalled:
        setup_play(existing_install_dir);
        setup_quit_requested = 1;
        break;
    case ActionBackToSetup:
        setup_page = PagePickGame;
        break;
    case ActionToggleMusic:
        if (music_device != 0) {
            SDL_LockAudioDevice(music_device);
            music_on ^= 1;
            SDL_UnlockAudioDevice(music_device);
        } else {
            music_on ^= 1;
        }
        break;
    default:
        break;
    }
}
