// A shortcut with arguments, made the way the system makes one.
#include "shortcut_util.h"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#else
#include "files.h"
#endif

#ifdef _WIN32
// The UTF-16 of UTF-8 text.
static std::wstring wide_of(const std::string& text)
{
    int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out((size_t)(units > 0 ? units : 1), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], units);
    out.resize(wcslen(out.c_str()));
    return out;
}
#endif

bool test_make_shortcut_with_arguments(const std::string& link, const std::string& target,
                                       const std::string& arguments)
{
#ifdef _WIN32
    HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool saved = false;
    IShellLinkW* shell_link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   (void**)&shell_link)) &&
        shell_link) {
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
    return test_write_file(link, "[Desktop Entry]\nType=Application\nName=Mine\nExec=\"" + target +
                                     "\" " + arguments + "\n");
#endif
}
