// Scratch folders and file helpers (files.h).
#include "files.h"

#include <string.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform.h"
#include "system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// Gives the tests UTF-8 paths joined with the system separator, a private scratch folder per
// ScratchDir object, and small helpers for files, lines and links. ScratchDir picks an unused name
// under the temporary folder, and its file and folder members build paths inside it through
// test_join; folder also creates the tree. Every open goes through test_fopen, which on Windows
// turns the UTF-8 path into a wide one, so writing, reading and the existence check accept the
// same names.
std::string test_join(const std::string& folder, const std::string& name)
{
    return folder + PLATFORM_SEP + name;
}

// Numbers the scratch folders of this process.
static std::atomic<int> scratch_counter{0};

ScratchDir::ScratchDir()
{
    // The clock, the process and a counter: made with create_directory, which
    // fails for a name that exists, so a folder is never shared.
    const long long stamp = (long long)std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    for (;;) {
        const fs::path p = base / ("qlbk-test-" + std::to_string(test_pid()) + "-" +
                                   std::to_string(stamp) + "-" + std::to_string(scratch_counter++));
        // A false result (the name exists) leads to the next counter value; the atomic counter
        // keeps objects made on different threads from trying the same name.
        if (fs::create_directory(p, ec)) {
            path = p.u8string();
            // Trailing separators are stripped so that test_join never doubles one; the size check
            // keeps a lone root separator.
            while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
                path.pop_back();
            return;
        }
    }
}

ScratchDir::~ScratchDir()
{
    // Errors land in ec instead of being thrown, so the destructor does not throw when removal
    // fails.
    std::error_code ec;
    // A test may leave its folder without write permission.
    fs::permissions(fs::u8path(path), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(fs::u8path(path), ec);
}

// With name "a/b", the path is path plus the separator plus "a/b", and test_make_folders creates a
// and then b.
std::string ScratchDir::folder(const std::string& name) const
{
    const std::string made = file(name);
    test_make_folders(made);
    return made;
}

FILE* test_fopen(const std::string& path, const char* mode)
{
#ifdef _WIN32
    // Each char is widened by value, which leaves ASCII mode letters such as "rb" unchanged.
    const std::wstring wide_mode(mode, mode + strlen(mode)); // ASCII
    return _wfopen(fs::u8path(path).wstring().c_str(), wide_mode.c_str());
#else
    return fopen(path.c_str(), mode);
#endif
}

static bool test_write_bytes(const std::string& path, const void* bytes, size_t size)
{
    FILE* file = test_fopen(path, "wb");
    if (!file)
        return false;
    // A zero size skips fwrite and still counts as written, leaving an empty file.
    const bool written = size == 0 || fwrite(bytes, 1, size, file) == size;
    // fclose runs even after a short write, and a failed close also makes the result false.
    return fclose(file) == 0 && written;
}

bool test_write_file(const std::string& path, const std::string& bytes)
{
    return test_write_bytes(path, bytes.data(), bytes.size());
}

bool test_write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return test_write_bytes(path, bytes.data(), bytes.size());
}

bool test_read_file(const std::string& path, std::string* out)
{
    out->clear();
    FILE* file = test_fopen(path, "rb");
    if (!file)
        return false;
    // fread returns 0 both at end of file and on error; ferror below tells the two apart.
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        out->append(buffer, n);
    const bool read = !ferror(file);
    fclose(file);
    if (!read)
        out->clear();
    return read;
}

std::string test_read_file(const std::string& path)
{
    std::string bytes;
    // The result is dropped, so "" stands for both an empty file and an unreadable one.
    test_read_file(path, &bytes);
    return bytes;
}

bool test_file_exists(const std::string& path)
{
    std::error_code ec;
    // The folder check comes first because on POSIX systems opening a folder read-only succeeds.
    if (fs::is_directory(fs::u8path(path), ec))
        return false;
    FILE* file = test_fopen(path, "rb");
    if (!file)
        return false;
    fclose(file);
    return true;
}

bool test_make_folders(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(fs::u8path(path), ec);
    // The result comes from is_directory, because create_directories returns false for a folder
    // that already exists.
    return fs::is_directory(fs::u8path(path), ec);
}

std::vector<std::string> test_split_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // For "a\r\nb\n" the loop gives "a" and "b"; for "a\nb" the npos branch adds "b"; "" gives no
    // lines and "\n" gives one empty line.
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        size_t stop = end;
        // stop > start keeps a line that is only "\r" from reaching before its start; only one CR
        // is removed, so "x\r\r\n" gives "x\r".
        if (stop > start && bytes[stop - 1] == '\r')
            stop--;
        lines.push_back(bytes.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

std::string test_text_lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + TEST_LINE_END;
    return text;
}

static bool test_make_link(const std::string& target, const std::string& link, bool folder)
{
#ifdef _WIN32
    // 1: a folder link; 2: allowed without privilege in developer mode.
    const DWORD flags = (folder ? 1 : 0) | 2;
    return CreateSymbolicLinkW(fs::u8path(link).wstring().c_str(),
                               fs::u8path(target).wstring().c_str(), flags) != 0;
#else
    (void)folder;
    return symlink(target.c_str(), link.c_str()) == 0;
#endif
}

bool test_make_file_link(const std::string& target, const std::string& link)
{
    return test_make_link(target, link, false);
}

bool test_make_folder_link(const std::string& target, const std::string& link)
{
    return test_make_link(target, link, true);
}

bool test_make_hard_link(const std::string& target, const std::string& link)
{
    std::error_code error;
    fs::create_hard_link(fs::u8path(target), fs::u8path(link), error);
    return !error;
}

void test_remove_link(const std::string& link)
{
#ifdef _WIN32
    // A folder link goes as a folder, a file link as a file.
    const std::wstring wide = fs::u8path(link).wstring();
    // RemoveDirectoryW succeeds for a folder link; when it fails, the name is deleted as a file.
    if (!RemoveDirectoryW(wide.c_str()))
        DeleteFileW(wide.c_str());
#else
    // unlink removes the link itself, for file and folder links alike.
    unlink(link.c_str());
#endif
}
