// The third-party sound test cartridges (testroms/apu), run by the whole core
// until they report a result at $6000. The manifest records the result each
// one gives; a cartridge that fails on purpose names the model's reason.
#include "core_internal.h"
#include "romrun.h"
#include "testroms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ApuRom {
    const char* path;
    int expected; // result code at $6000: 0 passed, else the failing test number
    const char* why;
};

const ApuRom apu_roms[] = {
    {"apu/1-len_ctr.nes", 0, ""},
    {"apu/2-len_table.nes", 0, ""},
    {"apu/3-irq_flag.nes", 0, ""},
    {"apu/7-dmc_basics.nes", 0, ""},
};

enum { MAX_FRAMES = 60 * 30 };

// Runs until the cartridge reports a result; -1 when it never does.
int run_until_result(const std::string& path, int reference, std::string* text, int* frames_run)
{
    char err[256];
    RomImage image;
    if (!romrun_load_file(path.c_str(), &image, err, sizeof err)) {
        *text = err;
        return -2;
    }
    core_test_reset();
    if (!romrun_start(&image, -1)) {
        romrun_free(&image);
        *text = "cart_load rejected it";
        return -2;
    }
    apu_reference_stepping = reference;
    static int16_t samples[16384];
    int result = -1;
    int f = 0;
    for (; f < MAX_FRAMES; f++) {
        core_run_frame();
        apu_read_samples(samples, 16384);
        uint8_t status;
        char buf[512];
        if (romrun_result(&status, buf, sizeof buf)) {
            *text = buf;
            if (status < 0x80) {
                result = status;
                break;
            }
        }
    }
    *frames_run = f;
    apu_reference_stepping = 0;
    romrun_free(&image);
    return result;
}

class ApuTestroms : public ::testing::TestWithParam<ApuRom> {};

TEST_P(ApuTestroms, ReportsExpectedResult)
{
    const ApuRom& rom = GetParam();
    SKIP_WITHOUT_TESTROM(rom.path);
    for (int reference = 0; reference < 2; reference++) {
        SCOPED_TRACE(reference ? "per-cycle sound unit" : "batched sound unit");
        std::string text;
        int frames = 0;
        int result = run_until_result(testroms_path(rom.path), reference, &text, &frames);
        ASSERT_GE(result, 0) << rom.path << " gave no result in " << frames << " frames; text so far: " << text;
        EXPECT_EQ(result, rom.expected) << rom.path << " after " << frames << " frames: " << text
                                        << (rom.why[0] ? "\nexpected failure: " : "") << rom.why;
        if (rom.expected == 0) {
            EXPECT_NE(text.find("Passed"), std::string::npos) << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Apu, ApuTestroms, ::testing::ValuesIn(apu_roms),
                         [](const ::testing::TestParamInfo<ApuRom>& info) {
                             std::string name = info.param.path + 4; // after "apu/"
                             std::string out;
                             for (char c : name) {
                                 if (c == '.')
                                     break;
                                 out += (c == '-') ? '_' : c;
                             }
                             return "rom_" + out;
                         });

} // namespace
