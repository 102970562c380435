// Volume scaling with its clamp, and both ways of pacing the main loop.
#include <gtest/gtest.h>

#include <vector>

#include "audio.h"

namespace {

TEST(Volume, ScalingTruncatesAndClamps)
{
    const struct {
        float factor;
        std::vector<int16_t> in;
        std::vector<int16_t> out;
    } cases[] = {
        // 150 %: full scale saturates at both ends
        {1.5f, {32767, -32768, 1000, -1000, 3, -3, 0}, {32767, -32768, 1500, -1500, 4, -4, 0}},
        {1.5f, {21845, 21846, -21845, -21846}, {32767, 32767, -32767, -32768}},
        // 0 %: silence
        {0.0f, {32767, -32768, 5}, {0, 0, 0}},
        // 95 %: truncated toward zero
        {0.95f, {101, -101, 32767, -32768}, {95, -95, 31128, -31129}},
        {0.05f, {19, -19, 20}, {0, 0, 1}},
        // exactly 1.0: untouched
        {1.0f, {32767, -32768, 7}, {32767, -32768, 7}},
    };
    for (const auto& c : cases) {
        std::vector<int16_t> v = c.in;
        audio_scale_samples(v.data(), (int)v.size(), c.factor);
        EXPECT_EQ(v, c.out) << "factor " << c.factor;
    }
}

TEST(Volume, OnlyTheGivenCountIsScaled)
{
    int16_t v[4] = {100, 100, 100, 100};
    audio_scale_samples(v, 2, 0.5f);
    EXPECT_EQ(v[0], 50);
    EXPECT_EQ(v[1], 50);
    EXPECT_EQ(v[2], 100);
    EXPECT_EQ(v[3], 100);
}

TEST(Volume, FactorIsStored)
{
    audio_set_volume_factor(0.35f);
    EXPECT_EQ(volume_factor, 0.35f);
    audio_set_volume_factor(1.0f);
}

TEST(Pacing, QueueThresholds)
{
    const struct {
        uint32_t queued;
        int pace;
    } cases[] = {
        {0, AudioPaceRun},      {8819, AudioPaceRun},    {8820, AudioPaceWait},
        {23520, AudioPaceWait}, {23521, AudioPaceDrop},  {1000000, AudioPaceDrop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(audio_pace_by_queue(c.queued), c.pace) << c.queued << " bytes";
}

TEST(Pacing, TimerRunsOneFrameEachPeriod)
{
    double deadline = 1000.0;
    EXPECT_EQ(audio_pace_by_timer(999.0, &deadline), 0);
    EXPECT_EQ(deadline, 1000.0);
    EXPECT_EQ(audio_pace_by_timer(1000.0, &deadline), 1);
    EXPECT_DOUBLE_EQ(deadline, 1000.0 + AUDIO_FRAME_MS);
    EXPECT_EQ(audio_pace_by_timer(1016.0, &deadline), 0);
    EXPECT_EQ(audio_pace_by_timer(1017.0, &deadline), 1);
    EXPECT_DOUBLE_EQ(deadline, 1000.0 + 2 * AUDIO_FRAME_MS);
}

// Simulates the loop on a millisecond clock: at each tick it asks as often
// as the pacing allows (the real loop sleeps 1 ms between refusals).
int frames_in(double from, double to, double* deadline)
{
    int frames = 0;
    for (double now = from; now < to; now += 1.0)
        while (audio_pace_by_timer(now, deadline))
            frames++;
    return frames;
}

TEST(Pacing, TimerKeepsSixtyPerSecond)
{
    double deadline = 0.0;
    int frames = frames_in(0.0, 10000.0, &deadline);
    EXPECT_GE(frames, 600);
    EXPECT_LE(frames, 602);
}

TEST(Pacing, TimerResumesAfterAStallWithoutABurst)
{
    double deadline = 0.0;
    frames_in(0.0, 1000.0, &deadline);
    // The loop stalls for half a second; the first frame after it runs, and
    // then the normal rate resumes instead of 30 frames of catching up.
    int burst = 0;
    while (audio_pace_by_timer(1500.0, &deadline))
        burst++;
    EXPECT_LE(burst, 7); // at most the frames within the 100 ms allowance
    EXPECT_GE(burst, 1);
    int next_second = frames_in(1501.0, 2501.0, &deadline);
    EXPECT_GE(next_second, 59);
    EXPECT_LE(next_second, 61);
}

TEST(Pacing, ShortLagIsCaughtUp)
{
    // Falling 50 ms behind is within the allowance: the missed frames run.
    double deadline = 0.0;
    frames_in(0.0, 1000.0, &deadline);
    int caught = 0;
    while (audio_pace_by_timer(1050.0, &deadline))
        caught++;
    EXPECT_GE(caught, 3);
    EXPECT_LE(caught, 5);
}

} // namespace
