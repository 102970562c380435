// A setup that is killed in the middle of its work: the install worker or a
// removal, run as the programs run them, ended at once, as by a kill, just
// before the platform layer makes its Nth change (a file made, moved or
// deleted, a shortcut or the entry written, a line added to the log). The
// kill tests (kill_test.cpp) start it once for every change and then look
// at what the next run makes of what it left.
//
//   setup_kill_child install FOLDER IMAGE N NOTE  the install of IMAGE into FOLDER
//   setup_kill_child remove FOLDER N NOTE         the removal from the setup's page
//   setup_kill_child uninstall FOLDER N NOTE      the removal by the installed
//                                                 uninstaller: FOLDER's own where a
//                                                 running program's file can go
//                                                 (POSIX), else its copy in the
//                                                 temporary folder (this program)
//   setup_kill_child copy N NOTE                  the making of the uninstaller's
//                                                 copy: this program copied into
//                                                 the temporary folder
//   setup_kill_child hold READY RELEASE           holds the setup lock: writes READY
//                                                 ("held" or "busy"), then waits until
//                                                 RELEASE exists (a minute at most)
//   setup_kill_child squat READY RELEASE          (Windows) keeps another kind of object
//                                                 under the lock's mutex name, so that no
//                                                 setup can make the mutex: writes READY
//                                                 ("squatted" or "failed"), then waits
//                                                 as hold does
//
// With N 0 nothing is killed. Before it kills itself it writes the change
// it stopped at to the file NOTE. Exit status: 0 when the job ran to its
// end with the result it should have, 1 when not, 2 for wrong arguments;
// killed: 137 (SIGKILL) on POSIX, 86 on Windows.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "files.h"
#include "handoff.h"
#include "install.h"
#include "platform.h"
#include "uninstall.h"

static long kill_at;
static long kill_count;
static const char* kill_note;

// Ends the process at once, as a kill does: no stream is flushed, nothing
// of the program's runs on.
static void kill_now()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 86);
#else
    kill(getpid(), SIGKILL);
#endif
    _exit(99); // not reached
}

static void kill_hook(const char* what, const char* path)
{
    if (++kill_count != kill_at)
        return;
    test_write_file(kill_note, std::to_string(kill_count) + " " + what + " " + path);
    kill_now();
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string job = argv[1];
    if (job == "hold" && argc == 4) {
        const int held = platform_setup_lock_take(0) == PlatformLockHeld;
        test_write_file(argv[2], held ? "held" : "busy");
        for (int i = 0; i < 1200 && !test_file_exists(argv[3]); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return held ? 0 : 1;
    }
#ifdef _WIN32
    if (job == "squat" && argc == 4) {
        HANDLE squatter = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QLBKNative.Setup");
        test_write_file(argv[2], squatter ? "squatted" : "failed");
        for (int i = 0; i < 1200 && !test_file_exists(argv[3]); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return squatter ? 0 : 1;
    }
#endif
    if (job == "copy" && argc == 4) {
        kill_at = atol(argv[2]);
        kill_note = argv[3];
        platform_change_hook = kill_hook;
        char own[1300], temp[1024], copy[1300];
        int error = 0;
        return platform_module_path(own, sizeof own) &&
                       platform_temp_folder(temp, sizeof temp, &error) &&
                       handoff_make_copy(own, temp, copy, sizeof copy, &error)
                   ? 0
                   : 1;
    }
    const int install = job == "install";
    if (argc != (install ? 6 : 5))
        return 2;
    const char* folder = argv[2];
    kill_at = atol(argv[install ? 4 : 3]);
    kill_note = argv[install ? 5 : 4];
    platform_change_hook = kill_hook;

    if (install) {
        std::string image;
        if (!test_read_file(argv[3], &image))
            return 2;
        snprintf(install_job.folder, sizeof install_job.folder, "%s", folder);
        install_prepare((const uint8_t*)image.data(), (int32_t)image.size(), 1, 1);
        install_thread(nullptr);
        return install_job.status.load() == InstallDone ? 0 : 1;
    }
    if (job == "remove") {
        uninstall_run(folder, 0);
        return uninstall_outcome == UninstallRemoved ? 0 : 1;
    }
    if (job == "uninstall") {
        char own[1300];
        if (platform_running_program_deletable())
            snprintf(own, sizeof own, "%s" PLATFORM_SEP SETUP_UNINSTALLER_FILE, folder);
        else if (!platform_module_path(own, sizeof own))
            return 1;
        if (platform_setup_lock_take(INSTALL_LOCK_WAIT_MS) != PlatformLockHeld)
            return 1;
        const int outcome = uninstall_remove(folder, own, 1);
        platform_setup_lock_release();
        return outcome == UninstallRemoved ? 0 : 1;
    }
    return 2;
}
