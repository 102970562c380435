// A shortcut as a player makes one by hand: one that hands its program
// arguments, which the install itself never writes.
#pragma once
#include <string>

// Saves a shortcut at link that starts target with arguments (Windows: a
// shell link; POSIX: a desktop entry whose Exec line has them after the
// program). true when it was saved.
bool test_make_shortcut_with_arguments(const std::string& link, const std::string& target,
                                       const std::string& arguments);
