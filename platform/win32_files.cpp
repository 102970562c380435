// Win32 files and folders: opening, identity, making and removing, copying
// and replacing.
//
// Every path reaches the file calls through platform_path_to_wide, so a path
// longer than MAX_PATH works in its "\\?\" form. Where an open must be
// checked (a regular file on a disk only; for appending, the name itself, a
// link not followed) the file is opened with CreateFileW and a C stream made
// over its handle. A read-only file is deleted by clearing the attribute
// first. Windows has no mark that makes a file a program, so marking one
// does nothing and succeeds.
#include "win32_shared.h"

#include <fcntl.h>
#include <io.h>

FILE* platform_fopen(const char* path, const char* mode)
{
    return platform_fopen_any(path, mode);
}

FILE* platform_fopen_any(const char* path, const char* mode)
{
    wchar_t* wpath = platform_path_to_wide(path);
    wchar_t* wmode = platform_utf8_to_wide(mode);
    FILE* f = (wpath && wmode && wpath[0]) ? _wfopen(wpath, wmode) : nullptr;
    free(wpath);
    free(wmode);
    return f;
}

FILE* platform_open_regular(const char* path, int64_t* size)
{
    *size = 0;
    wchar_t* wpath = platform_path_to_wide(path);
    HANDLE h = INVALID_HANDLE_VALUE;
    if (wpath && wpath[0]) {
        DWORD attributes = GetFileAttributesW(wpath);
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
            h = CreateFileW(wpath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    free(wpath);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    // A name that opens a pipe or a character device is no file to read.
    LARGE_INTEGER length;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &length) || length.QuadPart < 0) {
        CloseHandle(h);
        return nullptr;
    }
    int fd = _open_osfhandle((intptr_t)h, _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* f = _fdopen(fd, "rb");
    if (!f) {
        _close(fd); // closes the handle too
        return nullptr;
    }
    *size = (int64_t)length.QuadPart;
    return f;
}

int platform_file_id(const char* path, PlatformFileId* out)
{
    wchar_t* wpath = platform_path_to_wide(path);
    if (!wpath || !wpath[0]) {
        free(wpath);
        return 0;
    }
    // Folders open only with backup semantics; links are followed.
    HANDLE h = CreateFileW(wpath, FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    free(wpath);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    int ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok)
        return 0;
    uint64_t volume = info.dwVolumeSerialNumber;
    uint64_t index = ((uint64_t)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    if (!platform_file_id_usable(volume, index))
        return 0;
    out->volume = volume;
    out->index = index;
    return 1;
}

int platform_presence(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    if (!wpath)
        return PlatformUnknown;
    DWORD attributes = wpath[0] ? GetFileAttributesW(wpath) : INVALID_FILE_ATTRIBUTES;
    DWORD error = attributes == INVALID_FILE_ATTRIBUTES && wpath[0] ? GetLastError()
                                                                    : ERROR_FILE_NOT_FOUND;
    free(wpath);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return PlatformPresent;
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PlatformGone
                                                                          : PlatformUnknown;
}

int platform_is_folder(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    DWORD attributes = wpath ? GetFileAttributesW(wpath) : INVALID_FILE_ATTRIBUTES;
    free(wpath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int platform_make_folder(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    platform_change_point("make folder", path);
    int ok = wpath && wpath[0] && CreateDirectoryW(wpath, nullptr);
    free(wpath);
    return ok;
}

int platform_remove_folder(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    platform_change_point("remove folder", path);
    int ok = wpath && wpath[0] && RemoveDirectoryW(wpath);
    free(wpath);
    return ok;
}

int platform_delete_file(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    if (wpath && wpath[0] && GetFileAttributesW(wpath) != INVALID_FILE_ATTRIBUTES)
        platform_change_point("delete", path);
    int ok = wpath && wpath[0] && DeleteFileW(wpath);
    if (!ok && wpath && wpath[0] && GetLastError() == ERROR_ACCESS_DENIED) {
        // A read-only file is refused: clear the attribute and try again,
        // putting it back when the file still cannot go.
        DWORD attributes = GetFileAttributesW(wpath);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            SetFileAttributesW(wpath, attributes & ~FILE_ATTRIBUTE_READONLY)) {
            ok = DeleteFileW(wpath) != 0;
            if (!ok)
                SetFileAttributesW(wpath, attributes);
        }
    }
    free(wpath);
    return ok;
}

int platform_mark_executable(const char*)
{
    return 1;
}

int platform_copy_file(const char* from, const char* to)
{
    wchar_t* wfrom = platform_path_to_wide(from);
    wchar_t* wto = platform_path_to_wide(to);
    if (wfrom && wto && wfrom[0] && wto[0])
        platform_change_point("copy", to);
    int ok = wfrom && wto && wfrom[0] && wto[0] && CopyFileW(wfrom, wto, FALSE);
    free(wfrom);
    free(wto);
    return ok;
}

int platform_copy_new(const char* from, const char* to, int* error)
{
    wchar_t* wfrom = platform_path_to_wide(from);
    wchar_t* wto = platform_path_to_wide(to);
    if (!wfrom || !wto || !wfrom[0] || !wto[0]) {
        *error = ERROR_INVALID_NAME;
        free(wfrom);
        free(wto);
        return 0;
    }
    // A running program's file is opened for reading as the loader shares it.
    HANDLE in = CreateFileW(wfrom, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD failed = in == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    HANDLE out = INVALID_HANDLE_VALUE;
    if (!failed) {
        // CREATE_NEW fails on anything at the name, a link included.
        platform_change_point("create", to);
        out = CreateFileW(wto, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE)
            failed = GetLastError();
    }
    int made = out != INVALID_HANDLE_VALUE;
    char buffer[65536];
    while (!failed) {
        DWORD n = 0, written = 0;
        if (!ReadFile(in, buffer, sizeof buffer, &n, nullptr)) {
            failed = GetLastError();
            break;
        }
        if (n == 0)
            break;
        if (!WriteFile(out, buffer, n, &written, nullptr) || written != n)
            failed = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    }
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    if (made && !CloseHandle(out) && !failed)
        failed = GetLastError();
    if (made && failed)
        DeleteFileW(wto);
    free(wfrom);
    free(wto);
    if (failed)
        *error = (int)failed;
    return !failed;
}


// A C stream over a file handle (mode "wb" or "ab"); the handle is closed
// when the stream cannot be made.
static FILE* platform_stream_of(HANDLE h, int flags, const char* mode)
{
    int fd = _open_osfhandle((intptr_t)h, flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* f = _fdopen(fd, mode);
    if (!f)
        _close(fd); // closes the handle too
    return f;
}

FILE* platform_create_file(const char* path, int)
{
    wchar_t* wpath = platform_path_to_wide(path);
    platform_change_point("create", path);
    // CREATE_NEW fails on anything at the name, a link included.
    HANDLE h = (wpath && wpath[0])
                   ? CreateFileW(wpath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)
                   : INVALID_HANDLE_VALUE;
    free(wpath);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    FILE* f = platform_stream_of(h, _O_WRONLY, "wb");
    if (!f)
        platform_delete_file(path);
    return f;
}

FILE* platform_open_append(const char* path)
{
    wchar_t* wpath = platform_path_to_wide(path);
    // The name itself is opened (a link is not followed) and must be a plain
    // file on a disk. Writing rights beside appending let a run cut back
    // what it appended (platform_truncate).
    HANDLE h = (wpath && wpath[0])
                   ? CreateFileW(wpath,
                                 FILE_APPEND_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES |
                                     SYNCHRONIZE,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
                   : INVALID_HANDLE_VALUE;
    free(wpath);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(h);
        return nullptr;
    }
    return platform_stream_of(h, _O_WRONLY | _O_APPEND, "ab");
}

int platform_replace_file(const char* from, const char* to)
{
    wchar_t* wfrom = platform_path_to_wide(from);
    wchar_t* wto = platform_path_to_wide(to);
    if (wfrom && wto && wfrom[0] && wto[0])
        platform_change_point("replace", to);
    int ok = wfrom && wto && wfrom[0] && wto[0] &&
             MoveFileExW(wfrom, wto, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok && GetLastError() == ERROR_ACCESS_DENIED) {
        // A running program's file cannot be replaced and says "access
        // denied", as a file the user may not write does; only the first
        // cannot be opened for writing for being in use.
        HANDLE file = CreateFileW(wto, GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_ACCESS_DENIED;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        SetLastError(error == ERROR_SHARING_VIOLATION ? error : ERROR_ACCESS_DENIED);
    }
    DWORD error = GetLastError();
    free(wfrom);
    free(wto);
    SetLastError(error);
    return ok;
}

int platform_truncate(FILE* f, int64_t length)
{
    if (!f || length < 0 || fflush(f) != 0)
        return 0;
    platform_change_point("truncate", "");
    return _chsize_s(_fileno(f), length) == 0;
}
