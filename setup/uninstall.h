// An existing install and its removal (uninstall.cpp): finding the install
// through its uninstall entry, and removing it as the installed uninstaller
// ("self" mode) or from the setup's own pages ("setup" mode). Runs on the
// interface thread, never while the install worker runs. What of a folder
// is ours to delete is judged by ours.h, as the install judges it.
#pragma once
#include <stdint.h>

#include "layout.h"
#include "platform.h"

extern char existing_install_dir[1024];
extern int32_t install_found;

// What the last removal came to, for the page that follows it.
enum UninstallOutcome {
    UninstallRemoved = 0,     // everything of the install is gone
    UninstallIncomplete = 1,  // files of the install are still there, or could
                              // not be looked at; run again to finish
    UninstallNotFound = 2,    // the folder holds no install of ours: nothing was touched
    UninstallListMissing = 3, // the registered install has no log of ours: its
                              // entry and shortcuts are gone, its files left
    UninstallBusy = 4,        // another setup was changing an install: nothing
                              // was touched
    UninstallLockUnusable = 5, // the setup lock cannot be used here at all:
                               // nothing was touched
    UninstallNoCopy = 6,       // the installed uninstaller could not be copied to
                               // the temporary folder to run from there
                               // (handoff.h): nothing was touched
    UninstallLogUnreadable = 7, // the install's log cannot be read now: nothing
                                // was touched
    UninstallMoved = 8          // the uninstaller's folder holds an install moved
                                // there by hand from a folder that is gone: its
                                // files were left, the gone folder's entry and
                                // shortcuts are gone
};
extern int32_t uninstall_outcome;
// The folder the last removal was given, for the page that follows it.
extern char uninstall_outcome_folder[1024];
// After UninstallLockUnusable: the lock it names and the system's reason.
extern char uninstall_outcome_lock[1024];
extern char uninstall_outcome_why[256];
// After UninstallLogUnreadable: the log that cannot be read.
extern char uninstall_outcome_log[1300];

void setup_detect_install();
// Removes the install in folder (self: 1 as the installed uninstaller, or
// its copy, 0 from the setup's pages) once this setup holds the setup lock,
// judging everything afresh then; keeps the outcome in uninstall_outcome
// (Busy, touching nothing, when another setup holds the lock), finds the
// install again, and lets the lock go. Makes no SDL call.
void uninstall_run(const char* folder, int self);

// The removal of uninstall_run, with the running program's own file given
// (own_path; empty when unknown); returns the outcome.
//
// - A folder with a log of ours: the shortcuts that start its game program
//   (where the log says they were and where they are saved today), the
//   files of the layout that it lists but the uninstaller, the temporary
//   names that are ours now, then the fixed names but the log. Anything of
//   that still there keeps the log, the uninstaller and the entry
//   (Incomplete). Otherwise the uninstaller (only when the log lists it),
//   then the log, then the folder when it is empty, then the entry when it
//   names the folder; what of these cannot go stops it there (Incomplete),
//   and a log that cannot go gets its uninstaller back, a copy of own_path.
//   In self mode the running uninstaller's own file goes in its turn where
//   a running program's file can go; elsewhere it runs as a copy from the
//   temporary folder. Stopped at any moment, what is left is a log of ours
//   naming what is left, or an entry whose folder holds nothing of the
//   install.
// - The registered folder without a log of ours: no file in it is touched;
//   the shortcuts that start its game program, then (when none of the
//   layout's files is there) the folder when it is empty, then the entry
//   (ListMissing while files of the layout are there, else Removed). A
//   shortcut that cannot go keeps the entry (Incomplete).
// - The registered folder, provably gone: those shortcuts and the entry go
//   (Removed). In self mode a registered folder that is gone is cleared so
//   too from a folder that holds no install of ours; when a log of ours
//   there names the gone folder's files and they are here (the install
//   moved here by hand), they are left (Moved).
// - The registered folder, or the uninstaller's own, whose log cannot be
//   read now: nothing is touched (LogUnreadable).
// - A folder that cannot be looked at: nothing is touched (Incomplete when
//   it is the registered one). Any other folder: nothing (NotFound).
// Removed only when everything is gone: an entry that cannot be deleted
// keeps it from being so (Incomplete).
int uninstall_remove(const char* folder, const char* own_path, int self);
