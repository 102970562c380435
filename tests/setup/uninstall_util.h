// Shared by the removal tests (uninstall_*test.cpp): files and the uninstall
// entry written by hand, and the self-deletion that a removal leaves for the
// program's end.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "install_util.h"

// Writes each name in folder with a little content.
void make_files(const std::string& folder, const std::vector<std::string>& names);

// Writes the uninstall entry with only the given text values.
void write_entry(const std::vector<std::pair<const char*, std::string>>& values);

// The self-deletion left for the program's end, as a pair of paths.
// The running program's file, the log and the folder.
std::vector<std::string> exit_removal();

// What the self-deletion at the program's end leaves for: its file, the log
// that lists it, the folder.
std::vector<std::string> exit_removal_of(const std::string& own, const std::string& folder);

// Clears the self-deletion left for the program's end.
void forget_exit_removal();
