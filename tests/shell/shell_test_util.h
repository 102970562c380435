// Small helpers shared by the shell tests: scratch folders and files. Paths
// are UTF-8 on both systems, as the game program's own.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

// A fresh, empty folder under the system's temporary folder, removed again
// when the object goes away.
struct ScratchDir {
    std::string path; // without a trailing separator
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    // Makes the folder name (with its parents) inside and returns its path.
    std::string folder(const std::string& name) const;
};

// Folder and file names with spaces, Latin, Greek and Japanese letters.
inline constexpr char test_non_ascii_folder[] =
    "Zo\xc3\xab \xc3\x98rsted \xce\x95\xce\xbb\xce\xbb\xce\xb7 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";
inline constexpr char test_non_ascii_name[] =
    "J\xc3\xbcrgen \xc3\x86r\xc3\xb8 \xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0";

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Removes an environment variable (SDL can set but not remove one).
void unset_env(const char* name);

// Sets an environment variable to a UTF-8 value, which may be empty. Windows
// sets it in the process's block with the wide call, where the C runtime and
// SDL could set neither an empty value nor letters outside the ANSI code
// page.
void set_env(const char* name, const char* value);

// An image that cart_load accepts: iNES header, mapper 4, one 16 KB PRG unit
// and one 8 KB CHR unit (filled with fill).
std::string make_mmc3_image(uint8_t fill = 0);
