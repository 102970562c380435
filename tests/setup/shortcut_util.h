// What a player keeps under a shortcut's name: a shortcut made by hand that
// hands its program arguments (which the install itself never writes), and
// files that are no shortcut of ours at all.
#pragma once
#include <string>
#include <vector>

// Saves a shortcut at link that starts target with arguments (Windows: a
// shell link; POSIX: a desktop entry whose Exec line has them after the
// program). true when it was saved.
bool test_make_shortcut_with_arguments(const std::string& link, const std::string& target,
                                       const std::string& arguments);

// What a player of this system may keep at a shortcut's name that starts no
// game program of ours: each kind is made at link by make; shortcut is 1
// for a shortcut to another program, 0 for what is no shortcut at all.
struct PlayerShortcutFile {
    const char* what;
    bool (*make)(const std::string& link);
    int shortcut;
};
const std::vector<PlayerShortcutFile>& test_player_shortcut_files();

// The player's file of the kind named what (one of the above) at link;
// false when there is no such kind or it cannot be made.
bool test_make_player_shortcut_file(const std::string& what, const std::string& link);

// An install's own shortcut at link as the player's tools save it again
// (POSIX: the desktop entry after a byte order mark, with CR LF line ends);
// false where a system has no such form (Windows).
bool test_resave_shortcut(const std::string& link);
