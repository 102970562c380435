#include "shell_test_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

static std::atomic<int> scratch_counter{0};

ScratchDir::ScratchDir()
{
    long long stamp = (long long)std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        fs::path p = fs::temp_directory_path() /
                     ("qlbk-shell-" + std::to_string(stamp) + "-" + std::to_string(scratch_counter++));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            path = p.generic_u8string();
            return;
        }
    }
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    fs::permissions(fs::u8path(path), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(fs::u8path(path), ec);
}

std::string ScratchDir::folder(const std::string& name) const
{
    std::string made = file(name);
    std::error_code ec;
    fs::create_directories(fs::u8path(made), ec);
    return made;
}

void write_file(const std::string& path, const std::string& bytes)
{
    FILE* f = platform_fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string read_file(const std::string& path)
{
    std::string bytes;
    FILE* f = platform_fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::u8path(path), ec);
}

std::string make_mmc3_image(uint8_t fill)
{
    std::string image(16 + 16384 + 8192, (char)fill);
    const char header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    image.replace(0, 16, header, 16);
    return image;
}

#ifdef _WIN32
static std::wstring utf8_to_wide(const char* text)
{
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(units > 0 ? (size_t)units : 1, L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], units);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}
#endif

void unset_env(const char* name)
{
#ifdef _WIN32
    _putenv_s(name, "");
    SetEnvironmentVariableW(utf8_to_wide(name).c_str(), nullptr);
#else
    unsetenv(name);
#endif
}

void set_env(const char* name, const char* value)
{
#ifdef _WIN32
    SetEnvironmentVariableW(utf8_to_wide(name).c_str(), utf8_to_wide(value).c_str());
#else
    setenv(name, value, 1);
#endif
}
