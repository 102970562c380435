// Bytes as 6502 code (program_image.h tiles them into a PRG image whose
// start-up turns on the NMI, rendering, the MMC3 interrupt and every sound
// channel), run twice from power-on: once by the frame runner with its
// batched paths (instruction runs between polls, deferred sound catch-up,
// horizon reuse, the picture unit jumping from event to event) and once by
// the reference (tests/support/sameness: a poll before every instruction,
// the sound unit stepped every cycle and the picture unit every dot).
//
// What must hold beyond "no crash": after every frame both runs show the same
// CPU registers and cycle count, instruction count, work RAM, PRG RAM,
// picture, picture-unit, mapper and sound state, and the same sample values.
#include "core_internal.h"
#include "fuzz_fail.h"
#include "program_image.h"
#include "sameness.h"

#include <vector>

enum { PROGRAM_FRAMES = 8 };

static std::vector<CoreFrame> program_run(const std::vector<uint8_t>& image, int reference)
{
    core_test_reset();
    sameness_set_reference(reference);
    if (cart_load(image.data(), (int32_t)image.size()) != 1)
        fuzz_fail("the program image was refused");
    core_power_on();
    std::vector<CoreFrame> frames;
    for (int f = 0; f < PROGRAM_FRAMES; f++) {
        pad_state[0] = (uint8_t)(0x5A ^ f); // something for $4016/$4017 reads to see
        pad_state[1] = (uint8_t)(0xA5 + f);
        frames.push_back(sameness_capture(reference ? sameness_reference_run_frame() : core_run_frame()));
    }
    sameness_set_reference(0);
    return frames;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image = program_image_build(data, size);
    if (image.empty())
        return 0;
    std::vector<CoreFrame> ref = program_run(image, 1);
    std::vector<CoreFrame> fast = program_run(image, 0);
    for (int f = 0; f < PROGRAM_FRAMES; f++) {
        std::string diff = sameness_frame_difference(ref[(size_t)f], fast[(size_t)f]);
        if (!diff.empty())
            fuzz_fail("frame %d: reference and batched runs differ in %s", f, diff.c_str());
    }
    return 0;
}
