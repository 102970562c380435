// Bytes as an uninstall entry's InstallLocation and an install log, through
// the judgement of what an install folder and a log line are
// (ours_folder_allowed_as and ours_split_line_as), with the path rules of
// both systems, and through the log's decoding.
//
// The input: one byte whose lowest bit picks the rules (0 POSIX, 1 Windows),
// then lines (split at "\n" and NUL): the folder, and the log's lines, each
// tried as it stands and with a "\r" and what follows cut off, as the log is
// read. The same bytes are also decoded as a whole log.
//
// What must hold beyond "no crash", by a model of each system's paths
// written here apart from the code under test (simple rather than complete:
// where it cannot tell, it calls a path unsafe):
// - a folder is taken only when it is absolute, below its root and free of
//   "." and "..";
// - a line is split only when it is such a path with at least one name
//   below the folder part, and the folder part is itself such a folder and,
//   with the last name, names exactly what the line names (POSIX: "/"
//   separates, names compare exactly; Windows: "/" and "\" separate, a name
//   loses its trailing dots and spaces as the system drops them, ASCII case
//   is ignored, and the roots are drive letters or "\\server\share");
// - the log's reader, which holds a window of the log at a time, gives the
//   lines that the whole text gives by a model of the encodings written
//   here, each free of line ends and NUL and at most the longest line, and
//   says the same of whether it is text and ends in a line feed.
// And so that the judgement cannot pass by taking nothing: in a taken folder
// the line naming "install.log" below it splits back into that folder.
#include "layout.h"
#include "ours.h"
#include "fuzz_fail.h"
#include "log_model.h"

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

// The line's folder part and last name name what the line names.
static bool model_same_with_name(int style, const std::string& folder, const std::string& name,
                                 const std::string& line)
{
    ModelPath f = model_path(style, folder), l = model_path(style, line);
    std::string last = model_name(style, name);
    if (!f.usable || !l.usable || last.empty() || f.root != l.root || l.names.size() != f.names.size() + 1)
        return false;
    for (size_t i = 0; i < f.names.size(); i++)
        if (f.names[i] != l.names[i])
            return false;
    return l.names.back() == last;
}

// ---- the target ----

static void check_line(int style, const std::string& line)
{
    char folder[2048];
    int name_at = -1;
    if (!ours_split_line_as(style, line.c_str(), folder, sizeof folder, &name_at))
        return;
    const char* system = style == PathStyleWindows ? "Windows" : "POSIX";
    if (!model_path(style, line).usable)
        fuzz_fail("%s: \"%s\" split, which is no plain absolute path", system, line.c_str());
    if (!model_folder_ok(style, folder))
        fuzz_fail("%s: \"%s\" split into the folder \"%s\", which is no install folder", system, line.c_str(),
                  folder);
    if (name_at <= 0 || (size_t)name_at >= line.size())
        fuzz_fail("%s: \"%s\" split with its name at %d", system, line.c_str(), name_at);
    const std::string name = line.substr((size_t)name_at);
    if (name.find('/') != std::string::npos || (style == PathStyleWindows && name.find('\\') != std::string::npos))
        fuzz_fail("%s: \"%s\" split with the name \"%s\"", system, line.c_str(), name.c_str());
    if (line.compare(0, strlen(folder), folder) != 0 || !model_same_with_name(style, folder, name, line))
        fuzz_fail("%s: \"%s\" split into \"%s\" and \"%s\", which name something else", system, line.c_str(),
                  folder, name.c_str());
}

// Whether text is well-formed UTF-8.
static bool utf8_ok(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + (size_t)extra >= text.size() + (extra == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= extra; k++)
            if (((unsigned char)text[i + (size_t)k] & 0xC0) != 0x80)
                return false;
        i += (size_t)extra + 1;
    }
    return true;
}

// The log's text decoded whole, by a model of its encodings written here:
// false when it is no text (UTF-16 of an odd length or with a lone
// surrogate).
static bool model_decode(const uint8_t* data, size_t size, std::string* text)
{
    text->clear();
    bool le = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    bool be = size >= 2 && data[0] == 0xFE && data[1] == 0xFF;
    if (!le && !be) {
        size_t start = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
        text->assign((const char*)data + start, size - start);
        return true;
    }
    if (size % 2)
        return false;
    std::vector<uint32_t> units;
    for (size_t i = 2; i < size; i += 2)
        units.push_back(le ? (uint32_t)(data[i] | data[i + 1] << 8) : (uint32_t)(data[i] << 8 | data[i + 1]));
    for (size_t i = 0; i < units.size(); i++) {
        uint32_t c = units[i];
        if (c >= 0xDC00 && c < 0xE000)
            return false;
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        if (c < 0x80) {
            *text += (char)c;
        } else if (c < 0x800) {
            *text += (char)(0xC0 | c >> 6);
            *text += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *text += (char)(0xE0 | c >> 12);
            *text += (char)(0x80 | (c >> 6 & 0x3F));
            *text += (char)(0x80 | (c & 0x3F));
        } else {
            *text += (char)(0xF0 | c >> 18);
            *text += (char)(0x80 | (c >> 12 & 0x3F));
            *text += (char)(0x80 | (c >> 6 & 0x3F));
            *text += (char)(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// The reader, which holds a window of the log at a time, gives the lines
// that the whole text gives, and tells the same of its encoding and end.
static void check_log(const uint8_t* data, size_t size)
{
    static InstallLogReader reader;
    install_log_read_memory(&reader, data, size);
    std::vector<std::string> lines;
    char line[INSTALL_LOG_LINE_MAX + 1];
    while (install_log_read_line(&reader, line)) {
        size_t n = strlen(line);
        if (n == 0 || n > INSTALL_LOG_LINE_MAX || strchr(line, '\n') || strchr(line, '\r'))
            fuzz_fail("a log line of %zu bytes with a line end", n);
        if ((reader.encoding == LogUtf16Le || reader.encoding == LogUtf16Be) && !utf8_ok(line))
            fuzz_fail("a UTF-16 log gave a line that is no UTF-8");
        lines.push_back(line);
    }
    if (reader.encoding < LogUtf8 || reader.encoding > LogUtf16Be || reader.failed)
        fuzz_fail("the log was read as encoding %d, failed %d", reader.encoding, reader.failed);
    std::string text;
    const bool is_text = model_decode(data, size, &text);
    if (reader.not_text != !is_text)
        fuzz_fail("the reader says the log is %stext", reader.not_text ? "no " : "");
    if (!is_text)
        return;
    const std::vector<std::string> model = test_log_model_lines(text, INSTALL_LOG_LINE_MAX);
    if (lines != model)
        fuzz_fail("the reader gave %zu lines, the whole text %zu", lines.size(), model.size());
    if (reader.ends_line != (text.empty() || text.back() == '\n'))
        fuzz_fail("the reader says the log %s in a line feed", reader.ends_line ? "ends" : "does not end");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    check_log(data + 1, size - 1);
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
    const std::string& folder = lines[0];
    const char* system = style == PathStyleWindows ? "Windows" : "POSIX";

    const int folder_taken = ours_folder_allowed_as(style, folder.c_str());
    if (folder_taken && !model_folder_ok(style, folder))
        fuzz_fail("%s: the folder \"%s\" is taken as an install folder", system, folder.c_str());
    if (folder_taken) {
        std::string trimmed = folder;
        while (!trimmed.empty() && (trimmed.back() == '/' || (style == PathStyleWindows && trimmed.back() == '\\')))
            trimmed.pop_back();
        const std::string log = trimmed + (style == PathStyleWindows ? "\\" : "/") + "install.log";
        // Room for the whole folder, however long the input made it.
        std::vector<char> split(log.size() + 1);
        int name_at = 0;
        if (!ours_split_line_as(style, log.c_str(), split.data(), (int)split.size(), &name_at) ||
            trimmed != split.data())
            fuzz_fail("%s: \"%s\" does not split back into its folder \"%s\"", system, log.c_str(), folder.c_str());
    }

    // Every line, the folder too, as a log line.
    for (size_t i = 0; i < lines.size(); i++) {
        check_line(style, lines[i]);
        size_t cr = lines[i].find('\r');
        if (cr != std::string::npos)
            check_line(style, lines[i].substr(0, cr));
    }
    return 0;
}
