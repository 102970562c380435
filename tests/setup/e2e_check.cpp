// Checks for the setup program's end-to-end runs (tests/setup/e2e_run.cmake).
// It runs on the same system as the program (under wine in the Windows tree),
// so it sees the same known folders and the same registry.
//
//   e2e_check makerom FILE          writes a mapper-4 image, 256 KB PRG +
//                                   128 KB CHR (another revision's CRC)
//   e2e_check widen CART FILE       writes the mapper-4 image CART in the
//                                   game's shape, 256 KB PRG + 128 KB CHR:
//                                   its PRG and CHR repeated, so that it runs
//                                   as before
//   e2e_check installdir            prints the default install folder
//   e2e_check folders               prints the known folders the install
//                                   uses: local application data, desktop,
//                                   programs menu, one a line
//   e2e_check shot FILE             a 1024 x 576 P6 screenshot, whole
//   e2e_check installed IMAGE LINKS the default folder holds the install of
//                                   IMAGE and the uninstall entry names it;
//                                   LINKS 1 when both shortcuts are expected
//                                   (each starts the installed game program
//                                   in the install folder), 0 when none
//   e2e_check removed               no install files, no folder, no entry,
//                                   no shortcut
//   e2e_check gone PATH             the folder or file PATH disappears
//                                   within thirty seconds (about one
//                                   expected)
//   e2e_check copy FROM TO          copies a file, making TO's folder
//   e2e_check state                 prints the uninstall entry's
//                                   InstallLocation ("entry -" when there is
//                                   no entry) and whether each shortcut
//                                   exists, one a line
//   e2e_check readonly FILE...      makes the files read-only (Windows: the
//                                   read-only attribute; POSIX: mode 0444)
//   e2e_check clean                 deletes the uninstall entry and both
//                                   shortcuts, so that a case starts on a
//                                   machine without an install
//   e2e_check shortcut LINK TARGET [ARGUMENTS]
//                                   saves a shortcut at LINK that starts the
//                                   program TARGET in TARGET's folder (the
//                                   player's own, say to an emulator), with
//                                   ARGUMENTS when given
//   e2e_check target LINK           prints the program the shortcut at LINK
//                                   starts
//   e2e_check badge SHOT            prints the badge a page of the screenshot
//                                   SHOT shows: tick (green), warning (amber)
//                                   or cross (red); fails when none is there
//   e2e_check resave FILE ENCODING  saves the text file FILE again with CR LF
//                                   line ends, as an editor may: ENCODING
//                                   utf8bom (after EF BB BF) or utf16le
//                                   (after FF FE)
//   e2e_check tempdir               prints the system's temporary folder
//   e2e_check tempenv TEMP PROGRAM [ARGS...]
//                                   runs PROGRAM with ARGS, its temporary
//                                   folder TEMP (Windows: TMP and TEMP in the
//                                   environment it gets, which wine would
//                                   otherwise take from its registry; POSIX:
//                                   TMPDIR), waits for it and ends with its
//                                   status
//   e2e_check hold FILE SECONDS READY
//                                   (Windows) opens FILE as another program
//                                   may, without sharing its deletion, makes
//                                   the file READY once it is open and keeps
//                                   FILE open until READY is deleted, for
//                                   SECONDS at the most
//   e2e_check theirkinds            prints the kinds of file a player of this
//                                   system may keep at a shortcut's name that
//                                   start no game program of ours, one a line
//   e2e_check theirs KIND LINK      makes the player's file of KIND at LINK
//   e2e_check failedpage TEXT SHOT  the screenshot SHOT shows the failed page
//                                   saying TEXT, pixel for pixel
//   e2e_check removingscreen RGB    the raw 1024 x 576 RGB picture of a screen
//                                   shows the setup's confirm page while its
//                                   removal runs, the music switched off
//   e2e_check removedpage MODE OUTCOME NAMED SHOT
//                                   SHOT shows the removal's page, pixel for
//                                   pixel, of the uninstaller or the setup
//                                   (MODE uninstaller or setup): OUTCOME moved
//                                   (the files of an install moved to the
//                                   folder NAMED were left) or unreadable (the
//                                   log NAMED cannot be read)
//   e2e_check resaveshortcut LINK   saves the install's shortcut at LINK again
//                                   as the player's tools may (POSIX: after a
//                                   byte order mark, with CR LF); fails where
//                                   there is no such form
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <SDL.h>
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "assets.h"
#include "contract.h"
#include "files.h"
#include "ines_image.h"
#include "install.h"
#include "ours.h"
#include "e2e_check_pages.h"
#include "shortcut_util.h"
#include "platform.h"
#include "pages.h"
#include "setup.h"
#include "uninstall.h"

int e2e_fail(const char* what, const char* detail)
{
    fprintf(stderr, "e2e_check: %s: %s\n", what, detail);
    return 1;
}

// Whether the file at path holds exactly want_size bytes of want.
static int same_bytes(const char* path, const void* want, size_t want_size)
{
    std::string got;
    return test_read_file(path, &got) && got.size() == want_size &&
           memcmp(got.data(), want, want_size) == 0;
}

// The path of the shortcut that an install saves in a known folder.
static void link_path(int csidl, char* out, int size)
{
    char known[780];
    setup_known_folder(csidl, known);
    snprintf(out, size, "%s" PLATFORM_SEP "%s" PLATFORM_LINK, known, SETUP_TITLE);
}

#ifdef _WIN32
static void wide_to_utf8(const wchar_t* wide, char* out, int size)
{
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, size, nullptr, nullptr) <= 0)
        out[0] = 0;
}

static void utf8_to_wide(const char* text, wchar_t* out, int units)
{
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, out, units) <= 0)
        out[0] = 0;
}

// The arguments in UTF-8 (main's own come through the ANSI code page, which
// cannot hold every letter of the paths the runs pass); null on failure.
static char** utf8_arguments(int* argc)
{
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide)
        return nullptr;
    char** args = (char**)calloc((size_t)n + 1, sizeof(char*));
    for (int i = 0; args && i < n; i++) {
        int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        args[i] = (char*)calloc(bytes > 0 ? (size_t)bytes : 1, 1);
        if (args[i] && bytes > 0)
            wide_to_utf8(wide[i], args[i], bytes);
    }
    LocalFree(wide);
    *argc = n;
    return args;
}
#endif

// Reads what a saved shortcut starts (target) and where (folder): Windows
// through the shell link object, POSIX from the desktop entry's Exec and
// Path lines (the target in quotes). 0 when the file cannot be read.
static int read_link(const char* path, char* target, char* folder, int size)
{
    target[0] = folder[0] = 0;
#ifdef _WIN32
    wchar_t wpath[1500];
    utf8_to_wide(path, wpath, 1500);
    int ok = 0;
    HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IShellLinkW, (void**)&link)) &&
        link) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)) && file) {
            wchar_t wide[MAX_PATH];
            if (SUCCEEDED(file->Load(wpath, STGM_READ))) {
                // The target as the shell starts it: its item list. (Wine's
                // GetPath answers from the link's location block, which it
                // keeps in the ANSI code page only.)
                PIDLIST_ABSOLUTE items = nullptr;
                if (SUCCEEDED(link->GetIDList(&items)) && items &&
                    SHGetPathFromIDListW(items, wide))
                    ok = 1;
                else if (SUCCEEDED(link->GetPath(wide, MAX_PATH, nullptr, SLGP_RAWPATH)))
                    ok = 1;
                CoTaskMemFree(items);
                if (ok)
                    wide_to_utf8(wide, target, size);
                if (ok && SUCCEEDED(link->GetWorkingDirectory(wide, MAX_PATH)))
                    wide_to_utf8(wide, folder, size);
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(entered))
        CoUninitialize();
    return ok;
#else
    FILE* f = platform_fopen(path, "r");
    if (!f)
        return 0;
    char line[1500];
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\n")] = 0;
        size_t n = strlen(line);
        if (strncmp(line, "Exec=\"", 6) == 0 && n > 6 && line[n - 1] == '"') {
            line[n - 1] = 0;
            snprintf(target, size, "%s", line + 6);
        } else if (strncmp(line, "Path=", 5) == 0) {
            snprintf(folder, size, "%s", line + 5);
        }
    }
    fclose(f);
    return 1;
#endif
}

static int make_rom(const char* path)
{
    Bytes image = ines_image(16, 16);
    ines_fill_pattern(image.data() + INES_HEADER_SIZE, ines_data_size(image));
    return test_write_file(path, image) ? 0 : e2e_fail("makerom", path);
}

static int widen_rom(const char* cart_path, const char* path)
{
    std::string read;
    if (!test_read_file(cart_path, &read))
        return e2e_fail("cannot read", cart_path);
    const Bytes cart(read.begin(), read.end());
    const size_t size = cart.size();
    const size_t prg = 256 * 1024, chr = 128 * 1024;
    const size_t cart_prg = size >= 16 ? cart[4] * (size_t)INES_PRG_UNIT : 0;
    const size_t cart_chr = size >= 16 ? cart[5] * (size_t)INES_CHR_UNIT : 0;
    if (size < 16 || memcmp(cart.data(), "NES\x1A", 4) != 0 || (cart[6] & 0x04) ||
        ((cart[6] >> 4) | (cart[7] & 0xF0)) != 4 || cart_prg == 0 || cart_chr == 0 ||
        prg % cart_prg != 0 || chr % cart_chr != 0 || size != 16 + cart_prg + cart_chr)
        return e2e_fail("not a plain mapper-4 image that widens evenly", cart_path);
    Bytes image = ines_image_with_flags(16, 16, cart[6], cart[7]);
    memcpy(image.data(), cart.data(), 16);
    image[4] = 16;
    image[5] = 16;
    // Bank numbers the program writes pick the same banks in the first copy,
    // and the fixed last banks of the larger image are those of the cartridge.
    for (size_t i = 0; i < prg; i++)
        image[16 + i] = cart[16 + i % cart_prg];
    for (size_t i = 0; i < chr; i++)
        image[16 + prg + i] = cart[16 + cart_prg + i % cart_chr];
    return test_write_file(path, image) ? 0 : e2e_fail("widen", path);
}

int e2e_read_shot(const char* path, std::string* data)
{
    static const char header[] = "P6 1024 576 255\n";
    return test_read_file(path, data) && data->size() == 16 + 1024 * 576 * 3 &&
           memcmp(data->data(), header, 16) == 0;
}

static int check_shot(const char* path)
{
    std::string data;
    return e2e_read_shot(path, &data) ? 0 : e2e_fail("not a whole 1024 x 576 screenshot", path);
}

static int check_installed(const char* image_path, int links)
{
    char folder[1024], path[1300];
    setup_default_install_folder(folder, sizeof folder);
    std::string image;
    if (!test_read_file(image_path, &image))
        return e2e_fail("cannot read", image_path);

    snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, SETUP_GAME_FILE);
    if (!same_bytes(path, game_program_image, (size_t)game_program_size))
        return e2e_fail("game program differs from the embedded one", path);
#ifndef _WIN32
    if (access(path, X_OK) != 0)
        return e2e_fail("the game program cannot be started", path);
#endif
    snprintf(path, sizeof path, "%s" PLATFORM_SEP "README.txt", folder);
    if (!same_bytes(path, readme_text, README_TEXT_BYTES))
        return e2e_fail("README differs", path);
    snprintf(path, sizeof path, "%s" PLATFORM_SEP QLBK_CART_FILE, folder);
    if (!same_bytes(path, image.data(), image.size()))
        return e2e_fail("cartridge copy differs", path);
    snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, SETUP_UNINSTALLER_FILE);
    if (!test_file_exists(path))
        return e2e_fail("no uninstaller", path);

    // The log lists every file and each shortcut, and no temporary name is
    // ours any more, nor is any file left at one: however many runs it took
    // (a run cut short, then finished), the install is whole.
    static OursLog judged;
    ours_read_log(folder, &judged);
    if (judged.state != OursLogOurs)
        return e2e_fail("the install log is not ours", folder);
    for (int i = 0; i < SETUP_LAYOUT_FILES; i++) {
        snprintf(path, sizeof path, "%s" PLATFORM_SEP "%s", folder, setup_layout_names[i]);
        if (!judged.listed[i])
            return e2e_fail("not in the install log", path);
        for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
            char temp[1320];
            if (!setup_temp_path(path, k, temp, sizeof temp))
                continue;
            if (judged.temp_ours[i][k])
                return e2e_fail("a temporary name is still the install's", temp);
            if (test_file_exists(temp))
                return e2e_fail("a temporary file is left", temp);
        }
    }
    for (int i = 0; i < judged.place_count; i++) {
        int kind, ours;
        const char* place = ours_place(&judged, i, &kind, &ours);
        if (kind != OursLineShortcut && ours)
            return e2e_fail("a temporary name is still the install's", place);
        if (kind != OursLineShortcut && test_file_exists(place))
            return e2e_fail("a temporary file is left", place);
    }

    // Both shortcuts, listed, each starting the installed game program in
    // the install folder.
    char game[1300];
    snprintf(game, sizeof game, "%s" PLATFORM_SEP "%s", folder, SETUP_GAME_FILE);
    const int link_folders[2] = {PLATFORM_FOLDER_DESKTOP, PLATFORM_FOLDER_PROGRAMS};
    for (int i = 0; links && i < 2; i++) {
        char link[1500], target[1500], start_in[1500];
        link_path(link_folders[i], link, sizeof link);
        if (!ours_lists_place(&judged, link, OursLineShortcut))
            return e2e_fail("shortcut not in the install log", link);
        if (!read_link(link, target, start_in, sizeof target))
            return e2e_fail("no shortcut", link);
        if (strcmp(target, game) != 0)
            return e2e_fail("shortcut target", target);
        if (strcmp(start_in, folder) != 0)
            return e2e_fail("shortcut working folder", start_in);
        char temp[1520];
        for (int k = 0; k < SETUP_TEMP_NAMES; k++)
            if (setup_temp_path(link, k, temp, sizeof temp) && test_file_exists(temp))
                return e2e_fail("a temporary file is left", temp);
    }

    // The uninstall entry: where the install is, its program and its
    // uninstaller.
    char uninstall[1400];
    snprintf(uninstall, sizeof uninstall, "\"%s" PLATFORM_SEP "%s\" /uninstall", folder,
             SETUP_UNINSTALLER_FILE);
    const char* values[3][2] = {
        {"InstallLocation", folder}, {"DisplayIcon", game}, {"UninstallString", uninstall}};
    PlatformKey key;
    if (!platform_key_open(QLBK_UNINSTALL_KEY, 0, &key))
        return e2e_fail("no uninstall entry", QLBK_UNINSTALL_KEY);
    for (int i = 0; i < 3; i++) {
        char text[1400] = "";
        if (!platform_key_get_text(&key, values[i][0], text, sizeof text) ||
            strcmp(text, values[i][1]) != 0) {
            platform_key_close(&key);
            fprintf(stderr, "e2e_check: %s is '%s', '%s' expected\n", values[i][0], text,
                    values[i][1]);
            return 1;
        }
    }
    platform_key_close(&key);
    printf("installed in %s\n", folder);
    return 0;
}

static int check_removed()
{
    char folder[1024];
    setup_default_install_folder(folder, sizeof folder);
    if (platform_is_folder(folder))
        return e2e_fail("the install folder is still there", folder);
    PlatformKey key;
    if (platform_key_open(QLBK_UNINSTALL_KEY, 0, &key)) {
        platform_key_close(&key);
        return e2e_fail("the uninstall entry is still there", QLBK_UNINSTALL_KEY);
    }
    const int link_folders[2] = {PLATFORM_FOLDER_DESKTOP, PLATFORM_FOLDER_PROGRAMS};
    for (int csidl : link_folders) {
        char link[1500];
        link_path(csidl, link, sizeof link);
        FILE* f = platform_fopen(link, "rb");
        if (f) {
            fclose(f);
            return e2e_fail("the shortcut is still there", link);
        }
    }
    return 0;
}

static int check_gone(const char* path)
{
    for (int i = 0; i < 300; i++) {
        if (platform_presence(path) == PlatformGone)
            return 0;
        SDL_Delay(100);
    }
    return e2e_fail("still there after thirty seconds", path);
}

// The folder part of path (up to its last separator) into out; empty when
// path names no folder.
static void folder_of(const char* path, char* out, int size)
{
    snprintf(out, size, "%s", path);
    char* cut = nullptr;
    for (char* p = out; *p; p++)
        if (*p == '/' || *p == '\\')
            cut = p;
    if (cut)
        *cut = 0;
    else
        out[0] = 0;
}

static int copy_file(const char* from, const char* to)
{
    char folder[1300];
    folder_of(to, folder, sizeof folder);
    if (folder[0])
        platform_make_folder(folder);
    return platform_copy_file(from, to) ? 0 : e2e_fail("cannot copy", from);
}

// What the install left outside its folder: the entry and the shortcuts.
static int print_state()
{
    char location[1400] = "-";
    PlatformKey key;
    if (platform_key_open(QLBK_UNINSTALL_KEY, 0, &key)) {
        if (!platform_key_get_text(&key, "InstallLocation", location, sizeof location))
            snprintf(location, sizeof location, "(no location)");
        platform_key_close(&key);
    }
    printf("entry %s\n", location);
    const int link_folders[2] = {PLATFORM_FOLDER_DESKTOP, PLATFORM_FOLDER_PROGRAMS};
    const char* names[2] = {"desktop", "programs"};
    for (int i = 0; i < 2; i++) {
        char link[1500];
        link_path(link_folders[i], link, sizeof link);
        printf("%s %s\n", names[i], test_file_exists(link) ? "yes" : "no");
    }
    return 0;
}

static int make_read_only(int count, char** paths)
{
    for (int i = 0; i < count; i++) {
#ifdef _WIN32
        wchar_t wide[1500];
        utf8_to_wide(paths[i], wide, 1500);
        DWORD attributes = GetFileAttributesW(wide);
        int ok = attributes != INVALID_FILE_ATTRIBUTES &&
                 SetFileAttributesW(wide, attributes | FILE_ATTRIBUTE_READONLY);
#else
        int ok = chmod(paths[i], 0444) == 0;
#endif
        if (!ok)
            return e2e_fail("cannot make read-only", paths[i]);
    }
    return 0;
}

static int clean_machine()
{
    platform_key_delete(QLBK_UNINSTALL_KEY);
    char staging[1300];
    if (platform_key_staging_path(QLBK_UNINSTALL_KEY, staging, sizeof staging))
        platform_delete_file(staging);
    const int link_folders[2] = {PLATFORM_FOLDER_DESKTOP, PLATFORM_FOLDER_PROGRAMS};
    for (int csidl : link_folders) {
        char link[1500], temp[1520];
        link_path(csidl, link, sizeof link);
        platform_delete_file(link);
        for (int k = 0; k < SETUP_TEMP_NAMES; k++)
            if (setup_temp_path(link, k, temp, sizeof temp))
                platform_delete_file(temp);
    }
    return print_state();
}

static int save_shortcut(const char* link, const char* target, const char* arguments)
{
    if (arguments)
        return test_make_shortcut_with_arguments(link, target, arguments) ? 0
                                                                          : e2e_fail("cannot save", link);
    char folder[1500];
    folder_of(target, folder, sizeof folder);
    return platform_make_shortcut(link, target, folder, SETUP_TITLE) ? 0
                                                                     : e2e_fail("cannot save", link);
}

static int print_target(const char* link)
{
    char target[1500], start_in[1500];
    if (!read_link(link, target, start_in, sizeof target) || !target[0])
        return e2e_fail("no shortcut", link);
    printf("%s\n", target);
    return 0;
}

// The badge of a page, as its colour at a point inside the circle, left of
// the mark drawn on it: on the removal's result page (y 246) or on the
// others (y 282).
static int print_badge(const char* path)
{
    std::string data;
    if (!e2e_read_shot(path, &data))
        return e2e_fail("not a whole 1024 x 576 screenshot", path);
    const struct {
        const char* name;
        uint32_t colour;
    } badges[] = {{"tick", 0x2EB85C}, {"warning", 0xE0A020}, {"cross", 0xD8402C}};
    for (int y : {246, 282}) {
        const unsigned char* pixel = (const unsigned char*)data.data() + 16 + (y * 1024 + 80) * 3;
        for (const auto& badge : badges) {
            int match = 1;
            for (int c = 0; c < 3; c++) {
                int want = (int)(badge.colour >> (16 - 8 * c)) & 0xFF;
                if (abs((int)pixel[c] - want) > 6)
                    match = 0;
            }
            if (match) {
                printf("%s\n", badge.name);
                return 0;
            }
        }
    }
    return e2e_fail("no badge", path);
}

// Appends the UTF-8 text as UTF-16 LE; 0 when it is no UTF-8.
static int append_utf16le(const std::string& text, std::string* out)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        if (extra < 0 || i + (size_t)extra >= text.size())
            return 0;
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; k++)
            code = code << 6 | ((unsigned char)text[i + k] & 0x3F);
        i += (size_t)extra + 1;
        uint32_t units[2] = {code, 0};
        int count = 1;
        if (code >= 0x10000) {
            units[0] = 0xD800 + ((code - 0x10000) >> 10);
            units[1] = 0xDC00 + ((code - 0x10000) & 0x3FF);
            count = 2;
        }
        for (int k = 0; k < count; k++) {
            out->push_back((char)(units[k] & 0xFF));
            out->push_back((char)(units[k] >> 8));
        }
    }
    return 1;
}

static int resave(const char* path, const char* encoding)
{
    std::string bytes;
    if (!test_read_file(path, &bytes))
        return e2e_fail("cannot read", path);
    std::string text;
    for (const std::string& line : test_split_lines(bytes))
        if (!line.empty())
            text += line + "\r\n";
    std::string out;
    if (strcmp(encoding, "utf8bom") == 0) {
        out = "\xEF\xBB\xBF" + text;
    } else if (strcmp(encoding, "utf16le") == 0) {
        out = "\xFF\xFE";
        if (!append_utf16le(text, &out))
            return e2e_fail("not UTF-8", path);
    } else {
        return e2e_fail("no such encoding", encoding);
    }
    return test_write_file(path, out) ? 0 : e2e_fail("cannot write", path);
}

static int hold_file(const char* path, int seconds, const char* ready)
{
#ifdef _WIN32
    wchar_t wide[1500];
    utf8_to_wide(path, wide, 1500);
    HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return e2e_fail("cannot open", path);
    int ok = test_write_file(ready, std::string("held\n"));
    for (int i = 0; ok && i < seconds * 10 && platform_presence(ready) != PlatformGone; i++)
        Sleep(100);
    CloseHandle(file);
    return ok ? 0 : e2e_fail("cannot write", ready);
#else
    (void)seconds;
    (void)ready;
    return e2e_fail("a Windows command", path);
#endif
}

// Runs program with args[0..count) and temp as its temporary folder, and
// waits for it: its exit status, or 1 when it cannot be started.
static int run_with_temp(const char* temp, const char* program, char** args, int count)
{
#ifdef _WIN32
    wchar_t wide[4096];
    std::wstring line;
    for (int i = -1; i < count; i++) {
        utf8_to_wide(i < 0 ? program : args[i], wide, 4096);
        // Quoted; backslashes before the closing quote doubled (the
        // arguments here hold no quote).
        std::wstring arg = wide;
        size_t slashes = 0;
        while (slashes < arg.size() && arg[arg.size() - 1 - slashes] == L'\\')
            slashes++;
        line += (i < 0 ? L"\"" : L" \"") + arg + std::wstring(i < 0 ? 0 : slashes, L'\\') + L"\"";
    }
    utf8_to_wide(temp, wide, 4096);
    if (!SetEnvironmentVariableW(L"TMP", wide) || !SetEnvironmentVariableW(L"TEMP", wide))
        return e2e_fail("tempenv", temp);
    std::vector<wchar_t> command(line.begin(), line.end());
    command.push_back(0);
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return e2e_fail("cannot start", program);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)status;
#else
    if (setenv("TMPDIR", temp, 1) != 0)
        return e2e_fail("tempenv", temp);
    std::vector<char*> argv = {(char*)program};
    for (int i = 0; i < count; i++)
        argv.push_back(args[i]);
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        execv(program, argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return e2e_fail("cannot start", program);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

int main(int argc, char** argv)
{
#ifdef _WIN32
    int wide_argc = 0;
    char** wide_argv = utf8_arguments(&wide_argc);
    if (wide_argv) {
        argc = wide_argc;
        argv = wide_argv;
    }
#endif
    if (argc >= 3 && strcmp(argv[1], "makerom") == 0)
        return make_rom(argv[2]);
    if (argc >= 2 && strcmp(argv[1], "installdir") == 0) {
        char folder[1024];
        setup_default_install_folder(folder, sizeof folder);
        printf("%s\n", folder);
        return 0;
    }
    if (argc >= 4 && strcmp(argv[1], "widen") == 0)
        return widen_rom(argv[2], argv[3]);
    if (argc >= 2 && strcmp(argv[1], "folders") == 0) {
        const int csidls[3] = {PLATFORM_FOLDER_LOCAL_APPDATA, PLATFORM_FOLDER_DESKTOP,
                               PLATFORM_FOLDER_PROGRAMS};
        for (int csidl : csidls) {
            char folder[780];
            setup_known_folder(csidl, folder);
            printf("%s\n", folder);
        }
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "shot") == 0)
        return check_shot(argv[2]);
    if (argc >= 4 && strcmp(argv[1], "installed") == 0)
        return check_installed(argv[2], atoi(argv[3]));
    if (argc >= 2 && strcmp(argv[1], "removed") == 0)
        return check_removed();
    if (argc >= 3 && strcmp(argv[1], "gone") == 0)
        return check_gone(argv[2]);
    if (argc >= 4 && strcmp(argv[1], "copy") == 0)
        return copy_file(argv[2], argv[3]);
    if (argc >= 2 && strcmp(argv[1], "state") == 0)
        return print_state();
    if (argc >= 3 && strcmp(argv[1], "readonly") == 0)
        return make_read_only(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "clean") == 0)
        return clean_machine();
    if (argc >= 4 && strcmp(argv[1], "shortcut") == 0)
        return save_shortcut(argv[2], argv[3], argc >= 5 ? argv[4] : nullptr);
    if (argc >= 3 && strcmp(argv[1], "target") == 0)
        return print_target(argv[2]);
    if (argc >= 3 && strcmp(argv[1], "badge") == 0)
        return print_badge(argv[2]);
    if (argc >= 4 && strcmp(argv[1], "resave") == 0)
        return resave(argv[2], argv[3]);
    if (argc >= 5 && strcmp(argv[1], "hold") == 0)
        return hold_file(argv[2], atoi(argv[3]), argv[4]);
    if (argc >= 2 && strcmp(argv[1], "theirkinds") == 0) {
        for (const PlayerShortcutFile& kind : test_player_shortcut_files())
            printf("%s\n", kind.what);
        return 0;
    }
    if (argc >= 4 && strcmp(argv[1], "theirs") == 0)
        return test_make_player_shortcut_file(argv[2], argv[3]) ? 0 : e2e_fail("cannot make", argv[3]);
    if (argc >= 4 && strcmp(argv[1], "failedpage") == 0)
        return e2e_check_failed_page(argv[2], argv[3]);
    if (argc >= 3 && strcmp(argv[1], "removingscreen") == 0)
        return e2e_check_removing_screen(argv[2]);
    if (argc >= 6 && strcmp(argv[1], "removedpage") == 0)
        return e2e_check_removed_page(argv[2], argv[3], argv[4], argv[5]);
    if (argc >= 3 && strcmp(argv[1], "resaveshortcut") == 0)
        return test_resave_shortcut(argv[2]) ? 0 : e2e_fail("cannot save again", argv[2]);
    if (argc >= 2 && strcmp(argv[1], "tempdir") == 0) {
        char temp[1024];
        int error = 0;
        if (!platform_temp_folder(temp, sizeof temp, &error))
            return e2e_fail("tempdir", "no temporary folder");
        printf("%s\n", temp);
        return 0;
    }
    if (argc >= 4 && strcmp(argv[1], "tempenv") == 0)
        return run_with_temp(argv[2], argv[3], argv + 4, argc - 4);
    fprintf(stderr, "usage: e2e_check makerom|widen|installdir|folders|shot|installed|removed|"
                    "gone|copy|state|readonly|clean|shortcut|target|badge|resave|hold|theirkinds|"
                    "theirs|resaveshortcut|failedpage|removedpage|removingscreen|tempdir|tempenv ...\n");
    return 2;
}
