/*
 * Builds cartridge paths from the QLBK_TESTROMS variable, or the build-time default when it is
 * unset or empty, and checks that a cartridge opens for reading.
 */
#include "testroms.h"

#include <stdio.h>
#include <stdlib.h>

std::string testroms_path(const char* relative)
{
    const char* dir = getenv("QLBK_TESTROMS");
    std::string path = (dir && *dir) ? dir : QLBK_TESTROMS_DEFAULT;
    return path + "/" + relative;
}

bool testroms_present(const char* relative)
{
    FILE* f = fopen(testroms_path(relative).c_str(), "rb");
    if (!f)
        return false;
    fclose(f);
    return true;
}

const char* testcart_path()
{
    return QLBK_TESTCART_PATH;
}
