// nestest from $C000 (its automated mode), compared line by line with the
// reference trace nestest.log in PC, A, X, Y, P, SP and CYC, up to the first
// opcode this interpreter leaves unimplemented; past that point the run goes
// on and the error stream reports the skipped opcodes.
#include "core_internal.h"
#include "romrun.h"
#include "testroms.h"

#include <gtest/gtest.h>

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// The first unimplemented opcode nestest executes: LAX ($40,X) at $E545, on
// line 5260 of the log; every line before it and its own register fields
// match.
const int FIRST_UNIMPLEMENTED_LINE = 5260;

const uint8_t unimplemented_opcodes[77] = {
    0x02, 0x03, 0x07, 0x0B, 0x0F, 0x12, 0x13, 0x17, 0x1B, 0x1F, 0x22, 0x23, 0x27, 0x2B, 0x2F, 0x32,
    0x33, 0x37, 0x3B, 0x3F, 0x42, 0x43, 0x47, 0x4B, 0x4F, 0x52, 0x53, 0x57, 0x5B, 0x5F, 0x62, 0x63,
    0x67, 0x6B, 0x6F, 0x72, 0x73, 0x77, 0x7B, 0x7F, 0x83, 0x87, 0x8B, 0x8F, 0x92, 0x93, 0x97, 0x9B,
    0x9C, 0x9E, 0x9F, 0xA3, 0xA7, 0xAB, 0xAF, 0xB2, 0xB3, 0xB7, 0xBB, 0xBF, 0xC3, 0xC7, 0xCB, 0xCF,
    0xD2, 0xD3, 0xD7, 0xDB, 0xDF, 0xE3, 0xE7, 0xEF, 0xF2, 0xF3, 0xF7, 0xFB, 0xFF,
};

bool unimplemented(uint8_t op)
{
    for (uint8_t u : unimplemented_opcodes)
        if (u == op)
            return true;
    return false;
}

struct LogLine {
    std::string fields; // "C000  A:00 X:00 Y:00 P:24 SP:FD CYC:7", as romrun_trace_line writes it
    uint8_t opcode;
};

// nestest.log: "C000  4C F5 C5  JMP $C5F5    A:00 X:00 Y:00 P:24 SP:FD PPU:  0, 21 CYC:7"
bool parse_log_line(const char* line, LogLine* out)
{
    unsigned pc, op, a, x, y, p, sp;
    uint64_t cyc;
    if (sscanf(line, "%4x %2x", &pc, &op) != 2)
        return false;
    const char* regs = strstr(line + 16, "A:");
    const char* cycles = strstr(line, "CYC:");
    if (!regs || !cycles || sscanf(regs, "A:%2x X:%2x Y:%2x P:%2x SP:%2x", &a, &x, &y, &p, &sp) != 5 ||
        sscanf(cycles, "CYC:%" SCNu64, &cyc) != 1)
        return false;
    char buf[96];
    snprintf(buf, sizeof buf, "%04X  A:%02X X:%02X Y:%02X P:%02X SP:%02X CYC:%" PRIu64, pc, a, x, y, p, sp, cyc);
    out->fields = buf;
    out->opcode = (uint8_t)op;
    return true;
}

class Nestest : public ::testing::Test {
protected:
    RomImage image = {};

    void SetUp() override { core_test_reset(); }
    void TearDown() override { romrun_free(&image); }

    void start()
    {
        char err[256];
        ASSERT_EQ(romrun_load_file(testroms_path("cpu/nestest.nes").c_str(), &image, err, sizeof err), 1) << err;
        EXPECT_EQ(image.mapper0_patched, 1);
        ASSERT_EQ(romrun_start(&image, 0xC000), 1);
    }
};

TEST_F(Nestest, TraceMatchesLogUpToTheFirstUnimplementedOpcode)
{
    SKIP_WITHOUT_TESTROM("cpu/nestest.nes");
    SKIP_WITHOUT_TESTROM("cpu/nestest.log");
    FILE* log = fopen(testroms_path("cpu/nestest.log").c_str(), "r");
    ASSERT_NE(log, nullptr);
    start();

    char text[256];
    int line_no = 0;
    int matched = 0;
    int first_unimplemented = 0;
    while (fgets(text, sizeof text, log)) {
        line_no++;
        LogLine expected;
        ASSERT_TRUE(parse_log_line(text, &expected)) << "line " << line_no << ": " << text;
        char actual[96];
        romrun_trace_line(actual, sizeof actual);
        ASSERT_EQ(std::string(actual), expected.fields) << "nestest.log line " << line_no;
        matched++;
        if (unimplemented(expected.opcode)) {
            first_unimplemented = line_no;
            break;
        }
        cpu_step();
    }
    fclose(log);
    EXPECT_EQ(first_unimplemented, FIRST_UNIMPLEMENTED_LINE);
    EXPECT_EQ(matched, FIRST_UNIMPLEMENTED_LINE);
}

TEST_F(Nestest, RunGoesOnPastUnimplementedOpcodesAndReportsThem)
{
    SKIP_WITHOUT_TESTROM("cpu/nestest.nes");
    start();
    testing::internal::CaptureStderr();
    uint64_t cycles = 0;
    for (int frame = 0; frame < 10; frame++)
        cycles = core_run_frame();
    std::string err = testing::internal::GetCapturedStderr();

    // The first report is the LAX at $E545; every line has the report's form.
    ASSERT_GE(err.size(), 22u);
    EXPECT_EQ(err.substr(0, 22), "JAM opcode A3 at E545\n");
    size_t start_of_line = 0;
    int reports = 0;
    while (start_of_line < err.size()) {
        size_t end = err.find('\n', start_of_line);
        ASSERT_NE(end, std::string::npos);
        std::string line = err.substr(start_of_line, end - start_of_line);
        unsigned op, pc;
        char tail;
        EXPECT_EQ(sscanf(line.c_str(), "JAM opcode %2X at %4X%c", &op, &pc, &tail), 2) << line;
        EXPECT_TRUE(unimplemented((uint8_t)op)) << line;
        reports++;
        start_of_line = end + 1;
    }
    EXPECT_GE(reports, 1);
    // Ten whole frames ran, far beyond the 5,260 logged instructions.
    EXPECT_GT(cycles, 10u * 29000u);
    EXPECT_GT(interp_count, 5260u + 10000u);
    EXPECT_EQ(native_count, 0u);
}

} // namespace
