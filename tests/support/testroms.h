// Where the third-party test cartridges are: $QLBK_TESTROMS, else the folder
// configured at build time (../shared/testroms beside the project); and
// where our own is.
#pragma once
#include <string>

std::string testroms_path(const char* relative);
bool testroms_present(const char* relative);

// Our own test cartridge, assembled from testcart/ in the same tree before
// the tests are built.
const char* testcart_path();

// Skips the current test, with the reason, when a cartridge is missing.
#define SKIP_WITHOUT_TESTROM(rel)                                                              \
    do {                                                                                       \
        if (!testroms_present(rel))                                                            \
            GTEST_SKIP() << "test cartridge not found: " << testroms_path(rel)                 \
                         << " (set QLBK_TESTROMS to the folder of test cartridges)";           \
    } while (0)
