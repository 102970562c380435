// The operating-system services the programs need beyond SDL and the C
// runtime, behind one small interface with a Win32 and a POSIX
// implementation.
//
// Every path, name and text that crosses this interface is UTF-8, on both
// systems and for both programs. The Win32 side converts it to UTF-16 at
// each call and uses the wide calls only (CP_UTF8 both ways), so folders
// and files whose names lie outside the ANSI code page work, and an absolute
// path longer than MAX_PATH reaches the file calls in its "\\?\" form, so
// no file call stops at 260 units; the POSIX side
// uses the bytes as they stand. Both programs open their files through
// here, and the game program reads its environment variables through here
// too; the paths SDL hands out (base path, per-user folder) are UTF-8 as
// well and go straight in.
#pragma once

#include <stdint.h>
#include <stdio.h>

// SDL's window, which owns the dialogs; only the Win32 side looks inside it.
struct SDL_Window;

// ---- folder listing with a wildcard ----

// One listing in progress. name holds the file name (no folder) of the
// current entry; handle is the implementation's own state.
struct PlatformFind {
    void* handle;
    char name[1024];
};

// Starts listing the entries that match pattern, a folder (which may be
// empty, meaning the current one, and ends in a separator when not empty)
// followed by "*" and a suffix, for example "games/*.nes". Windows matches
// with FindFirstFileW; POSIX matches names ending in the suffix ignoring
// ASCII case and returns them in byte order of their names. Returns 1 with
// the first entry in find->name (UTF-8), or 0 when nothing matches or the
// folder cannot be read (find then needs no closing).
int platform_find_first(const char* pattern, PlatformFind* find);

// Moves to the next entry: 1 with its name in find->name, 0 at the end.
int platform_find_next(PlatformFind* find);

// Ends a listing started by a successful platform_find_first.
void platform_find_close(PlatformFind* find);

// ---- the environment ----

// A newly allocated copy (freed with free) of the value of the environment
// variable name: "" when the variable is set but empty, null when it is not
// set (or memory runs out). Windows reads the process's own environment
// block with the wide call, so an empty value is told from a missing one
// and the letters of any language arrive intact.
char* platform_env_copy(const char* name);

// Sets the environment variable name to value (both UTF-8) for this process
// and the programs it starts (Windows: the process's own block, with the
// wide call); 1 on success.
int platform_env_set(const char* name, const char* value);

// ---- files ----

// fopen with a UTF-8 path; POSIX opens only a regular file, never waiting
// (a FIFO, a device or a folder gives null).
FILE* platform_fopen(const char* path, const char* mode);

// Opens path for binary reading only when it names a regular file, in a way
// that cannot block: a FIFO, a device or a folder is refused without waiting
// for anything (POSIX opens without blocking and looks at the type before
// reading; Windows looks at the attributes and at the file type). Stores the
// file's size in bytes. Returns null (size 0) for everything else.
FILE* platform_open_regular(const char* path, int64_t* size);

// ---- output that the user names ----

// Opens path for writing with mode ("wb"): a file that the user named for
// the programs' output (SETUP_WAV, the screenshots of SETUP_SHOT and
// QLBK_WINSHOT). As with any command-line tool it may be whatever the
// system opens for writing under that name: POSIX a regular file, a FIFO
// (the open waits for its reader) or a device such as /dev/stdout or
// /dev/null; Windows whatever _wfopen takes, NUL, CON and pipes too. A
// failure writes a line naming the path and the reason on the error stream
// and gives null. The files that the programs find and read, and those of
// an install folder, stay with platform_fopen and platform_open_regular.
FILE* platform_fopen_output(const char* path, const char* mode);

// Closes what platform_fopen_output opened: 1 when every write to it and
// the close succeeded, else 0 after a line naming the path and the reason
// on the error stream.
int platform_close_output(FILE* f, const char* path);

// ---- the setup program's services ----

// The path separator that the programs put between a folder and a name, the
// suffix of a program file and of a shortcut file, and the line end of the
// text files they write.
#ifdef _WIN32
#define PLATFORM_SEP "\\"
#define PLATFORM_EXE ".exe"
#define PLATFORM_LINK ".lnk"
#define PLATFORM_LINE_END "\r\n"
#else
#define PLATFORM_SEP "/"
#define PLATFORM_EXE ""
#define PLATFORM_LINK ".desktop"
#define PLATFORM_LINE_END "\n"
#endif

// Known folders, numbered as the Windows CSIDL values they stand for.
enum {
    PLATFORM_FOLDER_PROGRAMS = 0x02,      // start-menu programs / application menu
    PLATFORM_FOLDER_DESKTOP = 0x10,       // the desktop folder
    PLATFORM_FOLDER_LOCAL_APPDATA = 0x1C  // per-user application data
};

// Fills out (size bytes) with the folder's path and returns 1, or leaves out
// empty and returns 0 when there is none. POSIX: $XDG_DATA_HOME (default
// ~/.local/share), the desktop folder of xdg-user-dirs (default ~/Desktop) and
// $XDG_DATA_HOME/applications; the two data folders are made when missing.
int platform_known_folder(int csidl, char* out, int size);

// What the player calls the system's places, for the pages' sentences:
// Windows its Start menu and Settings; POSIX the desktop's applications
// menu, and this setup's own first page, which lists the installs that the
// entry store holds.
struct PlatformPlaceNames {
    const char* menu;          // the programs menu inside a sentence
    const char* menu_label;    // the same at the start of a label
    const char* entries;       // where the uninstall entry shows
    const char* removed_from;  // how an install is removed there, after "Remove it any time"
};
extern const PlatformPlaceNames platform_place_names;

// The running program's own file, as a full path; 0 (out empty) on failure
// or when it does not fit. Windows asks with a growing buffer, up to the
// 32,768 UTF-16 units of the longest path, so a program in a folder past
// MAX_PATH still knows where it is.
int platform_module_path(char* out, int size);

// The absolute, normalised path that the system makes of path: Windows as
// GetFullPathNameW does it (relative to the current folder, "." and ".."
// resolved, trailing dots and spaces of names dropped, "/" as "\", repeated
// separators as one); POSIX by text alone (relative paths after the current
// folder, repeated "/" as one, "." dropped, ".." takes the name before it,
// no trailing "/" except for the root itself). Nothing is looked up, links
// stay as written. 1 with it in out (size bytes); 0 with out empty when it
// does not fit or cannot be had.
int platform_full_path(const char* path, char* out, int size);

// 1 when path itself names a link: a symbolic link (not followed), or on
// Windows any reparse point (junction, symbolic link).
int platform_is_link(const char* path);

// 1 when a and b are the same file or folder, however each is spelled: by
// identity (platform_file_id) when both can be identified, else (one is
// missing, or its volume gives no identity) by their full paths as the
// system compares them (platform_same_path). Two unknown identities are
// never taken for the same file.
int platform_same_file(const char* a, const char* b);

// 1 when the full paths of a and b (platform_full_path, without a trailing
// separator) are the same text as the system compares names: Windows
// ignoring case, POSIX exactly. Nothing is looked up.
int platform_same_path(const char* a, const char* b);

// What names one file or folder on the system, links followed: POSIX the
// device and inode numbers, Windows the volume serial and file index.
struct PlatformFileId {
    uint64_t volume;
    uint64_t index;
};
// 1 with the identity of path in out, 0 when it cannot be had: the path
// cannot be opened, or its volume gives no identity (a zero volume serial
// or file index, as some network and FAT volumes do).
int platform_file_id(const char* path, PlatformFileId* out);
// 1 when volume and index make a usable identity (neither is zero); both
// implementations of platform_file_id keep to it.
int platform_file_id_usable(uint64_t volume, uint64_t index);
// Set by tests only: every identity is unknown, as on a volume that gives
// none, so that what rests on identity can be tried there.
extern int platform_file_ids_withheld;

// Whether anything is at path, its last name not followed when it is a link.
enum PlatformPresence {
    PlatformGone = 0,    // provably nothing: POSIX ENOENT or ENOTDIR, Windows
                         // file or path not found
    PlatformPresent = 1, // a file, a folder, a link (even one to nothing)
    PlatformUnknown = -1 // the system cannot tell (no rights, an I/O error, a
                         // name it refuses): to be taken as there
};
int platform_presence(const char* path);

// 1 when path names an existing folder (attributes readable, folder bit set).
int platform_is_folder(const char* path);

// Creates one folder (its parent must exist); 1 on success, 0 otherwise
// (also when it exists).
int platform_make_folder(const char* path);

// Removes a folder when it is empty; 1 on success.
int platform_remove_folder(const char* path);

// Deletes a file; 1 on success. Windows also deletes a read-only file: when
// the plain delete is refused for one, its read-only attribute is cleared and
// the delete tried again (and the attribute put back if that fails too).
int platform_delete_file(const char* path);

// Copies a file over any file at to; 1 on success.
int platform_copy_file(const char* from, const char* to);

// Makes path a new, empty regular file and opens it for binary writing; it
// never opens what is already there (a file, a folder, a link, even one to
// nothing). executable: POSIX mode 0755, else 0644 (Windows needs nothing).
// Null when anything is at path or it cannot be made.
FILE* platform_create_file(const char* path, int executable);

// Opens an existing regular file for binary appending, never through a
// link: a link, a folder, a FIFO or a device is refused. Null on failure.
FILE* platform_open_append(const char* path);

// Cuts the open file f back to length bytes (its stream flushed first); 1 on
// success.
int platform_truncate(FILE* f, int64_t length);

// Moves the file from over the name to in the same folder, replacing any
// file or link at to (the link itself, never what it leads to): POSIX
// rename, Windows MoveFileExW with MOVEFILE_REPLACE_EXISTING. A folder at to
// is not replaced. 1 on success; on failure platform_last_error tells why,
// and a running program's file at to (which Windows refuses as "access
// denied") is told as a file in use.
int platform_replace_file(const char* from, const char* to);

// Lets a written program file be started (POSIX: mode 0755; Windows needs
// nothing); 1 on success.
int platform_mark_executable(const char* path);

// One listing of every entry of a folder, in the order the system gives
// (POSIX: sorted by name, so that runs repeat). "." and ".." are included as
// the system gives them; callers skip them.
struct PlatformDir {
    void* handle;
    char name[780];     // the entry's name (no folder), UTF-8 of up to 259 UTF-16 units
    int is_folder;      // 1 for a folder (a link to a folder counts as one)
    uint32_t size_low;  // low 32 bits of the file size
};

// Starts listing folder; 1 with the first entry in dir, 0 when it cannot be
// listed (dir then needs no closing).
int platform_dir_first(const char* folder, PlatformDir* dir);
int platform_dir_next(PlatformDir* dir);
void platform_dir_close(PlatformDir* dir);

// The per-user uninstall entry store: the Windows registry under
// HKEY_CURRENT_USER; on POSIX a small text file per key below
// $XDG_DATA_HOME/qlbk-registry. A key is a backslash-separated path such as
// "Software\Microsoft\Windows\CurrentVersion\Uninstall\QLBKNative".
struct PlatformKey {
    void* handle;
};
// Opens a key for reading, or for writing its values (write 1); 1 on
// success. Windows creates the key when it opens it for writing; POSIX
// makes nothing until platform_key_commit.
int platform_key_open(const char* key, int write, PlatformKey* out);
void platform_key_close(PlatformKey* key);
// Sets a text (REG_SZ) or a number (REG_DWORD) value on a key opened for
// writing; 1 on success. Windows sets each value in the registry at once
// (the registry keeps each value whole); POSIX keeps them with the key's
// other values until platform_key_commit.
int platform_key_set_text(PlatformKey* key, const char* name, const char* text);
int platform_key_set_number(PlatformKey* key, const char* name, uint32_t value);
// Makes the values set since the key was opened for writing the key's, all
// at once: POSIX writes the key's whole file under its staging name
// (platform_key_staging_path) and moves it over the file, so that a key is
// never found half written; Windows has set them already. 1 when the key
// holds every value set on it.
int platform_key_commit(PlatformKey* key);
// The file that platform_key_commit writes a key's values to before it moves
// it over the key's own (POSIX): 1 with its path in out (size bytes). 0 with
// out empty where there is none (Windows) or the key is no key.
int platform_key_staging_path(const char* key, char* out, int size);
// Reads a text value into out (size bytes, always ended): 1 only when the
// value exists, is of the text type and fits.
int platform_key_get_text(PlatformKey* key, const char* name, char* out, int size);
// Deletes a key with no subkeys; 1 on success.
int platform_key_delete(const char* key);

// Saves a shortcut at link_path that starts target in working_folder, with a
// description and the target's first icon. Windows: a shell link (.lnk);
// POSIX: a desktop entry (.desktop). 1 when the file was saved.
int platform_make_shortcut(const char* link_path, const char* target,
                           const char* working_folder, const char* description);

// Reads what the shortcut at link_path starts: 1 with the target program's
// path in out (size bytes) and *arguments 1 when the shortcut hands the
// program arguments (0 when it starts it with none), 0 (out empty) when
// link_path is no shortcut that can be read: missing, a link, a folder, not
// a shortcut, or one without a program. Windows: the shell link's target and
// arguments; POSIX: the first argument of the desktop entry's Exec key, its
// quoting and escapes undone, and whatever follows it.
int platform_read_shortcut(const char* link_path, char* out, int size, int* arguments);

// The system's open-file dialog for cartridge images (filters "NES ROM
// (.nes, .zip)" and "All files"), owned by the program's SDL window (may be
// null): 1 with the chosen file in out, 0 when cancelled or unavailable.
// Windows asks SDL for the window's native handle, which owns the dialog;
// POSIX: zenity or kdialog when installed, which take no owner.
int platform_pick_file(SDL_Window* owner, const char* title, char* out, int size);

// The system's folder picker, owned likewise: 1 with the chosen folder in
// out, 0 otherwise.
int platform_pick_folder(SDL_Window* owner, const char* title, char* out, int size);

// Opens a file or folder with its associated program (starts a program),
// with working_folder (may be null) as its working folder; returns at once.
// 1 when the request was handed over.
int platform_shell_open(const char* path, const char* working_folder);

// Starts program (a path) with the arguments args[0..count) after its own
// name, in working_folder, and does not wait for it: 1 when it started, 0
// with the system's error in *error when it did not.
// Windows quotes each argument for the command line as the C runtime and
// CommandLineToArgvW read it back, so spaces, quotes, the letters of any
// language and a path past MAX_PATH arrive as given; POSIX starts it
// directly, never through a shell, in a process detached from this one.
int platform_start_program(const char* program, const char* const* args, int count,
                           const char* working_folder, int* error);

// This process's id.
uint32_t platform_process_id();

// Waits at most wait_ms for the process with the id to end: 1 when it has
// ended (or no such process runs), 0 when it still runs.
int platform_wait_process_end(uint32_t id, int wait_ms);

// 1 where the file of a running program can be deleted while it runs
// (POSIX), 0 where it cannot until the program has ended (Windows).
int platform_running_program_deletable();

// The system's folder for temporary files, without a trailing separator:
// Windows as GetTempPathW gives it (TMP, TEMP, the profile's), POSIX
// $TMPDIR when it holds an absolute path, else /tmp. Nothing is looked up
// or made. 1 with it in out (size bytes); 0 with out empty when it cannot
// be had or does not fit, with the system's error in *error.
int platform_temp_folder(char* out, int size, int* error);

// Makes to a new file (never opening what is there: a file, a folder or a
// link, even one to nothing, fails) holding a whole copy of the file from,
// runnable as a program (POSIX mode 0755). 1 on success; 0 with the
// system's error in *error, and nothing left at to that this call made.
int platform_copy_new(const char* from, const char* to, int* error);

// Has the file at path, the running program's own, deleted once the program
// has ended. Windows starts a hidden process, not waited for, that tries to
// delete it about once a second for about a minute, until it is gone; POSIX
// deletes it at once (a running program's file may go). Nothing else is
// deleted. 1 when that was started (Windows) or the file is gone (POSIX).
int platform_delete_after_exit(const char* path);

// ---- one setup at a time ----

// The per-user lock that a setup or uninstaller holds from the first change
// it makes to an install to its last, so that no two change one at once.
// The system lets it go when its holder ends, however it ends: Windows a
// named mutex of the session, POSIX flock on a file beside the uninstall
// entry store.
enum PlatformLockResult {
    PlatformLockBusy = 0,     // another process holds it
    PlatformLockHeld = 1,     // this process holds it
    PlatformLockUnusable = -1 // it cannot be had here at all: nothing may be changed
};
// Takes it, waiting at most wait_ms for another holder to let go. A lock
// that cannot be used (POSIX: its file cannot be made or opened, something
// other than a regular file is at its name, the file system has no locks;
// Windows: the mutex cannot be made) is never gone round: Unusable, with
// platform_setup_lock_problem saying why. Taking it again while held is
// Held and holds it once.
int platform_setup_lock_take(int wait_ms);
// After Unusable: what the lock is (POSIX the lock file's path, Windows the
// mutex's name) into name and the system's reason into why, each ended and
// cut to its size.
void platform_setup_lock_problem(char* name, int name_size, char* why, int why_size);
// Lets the lock go (nothing when it is not held).
void platform_setup_lock_release();

// The system's words for the error code error (POSIX errno, Windows
// GetLastError) into out (size bytes): strerror, or FormatMessageW without
// its closing period and line end.
void platform_error_text(int error, char* out, int size);

// ---- why a change failed ----

// The error code of the last failed call of this thread (POSIX errno,
// Windows GetLastError, which the C runtime's writes set too), 0 when none
// since platform_clear_error. Read it at once after the failure: later calls
// may change it.
int platform_last_error();
void platform_clear_error();

// What kind of failure an error code is, as the player is told it.
enum PlatformErrorKind {
    PlatformErrorOther = 0,       // no code, or one the player has no words for
    PlatformErrorInUse = 1,       // another program holds the file (Windows'
                                  // sharing violation, a running program's file)
    PlatformErrorNoSpace = 2,     // the disk (or the user's quota) is full
    PlatformErrorReadOnly = 3,    // the disk or the file system is read-only
    PlatformErrorDenied = 4,      // access denied: rights, a protected or immutable file
    PlatformErrorUnsupported = 5  // the file system cannot do what was asked
};
int platform_error_kind(int error);

// ---- a seam for tests ----

// Called, when set, before every change that the platform layer makes to
// files, folders, shortcuts and the entry store (and before each line the
// setup adds to its log), with what it is and the path: null in the
// programs. Tests end the process there to see what a kill at that moment
// leaves behind.
extern void (*platform_change_hook)(const char* what, const char* path);
// Calls platform_change_hook when it is set.
void platform_change_point(const char* what, const char* path);

// The name of the setup lock's mutex (Windows; POSIX keeps its lock file
// beside the entry store): "Local\QLBKNative.Setup" in the programs. A test
// that puts something else under the name sets its own first, before its
// process takes the lock, so that the tests beside it, which share the
// session's names, are not kept from the lock.
extern const char* platform_setup_lock_name;

// Declares the process DPI-aware (Windows); nothing elsewhere.
void platform_set_dpi_aware();
