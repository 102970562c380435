// Shared by the removal tests (uninstall_*test.cpp): files and the uninstall
// entry written by hand.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "install_util.h"

// Writes each name in folder with a little content.
void make_files(const std::string& folder, const std::vector<std::string>& names);

// Writes the uninstall entry with only the given text values.
void write_entry(const std::vector<std::pair<const char*, std::string>>& values);
