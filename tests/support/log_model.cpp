// The install log's line rules as a model (log_model.h).
#include "log_model.h"

// Splits text at each LF and cuts each line at its first CR, keeping only non-empty, NUL-free
// lines of at most max bytes; a last line without LF counts too. For "a\r\n\nb" with max 1 it
// gives "a" and "b".
std::vector<std::string> test_log_model_lines(const std::string& text, size_t max)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t feed = text.find('\n', at);
        if (feed == std::string::npos)
            feed = text.size();
        std::string line = text.substr(at, feed - at);
        at = feed + 1;
        line = line.substr(0, line.find('\r'));
        if (!line.empty() && line.size() <= max && line.find('\0') == std::string::npos)
            lines.push_back(line);
    }
    return lines;
}
