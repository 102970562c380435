// nestest from $C000 (its automated mode), compared line by line with the
// reference trace nestest.log in PC, A, X, Y, P, SP and CYC, up to the first
// opcode this interpreter leaves unimplemented; past that point the run goes
// on and the error stream reports the skipped opcodes.
#include "core_internal.h"
#include "romrun.h"
#include "testroms.h"

#include "unimplemented_opcodes.h"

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
        if (is_unimplemented(expected.opcode)) {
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
        EXPECT_TRUE(is_unimplemented(op)) << line;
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
