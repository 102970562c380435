// Scratch folders and file helpers, for every suite. Paths are UTF-8 on both
// systems (on Windows they are opened through the wide calls, so names
// outside the ANSI code page work) and are joined with the system's
// separator; files are read and written in binary.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

// Folder and file names with spaces, Latin, Greek and Japanese letters.
inline constexpr char test_non_ascii_folder[] =
    "Zo\xc3\xab \xc3\x98rsted \xce\x95\xce\xbb\xce\xbb\xce\xb7 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";
inline constexpr char test_non_ascii_name[] =
    "J\xc3\xbcrgen \xc3\x86r\xc3\xb8 \xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0";

// folder, the system's separator, name.
std::string test_join(const std::string& folder, const std::string& name);

// A fresh, empty folder of its own under the system's temporary folder
// (never a fixed name: runs and checkouts side by side never meet), removed
// with everything in it when the object goes away.
struct ScratchDir {
    std::string path; // as the system writes it, without a trailing separator
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return test_join(path, name); }
    // Makes the folder name (with its parents) inside and returns its path.
    std::string folder(const std::string& name) const;
};

// fopen with a UTF-8 path.
FILE* test_fopen(const std::string& path, const char* mode);
// true when the bytes were written (the file created or emptied first).
bool test_write_file(const std::string& path, const std::string& bytes);
bool test_write_file(const std::string& path, const std::vector<uint8_t>& bytes);
// true with the whole file in out; false (out empty) when it cannot be read.
bool test_read_file(const std::string& path, std::string* out);
// The whole file; "" when it cannot be read.
std::string test_read_file(const std::string& path);
// true when path is a file (not a folder) that opens for reading.
bool test_file_exists(const std::string& path);
// Makes a folder with its parents; true when it is there afterwards.
bool test_make_folders(const std::string& path);

// The lines of a file read in binary, split at LF, with one CR before each
// LF removed; the text after the last LF (if any) is one more line.
std::vector<std::string> test_split_lines(const std::string& bytes);
// The lines joined with TEST_LINE_END (system.h) after each, as a text-mode
// stream writes them.
std::string test_text_lines(const std::vector<std::string>& lines);

// A symbolic link at link to the file or folder target; false when the
// system cannot make one here (Windows without the privilege or developer
// mode; wine allows it).
bool test_make_file_link(const std::string& target, const std::string& link);
bool test_make_folder_link(const std::string& target, const std::string& link);
// A second name (hard link) at link for the file target; false when the
// system cannot make one here.
bool test_make_hard_link(const std::string& target, const std::string& link);
// Removes a link (not what it points to).
void test_remove_link(const std::string& link);
