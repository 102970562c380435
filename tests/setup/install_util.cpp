// Scratch trees, file helpers and the install fixture (install_util.h).
#include "install_util.h"

#include <stdlib.h>
#include <string.h>

#include <SDL.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

// Numbers the scratch folders of one test run.
static int test_temp_counter;

std::string test_join(const std::string& folder, const char* name)
{
    return folder + PLATFORM_SEP + name;
}

int test_read_file(const std::string& path, std::string* out)
{
    out->clear();
    FILE* file = platform_fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        out->append(buffer, n);
    fclose(file);
    return 1;
}

int test_write_file(const std::string& path, const std::string& bytes)
{
    FILE* file = platform_fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    size_t written = fwrite(bytes.data(), 1, bytes.size(), file);
    int closed = fclose(file) == 0;
    return written == bytes.size() && closed;
}

int test_file_exists(const std::string& path)
{
    FILE* file = platform_fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    fclose(file);
    return !platform_is_folder(path.c_str());
}

void test_remove_tree(const std::string& path)
{
    PlatformDir dir;
    if (platform_dir_first(path.c_str(), &dir)) {
        do {
            if (!strcmp(dir.name, ".") || !strcmp(dir.name, ".."))
                continue;
            std::string entry = test_join(path, dir.name);
            if (dir.is_folder && platform_is_folder(entry.c_str()))
                test_remove_tree(entry);
            else
                platform_delete_file(entry.c_str());
        } while (platform_dir_next(&dir));
        platform_dir_close(&dir);
    }
    platform_remove_folder(path.c_str());
}

std::vector<std::string> test_split_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        size_t stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            stop--;
        lines.push_back(bytes.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

std::string test_text_lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + TEST_LINE_END;
    return text;
}

std::string test_swap_case(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return out;
}

std::string test_make_temp_folder()
{
    const char* base = getenv("TMPDIR");
    if (!base || !base[0])
        base = getenv("TEMP");
    if (!base || !base[0])
        base = getenv("TMP");
    if (!base || !base[0])
        base = "/tmp";
    std::string folder = base;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    for (int attempt = 0; attempt < 100; attempt++) {
        char name[80];
        snprintf(name, sizeof name, "qlbk-install-%08x-%d",
                 (unsigned)(SDL_GetPerformanceCounter() & 0xFFFFFFFFu), ++test_temp_counter);
        std::string path = test_join(folder, name);
        if (platform_make_folder(path.c_str()))
            return path;
    }
    return std::string();
}

#ifdef _WIN32
static std::wstring test_wide(const std::string& text)
{
    int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(units > 0 ? (size_t)units : 1, L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], units);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}
#endif

void test_set_env(const char* name, const char* value)
{
#ifdef _WIN32
    // The C runtime's copy and the process's own block, which child
    // processes inherit and the programs read (with the wide call, so a
    // UTF-8 value arrives whole and an empty one stays set).
    _putenv_s(name, value ? value : "");
    SetEnvironmentVariableW(test_wide(name).c_str(), value ? test_wide(value).c_str() : nullptr);
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

std::string test_change_folder(const std::string& path)
{
#ifdef _WIN32
    wchar_t here[1024];
    DWORD n = GetCurrentDirectoryW(1024, here);
    if (n == 0 || n >= 1024 || !SetCurrentDirectoryW(test_wide(path).c_str()))
        return std::string();
    char utf8[4096];
    if (WideCharToMultiByte(CP_UTF8, 0, here, -1, utf8, sizeof utf8, nullptr, nullptr) <= 0)
        return std::string();
    return utf8;
#else
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(path.c_str()) != 0)
        return std::string();
    return here;
#endif
}

int test_make_file_link(const std::string& target, const std::string& link)
{
#ifdef _WIN32
    // Allowed without privilege in developer mode (flag 2), and under wine.
    return CreateSymbolicLinkW(test_wide(link).c_str(), test_wide(target).c_str(), 2) != 0;
#else
    return symlink(target.c_str(), link.c_str()) == 0;
#endif
}

int test_entry_text(const char* name, std::string* out)
{
    out->clear();
    PlatformKey key;
    if (!platform_key_open(QLBK_UNINSTALL_KEY, 0, &key))
        return 0;
    char text[2048];
    int ok = platform_key_get_text(&key, name, text, sizeof text);
    platform_key_close(&key);
    if (ok)
        *out = text;
    return ok;
}

int test_entry_exists()
{
    PlatformKey key;
    if (!platform_key_open(QLBK_UNINSTALL_KEY, 0, &key))
        return 0;
    platform_key_close(&key);
    return 1;
}

// ---- the fixture ----

#ifndef _WIN32
// The per-user folders that the fixture points at the scratch tree.
static const char* const test_env_names[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"};
#endif

#ifdef _WIN32
// Under wine, saving a shortcut starts winemenubuilder, which copies it into
// the host's desktop and menus. The prefix's load-order override for it is
// set to disabled while a test runs and put back afterwards (the process
// environment is read only when a process starts, so the registry is the
// way from inside). Nothing happens on Windows itself.
static int test_wine_override_saved;   // 1: the fixture changed the override
static int test_wine_override_existed; // it had a value before
static wchar_t test_wine_override_value[256];

static void test_wine_menus_off(int off)
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version"))
        return;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const wchar_t* name = L"winemenubuilder.exe";
    if (off) {
        DWORD size = sizeof test_wine_override_value - sizeof(wchar_t);
        DWORD type = 0;
        memset(test_wine_override_value, 0, sizeof test_wine_override_value);
        test_wine_override_existed =
            RegQueryValueExW(key, name, nullptr, &type, (BYTE*)test_wine_override_value, &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ;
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
    saved_desktop = desktop_shortcut;
    saved_menu = start_menu_shortcut;
    saved_verdict = rom_verdict;
    memcpy(saved_folder, install_job.folder, sizeof saved_folder);
    memcpy(saved_existing, existing_install_dir, sizeof saved_existing);
    saved_found = install_found;

    root = test_make_temp_folder();
    ASSERT_FALSE(root.empty()) << "no scratch folder";
    folder = test_join(test_join(root, "Games"), SETUP_TITLE);

#ifdef _WIN32
    test_wine_menus_off(1);
#else
    for (const char* name : test_env_names) {
        const char* value = getenv(name);
        saved_env.push_back(SavedEnv{name, value != nullptr, value ? value : ""});
    }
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
    if (known[0])
        desktop_link = test_join(known, SETUP_TITLE PLATFORM_LINK);
    setup_known_folder(PLATFORM_FOLDER_PROGRAMS, known);
    if (known[0])
        menu_link = test_join(known, SETUP_TITLE PLATFORM_LINK);

#ifdef _WIN32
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
    owns_entry = 1;

    image.resize(16 + 16384 + 8192);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = (uint8_t)(i * 7 + 3);
    memcpy(image.data(), "NES\x1a\x01\x01\x40\x00", 8);
    rom_verdict.verdict = VerdictVerified;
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
        platform_key_delete(QLBK_UNINSTALL_KEY);
        if (!desktop_link.empty())
            platform_delete_file(desktop_link.c_str());
        if (!menu_link.empty())
            platform_delete_file(menu_link.c_str());
    }
    if (!root.empty())
        test_remove_tree(root);
#ifdef _WIN32
    test_wine_menus_off(0);
#endif
    for (const SavedEnv& env : saved_env)
        test_set_env(env.name, env.set ? env.value.c_str() : nullptr);

    desktop_shortcut = saved_desktop;
    start_menu_shortcut = saved_menu;
    rom_verdict = saved_verdict;
    memcpy(install_job.folder, saved_folder, sizeof saved_folder);
    memcpy(existing_install_dir, saved_existing, sizeof saved_existing);
    install_found = saved_found;
    install_job.status.store(InstallIdle);
    install_job.progress.store(0.0f);
    install_job.error_text[0] = 0;
    install_job.image = nullptr; // the fixture's image goes with it
    install_job.image_size = 0;
    install_set_status_text("");
}

void InstallFixture::run_install(const std::string& target)
{
    snprintf(install_job.folder, sizeof install_job.folder, "%s", target.c_str());
    install_prepare(rom_verdict.image, rom_verdict.image_size, desktop_shortcut,
                    start_menu_shortcut);
    EXPECT_EQ(install_thread(nullptr), 0);
}

std::vector<std::string> InstallFixture::log_lines(const std::string& target)
{
    std::string bytes;
    test_read_file(test_join(target, "install.log"), &bytes);
    return test_split_lines(bytes);
}

std::vector<std::string> InstallFixture::expected_log(const std::string& target, int desktop,
                                                      int menu)
{
    std::vector<std::string> lines = {
        test_join(target, SETUP_GAME_FILE),
        test_join(target, "README.txt"),
        test_join(target, QLBK_CART_FILE),
        test_join(target, SETUP_UNINSTALLER_FILE),
    };
    if (desktop && !desktop_link.empty())
        lines.push_back(desktop_link);
    if (menu && !menu_link.empty())
        lines.push_back(menu_link);
    return lines;
}
