// What of a folder is ours (ours.cpp): the one judgement that the install
// and the removal share.
//
// A file is ours only when a readable install log of ours in its folder
// lists it: a log whose lines name, among other things, at least one file of
// the layout (or its temporary name) in that very folder. A line counts only
// when it is an absolute path, free of "." and "..", whose last name is one
// of the layout's names or their temporary names and whose folder is the
// log's folder by identity (however the line spells it), or when it names a
// shortcut (the title with the shortcut suffix, anywhere) or the uninstall
// entry's staging file, or a temporary name of the log itself in the log's
// folder (under which the install writes the log anew). Every other line
// is passed over. A temporary name is ours only from the line that logs it
// until the "done" line after it (or until a log written anew no longer
// names it):
// once its file has been moved over its name, whatever the player puts
// there is theirs. A shortcut is ours to replace or delete only when it
// starts the game program of an install of ours, with no arguments,
// whatever the log says.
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
    OursLineNone = 0,         // nothing of ours: passed over
    OursLineFile = 1,         // a file of the layout in the log's folder
    OursLineTemp = 2,         // a temporary name of one, in the log's folder
    OursLineShortcut = 3,     // a shortcut's name, in any folder
    OursLineShortcutTemp = 4, // a temporary name of a shortcut, in any folder
    OursLineEntryTemp = 5,    // the uninstall entry's staging file (POSIX)
    OursLineLogTemp = 6       // a temporary name of install.log, in the log's folder
};

// What a name alone is, on this system (names compare as the system does):
// with the layout file's number in *index (a file or a temporary name; -1
// for the rest) and the temporary name's number in *temp (-1 for the file
// itself).
int ours_name_kind(const char* name, int* index, int* temp);

// ---- the log ----

enum OursLogState {
    OursLogMissing = 0,    // provably no install.log
    OursLogOurs = 1,       // a log of ours: it lists a file of the layout here
    OursLogForeign = 2,    // a log that is not ours: nothing it lists is ours
    OursLogUnreadable = 3, // something is there that cannot be read now (or
                           // the memory to judge it cannot be had)
    OursLogEmpty = 4       // an empty file: it lists nothing
};

// One shortcut, temporary name of a shortcut or entry's staging file that a
// log names.
struct OursPlace {
    int32_t kind;  // OursLineShortcut, ...ShortcutTemp or ...EntryTemp
    int32_t ours;  // a temporary name: ours now; a shortcut: 1
    uint32_t hash; // of kind and path, for finding it again
    size_t at;     // where its path starts in place_text
};

// What a log of ours says. The log is read to its end, however long: each
// file of the layout is kept once, however its lines spell it, and each
// temporary name is ours only while the log's last word on it is that it
// was made (not yet moved over its name or deleted: "done"). Its places
// are kept each once, in the order first named, in memory that grows with
// the log (malloc and realloc) and is found again by a hash of kind and
// path, so that a log of any length is judged in time linear in it. An
// OursLog starts zeroed (a static one, or = {}); each read reuses the
// memory of the last, and ours_log_release lets it go.
struct OursLog {
    int32_t state;     // OursLogState
    int32_t encoding;  // InstallLogEncoding, for appending
    int32_t ends_line; // the last line is ended: an append needs no line end first
    int32_t listed[SETUP_LAYOUT_FILES];                      // the file here is listed
    int32_t temp_ours[SETUP_LAYOUT_FILES][SETUP_TEMP_NAMES]; // the temporary name is ours now
    int32_t log_temp_ours[SETUP_TEMP_NAMES]; // the log's temporary name is ours now
    int32_t place_count;
    int32_t place_room;       // places the array holds
    OursPlace* places;
    size_t place_text_used;
    size_t place_text_room;
    char* place_text;         // the places' paths, each ended by a NUL
    uint32_t index_size;      // slots of index: 0, or a power of two
    int32_t* index;           // a place's number + 1 at the slot its hash
                              // leads to (or a later one), 0 when free
};

// Reads and judges the install.log of folder into log. A link in its place,
// a folder, or bytes that are no text are foreign; what is there but cannot
// be opened or read (no rights, a FIFO, an I/O error) is unreadable.
void ours_read_log(const char* folder, OursLog* log);
// The same for the log in log_folder, judged as the log of the install
// folder folder (an install moved by hand: its log names its old place).
void ours_read_log_as(const char* log_folder, const char* folder, OursLog* log);
// Lets go the memory of log, which is then as a zeroed one (missing).
void ours_log_release(OursLog* log);

// 1 when log is a log of ours that lists the file name of its folder: a
// layout name listed, or a temporary name (of a layout file or of the log)
// that is ours now.
int ours_lists_name(const OursLog* log, const char* name);
// A place the log names: its path, with its kind and whether it is ours now.
const char* ours_place(const OursLog* log, int i, int* kind, int* ours);
// 1 when a log of ours names the place path (of kind) as it is spelled, or
// as the same file.
int ours_lists_place(const OursLog* log, const char* path, int kind);

// ---- the registered install ----

// The install folder that the uninstall entry names (its InstallLocation)
// into location (size bytes), without a trailing separator; 1 when there is
// one that may be an install folder, else 0 with location empty.
int ours_registered_location(char* location, int size);

// ---- shortcuts ----

// 1 when the shortcut at link_path starts the game program of folder (by
// identity, or the same path when either cannot be identified, as when the
// folder is gone) with no arguments, as the install writes it. A link, a
// folder, a file that is no shortcut, or a shortcut that starts anything
// else or hands it arguments is not.
int ours_shortcut_starts(const char* link_path, const char* folder);

// 1 when the shortcut at link_path is one an install of ours wrote: one that
// starts, with no arguments, the game program of folder, of the registered
// install folder location (may be empty), or of a folder whose own log of
// ours lists that game program. Anything else at a shortcut's name (a file
// that is no shortcut, one that cannot be read, a shortcut to anything
// else) is the player's, whatever a log says: a write of ours is cut short
// only at a temporary name, never at the shortcut's own.
int ours_shortcut_of_an_install(const char* link_path, const char* folder, const char* location);
