// What of a folder is ours (ours.cpp): the one judgement that the install
// and the removal share.
//
// A file is ours only when a readable install log of ours in its folder
// lists it: a log whose lines name, among other things, at least one file of
// the layout (or its temporary name) in that very folder. A line counts only
// when it is an absolute path, free of "." and "..", whose last name is one
// of the layout's names or their temporary names and whose folder is the
// log's folder by identity (however the line spells it), or when it names a
// shortcut (the title with the shortcut suffix, anywhere). Every other line
// is passed over. A shortcut is ours to replace or delete only when it
// starts the game program of an install of ours, whatever the log says.
// The registered uninstall entry makes a folder an install of ours for the
// entry and the shortcuts, never for the files in it.
#pragma once
#include <stdint.h>

#include "layout.h"

// ---- path rules (pure text: nothing is looked up) ----

// Path rules of the two systems. Windows: a drive ("C:\") or share
// ("\\server\share\") root, "\" and "/" both separate, names compare
// ignoring ASCII case. POSIX: a "/" root, "/" separates, names compare
// exactly.
enum OursPathStyle { PathStylePosix = 0, PathStyleWindows = 1 };
// The style of the system the program runs on.
#define OURS_HOST_STYLE (PLATFORM_SEP[0] == '\\' ? PathStyleWindows : PathStylePosix)

// 1 when folder may be an install folder: an absolute path, below a root
// (not "/", "//", "C:", "C:\", "\\server\share"), with no "." or ".."
// component (nor, on Windows, a name that the system would read otherwise).
// Trailing separators are allowed.
int ours_folder_allowed_as(int style, const char* folder);
int ours_folder_allowed(const char* folder);

// Splits a log line into its folder and its last name: 1 when the line is an
// absolute path whose folder is allowed (ours_folder_allowed_as) and whose
// last name is acceptable, with the folder's text (as the line spells it,
// without the separator) in folder (size bytes) and the offset of the last
// name in *name_at.
int ours_split_line_as(int style, const char* line, char* folder, int size, int* name_at);

// ---- what a line names ----

enum OursLineKind {
    OursLineNone = 0,     // nothing of ours: passed over
    OursLineFile = 1,     // a file of the layout in the log's folder
    OursLineTemp = 2,     // a temporary name of one, in the log's folder
    OursLineShortcut = 3  // a shortcut's name, in any folder
};

// What a name alone is, on this system (names compare as the system does).
int ours_name_kind(const char* name);
// What line names for the install folder folder (looked up: the line's
// folder must be folder by identity).
int ours_line_kind(const char* folder, const char* line);

// ---- the log ----

enum OursLogState {
    OursLogMissing = 0,    // provably no install.log
    OursLogOurs = 1,       // a log of ours: it lists a file of the layout here
    OursLogForeign = 2,    // a log that is not ours: nothing it lists is ours
    OursLogUnreadable = 3, // something is there that cannot be read now
    OursLogEmpty = 4       // an empty file: it lists nothing
};

// The lines of a log that name something of ours (a log of ours has about
// a dozen); further ones are passed over.
enum { OURS_LOG_LINES = 64 };

struct OursLog {
    int32_t state;     // OursLogState
    int32_t encoding;  // InstallLogEncoding, for appending
    int32_t ends_line; // the last line is ended: an append needs no line end first
    int32_t count;
    int32_t kind[OURS_LOG_LINES]; // OursLineKind of each line kept
    char line[OURS_LOG_LINES][INSTALL_LOG_LINE_MAX + 1];
};

// Reads and judges the install.log of folder into log. A link in its place,
// a folder, or a file too long to be ours is foreign; what is there but
// cannot be opened or read (no rights, a FIFO, an I/O error) is unreadable.
void ours_read_log(const char* folder, OursLog* log);

// 1 when log is a log of ours that lists the file name (a layout name or a
// temporary name) of its folder.
int ours_lists_name(const OursLog* log, const char* name);
// 1 when log lists the text line exactly.
int ours_lists_line(const OursLog* log, const char* line);

// ---- the registered install ----

// The install folder that the uninstall entry names (its InstallLocation)
// into location (size bytes), without a trailing separator; 1 when there is
// one that may be an install folder, else 0 with location empty.
int ours_registered_location(char* location, int size);

// ---- shortcuts ----

// 1 when the shortcut at link_path starts the game program of folder (by
// identity, or the same path when either cannot be identified, as when the
// folder is gone). A link, a folder, a file that is no shortcut, or a
// shortcut that starts anything else is not.
int ours_shortcut_starts(const char* link_path, const char* folder);

// 1 when the shortcut at link_path starts the game program of an install of
// ours: of folder, of the registered install folder location (may be empty),
// or of a folder whose own log of ours lists that game program.
int ours_shortcut_of_an_install(const char* link_path, const char* folder, const char* location);
