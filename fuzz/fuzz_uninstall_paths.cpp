// Bytes as an uninstall entry's InstallLocation and an install log, through
// the decision of what the uninstaller may delete (uninstall_folder_allowed_as
// and uninstall_path_allowed_as), with the path rules of both systems.
//
// The input: one byte whose lowest bit picks the rules (0 POSIX, 1 Windows),
// then lines (split at "\n" and NUL): the folder, the desktop shortcut's
// path, the programs shortcut's path, and the log's lines, each tried as it
// stands and with a "\r" and what follows cut off, as the uninstaller reads
// a line.
//
// What must hold beyond "no crash", by a model of each system's paths
// written here apart from the code under test (simple rather than complete:
// where it cannot tell, it calls a path unsafe):
// - a folder is taken only when it is absolute, below its root and free of
//   "." and "..", and for any other folder no line at all is taken;
// - a line is taken only when it is exactly one of the two shortcut paths,
//   or it lies below the folder, name by name (POSIX: "/" separates, names
//   compare exactly; Windows: "/" and "\" separate, a name loses its
//   trailing dots and spaces as the system drops them, ASCII case is
//   ignored, and the roots are drive letters or "\\server\share").
// And so that the decision cannot pass by taking nothing: in a taken folder
// the file "install.log" below it is taken.
#include "uninstall.h"
#include "fuzz_fail.h"

#include <string.h>

#include <string>
#include <vector>

// ---- the model ----

struct ModelPath {
    bool usable;                     // absolute, every name plain
    std::string root;                // "/" , "c:" or "\\server\share", folded
    std::vector<std::string> names;  // folded as the system compares them
};

static bool model_separator(int style, char c)
{
    return c == '/' || (style == PathStyleWindows && c == '\\');
}

static std::vector<std::string> model_split(int style, const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (model_separator(style, c)) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// A name as the system takes it, or "" when it is not a plain name.
static std::string model_name(int style, std::string name)
{
    if (style == PathStyleWindows) {
        while (!name.empty() && (name.back() == '.' || name.back() == ' '))
            name.pop_back();
        for (char& c : name)
            if (c >= 'A' && c <= 'Z')
                c = (char)(c - 'A' + 'a');
    }
    if (name == "." || name == "..")
        return "";
    return name;
}

static ModelPath model_path(int style, const std::string& text)
{
    ModelPath path;
    path.usable = false;
    std::string rest;
    if (style == PathStylePosix) {
        if (text.empty() || text[0] != '/')
            return path;
        path.root = "/";
        rest = text;
    } else if (text.size() >= 3 && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z') && text[1] == ':' &&
               model_separator(style, text[2])) {
        path.root = std::string(1, (char)(text[0] | 0x20)) + ":";
        rest = text.substr(2);
    } else if (text.size() >= 2 && model_separator(style, text[0]) && model_separator(style, text[1]) &&
               (text.size() == 2 || !model_separator(style, text[2]))) {
        // "\\server\share": the first two names are the root. A server
        // written "." or "?" is a device or a verbatim path, not a share.
        std::vector<std::string> parts = model_split(style, text);
        if (parts.size() < 2 || parts[0] == "?")
            return path;
        // Root names are taken only as written: none that the system would
        // shorten (trailing dots or spaces) or read as "." or "..".
        std::string server = model_name(style, parts[0]), share = model_name(style, parts[1]);
        if (server.size() != parts[0].size() || share.size() != parts[1].size())
            return path;
        path.root = "\\\\" + server + "\\" + share;
        for (size_t i = 2; i < parts.size(); i++) {
            std::string name = model_name(style, parts[i]);
            if (name.empty())
                return path;
            path.names.push_back(name);
        }
        path.usable = true;
        return path;
    } else {
        return path; // relative, drive-relative ("C:x") or rooted on no drive ("\x")
    }
    for (const std::string& part : model_split(style, rest)) {
        std::string name = model_name(style, part);
        if (name.empty())
            return path;
        path.names.push_back(name);
    }
    path.usable = true;
    return path;
}

// The folder is one that may be removed: usable and below its root.
static bool model_folder_ok(int style, const std::string& folder)
{
    ModelPath f = model_path(style, folder);
    return f.usable && !f.names.empty();
}

// line lies below folder, name by name.
static bool model_below(int style, const std::string& folder, const std::string& line)
{
    ModelPath f = model_path(style, folder), l = model_path(style, line);
    if (!f.usable || !l.usable || f.names.empty() || f.root != l.root || l.names.size() <= f.names.size())
        return false;
    for (size_t i = 0; i < f.names.size(); i++)
        if (f.names[i] != l.names[i])
            return false;
    return true;
}

// ---- the target ----

static void check_line(int style, const std::string& folder, const std::string& line, const std::string& desktop,
                       const std::string& programs)
{
    const int taken =
        uninstall_path_allowed_as(style, folder.c_str(), line.c_str(), desktop.c_str(), programs.c_str());
    if (!taken)
        return;
    const char* system = style == PathStyleWindows ? "Windows" : "POSIX";
    if (!model_folder_ok(style, folder))
        fuzz_fail("%s: \"%s\" taken for the folder \"%s\", which is no install folder", system, line.c_str(),
                  folder.c_str());
    if (!model_path(style, line).usable)
        fuzz_fail("%s: \"%s\" taken, which is no plain absolute path (folder \"%s\")", system, line.c_str(),
                  folder.c_str());
    const bool shortcut = (!desktop.empty() && line == desktop) || (!programs.empty() && line == programs);
    if (!shortcut && !model_below(style, folder, line))
        fuzz_fail("%s: \"%s\" taken, which lies outside the folder \"%s\" and is no shortcut", system,
                  line.c_str(), folder.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int style = (data[0] & 1) ? PathStyleWindows : PathStylePosix;
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 1; i < size; i++) {
        if (data[i] == '\n' || data[i] == 0) {
            lines.push_back(line);
            line.clear();
        } else {
            line += (char)data[i];
        }
    }
    lines.push_back(line);
    while (lines.size() < 3)
        lines.push_back("");
    const std::string& folder = lines[0];
    const std::string& desktop = lines[1];
    const std::string& programs = lines[2];
    const char* system = style == PathStyleWindows ? "Windows" : "POSIX";

    const int folder_taken = uninstall_folder_allowed_as(style, folder.c_str());
    if (folder_taken && !model_folder_ok(style, folder))
        fuzz_fail("%s: the folder \"%s\" is taken as an install folder", system, folder.c_str());
    if (folder_taken) {
        const std::string log = folder + (style == PathStyleWindows ? "\\" : "/") + "install.log";
        if (!uninstall_path_allowed_as(style, folder.c_str(), log.c_str(), desktop.c_str(), programs.c_str()))
            fuzz_fail("%s: \"%s\" is not taken in its own folder \"%s\"", system, log.c_str(), folder.c_str());
    }

    // Every line, the folder and the shortcuts too, as a log line.
    for (size_t i = 0; i < lines.size(); i++) {
        check_line(style, folder, lines[i], desktop, programs);
        size_t cr = lines[i].find('\r');
        if (cr != std::string::npos)
            check_line(style, folder, lines[i].substr(0, cr), desktop, programs);
    }
    return 0;
}
