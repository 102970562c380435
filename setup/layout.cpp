// The install layout: its names, temporary names and shortcut paths, and
// the install log's format.
//
// The log is one full path a line, in UTF-8, written by the install and
// read back by the removal and by the next install. A player may open it in
// an editor and save it again, with a byte order mark, as UTF-16, or with
// other line ends; it is read the same in every such form, and lines are
// appended to it in the form it has, so that it stays one text.
#include "layout.h"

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

// Appends the UTF-8 bytes of code point c to text; 0 when they do not fit.
static int log_put_utf8(char* text, size_t size, size_t* length, uint32_t c)
{
    char bytes[4];
    size_t n;
    if (c < 0x80) {
        bytes[0] = (char)c;
        n = 1;
    } else if (c < 0x800) {
        bytes[0] = (char)(0xC0 | c >> 6);
        bytes[1] = (char)(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        bytes[0] = (char)(0xE0 | c >> 12);
        bytes[1] = (char)(0x80 | (c >> 6 & 0x3F));
        bytes[2] = (char)(0x80 | (c & 0x3F));
        n = 3;
    } else {
        bytes[0] = (char)(0xF0 | c >> 18);
        bytes[1] = (char)(0x80 | (c >> 12 & 0x3F));
        bytes[2] = (char)(0x80 | (c >> 6 & 0x3F));
        bytes[3] = (char)(0x80 | (c & 0x3F));
        n = 4;
    }
    if (*length + n >= size)
        return 0;
    memcpy(text + *length, bytes, n);
    *length += n;
    return 1;
}

long install_log_decode(const uint8_t* bytes, size_t length, char* text, size_t text_size,
                        int32_t* encoding, int32_t* ends_line)
{
    *encoding = LogUtf8;
    *ends_line = 1;
    if (text_size == 0)
        return -1;
    size_t out = 0;
    if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        int big = bytes[0] == 0xFE;
        *encoding = big ? LogUtf16Be : LogUtf16Le;
        if (length % 2 != 0)
            return -1;
        for (size_t i = 2; i < length; i += 2) {
            uint32_t unit = big ? (uint32_t)(bytes[i] << 8 | bytes[i + 1])
                                : (uint32_t)(bytes[i + 1] << 8 | bytes[i]);
            if (unit >= 0xD800 && unit < 0xDC00) {
                if (i + 3 >= length)
                    return -1;
                uint32_t low = big ? (uint32_t)(bytes[i + 2] << 8 | bytes[i + 3])
                                   : (uint32_t)(bytes[i + 3] << 8 | bytes[i + 2]);
                if (low < 0xDC00 || low >= 0xE000)
                    return -1;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else if (unit >= 0xDC00 && unit < 0xE000) {
                return -1;
            }
            if (!log_put_utf8(text, text_size, &out, unit))
                return -1;
        }
    } else {
        size_t start = 0;
        if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            *encoding = LogUtf8Bom;
            start = 3;
        }
        if (length - start >= text_size)
            return -1;
        memcpy(text, bytes + start, length - start);
        out = length - start;
    }
    text[out] = 0;
    *ends_line = out == 0 || text[out - 1] == '\n';
    return (long)out;
}

int install_log_next_line(const char** at, const char* end, char line[INSTALL_LOG_LINE_MAX + 1])
{
    while (*at < end) {
        const char* start = *at;
        const char* stop = (const char*)memchr(start, '\n', (size_t)(end - start));
        if (!stop)
            stop = end;
        *at = stop < end ? stop + 1 : end;
        size_t length = (size_t)(stop - start);
        const char* cr = (const char*)memchr(start, '\r', length);
        if (cr)
            length = (size_t)(cr - start);
        if (length == 0 || length > INSTALL_LOG_LINE_MAX || memchr(start, 0, length))
            continue;
        memcpy(line, start, length);
        line[length] = 0;
        return 1;
    }
    return 0;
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
    if (fwrite(bytes, 1, length, log) != length || fflush(log) != 0 || ferror(log))
        return 0;
    *ends_line = 1;
    return 1;
}
