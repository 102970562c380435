// The install layout: its names, temporary names and shortcut paths, and
// the install log's format.
//
// The log is one full path a line, in UTF-8, written by the install and
// read back by the removal and by the next install. A player may open it in
// an editor and save it again, with a byte order mark, as UTF-16, or with
// other line ends; it is read the same in every such form, and lines are
// appended to it in the form it has, so that it stays one text.
#include "layout.h"

#include <stddef.h>
#include <string.h>

const char* const setup_layout_names[SETUP_LAYOUT_FILES] = {
    SETUP_GAME_FILE, SETUP_README_FILE, QLBK_CART_FILE, SETUP_UNINSTALLER_FILE};

const char* const uninstall_fixed_files[] = {
    "grnnative.ini",    // the sibling product Grendor's settings
    "grnnative.log",    // the sibling product Grendor's log
    "CMOS.GRN",         // the sibling product Grendor's saved memory
    QLBK_SETTINGS_FILE, // the game program's settings kept beside it
    SETUP_LOG_FILE,     // the install log itself
    nullptr,
};

void setup_lock_problem_text(char* out, int size)
{
    if (size <= 0)
        return;
    char name[1024], why[256];
    platform_setup_lock_problem(name, sizeof name, why, sizeof why);
    snprintf(out, (size_t)size, SETUP_LOCK_UNUSABLE_TEXT " %s", why, name);
}

int setup_temp_path(const char* path, int k, char* out, int size)
{
    if (size <= 0 || k < 0 || k >= SETUP_TEMP_NAMES)
        return 0;
    int n = k == 0 ? snprintf(out, (size_t)size, "%s.new", path)
                   : snprintf(out, (size_t)size, "%s.new%d", path, k + 1);
    if (n < 0 || n >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

void setup_known_folder(int csidl, char* out)
{
    out[0] = 0;
    if (!platform_known_folder(csidl, out, 780))
        out[0] = 0;
}

int setup_shortcut_path(int csidl, char* out, int size)
{
    if (size <= 0)
        return 0;
    out[0] = 0;
    char known[780];
    setup_known_folder(csidl, known);
    if (!known[0])
        return 0;
    int n = snprintf(out, (size_t)size, "%s" PLATFORM_SEP "%s", known, SETUP_SHORTCUT_FILE);
    if (n < 0 || n >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

// ---- the install log ----

// Appends the UTF-8 bytes of code point c to the reader's text (the caller
// leaves room for four bytes).
static void log_put_utf8(InstallLogReader* r, uint32_t c)
{
    char* out = r->text + r->text_end;
    size_t n;
    if (c < 0x80) {
        out[0] = (char)c;
        n = 1;
    } else if (c < 0x800) {
        out[0] = (char)(0xC0 | c >> 6);
        out[1] = (char)(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        out[0] = (char)(0xE0 | c >> 12);
        out[1] = (char)(0x80 | (c >> 6 & 0x3F));
        out[2] = (char)(0x80 | (c & 0x3F));
        n = 3;
    } else {
        out[0] = (char)(0xF0 | c >> 18);
        out[1] = (char)(0x80 | (c >> 12 & 0x3F));
        out[2] = (char)(0x80 | (c >> 6 & 0x3F));
        out[3] = (char)(0x80 | (c & 0x3F));
        n = 4;
    }
    r->text_end += n;
    r->any_text = 1;
    r->last = out[n - 1];
}

// Up to size bytes of the log into bytes; 0 at its end.
static size_t log_read_bytes(InstallLogReader* r, uint8_t* bytes, size_t size)
{
    if (r->at_end)
        return 0;
    size_t n;
    if (r->file) {
        n = fread(bytes, 1, size, r->file);
        if (n < size) {
            r->at_end = 1;
            if (ferror(r->file))
                r->failed = 1;
        }
    } else {
        n = size < r->memory_left ? size : r->memory_left;
        memcpy(bytes, r->memory, n);
        r->memory += n;
        r->memory_left -= n;
        r->at_end = r->memory_left == 0;
    }
    return n;
}

// Decodes n bytes of the log (after its byte order mark) into the text; the
// caller leaves room for 2 n + 4 bytes.
static void log_decode(InstallLogReader* r, const uint8_t* bytes, size_t n)
{
    if (r->encoding != LogUtf16Le && r->encoding != LogUtf16Be) {
        if (n > 0) {
            memcpy(r->text + r->text_end, bytes, n);
            r->text_end += n;
            r->any_text = 1;
            r->last = (char)bytes[n - 1];
        }
        return;
    }
    int big = r->encoding == LogUtf16Be;
    for (size_t i = 0; i < n; i++) {
        if (!r->odd) {
            r->odd_byte = bytes[i];
            r->odd = 1;
            continue;
        }
        r->odd = 0;
        uint32_t unit = big ? (uint32_t)(r->odd_byte << 8 | bytes[i])
                            : (uint32_t)(bytes[i] << 8 | r->odd_byte);
        if (r->high) {
            uint32_t high = r->high;
            r->high = 0;
            if (unit >= 0xDC00 && unit < 0xE000) {
                log_put_utf8(r, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            r->not_text = 1; // a high surrogate without its low half
        }
        if (unit >= 0xD800 && unit < 0xDC00)
            r->high = unit;
        else if (unit >= 0xDC00 && unit < 0xE000)
            r->not_text = 1; // a low half alone
        else
            log_put_utf8(r, unit);
    }
}

// Decodes more of the log into the text when there is room for it; 1 when
// anything was read.
static int log_fill(InstallLogReader* r)
{
    if (r->text_at > 0) {
        memmove(r->text, r->text + r->text_at, r->text_end - r->text_at);
        r->text_end -= r->text_at;
        r->text_at = 0;
    }
    size_t room = sizeof r->text - r->text_end;
    if (r->at_end || room < 64)
        return 0;
    uint8_t bytes[2048];
    size_t want = (room - 8) / 2 < sizeof bytes ? (room - 8) / 2 : sizeof bytes;
    size_t n = log_read_bytes(r, bytes, want);
    log_decode(r, bytes, n);
    if (r->at_end && (r->odd || r->high))
        r->not_text = 1; // an odd length, or a high surrogate at the very end
    return n > 0;
}

static void log_start(InstallLogReader* r)
{
    r->encoding = LogUtf8;
    r->ends_line = 1;
    r->text_at = r->text_end = 0;
    uint8_t head[3];
    size_t n = 0;
    while (n < sizeof head) {
        size_t got = log_read_bytes(r, head + n, sizeof head - n);
        if (got == 0)
            break;
        n += got;
    }
    size_t mark = 0;
    if (n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
        r->encoding = head[0] == 0xFE ? LogUtf16Be : LogUtf16Le;
        mark = 2;
    } else if (n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        r->encoding = LogUtf8Bom;
        mark = 3;
    }
    log_decode(r, head + mark, n - mark);
    if (r->at_end && (r->odd || r->high))
        r->not_text = 1;
}

void install_log_read_file(InstallLogReader* reader, FILE* f)
{
    memset(reader, 0, offsetof(InstallLogReader, text));
    reader->file = f;
    log_start(reader);
}

void install_log_read_memory(InstallLogReader* reader, const uint8_t* bytes, size_t length)
{
    memset(reader, 0, offsetof(InstallLogReader, text));
    reader->memory = bytes;
    reader->memory_left = length;
    reader->at_end = length == 0;
    log_start(reader);
}

// The line [start, start + length) of decoded text into line, cut at its
// first CR: 1 unless it is to be passed over (empty, holding a NUL, too long).
static int log_take_line(const char* start, size_t length, char line[INSTALL_LOG_LINE_MAX + 1])
{
    const char* cr = (const char*)memchr(start, '\r', length);
    if (cr)
        length = (size_t)(cr - start);
    if (length == 0 || length > INSTALL_LOG_LINE_MAX || memchr(start, 0, length))
        return 0;
    memcpy(line, start, length);
    line[length] = 0;
    return 1;
}

int install_log_read_line(InstallLogReader* r, char line[INSTALL_LOG_LINE_MAX + 1])
{
    for (;;) {
        const char* start = r->text + r->text_at;
        size_t length = r->text_end - r->text_at;
        const char* feed = (const char*)memchr(start, '\n', length);
        if (feed) {
            r->text_at += (size_t)(feed - start) + 1;
            if (r->skipping) {
                r->skipping = 0;
                continue;
            }
            if (log_take_line(start, (size_t)(feed - start), line))
                return 1;
            continue;
        }
        if (log_fill(r))
            continue;
        start = r->text + r->text_at; // the fill moved the text to the window's start
        length = r->text_end - r->text_at;
        if (!r->at_end) {
            // The window is full and holds no line feed: a line longer than
            // any path. Only what stands before a CR in it can be a line.
            int taken = !r->skipping && log_take_line(start, length, line);
            r->skipping = 1;
            r->text_at = r->text_end;
            if (taken)
                return 1;
            continue;
        }
        // The end: the last line, which has no line feed.
        r->text_at = r->text_end;
        r->ends_line = !r->any_text || r->last == '\n';
        if (length > 0 && !r->skipping) {
            r->skipping = 1; // taken once
            if (log_take_line(start, length, line))
                return 1;
        }
        return 0;
    }
}

// Appends text (UTF-8) to bytes in the log's encoding; 0 when it does not
// fit or is no UTF-8.
static int log_encode(int32_t encoding, const char* text, uint8_t* bytes, size_t size,
                      size_t* length)
{
    if (encoding != LogUtf16Le && encoding != LogUtf16Be) {
        size_t n = strlen(text);
        if (*length + n > size)
            return 0;
        memcpy(bytes + *length, text, n);
        *length += n;
        return 1;
    }
    const uint8_t* p = (const uint8_t*)text;
    while (*p) {
        uint32_t c;
        int extra;
        if (*p < 0x80) {
            c = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            c = *p & 0x1Fu;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            c = *p & 0x0Fu;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            c = *p & 0x07u;
            extra = 3;
        } else {
            return 0;
        }
        p++;
        for (int i = 0; i < extra; i++, p++) {
            if ((*p & 0xC0) != 0x80)
                return 0;
            c = c << 6 | (*p & 0x3Fu);
        }
        uint32_t units[2] = {c, 0};
        int count = 1;
        if (c >= 0x10000) {
            units[0] = 0xD800 + ((c - 0x10000) >> 10);
            units[1] = 0xDC00 + ((c - 0x10000) & 0x3FF);
            count = 2;
        }
        for (int i = 0; i < count; i++) {
            if (*length + 2 > size)
                return 0;
            uint8_t high = (uint8_t)(units[i] >> 8), low = (uint8_t)units[i];
            bytes[(*length)++] = encoding == LogUtf16Be ? high : low;
            bytes[(*length)++] = encoding == LogUtf16Be ? low : high;
        }
    }
    return 1;
}

int install_log_append(FILE* log, int32_t encoding, int32_t* ends_line, const char* line)
{
    if (!log)
        return 0;
    // The whole line in one piece, so that it reaches the system in one write.
    uint8_t bytes[2 * (INSTALL_LOG_LINE_MAX + 8) * 2];
    size_t length = 0;
    if ((!*ends_line && !log_encode(encoding, INSTALL_LOG_LINE_END, bytes, sizeof bytes, &length)) ||
        strlen(line) > INSTALL_LOG_LINE_MAX ||
        !log_encode(encoding, line, bytes, sizeof bytes, &length) ||
        !log_encode(encoding, INSTALL_LOG_LINE_END, bytes, sizeof bytes, &length))
        return 0;
    platform_change_point("log", line);
    if (fwrite(bytes, 1, length, log) != length || fflush(log) != 0 || ferror(log)) {
        *ends_line = 0; // part of the line may be there: the next starts on a line of its own
        return 0;
    }
    *ends_line = 1;
    return 1;
}
