// Benchmark: the install log's judgement, a removal and an install of an
// install whose log names many shortcut places, in seconds.
//
//   log_bench [PLACES...]
//
// For each count of places (default 1,000, 10,000 and 100,000) it installs
// into a scratch folder of its own (removed at the end) with both shortcuts,
// adds that many lines to the install log, each a distinct shortcut place
// where no shortcut is, and times:
// - the judgement of that log (ours_read_log), the median of 5;
// - the removal from the setup's page (uninstall_remove), which must say
//   "Removed";
// - after the same install and lines again, an install over it, which must
//   end whole ("All done!") and leaves a log that lists only what is ours.
// On POSIX the per-user folders and the uninstall entry's store are pointed
// into the scratch folder. On Windows those of the user (under wine: the
// prefix's) are used, and it refuses to run while an uninstall entry or a
// shortcut of the title is there. Not a test: the figures go in the
// report.
#include "files.h"
#include "install.h"
#include "ines_image.h"
#include "ours.h"
#include "platform.h"
#include "system.h"
#include "uninstall.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

// Seconds since start.
static double bench_seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The lines of a log that names places shortcut places under root, none of
// which holds a shortcut.
static std::string bench_place_lines(const std::string& root, int places)
{
    std::string text;
    for (int i = 0; i < places; i++)
        text += test_join(test_join(root, "links" + std::to_string(i)), SETUP_SHORTCUT_FILE) +
                PLATFORM_LINE_END;
    return text;
}

// Installs image into folder with both shortcuts; 1 when it ended whole.
static int bench_install(const std::string& folder, const std::vector<uint8_t>& image)
{
    snprintf(install_job.folder, sizeof install_job.folder, "%s", folder.c_str());
    install_prepare(image.data(), (int32_t)image.size(), 1, 1);
    install_thread(nullptr);
    return install_job.status.load() == InstallDone;
}

// Installs, then adds the places' lines to the log; 1 when both went.
static int bench_install_with_places(const std::string& folder, const std::vector<uint8_t>& image,
                                     const std::string& lines)
{
    const std::string log = test_join(folder, SETUP_LOG_FILE);
    std::string text;
    return bench_install(folder, image) && test_read_file(log, &text) &&
           test_write_file(log, text + lines);
}

int main(int argc, char** argv)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; i++)
        counts.push_back(atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 10000, 100000};

    ScratchDir scratch;
#ifndef _WIN32
    test_set_env("XDG_DATA_HOME", scratch.folder("data").c_str());
    test_set_env("XDG_CONFIG_HOME", scratch.folder("config").c_str());
    test_set_env("XDG_DESKTOP_DIR", scratch.folder("desktop").c_str());
    scratch.folder("data/applications");
#else
    char link[1500];
    PlatformKey key;
    if (platform_key_open(QLBK_UNINSTALL_KEY, 0, &key)) {
        platform_key_close(&key);
        fprintf(stderr, "log_bench: an uninstall entry exists; left alone\n");
        return 1;
    }
    for (int csidl : {PLATFORM_FOLDER_DESKTOP, PLATFORM_FOLDER_PROGRAMS})
        if (setup_shortcut_path(csidl, link, sizeof link) && platform_presence(link) != PlatformGone) {
            fprintf(stderr, "log_bench: %s exists; left alone\n", link);
            return 1;
        }
#endif
    const std::vector<uint8_t> image = ines_random_image(1, 1, 4, 3);
    const std::string folder = test_join(scratch.folder("Games"), SETUP_TITLE);
    int failed = 0;
    printf("%10s %12s %12s %12s %14s\n", "places", "judged (s)", "removal (s)", "install (s)",
           "log after (B)");
    for (int count : counts) {
        const std::string lines = bench_place_lines(scratch.path, count);

        if (!bench_install_with_places(folder, image, lines)) {
            fprintf(stderr, "log_bench: the install failed: %s\n", install_job.error_text);
            return 1;
        }
        static OursLog log;
        std::vector<double> judged;
        for (int run = 0; run < 5; run++) {
            auto start = std::chrono::steady_clock::now();
            ours_read_log(folder.c_str(), &log);
            judged.push_back(bench_seconds(start));
        }
        std::sort(judged.begin(), judged.end());
        if (log.state != OursLogOurs || log.place_count < count) {
            fprintf(stderr, "log_bench: the log of %d places was judged %d with %d places\n", count,
                    (int)log.state, (int)log.place_count);
            failed = 1;
        }
        ours_log_release(&log);

        auto start = std::chrono::steady_clock::now();
        int outcome = uninstall_remove(folder.c_str(), "", 0);
        double removal = bench_seconds(start);
        if (outcome != UninstallRemoved) {
            fprintf(stderr, "log_bench: the removal of %d places came to %d\n", count, outcome);
            failed = 1;
        }

        if (!bench_install_with_places(folder, image, lines)) {
            fprintf(stderr, "log_bench: the install failed: %s\n", install_job.error_text);
            return 1;
        }
        start = std::chrono::steady_clock::now();
        int whole = bench_install(folder, image);
        double install = bench_seconds(start);
        if (!whole) {
            fprintf(stderr, "log_bench: the install over %d places failed: %s\n", count,
                    install_job.error_text);
            failed = 1;
        }
        std::string after;
        test_read_file(test_join(folder, SETUP_LOG_FILE), &after);
        printf("%10d %12.4f %12.4f %12.4f %14zu\n", count, judged[judged.size() / 2], removal, install,
               after.size());
        if (uninstall_remove(folder.c_str(), "", 0) != UninstallRemoved)
            failed = 1;
        fflush(stdout);
    }
    return failed;
}
