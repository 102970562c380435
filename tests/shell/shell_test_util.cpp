#include "shell_test_util.h"

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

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
            path = p.generic_string();
            return;
        }
    }
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string make_mmc3_image(uint8_t fill)
{
    std::string image(16 + 16384 + 8192, (char)fill);
    const char header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    image.replace(0, 16, header, 16);
    return image;
}

void unset_env(const char* name)
{
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}
