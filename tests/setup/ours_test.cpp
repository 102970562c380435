// What of a folder is ours: the path rules, the install log's encodings,
// the judgement of a log's lines and of shortcuts.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "files.h"
#include "log_model.h"
#include "layout.h"
#include "ours.h"
#include "shortcut_util.h"
#include "system.h"

namespace {

// A log's text as an editor may save it.
std::string encode(const std::string& utf8, int encoding)
{
    // UTF-8 without a mark is returned as the text itself; only the other three encodings change
    // its bytes.
    if (encoding == LogUtf8)
        return utf8;
    // The marked UTF-8 form differs only by the three leading bytes the reader uses to tell it
    // apart from plain UTF-8.
    if (encoding == LogUtf8Bom)
        return "\xEF\xBB\xBF" + utf8;
    // Any other encoding value is treated as UTF-16: LogUtf16Le gets FF FE as its leading mark,
    // and every other value, LogUtf16Be included, gets FE FF.
    std::string out = encoding == LogUtf16Le ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
    // UTF-8 to UTF-16, enough for the letters the tests use.
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        uint32_t code;
        // The lead byte sets how many continuation bytes follow: none below 0x80, one below 0xE0,
        // two below 0xF0, otherwise three.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // Keeps the lead byte's payload bits: all seven for a single byte, then five, four or
        // three as the sequence grows longer.
        code = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        // Each continuation byte adds its low six bits; for example, lead 0xC2 followed by 0x80
        // gives (0x02 << 6) | 0x00 = 0x80.
        for (int k = 1; k <= extra; k++)
            code = code << 6 | ((unsigned char)utf8[i + k] & 0x3F);
        // Steps past the whole sequence, so the next pass of the loop starts on a lead byte.
        i += (size_t)extra + 1;
        std::vector<uint32_t> units;
        // A code point above 0xFFFF needs a surrogate pair. Subtract 0x10000, then the top ten
        // bits go to the high unit and the bottom ten to the low unit. For 0x1F600 this leaves
        // 0xF600, which splits into 0x3D and 0x200, giving 0xD83D then 0xDE00.
        if (code >= 0x10000) {
            units.push_back(0xD800 + ((code - 0x10000) >> 10));
            units.push_back(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            // Below 0x10000 the code point is a single unit of its own.
            units.push_back(code);
        }
        for (uint32_t unit : units) {
            // Splits each 16-bit unit into two bytes and writes them low byte first for
            // little-endian, high byte first otherwise.
            char high = (char)(unit >> 8), low = (char)unit;
            out += encoding == LogUtf16Le ? std::string{low, high} : std::string{high, low};
        }
    }
    // No terminator or line break is added, so a text without a final newline stays that way; the
    // reader's ends_line reports this.
    return out;
}

// What a reader makes of a log's bytes.
struct ReadLog {
    // Every line the reader hands back, in order, with its line break stripped.
    std::vector<std::string> lines;
    // The encoding the reader found, compared against the LogUtf8, LogUtf8Bom, LogUtf16Le and
    // LogUtf16Be values.
    int32_t encoding;
    // Set when the bytes end with a line break or are empty, as the format tests expect.
    int32_t ends_line;
    // Set when the bytes are not text in the detected encoding, such as UTF-16 of odd length or an
    // unpaired surrogate.
    int32_t not_text;
};

// Loads the bytes into one reader and pulls lines until it stops. The reader's fields are copied
// only after the loop, so they describe the whole log.
ReadLog read_log(const std::string& bytes)
{
    // Static, so the reader is kept off the stack; each call gives it new bytes through
    // install_log_read_memory before any line is read.
    static InstallLogReader reader;
    install_log_read_memory(&reader, (const uint8_t*)bytes.data(), bytes.size());
    ReadLog read;
    // One byte over the longest line leaves room for the terminator. install_log_read_line is
    // given no size, so the buffer must hold INSTALL_LOG_LINE_MAX + 1 bytes.
    char line[INSTALL_LOG_LINE_MAX + 1];
    // The loop ends when the reader returns zero after the last line.
    while (install_log_read_line(&reader, line))
        read.lines.push_back(line);
    read.encoding = reader.encoding;
    read.ends_line = reader.ends_line;
    read.not_text = reader.not_text;
    return read;
}

// What a judged log lists: the names of the layout's files and the
// temporary names that are ours now, then its places ("~" before one that
// is not ours now).
std::vector<std::string> listed_of(const OursLog& log)
{
    // The order of the result matters, because the tests compare it whole with an expected vector.
    std::vector<std::string> listed;
    // Walks the layout in its fixed order; each file's name comes first, then its temporary names
    // that are ours now.
    for (int i = 0; i < SETUP_LAYOUT_FILES; i++) {
        if (log.listed[i])
            listed.push_back(setup_layout_names[i]);
        for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
            char temp[80];
            // A temporary name is pushed only when setup_temp_path succeeds in building it into
            // the 80-byte buffer.
            if (log.temp_ours[i][k] && setup_temp_path(setup_layout_names[i], k, temp, sizeof temp))
                listed.push_back(temp);
        }
    }
    // The log's own temporary names follow all layout entries, and come before any place.
    for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
        char temp[80];
        if (log.log_temp_ours[k] && setup_temp_path(SETUP_LOG_FILE, k, temp, sizeof temp))
            listed.push_back(temp);
    }
    // Places come last, in the order the log holds them; ours_place gives each place's text and
    // whether it is ours now.
    for (int i = 0; i < log.place_count; i++) {
        int kind, ours;
        const char* place = ours_place(&log, i, &kind, &ours);
        // A "~" prefix marks a place the log names that is no longer ours, such as a temporary
        // name after its done line.
        listed.push_back(std::string(ours ? "" : "~") + place);
    }
    return listed;
}

} // namespace

// ---- path rules (pure text) ----

TEST(OursFolderRule, OnlyAbsoluteFoldersBelowARootAreInstalls)
{
    struct Case {
        int style;
        const char* folder;
        int allowed;
    };
    // A folder is accepted when it is absolute in its own style and names at least one folder
    // below a root. It is refused when it is a root, relative, drive-relative, has a "." or ".."
    // component, or is in the other style's form. On Windows it is also refused when a component
    // ends in a dot or space, it has a stream colon, it is a device prefix, or it is a UNC path
    // with no folder below its share.
    const Case cases[] = {
        {PathStylePosix, "/home/zoe/.local/share/Programs/Quillbrook", 1},
        {PathStylePosix, "/opt/Quillbrook/", 1},
        {PathStylePosix, "/q", 1},
        {PathStylePosix, "", 0},
        {PathStylePosix, "/", 0},
        {PathStylePosix, "//", 0},
        {PathStylePosix, "///", 0},
        {PathStylePosix, ".", 0},
        {PathStylePosix, "..", 0},
        {PathStylePosix, "Games/Quillbrook", 0},
        {PathStylePosix, "~/Quillbrook", 0},
        {PathStylePosix, "/home/zoe/../../etc", 0},
        {PathStylePosix, "/home/zoe/./Quillbrook", 0},
        {PathStylePosix, "C:\\Games\\Quillbrook", 0},
        {PathStyleWindows, "C:\\Users\\Zo\xC3\xAB\\AppData\\Local\\Programs\\Quillbrook", 1},
        {PathStyleWindows, "d:/Games/Quillbrook/", 1},
        {PathStyleWindows, "\\\\server\\share\\Games", 1},
        {PathStyleWindows, "C:", 0},
        {PathStyleWindows, "C:\\", 0},
        {PathStyleWindows, "C:/", 0},
        {PathStyleWindows, "C:\\\\", 0},
        {PathStyleWindows, "C:Games", 0},
        {PathStyleWindows, "\\Games\\Quillbrook", 0},
        {PathStyleWindows, "\\\\server\\share", 0},
        {PathStyleWindows, "\\\\server\\share\\", 0},
        {PathStyleWindows, "\\\\server", 0},
        {PathStyleWindows, "\\\\?\\C:\\Games", 0},
        {PathStyleWindows, "\\\\.\\C:\\Games", 0},
        {PathStyleWindows, "/", 0},
        {PathStyleWindows, ".", 0},
        {PathStyleWindows, "Quillbrook", 0},
        {PathStyleWindows, "C:\\Games\\..\\Windows", 0},
        {PathStyleWindows, "C:\\Games\\.. \\Windows", 0},
        {PathStyleWindows, "C:\\Games\\...", 0},
        {PathStyleWindows, "C:\\Games:stream", 0},
        {PathStyleWindows, "/home/zoe/Quillbrook", 0},
    };
    // Each case is checked against its own style, whatever the platform the test runs on.
    for (const Case& c : cases)
        EXPECT_EQ(ours_folder_allowed_as(c.style, c.folder), c.allowed)
            << (c.style == PathStyleWindows ? "windows " : "posix ") << c.folder;
    // A null folder is refused, not read.
    EXPECT_EQ(ours_folder_allowed_as(PathStylePosix, nullptr), 0);
}

TEST(OursLineRule, ALineSplitsIntoAnAllowedFolderAndItsLastName)
{
    struct Case {
        int style;
        const char* line;
        const char* folder; // null: the line is refused
        const char* name;
    };
    // A line is split at its last separator. Repeated separators before the name are dropped from
    // the folder, but leading ones are kept. A line is refused when its folder would be refused,
    // its name is empty, a dot name, ends in a dot, or holds a stream colon or a wildcard.
    const Case cases[] = {
        {PathStylePosix, "/home/zoe/Games/Quillbrook/QLBK", "/home/zoe/Games/Quillbrook", "QLBK"},
        {PathStylePosix, "/home/zoe/Games/Quillbrook//QLBK", "/home/zoe/Games/Quillbrook", "QLBK"},
        {PathStylePosix, "//home/zoe/Quillbrook.desktop", "//home/zoe", "Quillbrook.desktop"},
        {PathStylePosix, "/q/README.txt", "/q", "README.txt"},
        {PathStylePosix, "/QLBK", nullptr, nullptr},        // its folder is the root
        {PathStylePosix, "/home/zoe/Games/Quillbrook/", nullptr, nullptr}, // a folder
        {PathStylePosix, "/home/zoe/Games/Quillbrook/../../.bashrc", nullptr, nullptr},
        {PathStylePosix, "/home/zoe/Games/Quillbrook/./QLBK", nullptr, nullptr},
        {PathStylePosix, "/home/zoe/Games/Quillbrook/sub/..", nullptr, nullptr},
        {PathStylePosix, "QLBK", nullptr, nullptr},
        {PathStylePosix, "Games/Quillbrook/QLBK", nullptr, nullptr},
        {PathStylePosix, "../x", nullptr, nullptr},
        {PathStylePosix, "", nullptr, nullptr},
        {PathStyleWindows, "C:\\Games\\Quillbrook\\QLBK.exe", "C:\\Games\\Quillbrook", "QLBK.exe"},
        {PathStyleWindows, "c:/games/QUILLBROOK/Uninstall.exe", "c:/games/QUILLBROOK", "Uninstall.exe"},
        {PathStyleWindows, "C:\\Games\\Quillbrook\\\\README.txt", "C:\\Games\\Quillbrook", "README.txt"},
        {PathStyleWindows, "\\\\NAS\\Games\\Quillbrook\\QLBK.exe", "\\\\NAS\\Games\\Quillbrook", "QLBK.exe"},
        {PathStyleWindows, "C:\\QLBK.exe", nullptr, nullptr},
        {PathStyleWindows, "\\\\server\\share\\QLBK.exe", nullptr, nullptr},
        {PathStyleWindows, "C:\\Games\\Quillbrook\\..\\..\\Windows\\win.ini", nullptr, nullptr},
        {PathStyleWindows, "C:\\Games\\Quillbrook/..\\x", nullptr, nullptr},
        {PathStyleWindows, "C:\\Games\\Quillbrook\\.. \\x", nullptr, nullptr},
        {PathStyleWindows, "C:\\Games\\Quillbrook\\QLBK.exe.", nullptr, nullptr},
        {PathStyleWindows, "C:\\Games\\Quillbrook\\QLBK.exe:stream", nullptr, nullptr},
        {PathStyleWindows, "C:\\Games\\Quillbrook\\*", nullptr, nullptr},
        {PathStyleWindows, "C:Games\\Quillbrook\\QLBK.exe", nullptr, nullptr},
        {PathStyleWindows, "\\Games\\Quillbrook\\QLBK.exe", nullptr, nullptr},
        {PathStyleWindows, "\\\\?\\C:\\Games\\Quillbrook\\QLBK.exe", nullptr, nullptr},
        {PathStyleWindows, "\\\\.\\C:\\Games\\Quillbrook\\QLBK.exe", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Seeded with text, so the test shows that a refusal empties the folder and does not leave
        // old contents behind.
        char folder[256] = "stale";
        // name_at is an offset into the line itself, not into the folder buffer.
        int name_at = -1;
        const int split = ours_split_line_as(c.style, c.line, folder, sizeof folder, &name_at);
        SCOPED_TRACE(std::string(c.style == PathStyleWindows ? "windows " : "posix ") + c.line);
        EXPECT_EQ(split, c.folder != nullptr);
        if (c.folder) {
            EXPECT_STREQ(folder, c.folder);
            // The name is read in place from the original line at name_at, so nothing is copied
            // for it.
            EXPECT_STREQ(c.line + name_at, c.name);
        } else {
            // A refused line must leave the folder buffer as the empty string.
            EXPECT_STREQ(folder, "");
        }
    }
    // Eight bytes cannot hold the folder part of the line below, so the split must fail rather
    // than hand back a truncated folder.
    char small[8];
    int name_at = 0;
    EXPECT_EQ(ours_split_line_as(PathStylePosix, "/home/zoe/Games/QLBK", small, sizeof small, &name_at), 0)
        << "a folder that does not fit is no folder";
}

TEST(OursNames, TheLayoutItsTemporaryNamesAndTheShortcutAreOurs)
{
    struct Case {
        const char* name;
        int kind;
        int index; // the layout file's number
        int temp;  // the temporary name's number
    };
    // Layout files are numbered by their place in the layout. Temporary suffixes are numbered too:
    // ".new" is 0, and ".newN" is N-1 for N from 2 to 9. So ".new1" and ".new10" are no temporary
    // names, and neither are the log file itself, the settings file or other suffixes.
    std::vector<Case> cases = {
        {SETUP_GAME_FILE, OursLineFile, 0, -1},
        {SETUP_README_FILE, OursLineFile, 1, -1},
        {QLBK_CART_FILE, OursLineFile, 2, -1},
        {SETUP_UNINSTALLER_FILE, OursLineFile, 3, -1},
        {SETUP_GAME_FILE ".new", OursLineTemp, 0, 0},
        {QLBK_CART_FILE ".new2", OursLineTemp, 2, 1},
        {SETUP_UNINSTALLER_FILE ".new9", OursLineTemp, 3, 8},
        {SETUP_SHORTCUT_FILE, OursLineShortcut, -1, -1},
        {SETUP_SHORTCUT_FILE ".new", OursLineShortcutTemp, -1, 0},
        {SETUP_SHORTCUT_FILE ".new3", OursLineShortcutTemp, -1, 2},
        {SETUP_LOG_FILE ".new", OursLineLogTemp, -1, 0},
        {SETUP_LOG_FILE ".new9", OursLineLogTemp, -1, 8},
        {SETUP_LOG_FILE ".new1", OursLineNone, -1, -1},
        {QLBK_CART_FILE ".new1", OursLineNone, -1, -1},
        {QLBK_CART_FILE ".new10", OursLineNone, -1, -1},
        {QLBK_CART_FILE ".old", OursLineNone, -1, -1},
        {SETUP_SHORTCUT_FILE ".bak", OursLineNone, -1, -1},
        {SETUP_LOG_FILE, OursLineNone, -1, -1},
        {QLBK_SETTINGS_FILE, OursLineNone, -1, -1},
        {"CMOS.GRN", OursLineNone, -1, -1},
        {"notes.txt", OursLineNone, -1, -1},
        {"Other" PLATFORM_LINK, OursLineNone, -1, -1},
        {"", OursLineNone, -1, -1},
    };
#ifdef _WIN32
    // On Windows names match without regard to case, and this includes the shortcut and its
    // temporary suffix.
    cases.push_back({"qlbk.EXE", OursLineFile, 0, -1}); // the file system ignores case
    cases.push_back({"quillbrook.lnk", OursLineShortcut, -1, -1});
    cases.push_back({"QUILLBROOK.LNK.NEW", OursLineShortcutTemp, -1, 0});
#else
    // Elsewhere a name that differs only in case is no layout file.
    cases.push_back({"qlbk", OursLineNone, -1, -1});
    cases.push_back({"readme.txt", OursLineNone, -1, -1});
#endif
    for (const Case& c : cases) {
        // Seeded with 7, so the test shows the outputs are written. They are checked only for
        // names that have a kind.
        int index = 7, temp = 7;
        EXPECT_EQ(ours_name_kind(c.name, &index, &temp), c.kind) << c.name;
        if (c.kind != OursLineNone) {
            EXPECT_EQ(index, c.index) << c.name;
            EXPECT_EQ(temp, c.temp) << c.name;
        }
    }
}

// ---- the log's encodings ----

TEST(InstallLogFormat, EveryEditorsEncodingReadsTheSameLines)
{
    // Mixes CRLF, LF, blank lines, non-ASCII letters and a last line with no break. This covers
    // both line endings and the UTF-16 surrogate path in one text.
    const std::string text = "/q/Zo\xC3\xAB\xE6\x97\xA5\xF0\x9F\x8E\xAE/QLBK\r\n\r\n/q/README.txt\n\n/q/last";
    // Blank lines yield nothing, and each line comes back without its break.
    const std::vector<std::string> lines = {"/q/Zo\xC3\xAB\xE6\x97\xA5\xF0\x9F\x8E\xAE/QLBK",
                                            "/q/README.txt", "/q/last"};
    // Each encoding must give the same lines and be reported back as the encoding it is.
    for (int encoding : {LogUtf8, LogUtf8Bom, LogUtf16Le, LogUtf16Be}) {
        SCOPED_TRACE(encoding);
        const ReadLog read = read_log(encode(text, encoding));
        EXPECT_EQ(read.lines, lines);
        EXPECT_EQ(read.encoding, encoding);
        // The text ends without a break, so ends_line is 0; one more newline sets it to 1.
        EXPECT_EQ(read.ends_line, 0);
        EXPECT_EQ(read.not_text, 0);
        EXPECT_EQ(read_log(encode(text + "\n", encoding)).ends_line, 1);
    }
    // An empty text, and no text at all.
    EXPECT_TRUE(read_log("").lines.empty());
    // An empty log reports ends_line 1, like a log that ends in a break.
    EXPECT_EQ(read_log("").ends_line, 1);
    // A UTF-16 mark with nothing after it is an empty text, not a failure. One stray byte after
    // it, or an unpaired surrogate in either byte order, marks it as not text.
    EXPECT_TRUE(read_log("\xFF\xFE").lines.empty());
    EXPECT_EQ(read_log("\xFF\xFE").not_text, 0);
    EXPECT_EQ(read_log("\xFF\xFE" "a").not_text, 1) << "UTF-16 of an odd length";
    EXPECT_EQ(read_log(std::string("\xFF\xFE\x00\xD8", 4)).not_text, 1) << "a high surrogate alone";
    EXPECT_EQ(read_log(std::string("\xFF\xFE\x00\xDC\x41\x00", 6)).not_text, 1)
        << "a low surrogate alone";
    EXPECT_EQ(read_log(std::string("\xFE\xFF\xD8\x00\x00\x41", 6)).not_text, 1)
        << "a high surrogate before a letter";
}

TEST(InstallLogFormat, LinesArePassedOverWhenTheyNameNothing)
{
    // One character over INSTALL_LOG_LINE_MAX, so this line is skipped whole, not cut down to fit;
    // longest is exactly at the limit and is kept.
    const std::string long_line = "/" + std::string(INSTALL_LOG_LINE_MAX, 'a');
    const std::string longest = "/" + std::string(INSTALL_LOG_LINE_MAX - 1, 'b');
    // The explicit length of 10 keeps the embedded NUL in the text. The line holding it is passed
    // over, and so is whatever follows the lone CR on its line.
    const std::string text = "\n\r\n/a\rjunk\n" + std::string("/with\0nul\n", 10) + long_line +
                             "\n" + longest + "\n\n/z";
    // Only three lines come back: "/a", the longest line that fits, and the last line, which has
    // no break.
    EXPECT_EQ(read_log(text).lines, std::vector<std::string>({"/a", longest, "/z"}));
}

// The reader holds a few kilobytes of a log at a time: a log of any length
// gives every line, wherever the window's edges fall, in every encoding,
// from a file as from memory.
TEST(InstallLogFormat, ALogOfAnyLengthIsReadWhole)
{
    std::string text;
    for (int i = 0; i < 4000; i++) {
        // Seven kinds of line rotate through the text: short names with a non-ASCII letter,
        // relative runs ending in CRLF, lines of over 20000 bytes, lines split by a lone CR before
        // a 9000-byte tail, lines exactly at the limit, blank lines before a non-ASCII lead, and
        // short names.
        switch (i % 7) {
        case 0: text += "/q/Zo\xC3\xAB/" + std::to_string(i) + "\n"; break;
        case 1: text += std::string((size_t)(i % 97), 'x') + "\r\n"; break;
        case 2: text += "/long/" + std::string(20000 + (size_t)i, 'L') + "\n"; break; // passed over
        case 3: text += "/cut" + std::to_string(i) + "\r" + std::string(9000, 'c') + "\n"; break;
        case 4: text += "/" + std::string(INSTALL_LOG_LINE_MAX - 1, 'm') + "\n"; break;
        case 5: text += "\n\n\xF0\x9F\x8E\xAE" + std::to_string(i) + "\n"; break;
        default: text += "/q/" + std::to_string(i) + "/QLBK\n"; break;
        }
    }
    text += "/the/last/line";
    // The model gives the lines the reader must return, so the expectation is computed apart from
    // the reader itself.
    const std::vector<std::string> expected = test_log_model_lines(text, INSTALL_LOG_LINE_MAX);
    // Makes sure the model keeps most lines; a nearly empty expectation would let a reader that
    // returns nothing pass.
    ASSERT_GT(expected.size(), 3000u);
    ScratchDir scratch;
    // Each encoding changes the byte length of every line, and so where the reader's window edges
    // fall.
    for (int encoding : {LogUtf8, LogUtf8Bom, LogUtf16Le, LogUtf16Be}) {
        SCOPED_TRACE(encoding);
        const std::string bytes = encode(text, encoding);
        const ReadLog read = read_log(bytes);
        EXPECT_EQ(read.lines, expected);
        EXPECT_EQ(read.not_text, 0);
        EXPECT_EQ(read.ends_line, 0);
        // The same from a file.
        const std::string path = scratch.file("install.log");
        ASSERT_TRUE(test_write_file(path, bytes));
        FILE* f = test_fopen(path, "rb");
        ASSERT_NE(f, nullptr);
        // Static like read_log's reader; install_log_read_file points it at the newly opened file.
        static InstallLogReader reader;
        install_log_read_file(&reader, f);
        std::vector<std::string> lines;
        char line[INSTALL_LOG_LINE_MAX + 1];
        while (install_log_read_line(&reader, line))
            lines.push_back(line);
        fclose(f);
        EXPECT_EQ(lines, expected);
        // failed stays 0 when a file is read through to its end.
        EXPECT_EQ(reader.failed, 0);
    }
}

TEST(InstallLogFormat, LinesAreAppendedInTheLogsOwnEncoding)
{
    ScratchDir scratch;
    const std::string line = "/q/Zo\xC3\xAB\xF0\x9F\x8E\xAE/README.txt";
    for (int encoding : {LogUtf8, LogUtf8Bom, LogUtf16Le, LogUtf16Be}) {
        // A log with no final break, a log with one, and an empty log.
        for (const char* before : {"/q/QLBK", "/q/QLBK\n", ""}) {
            SCOPED_TRACE(testing::Message() << "encoding " << encoding << " before \"" << before << "\"");
            const std::string path = scratch.file("install.log");
            // An empty UTF-8 log is no bytes at all. Every other empty log still carries its
            // encoding's mark, because encode adds the mark even to an empty text.
            const std::string bytes = *before || encoding != LogUtf8 ? encode(before, encoding) : "";
            ASSERT_TRUE(test_write_file(path, bytes));
            // What the reader found in the old bytes decides how the append writes: the encoding
            // to use, and whether a break is owed first.
            const ReadLog was = read_log(bytes);
            FILE* log = test_fopen(path, "ab");
            ASSERT_NE(log, nullptr);
            // install_log_append updates ends_line through the pointer, so the second append knows
            // the first one ended its line.
            int32_t ends_line = was.ends_line;
            EXPECT_EQ(install_log_append(log, was.encoding, &ends_line, line.c_str()), 1);
            // A successful append leaves the log ending in a line break.
            EXPECT_EQ(ends_line, 1);
            EXPECT_EQ(install_log_append(log, was.encoding, &ends_line, "/q/last"), 1);
            fclose(log);
            const ReadLog now = read_log(test_read_file(path));
            // Appending keeps the encoding the log was found in, mark included.
            EXPECT_EQ(now.encoding, was.encoding);
            std::vector<std::string> expected;
            if (*before)
                expected.push_back("/q/QLBK");
            expected.push_back(line);
            expected.push_back("/q/last");
            EXPECT_EQ(now.lines, expected);
            EXPECT_EQ(now.ends_line, 1);
        }
    }
    // A line too long for the log, or no log, is not written.
    int32_t ends_line = 1;
    // With no log to write to, the append reports 0.
    EXPECT_EQ(install_log_append(nullptr, LogUtf8, &ends_line, "/q/x"), 0);
    FILE* log = test_fopen(scratch.file("long.log"), "wb");
    ASSERT_NE(log, nullptr);
    // A line one character over INSTALL_LOG_LINE_MAX is refused, and nothing at all reaches the
    // file, not even a break.
    EXPECT_EQ(install_log_append(log, LogUtf8, &ends_line,
                                 ("/" + std::string(INSTALL_LOG_LINE_MAX, 'x')).c_str()),
              0);
    fclose(log);
    EXPECT_EQ(test_read_file(scratch.file("long.log")), "");
#ifdef __linux__
    // A line that cannot reach the disk is a failure, and may have left part
    // of itself: the next line starts on a line of its own.
    FILE* full = fopen("/dev/full", "ab");
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(ends_line, 1);
    EXPECT_EQ(install_log_append(full, LogUtf8, &ends_line, "/q/x"), 0);
    fclose(full);
    // A failed write clears ends_line, so the next append writes a break before its line.
    EXPECT_EQ(ends_line, 0);
#endif
}

// ---- a folder's log, judged ----

TEST(OursLogJudgement, OnlyALogThatListsTheLayoutHereIsOurs)
{
    ScratchDir scratch;
    const std::string folder = scratch.folder("Quillbrook");
    const std::string other = scratch.folder("Other");
    const std::string game = test_join(folder, SETUP_GAME_FILE);
    const std::string readme = test_join(folder, SETUP_README_FILE);
    const std::string temp = test_join(folder, SETUP_UNINSTALLER_FILE ".new");
    // The shortcut sits in a Desktop folder beside the install, outside the install's own folder.
    const std::string link = test_join(test_join(scratch.path, "Desktop"), SETUP_SHORTCUT_FILE);
    std::vector<std::string> others;
    // 4000 lines that name no layout file come before the game line in long_log, so the judgement
    // must read past all of them.
    for (int i = 0; i < 4000; i++)
        others.push_back(test_join(folder, "save" + std::to_string(i) + ".sav"));
    std::vector<std::string> long_log = others;
    long_log.push_back(game);
    struct Case {
        const char* what;
        std::string bytes;   // the log's bytes ("-" for no log)
        int state;
        std::vector<std::string> listed; // listed_of the judged log
    };
    // A log is ours only when it names a layout file or its temporary name in this folder. It is
    // foreign when it has only a shortcut, only the log's temporary name, another folder's lines,
    // relative lines, or bytes that are no text. Lines that name nothing of ours are passed over.
    const Case cases[] = {
        {"no log", "-", OursLogMissing, {}},
        {"an empty log", "", OursLogEmpty, {}},
        {"the install's own", test_text_lines({game, readme, link}), OursLogOurs,
         {SETUP_GAME_FILE, SETUP_README_FILE, link}},
        {"only a temporary name", test_text_lines({temp}), OursLogOurs, {SETUP_UNINSTALLER_FILE ".new"}},
        {"in UTF-16 with the other's lines passed over",
         encode(test_text_lines({test_join(folder, "notes.txt"), readme, test_join(folder, "saves"), readme}),
                LogUtf16Le),
         OursLogOurs, {SETUP_README_FILE}},
        {"another program's log", test_text_lines({test_join(folder, "Manual.pdf")}), OursLogForeign, {}},
        {"only a shortcut", test_text_lines({link}), OursLogForeign, {}},
        {"only a temporary name of the log", test_text_lines({test_join(folder, SETUP_LOG_FILE ".new")}),
         OursLogForeign, {}},
        {"the log of another folder, copied here",
         test_text_lines({test_join(other, SETUP_GAME_FILE), test_join(other, SETUP_README_FILE)}),
         OursLogForeign, {}},
        {"relative lines", test_text_lines({SETUP_GAME_FILE, std::string(".") + PLATFORM_SEP SETUP_README_FILE}),
         OursLogForeign, {}},
        {"no text", "\xFF\xFE" "odd", OursLogForeign, {}},
        {"a long log whose line of ours comes last", test_text_lines(long_log), OursLogOurs,
         {SETUP_GAME_FILE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = test_join(folder, SETUP_LOG_FILE);
        // Deleted first, so the "no log" case finds the file missing and every other case starts
        // fresh.
        platform_delete_file(path.c_str());
        if (c.bytes != "-") {
            ASSERT_TRUE(test_write_file(path, c.bytes));
        }
        // Static, so the judged log is kept off the stack; ours_read_log runs on it again for each
        // case.
        static OursLog log;
        ours_read_log(folder.c_str(), &log);
        EXPECT_EQ(log.state, c.state);
        EXPECT_EQ(listed_of(log), c.listed);
        // ours_lists_name must agree with listed_of about the README in every case.
        EXPECT_EQ(ours_lists_name(&log, SETUP_README_FILE),
                  std::find(c.listed.begin(), c.listed.end(), SETUP_README_FILE) != c.listed.end());
    }

    // A folder or a link in the log's place is not ours; a log that cannot be
    // read is not known.
    static OursLog log;
    const std::string path = test_join(folder, SETUP_LOG_FILE);
    platform_delete_file(path.c_str());
    // A folder in the log's place is judged foreign, not missing or unreadable.
    ASSERT_TRUE(platform_make_folder(path.c_str()));
    ours_read_log(folder.c_str(), &log);
    EXPECT_EQ(log.state, OursLogForeign) << "a folder";
    platform_remove_folder(path.c_str());
    const std::string elsewhere = test_join(other, "install.log");
    ASSERT_TRUE(test_write_file(elsewhere, test_text_lines({game})));
    // Checked only where a file link can be made and is seen as a link. It points at a log that
    // would otherwise be ours.
    if (test_make_file_link(elsewhere, path) && platform_is_link(path.c_str())) {
        ours_read_log(folder.c_str(), &log);
        EXPECT_EQ(log.state, OursLogForeign) << "a link";
        test_remove_link(path);
    }
#ifndef _WIN32
    ASSERT_TRUE(test_write_file(path, test_text_lines({game})));
    // Mode 0 takes away every permission from the log; the check runs only when PermissionsApply
    // reports that permissions are applied.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    {
        PermissionsApply apply;
        if (apply.active) {
            ours_read_log(folder.c_str(), &log);
            EXPECT_EQ(log.state, OursLogUnreadable) << "a log that cannot be read";
        }
    }
    // Gives the log its access back before the folder is locked, so the next check fails on the
    // folder alone.
    chmod(path.c_str(), 0644);
    ASSERT_EQ(chmod(folder.c_str(), 0), 0);
    {
        PermissionsApply apply;
        if (apply.active) {
            ours_read_log(folder.c_str(), &log);
            EXPECT_EQ(log.state, OursLogUnreadable) << "a folder that cannot be entered";
        }
    }
    chmod(folder.c_str(), 0755);
#endif
}

// A temporary name is ours from the line that logs it to the "done" line
// after it, and again when a later run logs it anew: what is put there once
// its file has been moved over its name is not ours.
TEST(OursLogJudgement, ATemporaryNameIsOursOnlyUntilItIsDone)
{
    ScratchDir scratch;
    const std::string folder = scratch.folder("Quillbrook");
    const std::string game = test_join(folder, SETUP_GAME_FILE);
    const std::string temp = test_join(folder, SETUP_GAME_FILE ".new");
    const std::string temp2 = test_join(folder, SETUP_GAME_FILE ".new2");
    const std::string link = test_join(test_join(scratch.path, "Desktop"), SETUP_SHORTCUT_FILE);
    const std::string link_temp = link + ".new";
    const std::string log_temp = test_join(folder, SETUP_LOG_FILE ".new");
    const std::string other_log_temp = test_join(scratch.folder("Other"), SETUP_LOG_FILE ".new");
    // A done line is INSTALL_LOG_DONE followed by the path it closes.
    const std::string done = INSTALL_LOG_DONE;
    char staging[1300] = "";
    // The uninstall key's staging file is tested only where the platform gives it a path.
    const bool staged = platform_key_staging_path(QLBK_UNINSTALL_KEY, staging, sizeof staging);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> listed;
    };
    // A temporary name's line makes it ours, and a later done line for any spelling of the same
    // path ends that. A fresh line makes it ours again. A done line for a name never logged, or
    // the log's temporary name in another folder, adds nothing. A finished layout temporary name
    // drops out, while a finished place stays listed with "~".
    std::vector<Case> cases = {
        {"made, cut short before its move", {temp}, {SETUP_GAME_FILE ".new"}},
        {"moved over its name", {temp, game, done + temp}, {SETUP_GAME_FILE}},
        {"made again by a later run", {temp, game, done + temp, temp}, {SETUP_GAME_FILE, SETUP_GAME_FILE ".new"}},
        {"each name on its own", {temp, temp2, game, done + temp2}, {SETUP_GAME_FILE, SETUP_GAME_FILE ".new"}},
        {"a done line spelled otherwise still ends it",
         {temp, game, done + folder + PLATFORM_SEP PLATFORM_SEP SETUP_GAME_FILE ".new"}, {SETUP_GAME_FILE}},
        {"a shortcut's, made and moved", {game, link_temp, link, done + link_temp}, {SETUP_GAME_FILE, "~" + link_temp, link}},
        {"a shortcut's, cut short", {game, link_temp}, {SETUP_GAME_FILE, link_temp}},
        {"done alone says nothing", {game, done + link_temp, done + game}, {SETUP_GAME_FILE}},
        {"the log's, made, cut short before its move", {game, log_temp}, {SETUP_GAME_FILE, SETUP_LOG_FILE ".new"}},
        {"the log's, done with", {game, log_temp, done + log_temp}, {SETUP_GAME_FILE}},
        {"the log's in another folder", {game, other_log_temp}, {SETUP_GAME_FILE}},
    };
    if (staged) {
        cases.push_back({"the entry's staging file, cut short", {game, staging}, {SETUP_GAME_FILE, staging}});
        cases.push_back({"the entry's staging file, done", {game, staging, done + staging},
                         {SETUP_GAME_FILE, "~" + std::string(staging)}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test_write_file(test_join(folder, SETUP_LOG_FILE), test_text_lines(c.lines)));
        static OursLog log;
        ours_read_log(folder.c_str(), &log);
        // Every case names the game program or a live temporary name, so each log is ours.
        EXPECT_EQ(log.state, OursLogOurs);
        EXPECT_EQ(listed_of(log), c.listed);
    }
}

// However many lines spell the same file, it is one file: the lines after
// them are read as well (a log with 64 other spellings before its real
// lines once lost them).
TEST(OursLogJudgement, EveryLineIsReadHoweverManySpellTheSameFile)
{
    ScratchDir scratch;
    const std::string folder = scratch.folder("Quillbrook");
    std::vector<std::string> lines;
    // One file spelled a hundred ways, with 1 to 100 separators before its name; all of them count
    // as the game program.
    for (int i = 1; i <= 100; i++)
        lines.push_back(folder + std::string((size_t)i, PLATFORM_SEP[0]) + SETUP_GAME_FILE);
    // Each layout name follows once, after all the duplicates.
    for (const char* name : setup_layout_names)
        lines.push_back(test_join(folder, name));
    ASSERT_TRUE(test_write_file(test_join(folder, SETUP_LOG_FILE), test_text_lines(lines)));
    static OursLog log;
    ours_read_log(folder.c_str(), &log);
    EXPECT_EQ(log.state, OursLogOurs);
    // Every layout name must be found after the hundred duplicate lines.
    for (const char* name : setup_layout_names)
        EXPECT_EQ(ours_lists_name(&log, name), 1) << name;

    // Places are kept each once, in the order first named, however many a
    // log names (a log naming more than 256 was once judged unreadable).
    lines.clear();
    // The game line makes the log ours; the shortcut named three times after it is still one
    // place.
    lines.push_back(test_join(folder, SETUP_GAME_FILE));
    for (int i = 0; i < 3; i++)
        lines.push_back(test_join(test_join(scratch.path, "Desktop"), SETUP_SHORTCUT_FILE));
    ASSERT_TRUE(test_write_file(test_join(folder, SETUP_LOG_FILE), test_text_lines(lines)));
    ours_read_log(folder.c_str(), &log);
    EXPECT_EQ(log.place_count, 1);
    // places[0] is that shortcut. Then 300 folders each add a shortcut and its temporary name, 601
    // places in all.
    std::vector<std::string> places = {lines[1]};
    for (int i = 0; i < 300; i++) {
        const std::string dir = test_join(scratch.path, "D" + std::to_string(i));
        places.push_back(test_join(dir, SETUP_SHORTCUT_FILE));
        places.push_back(test_join(dir, SETUP_SHORTCUT_FILE ".new"));
    }
    // Every place after the first is named twice, so a place seen again must not be added again.
    for (int round = 0; round < 2; round++)
        for (size_t i = 1; i < places.size(); i++)
            lines.push_back(places[i]);
    // The temporary names done with, every other one.
    for (size_t i = 2; i < places.size(); i += 4)
        lines.push_back(INSTALL_LOG_DONE + places[i]);
    // The log now holds the game line, the shortcut three times, two rounds of 600 places, and 150
    // done lines.
    ASSERT_TRUE(test_write_file(test_join(folder, SETUP_LOG_FILE), test_text_lines(lines)));
    ours_read_log(folder.c_str(), &log);
    EXPECT_EQ(log.state, OursLogOurs);
    EXPECT_EQ(ours_lists_name(&log, SETUP_GAME_FILE), 1);
    // All 601 places are kept, in the order first named.
    ASSERT_EQ(log.place_count, (int)places.size());
    for (int i = 0; i < log.place_count; i++) {
        int kind, ours;
        EXPECT_EQ(ours_place(&log, i, &kind, &ours), places[(size_t)i]);
        // Odd indices are shortcuts and even indices above 0 are temporary names. Done lines start
        // at places[2] and take every fourth, so temporary names at 2, 6, 10 are not ours and
        // those at 4, 8, 12 still are.
        const bool temp = i > 0 && i % 2 == 0;
        EXPECT_EQ(kind, temp ? OursLineShortcutTemp : OursLineShortcut) << i;
        EXPECT_EQ(ours, temp ? (i % 4 == 0 ? 1 : 0) : 1) << i;
        // ours_lists_place agrees with ours_place for each place and its kind.
        EXPECT_EQ(ours_lists_place(&log, places[(size_t)i].c_str(), kind), ours) << i;
    }
    // A shortcut path the log never names is not listed.
    EXPECT_EQ(ours_lists_place(&log, test_join(scratch.path, SETUP_SHORTCUT_FILE).c_str(),
                               OursLineShortcut),
              0);
    // Releasing the log frees its places and leaves it empty, with a null array.
    ours_log_release(&log);
    EXPECT_EQ(log.place_count, 0);
    EXPECT_EQ(log.places, nullptr);
}

TEST(OursLogJudgement, AFileOfTheLayoutIsOursHoweverTheLineSpellsItsFolder)
{
    ScratchDir scratch;
    const std::string folder = scratch.folder("Quillbrook");
    // A trailing separator, single or doubled, still spells the same folder.
    std::vector<std::string> spellings = {folder + PLATFORM_SEP, folder + PLATFORM_SEP PLATFORM_SEP};
#ifdef _WIN32
    // Every letter's case is flipped, since Windows matches folders without regard to case.
    std::string swapped = folder;
    for (char& c : swapped)
        c = (char)(c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
    spellings.push_back(swapped + "\\");
    // A forward slash also separates on Windows.
    spellings.push_back(folder + "/");
#else
    // Elsewhere a folder link reaches the install through a different path.
    const std::string via = test_join(scratch.path, "via");
    ASSERT_TRUE(test_make_folder_link(folder, via));
    spellings.push_back(via + "/");
#endif
    // Each spelling alone in the folder's log lists its README; the same
    // name in the folder above does not.
    static OursLog log;
    const std::string path = test_join(folder, SETUP_LOG_FILE);
    for (const std::string& spelled : spellings) {
        const std::string line = spelled + SETUP_README_FILE;
        ASSERT_TRUE(test_write_file(path, test_text_lines({line})));
        ours_read_log(folder.c_str(), &log);
        EXPECT_EQ(ours_lists_name(&log, SETUP_README_FILE), 1) << line;
    }
    // A README named in the folder above belongs to no install here.
    ASSERT_TRUE(test_write_file(path, test_text_lines({test_join(scratch.path, SETUP_README_FILE)})));
    ours_read_log(folder.c_str(), &log);
    EXPECT_EQ(ours_lists_name(&log, SETUP_README_FILE), 0);
}

// ---- shortcuts ----

TEST(OursShortcuts, AShortcutIsOursOnlyWhenItStartsOurGameProgram)
{
    ScratchDir scratch;
    const std::string folder = scratch.folder("Quillbrook");
    const std::string other = scratch.folder("Other");
    const std::string emulator = scratch.folder("Emulator");
    const std::string gone = test_join(scratch.path, "Gone");
    const std::string game = test_join(folder, SETUP_GAME_FILE);
    ASSERT_TRUE(test_write_file(game, "program"));
    ASSERT_TRUE(test_write_file(test_join(other, SETUP_GAME_FILE), "program"));
    ASSERT_TRUE(test_write_file(test_join(emulator, "emulator" PLATFORM_EXE), "program"));
    // The other folder is an install of ours: its log lists its game program.
    ASSERT_TRUE(test_write_file(test_join(other, SETUP_LOG_FILE),
                                test_text_lines({test_join(other, SETUP_GAME_FILE)})));
    const std::string links = scratch.folder("links");
    struct Case {
        const char* what;
        std::string target;    // "" for a file that is no shortcut
        const char* arguments; // null: the install's own kind, with none
        int starts;            // ours_shortcut_starts for folder
        int of_an_install;     // ours_shortcut_of_an_install for folder, registered gone
    };
    // Starts only for this folder's game program with no extra arguments. of_an_install also
    // accepts the game program of another folder whose log lists it, and of the registered folder
    // even when that folder is gone. Arguments, or any other program, make it neither.
    const Case cases[] = {
        {"this install's game program", game, nullptr, 1, 1},
        {"the game program in another install of ours", test_join(other, SETUP_GAME_FILE), nullptr, 0, 1},
        {"the registered install, whose folder is gone", test_join(gone, SETUP_GAME_FILE), nullptr, 0, 1},
        {"the player's emulator", test_join(emulator, "emulator" PLATFORM_EXE), nullptr, 0, 0},
        {"another program in this folder", test_join(folder, "other" PLATFORM_EXE), nullptr, 0, 0},
        {"this game program with the player's arguments", game, "--fullscreen", 0, 0},
        {"a file that is no shortcut", "", nullptr, 0, 0},
    };
    // Numbers each link file, so every case writes a shortcut of its own.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = test_join(links, "s" + std::to_string(index++) + PLATFORM_LINK);
        if (c.target.empty()) {
            ASSERT_TRUE(test_write_file(link, "not a shortcut"));
        } else if (c.arguments) {
            ASSERT_TRUE(test_make_shortcut_with_arguments(link, c.target, c.arguments));
        } else {
            // platform_make_shortcut returns 1 on success; a shortcut made this way has no
            // arguments.
            ASSERT_EQ(platform_make_shortcut(link.c_str(), c.target.c_str(), folder.c_str(), "Q"), 1);
        }
        EXPECT_EQ(ours_shortcut_starts(link.c_str(), folder.c_str()), c.starts);
        EXPECT_EQ(ours_shortcut_of_an_install(link.c_str(), folder.c_str(), gone.c_str()),
                  c.of_an_install);
    }
    // A folder in a shortcut's place is not ours.
    EXPECT_EQ(ours_shortcut_of_an_install(links.c_str(), folder.c_str(), gone.c_str()), 0)
        << "a folder";
    // A shortcut to a folder that is gone is judged by its path.
    const std::string to_gone = test_join(links, "gone" PLATFORM_LINK);
    ASSERT_EQ(platform_make_shortcut(to_gone.c_str(), test_join(gone, SETUP_GAME_FILE).c_str(),
                                     gone.c_str(), "Q"),
              1);
    // The target does not exist, yet a target path in the given folder is enough.
    EXPECT_EQ(ours_shortcut_starts(to_gone.c_str(), gone.c_str()), 1);
    // A folder whose name only extends the target's folder name does not match.
    EXPECT_EQ(ours_shortcut_starts(to_gone.c_str(), (gone + "2").c_str()), 0);
    // A shortcut file that does not exist is not ours.
    EXPECT_EQ(ours_shortcut_starts(test_join(links, "missing" PLATFORM_LINK).c_str(), folder.c_str()), 0);
}
