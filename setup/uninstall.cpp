// Finding an existing install and removing one.
//
// setup_detect_install reads the install folder back from the uninstall
// entry's InstallLocation and checks that the game program can still be
// opened there. uninstall_run removes an install: every file its install
// log names, a fixed list of further names (the log among them), the
// uninstall entry and, last, the folder. In self mode (the installed
// uninstaller running from that folder) the log line naming the running
// program is skipped and a hidden process deletes the program's file and
// the then empty folder about two seconds later; in setup mode the folder
// goes only when it is empty. Nothing is reported: whatever cannot be
// deleted stays. An empty folder text deletes nothing at all, since every
// name would then land at the root of the current drive.
//
// Both run on the interface thread, never while the install worker runs.
#include "setup.h"

#include <string.h>

char existing_install_dir[1024];
int32_t install_found;

// Deleted from the install folder after the logged files, in this order.
static const char* const uninstall_fixed_files[] = {
    "grnnative.ini",  // the sibling product Grendor's settings
    "grnnative.log",  // the sibling product Grendor's log
    "CMOS.GRN",       // the sibling product Grendor's saved memory
    "qlbknative.ini", // the game program's settings kept beside it
    "install.log",    // the install log itself
    nullptr,
};

// 1 when a and b are equal ignoring ASCII case.
static int uninstall_same_nocase(const char* a, const char* b)
{
    for (;; a++, b++) {
        int ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return 0;
        if (!ca)
            return 1;
    }
}

void setup_detect_install()
{
    install_found = 0;
    existing_install_dir[0] = 0;
    PlatformKey key;
    if (platform_key_open(SETUP_UNINSTALL_KEY, 0, &key)) {
        if (!platform_key_get_text(&key, "InstallLocation", existing_install_dir,
                                   sizeof existing_install_dir))
            existing_install_dir[0] = 0;
        platform_key_close(&key);
    }
    if (!existing_install_dir[0])
        return;
    char path[1300];
    snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", existing_install_dir, SETUP_GAME_FILE);
    FILE* file = platform_fopen(path, "rb");
    if (file) {
        fclose(file);
        // POSIX opens a folder for reading too; a folder is no game program.
        install_found = !platform_is_folder(path);
    }
}

void uninstall_remove_files(const char* folder, const char* own_path, int self)
{
    if (!folder[0])
        return;
    char path[1300];

    // The files the install log names, one full path a line.
    snprintf(path, sizeof path, "%s" PLATFORM_SEP "install.log", folder);
    FILE* log = platform_fopen(path, "r");
    if (log) {
        char line[1500];
        while (fgets(line, sizeof line, log)) {
            line[strcspn(line, "\r\n")] = 0;
            if (!line[0])
                continue;
            if (self && uninstall_same_nocase(line, own_path))
                continue; // the running uninstaller goes later
            platform_delete_file(line);
        }
        fclose(log);
    }

    // The fixed names, the log last.
    for (int i = 0; uninstall_fixed_files[i]; i++) {
        int n = snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder,
                         uninstall_fixed_files[i]);
        if (n > 0 && n < (int)sizeof path)
            platform_delete_file(path);
    }
}

void uninstall_run(const char* folder, int self)
{
    char dir[1024];
    snprintf(dir, sizeof dir, "%s", folder ? folder : "");
    size_t length = strlen(dir);
    if (length > 0 && (dir[length - 1] == '\\' || dir[length - 1] == '/'))
        dir[length - 1] = 0;
    if (!dir[0]) {
        // Nothing to work on: no file, no entry and no folder is touched.
        setup_detect_install();
        return;
    }

    char own_path[1024];
    if (!platform_module_path(own_path, sizeof own_path))
        own_path[0] = 0;

    uninstall_remove_files(dir, own_path, self);
    platform_key_delete(SETUP_UNINSTALL_KEY);
    if (self) {
        if (own_path[0])
            platform_delete_after_exit(own_path, dir);
    } else {
        platform_remove_folder(dir);
    }
    setup_detect_install();
}
