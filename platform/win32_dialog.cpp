// Win32 dialogs: the open-file dialog (GetOpenFileNameW) and the folder
// picker (the IFileOpenDialog COM object, in a single-threaded apartment of
// its own).
//
// The dialogs are owned by the native window that SDL gives for the SDL
// window passed in, the one use of SDL in the platform layer.
#include "win32_shared.h"

#include <commdlg.h>
#include <objbase.h>
#include <shobjidl.h>

#include <SDL_syswm.h>

#ifdef _WIN64
static_assert(sizeof(OPENFILENAMEW) == 152, "OPENFILENAMEW is 152 bytes on x86-64");
#endif

// The open-file dialog's name buffer, in UTF-16 units.
enum { PLATFORM_PICK_UNITS = 4096 };

// The native window of the SDL window that owns a dialog; null when there
// is none or SDL cannot tell.
static HWND platform_owner_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info))
        return info.info.win.window;
    return nullptr;
}

int platform_pick_file(SDL_Window* owner, const char* title, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    wchar_t* wtitle = platform_utf8_to_wide(title);
    wchar_t* name = (wchar_t*)calloc(PLATFORM_PICK_UNITS, sizeof(wchar_t));
    int ok = 0;
    if (wtitle && name) {
        OPENFILENAMEW dialog;
        memset(&dialog, 0, sizeof dialog);
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = platform_owner_window(owner);
        dialog.lpstrFilter = L"NES ROM (.nes, .zip)\0*.nes;*.zip\0All files\0*.*\0";
        dialog.nFilterIndex = 0;
        dialog.lpstrFile = name;
        dialog.nMaxFile = PLATFORM_PICK_UNITS;
        dialog.lpstrTitle = wtitle;
        dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        if (GetOpenFileNameW(&dialog)) {
            name[PLATFORM_PICK_UNITS - 1] = 0;
            ok = platform_wide_to_utf8(name, out, size) && out[0] != 0;
        }
    }
    free(wtitle);
    free(name);
    if (!ok && size > 0)
        out[0] = 0;
    return ok;
}

int platform_pick_folder(SDL_Window* owner, const char* title, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    wchar_t* wtitle = platform_utf8_to_wide(title);
    if (!wtitle)
        return 0;
    int ok = 0;
    int entered = platform_com_enter();
    IFileOpenDialog* dialog = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IFileOpenDialog, (void**)&dialog)) &&
        dialog) {
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
        dialog->SetTitle(wtitle);
        if (SUCCEEDED(dialog->Show(platform_owner_window(owner)))) {
            IShellItem* item = nullptr;
            if (SUCCEEDED(dialog->GetResult(&item)) && item) {
                wchar_t* path = nullptr;
                if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                    ok = platform_wide_to_utf8(path, out, size) && out[0] != 0;
                    CoTaskMemFree(path);
                }
                item->Release();
            }
        }
        dialog->Release();
    }
    platform_com_leave(entered);
    free(wtitle);
    if (!ok && size > 0)
        out[0] = 0;
    return ok;
}
