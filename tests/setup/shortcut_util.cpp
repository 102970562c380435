// A shortcut with arguments, made the way the system makes one.
#include "shortcut_util.h"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#endif
#include "files.h"

#ifdef _WIN32
// The UTF-16 of UTF-8 text.
static std::wstring wide_of(const std::string& text)
{
    // With a length of -1, this first call returns the UTF-16 unit count including the terminator,
    // or 0 on failure.
    int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    // At least one unit is kept, so &out[0] stays valid even when the conversion fails.
    std::wstring out((size_t)(units > 0 ? units : 1), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], units);
    // The string is cut at the first null unit, which drops the terminator.
    out.resize(wcslen(out.c_str()));
    return out;
}
#endif

bool test_make_shortcut_with_arguments(const std::string& link, const std::string& target,
                                       const std::string& arguments)
{
#ifdef _WIN32
    // Uninitialize is called only on success: a thread already in another COM mode makes this call
    // fail, and that call must not be balanced. S_FALSE still counts as success.
    HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool saved = false;
    IShellLinkW* shell_link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   (void**)&shell_link)) &&
        shell_link) {
        // The return codes of SetPath and SetArguments go unchecked, so only the save decides the
        // result.
        shell_link->SetPath(wide_of(target).c_str());
        shell_link->SetArguments(wide_of(arguments).c_str());
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, (void**)&file)) && file) {
            saved = SUCCEEDED(file->Save(wide_of(link).c_str(), TRUE));
            file->Release();
        }
        shell_link->Release();
    }
    if (SUCCEEDED(entered))
        CoUninitialize();
    return saved;
#else
    // The target is quoted and the arguments follow it unquoted on the Exec line, so the result is
    // just whether the write succeeded.
    return test_write_file(link, "[Desktop Entry]\nType=Application\nName=Mine\nExec=\"" + target +
                                     "\" " + arguments + "\n");
#endif
}

#ifdef _WIN32
// A shell link to a folder that is no folder on a disk (This PC).
static bool make_virtual_folder_link(const std::string& link)
{
    HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool saved = false;
    PIDLIST_ABSOLUTE items = nullptr;
    IShellLinkW* shell_link = nullptr;
    // CSIDL_DRIVES gives an item ID list with no disk path, so the link is built from that list
    // instead of from a path.
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &items)) && items &&
        SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   (void**)&shell_link)) &&
        shell_link) {
        shell_link->SetIDList(items);
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, (void**)&file)) && file) {
            saved = SUCCEEDED(file->Save(wide_of(link).c_str(), TRUE));
            file->Release();
        }
        shell_link->Release();
    }
    // CoTaskMemFree ignores a null pointer, so this runs even when the folder lookup failed.
    CoTaskMemFree(items);
    if (SUCCEEDED(entered))
        CoUninitialize();
    return saved;
}
#endif

const std::vector<PlayerShortcutFile>& test_player_shortcut_files()
{
    // Built once on first call and then shared. Only the POSIX kind with a byte order mark sets
    // shortcut to 1, because it starts another program.
    static const std::vector<PlayerShortcutFile> kinds = {
        {"an empty file", [](const std::string& link) { return test_write_file(link, ""); }, 0},
        {"notes", [](const std::string& link) {
             return test_write_file(link, "Quillbrook notes\nlevel 3: the left pipe\n");
         }, 0},
#ifdef _WIN32
        {"an internet shortcut's text", [](const std::string& link) {
             return test_write_file(link, "[InternetShortcut]\r\nURL=https://example.org/quillbrook\r\n");
         }, 0},
        {"a shell link to a virtual folder", make_virtual_folder_link, 0},
#else
        {"a link entry to a web page", [](const std::string& link) {
             return test_write_file(link, "[Desktop Entry]\nType=Link\nName=Quillbrook wiki\n"
                                          "URL=https://example.org/quillbrook\n");
         }, 0},
        {"another program's entry over 64 KB", [](const std::string& link) {
             // A 70,000-character comment pushes the file past 64 KB.
             return test_write_file(link, "[Desktop Entry]\nType=Application\nName=Big\n"
                                          "Exec=/usr/bin/other\nComment=" +
                                              std::string(70000, 'x') + "\n");
         }, 0},
        {"an entry without Exec", [](const std::string& link) {
             return test_write_file(link, "[Desktop Entry]\nType=Application\nName=Quillbrook\n");
         }, 0},
        {"another program's entry after a byte order mark", [](const std::string& link) {
             return test_write_file(link, "\xEF\xBB\xBF[Desktop Entry]\r\nType=Application\r\n"
                                          "Exec=/usr/bin/fceux\r\n");
         }, 1},
#endif
    };
    return kinds;
}

bool test_make_player_shortcut_file(const std::string& what, const std::string& link)
{
    // The kind is found by comparing descriptions, and the first match is made.
    for (const PlayerShortcutFile& kind : test_player_shortcut_files())
        if (what == kind.what)
            return kind.make(link);
    return false;
}

bool test_resave_shortcut(const std::string& link)
{
#ifdef _WIN32
    (void)link;
    // Windows has no resaved form, so link is left untouched.
    return false;
#else
    std::string text;
    // An unreadable or missing link gives false, and nothing is written.
    if (!test_read_file(link, &text))
        return false;
    std::string crlf = "\xEF\xBB\xBF";
    for (char c : text) {
        // Each LF gets a CR placed before it, after the byte order mark that starts the new text.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return test_write_file(link, crlf);
#endif
}
