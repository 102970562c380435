// The install log's line rules as a model, written apart from the setup's
// reader: the lines of a decoded text taken whole at once. The reader,
// which holds a window of the log at a time, must give the same (the setup
// tests and the fuzz target hold it to this).
#pragma once
#include <string>
#include <vector>

// Each line up to its line feed, cut at its first CR; empty lines, lines
// holding a NUL and lines longer than max bytes are passed over.
std::vector<std::string> test_log_model_lines(const std::string& text, size_t max);
