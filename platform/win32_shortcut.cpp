// Win32 shortcuts: the shell link (.lnk), made and read through the
// IShellLinkW COM object, each call in a single-threaded apartment of its own.
//
// Reading gives the program a shortcut starts: the target the shell takes
// from the link's item list, else the path stored in the link, and whether
// the link hands it arguments. A folder or a link under the shortcut's name
// is not read.
#include "win32_shared.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

int platform_make_shortcut(const char* link_path, const char* target,
                           const char* working_folder, const char* description)
{
    wchar_t* wlink = platform_utf8_to_wide(link_path);
    wchar_t* wtarget = platform_utf8_to_wide(target);
    wchar_t* wfolder = platform_utf8_to_wide(working_folder);
    wchar_t* wdescription = platform_utf8_to_wide(description);
    int saved = 0;
    if (wlink && wtarget && wfolder && wdescription && wlink[0]) {
        int entered = platform_com_enter();
        IShellLinkW* link = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IShellLinkW, (void**)&link)) &&
            link) {
            // The setters' results are not looked at; the save decides.
            link->SetPath(wtarget);
            link->SetWorkingDirectory(wfolder);
            link->SetDescription(wdescription);
            link->SetIconLocation(wtarget, 0);
            IPersistFile* file = nullptr;
            if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)) && file) {
                platform_change_point("shortcut", link_path);
                saved = SUCCEEDED(file->Save(wlink, TRUE)) ? 1 : 0;
                file->Release();
            }
            link->Release();
        }
        platform_com_leave(entered);
    }
    free(wlink);
    free(wtarget);
    free(wfolder);
    free(wdescription);
    return saved;
}

int platform_read_shortcut(const char* link_path, char* out, int size, int* arguments)
{
    *arguments = 0;
    if (size <= 0)
        return 0;
    out[0] = 0;
    wchar_t* wlink = platform_path_to_wide(link_path);
    DWORD attributes = (wlink && wlink[0]) ? GetFileAttributesW(wlink) : INVALID_FILE_ATTRIBUTES;
    int ok = 0;
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        wchar_t* target = (wchar_t*)calloc(PLATFORM_MODULE_UNITS, sizeof(wchar_t));
        int entered = platform_com_enter();
        IShellLinkW* link = nullptr;
        if (target &&
            SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IShellLinkW, (void**)&link)) &&
            link) {
            IPersistFile* file = nullptr;
            if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)) && file) {
                if (SUCCEEDED(file->Load(wlink, STGM_READ))) {
                    // The target as the shell starts it: its item list (wine
                    // answers GetPath from a block it keeps in the ANSI code
                    // page only); the stored path when there is none.
                    PIDLIST_ABSOLUTE items = nullptr;
                    if (SUCCEEDED(link->GetIDList(&items)) && items &&
                        SHGetPathFromIDListEx(items, target, PLATFORM_MODULE_UNITS, GPFIDL_DEFAULT))
                        ok = 1;
                    else if (link->GetPath(target, PLATFORM_MODULE_UNITS, nullptr, SLGP_RAWPATH) ==
                             S_OK)
                        ok = 1;
                    CoTaskMemFree(items);
                    // What it hands the program: anything but spaces.
                    wchar_t given[1024] = L"";
                    if (ok && SUCCEEDED(link->GetArguments(given, 1024))) {
                        given[1023] = 0;
                        for (const wchar_t* p = given; *p; p++)
                            if (*p != L' ' && *p != L'\t')
                                *arguments = 1;
                    }
                }
                file->Release();
            }
            link->Release();
        }
        platform_com_leave(entered);
        if (ok) {
            target[PLATFORM_MODULE_UNITS - 1] = 0;
            ok = target[0] && platform_wide_to_utf8(target, out, size);
        }
        free(target);
    }
    free(wlink);
    if (!ok) {
        out[0] = 0;
        *arguments = 0;
    }
    return ok;
}
