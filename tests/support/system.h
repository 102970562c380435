// What the tests need to know or change of the process and the system they
// run on, with the difference between Windows and POSIX kept here: the
// environment, the current folder, the process number, whether wine runs
// the program, and the line end of text files.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

// The line end that a text-mode stream writes.
#ifdef _WIN32
#define TEST_LINE_END "\r\n"
#else
#define TEST_LINE_END "\n"
#endif

// Sets (value non-null, UTF-8, possibly empty) or removes an environment
// variable as both the C runtime's getenv and the platform layer see it. On
// Windows the process's own block, which child processes inherit, is set
// with the wide call, so a value outside the ANSI code page arrives whole
// and an empty one stays set (the C runtime and SDL can do neither).
void test_set_env(const char* name, const char* value);

// Environment variables a test changes, saved when the object is made and
// put back (or removed again) when it goes away.
struct SavedEnv {
    explicit SavedEnv(std::initializer_list<const char*> names);
    ~SavedEnv();
    SavedEnv(const SavedEnv&) = delete;
    SavedEnv& operator=(const SavedEnv&) = delete;

    struct Variable {
        std::string name;
        bool set;
        std::string value; // UTF-8, when set
    };
    std::vector<Variable> saved;
};

// Makes path the current folder and returns the one before ("" when either
// step failed).
std::string test_change_folder(const std::string& path);

// This process's number.
int test_pid();

// A program the test started, running beside it.
struct TestProcess {
    long long handle = 0; // POSIX: its pid; Windows: its process handle
};
// Starts program (a path, UTF-8) with args, each handed over whole, in the
// test's own environment and folder; false when it cannot be started.
bool test_start_program(const std::string& program, const std::vector<std::string>& args,
                        TestProcess* process);
// Waits for a started program to end: its exit status, 128 + the signal
// that ended it (POSIX), or -1 when it cannot be told.
int test_wait_program(TestProcess* process);
// Ends a started program at once, as a kill does (its status is then that
// of the kill).
void test_kill_program(TestProcess* process);
// Runs program with args to its end: test_wait_program's status, or -1.
int test_run_program(const std::string& program, const std::vector<std::string>& args);

// true when the program runs under wine (whose Windows differs in places).
bool test_under_wine();

// While one lives, file permissions hold for this process even when it runs
// as root (Linux: the capabilities that override them are taken out of its
// effective set, and put back at the end), so that a test can meet a folder
// it cannot enter. active is false where that cannot be had (Windows, or
// the capabilities cannot be changed); such a test skips.
struct PermissionsApply {
    PermissionsApply();
    ~PermissionsApply();
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;
    bool active = false;
    bool dropped = false; // capabilities were taken out and go back
};

// A folder at path (made when missing) on a small file system of this
// process's own: a tmpfs of kib KiB in a mount namespace of its own, made
// read-only when read_only is set, so that a test can meet a full disk or a
// read-only one. false where this process may not make one (Windows, not
// root, no namespaces); such a test skips. The file system goes with the
// process.
bool test_small_disk(const std::string& path, int kib, bool read_only);
