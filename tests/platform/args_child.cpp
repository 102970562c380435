// A program that platform_start_program starts in the process tests
// (platform_process_test.cpp): it says what it was given, and runs on while
// asked to.
//
//   platform_args_child REPORT [ARGS...]
//
// Writes into REPORT (whole, under another name first) its process id, its
// working folder and each argument after REPORT, one a line, in UTF-8 (on
// Windows read back from the command line as SDL's main reads it:
// CommandLineToArgvW). Then, while the file REPORT.hold exists, it runs on
// (half a minute at the most).
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include "files.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    std::string here;
    long long id;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide)
        return 2;
    for (int i = 0; i < n; i++) {
        char text[4096];
        if (WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text, sizeof text, nullptr, nullptr) <= 0)
            return 2;
        args.push_back(text);
    }
    LocalFree(wide);
    wchar_t folder[4096];
    char folder_text[8192];
    DWORD units = GetCurrentDirectoryW(4096, folder);
    if (units == 0 || units >= 4096 ||
        WideCharToMultiByte(CP_UTF8, 0, folder, -1, folder_text, sizeof folder_text, nullptr,
                            nullptr) <= 0)
        return 2;
    here = folder_text;
    id = (long long)GetCurrentProcessId();
#else
    for (int i = 0; i < argc; i++)
        args.push_back(argv[i]);
    char folder[4096];
    if (!getcwd(folder, sizeof folder))
        return 2;
    here = folder;
    id = (long long)getpid();
#endif
    if (args.size() < 2)
        return 2;
    const std::string report = args[1];
    std::string text = std::to_string(id) + "\n" + here + "\n";
    for (size_t i = 2; i < args.size(); i++)
        text += args[i] + "\n";
    const std::string partial = report + ".part";
    if (!test_write_file(partial, text) || rename(partial.c_str(), report.c_str()) != 0)
        return 1;
    // Looked at without being opened: an open file could not be deleted by
    // the test (Windows).
    std::error_code ignored;
    for (int i = 0; i < 600 && std::filesystem::exists(std::filesystem::u8path(report + ".hold"), ignored);
         i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
