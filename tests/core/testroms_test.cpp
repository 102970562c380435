// Third-party test cartridges run in-process on the whole core: the CPU
// instruction tests, the MMC3 tests and two demos, and the event-jumping
// picture unit checked frame by frame against stepping every dot.
//
// Every test skips with a message when the cartridge folder is absent.
// Setting QLBK_RECORD=1 prints the manifest lines that a run produced (frame
// hashes, results), so that an intended change can be re-recorded.
#include "core_internal.h"
#include "romrun.h"
#include "sameness.h"
#include "testroms.h"

#include "unimplemented_opcodes.h"
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>


namespace {

// "cpu/instr_test-v5/03-immediate.nes" -> "03_immediate"
std::string cart_test_name(const char* file)
{
    const char* base = strrchr(file, '/');
    std::string name = base ? base + 1 : file;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    for (char& ch : name)
        if (!isalnum((unsigned char)ch))
            ch = '_';
    return name;
}

bool recording()
{
    const char* r = getenv("QLBK_RECORD");
    return r && *r == '1';
}

// One cartridge on a freshly reset core; the image buffer lives as long as
// the object, as cart_load requires.
struct LoadedCart {
    RomImage image;
    bool ok;

    explicit LoadedCart(const char* relative) : image(), ok(false)
    {
        char err[256];
        core_test_reset();
        ppu_reference_stepping = 0;
        if (!romrun_load_file(testroms_path(relative).c_str(), &image, err, sizeof err))
            return;
        ok = romrun_start(&image, -1) == 1;
    }
    ~LoadedCart()
    {
        romrun_free(&image);
        ppu_reference_stepping = 0;
    }
};

struct CartResult {
    bool signature;
    uint8_t status;
    std::string text;
    int frames;
};

// Runs until the cartridge reports a final status (below $80) or max_frames.
CartResult run_to_result(int max_frames)
{
    CartResult r = {false, 0x80, "", 0};
    char text[1024];
    for (r.frames = 1; r.frames <= max_frames; r.frames++) {
        core_run_frame();
        r.signature = romrun_result(&r.status, text, sizeof text) == 1;
        if (r.signature && r.status < 0x80)
            break;
    }
    if (r.signature)
        r.text = text;
    return r;
}

// The opcodes that an instruction test lists as failed: lines that start
// with two hex digits and a space ("0B AAC #n").
std::vector<int> failed_opcodes(const std::string& text)
{
    std::vector<int> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        unsigned op;
        char name[8];
        if (line.size() >= 4 && line[2] == ' ' && isxdigit((unsigned char)line[0]) &&
            isxdigit((unsigned char)line[1]) && sscanf(line.c_str(), "%2x %7s", &op, name) == 2)
            out.push_back((int)op);
        start = end + 1;
    }
    return out;
}

std::string hex_list(const std::vector<int>& ops)
{
    std::string s;
    char buf[8];
    for (int op : ops) {
        snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", op);
        s += buf;
    }
    return s;
}

std::string escaped(const std::string& text)
{
    std::string s;
    for (char c : text)
        s += c == '\n' ? std::string("\\n") : std::string(1, c);
    return s;
}

// ------------------------------------------------------ CPU instruction tests

struct InstrCase {
    const char* file;
    // Opcodes the cartridge reports as failed; each must be one of the
    // unimplemented ones. Empty: the cartridge passes.
    const char* failed;
};

const InstrCase instr_cases[] = {
    {"cpu/instr_test-v5/01-basics.nes", ""},
    {"cpu/instr_test-v5/02-implied.nes", ""},
    // AAC, ASR, ARR, ATX, AXS: unofficial immediate opcodes left out.
    {"cpu/instr_test-v5/03-immediate.nes", "0B 2B 4B 6B AB CB"},
    // SLO, RLA, SRE, RRA, AAX, LAX, DCP, ISC in zero page.
    {"cpu/instr_test-v5/04-zero_page.nes", "07 27 47 67 87 A7 C7 E7"},
    // The same eight in zero page,X / zero page,Y.
    {"cpu/instr_test-v5/05-zp_xy.nes", "17 37 57 77 D7 F7 97 B7"},
    // The same eight in absolute.
    {"cpu/instr_test-v5/06-absolute.nes", "0F 2F 4F 6F 8F AF CF EF"},
    {"cpu/instr_test-v5/10-branches.nes", ""},
    {"cpu/instr_test-v5/11-stack.nes", ""},
    {"cpu/instr_test-v5/12-jmp_jsr.nes", ""},
    {"cpu/instr_test-v5/13-rts.nes", ""},
    {"cpu/instr_test-v5/14-rti.nes", ""},
    {"cpu/instr_test-v5/15-brk.nes", ""},
    {"cpu/instr_test-v5/16-special.nes", ""},
};

class InstrTest : public ::testing::TestWithParam<InstrCase> {};

TEST_P(InstrTest, FailsOnlyOnUnimplementedOpcodes)
{
    const InstrCase& c = GetParam();
    SKIP_WITHOUT_TESTROM(c.file);
    LoadedCart cart(c.file);
    ASSERT_TRUE(cart.ok) << c.file;
    testing::internal::CaptureStderr(); // JAM lines of the unimplemented opcodes
    CartResult r = run_to_result(3000);
    std::string jam_lines = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.signature) << "no result protocol after " << r.frames << " frames";
    ASSERT_LT(r.status, 0x80) << "still running after " << r.frames << " frames";
    std::vector<int> failed = failed_opcodes(r.text);
    if (recording())
        printf("    {\"%s\", \"%s\"},\n", c.file, hex_list(failed).c_str());
    for (int op : failed)
        EXPECT_TRUE(is_unimplemented(op)) << "opcode " << hex_list({op}) << " fails but is implemented: "
                                          << escaped(r.text);
    EXPECT_EQ(hex_list(failed), c.failed) << escaped(r.text);
    EXPECT_EQ(r.status, failed.empty() ? 0 : 1) << escaped(r.text);
    if (failed.empty())
        EXPECT_EQ(jam_lines, "");
    else
        EXPECT_NE(jam_lines.find("JAM opcode"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Testroms, InstrTest, ::testing::ValuesIn(instr_cases),
                         [](const testing::TestParamInfo<InstrCase>& i) { return cart_test_name(i.param.file); });

TEST(InstrTestParsing, FailedOpcodeLines)
{
    EXPECT_EQ(hex_list(failed_opcodes("0B AAC #n\n2B AAC #n\n\n03-immediate\n\nFailed\n")), "0B 2B");
    EXPECT_EQ(hex_list(failed_opcodes("\n01-basics\n\nPassed\n")), "");
    EXPECT_EQ(hex_list(failed_opcodes("\n16-special\n\nFailed #2\n")), "");
}

// ---------------------------------------------------------------- MMC3 tests

// The counter here is clocked once per rendered line at dot 260, never from
// the picture address line A12. Each cartridge stops at its first failing
// case (its number is the status); the cases before it passed, the cases
// after it did not run.
struct Mmc3Case {
    const char* file;
    uint8_t status;
    const char* text;
    const char* passes; // which cases pass under this model
};

const Mmc3Case mmc3_cases[] = {
    {"mmc3/1-clocking.nes", 3,
     "\nShould decrement when A12 is toggled via PPUADDR\n\n1-clocking\n\nFailed #3\n",
     "#2 passes. #3 fails: with rendering off the cartridge clocks the counter by moving A12 through "
     "$2006 writes ($10 $10, $00 $00); here only dot 260 of a rendered line clocks it, so the counter "
     "never moves"},
    {"mmc3/2-details.nes", 2,
     "\nCounter isn't working when reloaded with 255\n\n2-details\n\nFailed #2\n",
     "none: #2, its first case, clocks the counter through $2006 A12 toggles with rendering off, "
     "which clock nothing here"},
    {"mmc3/4-scanline_timing.nes", 2,
     "\nScanline 0 IRQ should occur later when $2000=$08\n\n4-scanline_timing\n\nFailed #2\n",
     "none: for #2 (sprites at $1000, latch 0) the clock at line 261 dot 260 raises the IRQ and the "
     "CPU takes it at dot 263, the first instruction boundary after it; the cartridge expects it "
     "later, where the A12 rise of the sprite fetches and the CPU's interrupt latency put it on "
     "the console"},
};

class Mmc3Test : public ::testing::TestWithParam<Mmc3Case> {};

TEST_P(Mmc3Test, RecordedResult)
{
    const Mmc3Case& c = GetParam();
    SKIP_WITHOUT_TESTROM(c.file);
    LoadedCart cart(c.file);
    ASSERT_TRUE(cart.ok) << c.file;
    CartResult r = run_to_result(600);
    ASSERT_TRUE(r.signature) << "no result protocol after " << r.frames << " frames";
    if (recording())
        printf("    {\"%s\", %d, \"%s\"},\n", c.file, r.status, escaped(r.text).c_str());
    EXPECT_EQ(r.status, c.status) << c.passes;
    EXPECT_EQ(r.text, c.text) << c.passes;
}

INSTANTIATE_TEST_SUITE_P(Testroms, Mmc3Test, ::testing::ValuesIn(mmc3_cases),
                         [](const testing::TestParamInfo<Mmc3Case>& i) { return cart_test_name(i.param.file); });

// ---------------------------------------------------------------------- demos

// Frame hashes (FNV-1a of frame_buffer) after the given number of frames.
struct DemoCase {
    const char* file;
    int frames[3];
    uint32_t hashes[3];
};

const DemoCase demo_cases[] = {
    // A PAL-timed demo: its per-frame work overruns the NTSC frame, so the
    // vertical-blank NMI cuts off its fade-in every frame and the picture
    // stays black (all backdrop 0x0E) while the scroll keeps moving.
    {"demos/high-hopes.nes", {150, 300, 600}, {0x5D805DC5u, 0x5D805DC5u, 0x5D805DC5u}},
    // Castle ceiling and floor with a stomping pillar, split by MMC3 IRQs.
    {"demos/smwstomp.nes", {150, 300, 600}, {0x2D4906D5u, 0xEB8F386Du, 0x68BAE27Du}},
};

class DemoTest : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoTest, RunsWithoutJamAndDrawsKnownFrames)
{
    const DemoCase& c = GetParam();
    SKIP_WITHOUT_TESTROM(c.file);
    LoadedCart cart(c.file);
    ASSERT_TRUE(cart.ok) << c.file;
    testing::internal::CaptureStderr();
    uint32_t hashes[3] = {0, 0, 0};
    int next = 0;
    for (int f = 1; f <= 600; f++) {
        core_run_frame();
        if (next < 3 && f == c.frames[next])
            hashes[next++] = romrun_frame_hash();
    }
    std::string jam_lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(jam_lines.find("JAM"), std::string::npos) << jam_lines.substr(0, 200);
    EXPECT_GT(interp_count, 600u * 5000u); // the CPU really ran
    if (recording())
        printf("    {\"%s\", {%d, %d, %d}, {0x%08Xu, 0x%08Xu, 0x%08Xu}},\n", c.file, c.frames[0], c.frames[1],
               c.frames[2], hashes[0], hashes[1], hashes[2]);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(hashes[i], c.hashes[i]) << "after frame " << c.frames[i];
}

INSTANTIATE_TEST_SUITE_P(Testroms, DemoTest, ::testing::ValuesIn(demo_cases),
                         [](const testing::TestParamInfo<DemoCase>& i) { return cart_test_name(i.param.file); });

// ------------------------------------------- jumping against stepping every dot

struct FrameSnapshot {
    uint64_t cycles;
    uint32_t frame_hash;
    PpuState ppu;
    uint8_t irq_counter;
    int32_t irq_line;
    std::vector<uint8_t> prg_ram;
};

std::vector<FrameSnapshot> record_frames(const char* file, int frames, int reference)
{
    std::vector<FrameSnapshot> out;
    LoadedCart cart(file);
    if (!cart.ok)
        return out;
    ppu_reference_stepping = reference;
    testing::internal::CaptureStderr();
    for (int f = 0; f < frames; f++) {
        FrameSnapshot s;
        s.cycles = core_run_frame();
        s.frame_hash = romrun_frame_hash();
        s.ppu = ppu;
        s.irq_counter = mmc3.irq_counter;
        s.irq_line = mmc3.irq_line;
        s.prg_ram.assign(prg_ram, prg_ram + sizeof prg_ram);
        out.push_back(s);
    }
    testing::internal::GetCapturedStderr();
    return out;
}

class SteppingTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SteppingTest, JumpingMatchesSteppingEveryDot)
{
    const char* file = GetParam();
    SKIP_WITHOUT_TESTROM(file);
    const int frames = 400;
    std::vector<FrameSnapshot> reference = record_frames(file, frames, 1);
    std::vector<FrameSnapshot> jumping = record_frames(file, frames, 0);
    ASSERT_EQ(reference.size(), (size_t)frames);
    ASSERT_EQ(jumping.size(), (size_t)frames);
    for (int f = 0; f < frames; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const FrameSnapshot& a = reference[f];
        const FrameSnapshot& b = jumping[f];
        ASSERT_EQ(a.cycles, b.cycles);
        ASSERT_EQ(a.frame_hash, b.frame_hash);
        ASSERT_EQ(ppu_state_difference(a.ppu, b.ppu), "");
        ASSERT_EQ(a.irq_counter, b.irq_counter);
        ASSERT_EQ(a.irq_line, b.irq_line);
        ASSERT_TRUE(a.prg_ram == b.prg_ram);
    }
}

INSTANTIATE_TEST_SUITE_P(Testroms, SteppingTest,
                         ::testing::Values("demos/high-hopes.nes", "demos/smwstomp.nes", "mmc3/1-clocking.nes",
                                           "mmc3/2-details.nes", "mmc3/4-scanline_timing.nes"),
                         [](const testing::TestParamInfo<const char*>& i) { return cart_test_name(i.param); });

} // namespace
