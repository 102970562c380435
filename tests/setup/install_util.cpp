// The uninstall entry read back and the install fixture (install_util.h).
#include "install_util.h"

#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <filesystem>
#endif

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> folder_names(const std::string& folder)
{
    std::vector<std::string> names;
    PlatformDir dir;
    // When the folder cannot be opened the list comes back empty and no handle is left to close.
    if (!platform_dir_first(folder.c_str(), &dir))
        return names;
    do {
        // The platform listing includes the "." and ".." entries, so they are filtered here rather
        // than by callers.
        if (strcmp(dir.name, ".") != 0 && strcmp(dir.name, "..") != 0)
            names.push_back(dir.name);
    } while (platform_dir_next(&dir));
    platform_dir_close(&dir);
    // Sorted so tests can compare against a fixed list whatever order the platform listing
    // returns.
    std::sort(names.begin(), names.end());
    return names;
}

std::string bytes_of(const void* data, size_t size)
{
    // The length-taking constructor keeps embedded zero bytes, so binary image data compares byte
    // for byte with a file read into a string.
    return std::string((const char*)data, size);
}

int test_entry_text(const char* name, std::string* out)
{
    // Cleared first, so a failed open or read leaves out empty rather than holding an earlier
    // value.
    out->clear();
    PlatformKey key;
    if (!platform_key_open(QLBK_UNINSTALL_KEY, 0, &key))
        return 0;
    char text[2048];
    int ok = platform_key_get_text(&key, name, text, sizeof text);
    platform_key_close(&key);
    // out is written only on success; on failure it stays empty.
    if (ok)
        *out = text;
    return ok;
}

int test_entry_exists()
{
    PlatformKey key;
    // Opened with flag 0 and closed at once, so this checks only that the key can be opened, not
    // what values it holds.
    if (!platform_key_open(QLBK_UNINSTALL_KEY, 0, &key))
        return 0;
    platform_key_close(&key);
    return 1;
}

#ifndef _WIN32
// The lines of the POSIX store's file of the uninstall entry (empty when it
// cannot be read).
static std::vector<std::string> test_entry_file_lines()
{
    std::string bytes;
    const char* data = getenv("XDG_DATA_HOME");
    // When XDG_DATA_HOME is unset or the file cannot be read, the entry reads as having no lines,
    // so every value then looks missing.
    if (!data || !test_read_file(std::string(data) +
                                     "/qlbk-registry/Software/Microsoft/Windows/"
                                     "CurrentVersion/Uninstall/" QLBK_PER_USER_NAME ".reg",
                                 &bytes))
        return std::vector<std::string>();
    return test_split_lines(bytes);
}

std::vector<std::string> test_entry_value_names()
{
    std::vector<std::string> names;
    for (const std::string& line : test_entry_file_lines())
        names.push_back(line.substr(0, line.find('=')));
    return names;
}
#endif

int64_t test_entry_number(const char* name)
{
#ifdef _WIN32
    wchar_t wide_name[64];
    // The name is converted from UTF-8 into a buffer of 64 wide characters.
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wide_name, 64);
    DWORD value = 0, size = sizeof value;
    LONG result = RegGetValueW(HKEY_CURRENT_USER, L"" QLBK_UNINSTALL_KEY, wide_name,
                               RRF_RT_REG_DWORD, nullptr, &value, &size);
    return result == ERROR_SUCCESS ? (int64_t)value : -1;
#else
    // One "name=dword:N" line a number value.
    const std::string prefix = std::string(name) + "=dword:";
    // Matched as a prefix and parsed as decimal, e.g. "EstimatedSize=dword:24" gives 24; the first
    // matching line wins.
    for (const std::string& line : test_entry_file_lines())
        if (line.compare(0, prefix.size(), prefix) == 0)
            return strtoll(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
#endif
}

// ---- the fixture ----

#ifdef _WIN32
// Under wine, saving a shortcut starts winemenubuilder, which copies it into
// the host's desktop and menus. The prefix's load-order override for it is
// set to disabled while a test runs and put back afterwards (the process
// environment is read only when a process starts, so the registry is the
// way from inside). Nothing happens on Windows itself.
static int test_wine_override_saved;   // 1: the fixture changed the override
// Read only when test_wine_override_saved is 1; it decides between writing the old value back and
// deleting the value.
static int test_wine_override_existed; // it had a value before
// Holds the earlier override text between the off and on calls.
static wchar_t test_wine_override_value[256];

static void test_wine_menus_off(int off)
{
    if (!test_under_wine())
        return;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const wchar_t* name = L"winemenubuilder.exe";
    if (off) {
        // One wide character is held back and the buffer zeroed first, so the stored value stays
        // terminated even when the registry value lacks a terminator.
        DWORD size = sizeof test_wine_override_value - sizeof(wchar_t);
        DWORD type = 0;
        memset(test_wine_override_value, 0, sizeof test_wine_override_value);
        // Only a REG_SZ value counts as existing; any other type is deleted on restore rather than
        // rewritten.
        test_wine_override_existed =
            RegQueryValueExW(key, name, nullptr, &type, (BYTE*)test_wine_override_value, &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ;
        // Saved is set only when the write succeeds, so a later restore undoes only a change this
        // fixture made.
        test_wine_override_saved =
            RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)L"", sizeof(wchar_t)) == ERROR_SUCCESS;
    } else if (test_wine_override_saved) {
        if (test_wine_override_existed)
            RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)test_wine_override_value,
                           (DWORD)((wcslen(test_wine_override_value) + 1) * sizeof(wchar_t)));
        else
            RegDeleteValueW(key, name);
        test_wine_override_saved = 0;
    }
    RegCloseKey(key);
}
#endif

void InstallFixture::SetUp()
{
    // Every global that SetUp or the tests change is saved before anything is touched; TearDown
    // writes these back.
    saved_desktop = desktop_shortcut;
    saved_menu = start_menu_shortcut;
    saved_verdict = rom_verdict;
    memcpy(saved_folder, install_job.folder, sizeof saved_folder);
    memcpy(saved_existing, existing_install_dir, sizeof saved_existing);
    saved_found = install_found;

    // Only the path is set here; the folder itself is not created.
    folder = test_join(test_join(root, "Games"), SETUP_TITLE);

#ifdef _WIN32
    test_wine_menus_off(1);
#else
    // The per-user folders are created under the scratch tree and the XDG variables pointed at
    // them before the known folders are looked up, so those lookups resolve inside it.
    std::string data = test_join(root, "data");
    std::string config = test_join(root, "config");
    std::string desktop = test_join(root, "desktop");
    platform_make_folder(data.c_str());
    platform_make_folder(test_join(data, "applications").c_str());
    platform_make_folder(config.c_str());
    platform_make_folder(desktop.c_str());
    test_set_env("XDG_DATA_HOME", data.c_str());
    test_set_env("XDG_CONFIG_HOME", config.c_str());
    test_set_env("XDG_DESKTOP_DIR", desktop.c_str());
#endif

    char known[780];
    setup_known_folder(PLATFORM_FOLDER_DESKTOP, known);
    // An empty known folder leaves the link empty; TearDown and expected_log then skip that
    // shortcut.
    if (known[0])
        desktop_link = test_join(known, SETUP_TITLE PLATFORM_LINK);
    setup_known_folder(PLATFORM_FOLDER_PROGRAMS, known);
    if (known[0])
        menu_link = test_join(known, SETUP_TITLE PLATFORM_LINK);

#ifdef _WIN32
    // GTEST_SKIP returns from SetUp before owns_entry is set, so TearDown never deletes a real
    // entry or shortcut.
    if (test_entry_exists())
        GTEST_SKIP() << "an uninstall entry " QLBK_PER_USER_NAME " exists already; left alone";
    if (test_file_exists(desktop_link) || test_file_exists(menu_link))
        GTEST_SKIP() << "a " SETUP_TITLE " shortcut exists already; left alone";
#else
    // Nothing may land outside the scratch tree.
    ASSERT_EQ(desktop_link.compare(0, root.size(), root), 0) << desktop_link;
    ASSERT_EQ(menu_link.compare(0, root.size(), root), 0) << menu_link;
    ASSERT_FALSE(test_entry_exists()) << "the entry store is not in the scratch tree";
#endif
    // Set only after every check has passed; it is what lets TearDown delete the entry and links.
    owns_entry = 1;

    image = ines_random_image(1, 1, 4, 3);
    rom_verdict.verdict = VerdictVerified;
    // The verdict points into the fixture's own vector, which stays valid only while the fixture
    // lives; TearDown restores the saved verdict before that.
    rom_verdict.image = image.data();
    rom_verdict.image_size = (int32_t)image.size();
    desktop_shortcut = 1;
    start_menu_shortcut = 1;
}

void InstallFixture::TearDown()
{
    // The entry and links first, while the environment still points at the
    // scratch tree.
    if (owns_entry) {
        // The entry and both links are deleted only when SetUp got as far as setting owns_entry.
        platform_key_delete(QLBK_UNINSTALL_KEY);
        if (!desktop_link.empty())
            platform_delete_file(desktop_link.c_str());
        if (!menu_link.empty())
            platform_delete_file(menu_link.c_str());
    }
#ifdef _WIN32
    test_wine_menus_off(0);
#endif

    desktop_shortcut = saved_desktop;
    start_menu_shortcut = saved_menu;
    rom_verdict = saved_verdict;
    memcpy(install_job.folder, saved_folder, sizeof saved_folder);
    memcpy(existing_install_dir, saved_existing, sizeof saved_existing);
    install_found = saved_found;
    // The job is put back to idle with no progress, error or image, so the next test starts from a
    // clean worker state.
    install_job.status.store(InstallIdle);
    install_job.progress.store(0.0f);
    install_job.error_text[0] = 0;
    install_job.image = nullptr; // the fixture's image goes with it
    install_job.image_size = 0;
    install_set_status_text("");
}

void InstallFixture::run_install(const std::string& target)
{
    // snprintf truncates a target longer than the folder buffer and always terminates it.
    snprintf(install_job.folder, sizeof install_job.folder, "%s", target.c_str());
    install_prepare(rom_verdict.image, rom_verdict.image_size, desktop_shortcut,
                    start_menu_shortcut);
    // The worker body runs synchronously on this thread, so its results can be checked as soon as
    // it returns; 0 is the expected success result.
    EXPECT_EQ(install_thread(nullptr), 0);
}

std::vector<std::string> InstallFixture::log_lines(const std::string& target)
{
    std::string bytes;
    // The read's result is not checked; when the log is missing, bytes stays empty.
    test_read_file(test_join(target, "install.log"), &bytes);
    return test_split_lines(bytes);
}

std::vector<std::string> InstallFixture::path_lines(const std::string& target)
{
    std::vector<std::string> paths;
    char staging[1300];
    if (!platform_key_staging_path(QLBK_UNINSTALL_KEY, staging, sizeof staging))
        staging[0] = 0;
    for (const std::string& line : log_lines(target)) {
        size_t name = line.find_last_of(PLATFORM_SEP);
        int index, temp;
        // Each line is classified by its last path component alone, which is what ours_name_kind
        // receives.
        int kind = ours_name_kind(line.substr(name == std::string::npos ? 0 : name + 1).c_str(),
                                  &index, &temp);
        // rfind with position 0 tests whether the line starts with the done marker.
        if (line.rfind(INSTALL_LOG_DONE, 0) == 0 || line == staging || kind == OursLineTemp ||
            kind == OursLineShortcutTemp)
            continue;
        paths.push_back(line);
    }
    return paths;
}

std::vector<std::string> InstallFixture::temps_ours(const std::string& target)
{
    // Static and reused between calls; it is released at the end of each call.
    static OursLog log;
    ours_read_log(target.c_str(), &log);
    std::vector<std::string> ours;
    for (int i = 0; i < SETUP_LAYOUT_FILES; i++)
        for (int k = 0; k < SETUP_TEMP_NAMES; k++)
            if (log.temp_ours[i][k])
                ours.push_back(setup_layout_names[i] + std::string(" #") + std::to_string(k));
    for (int i = 0; i < log.place_count; i++) {
        int kind, is_ours;
        const char* place = ours_place(&log, i, &kind, &is_ours);
        // Shortcut places are skipped; only other places the log still marks as ours are listed.
        if (kind != OursLineShortcut && is_ours)
            ours.push_back(place);
    }
    ours_log_release(&log);
    return ours;
}

std::vector<std::string> InstallFixture::layout_files(const std::string& target)
{
    std::vector<std::string> files;
    for (const char* name : setup_layout_names)
        files.push_back(test_join(target, name));
    return files;
}

std::vector<std::string> InstallFixture::expected_log(const std::string& target, int desktop,
                                                      int menu)
{
    // The files of the layout, then the shortcuts made.
    std::vector<std::string> lines = layout_files(target);
    if (desktop && !desktop_link.empty())
        lines.push_back(desktop_link);
    if (menu && !menu_link.empty())
        lines.push_back(menu_link);
    return lines;
}

bool test_fail_writes(FILE* f, const std::string& scratch_file)
{
    if (!f)
        return false;
#ifdef _WIN32
    // The file is created empty, then reopened read-only; putting that descriptor under f's number
    // makes every later write through f fail.
    if (!test_write_file(scratch_file, ""))
        return false;
    int fd = _wopen(std::filesystem::u8path(scratch_file).wstring().c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return false;
    bool pointed = _dup2(fd, _fileno(f)) == 0;
    // dup2 has already copied the descriptor onto f's number, so this extra one can be closed.
    _close(fd);
#else
    (void)scratch_file;
    // /dev/full rejects every write with ENOSPC, like a filled disk.
    int fd = open("/dev/full", O_WRONLY);
    if (fd < 0)
        return false;
    bool pointed = dup2(fd, fileno(f)) >= 0;
    close(fd);
#endif
    return pointed;
}

#ifdef __linux__
FileSizeLimit::FileSizeLimit(long long limit)
{
    struct rlimit now;
    // If the limits cannot be read, nothing is changed and active stays false.
    if (getrlimit(RLIMIT_FSIZE, &now) != 0)
        return;
    saved_soft = (long long)now.rlim_cur;
    saved_hard = (long long)now.rlim_max;
    // Ignored, the signal leaves the write to fail as a full disk does.
    saved_handler = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit is kept so the destructor can raise the soft
    // one back.
    struct rlimit lower = {(rlim_t)limit, now.rlim_max};
    active = setrlimit(RLIMIT_FSIZE, &lower) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    // The soft limit and the handler are put back in the reverse order of the constructor.
    struct rlimit back = {(rlim_t)saved_soft, (rlim_t)saved_hard};
    setrlimit(RLIMIT_FSIZE, &back);
    signal(SIGXFSZ, saved_handler);
}
#endif

bool test_join_removal()
{
    // At most 6000 tries with a 10 ms wait after each unfinished one, which is about a minute; the
    // loop stops early once removal_worker is null.
    for (int i = 0; i < 6000 && removal_worker; i++) {
        if (!setup_join_finished_worker())
            SDL_Delay(10);
    }
    return removal_worker == nullptr;
}
