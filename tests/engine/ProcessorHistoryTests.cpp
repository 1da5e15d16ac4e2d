// The display history, the published values, clearClip and resetAll.

#include <gtest/gtest.h>

#include "engine/KavrinAudioProcessor.h"

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
void setParameter (KavrinAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.apvts.getParameter (id);
    // An ASSERT in a void helper leaves only the helper; gtest records the failure, but the
    // calling test goes on.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void processConstant (KavrinAudioProcessor& p, float left, float right, int n)
{
    juce::AudioBuffer<float> buffer (2, n);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, n);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, n);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

class ProcessorHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        p = std::make_unique<KavrinAudioProcessor>();
        // A 300 ms attack and release (the time constant used in DisplayModeSelectsTheRings) and a
        // 2 s hold; stereo_link 0 lets the right values differ from the left ones, as the tests
        // expect.
        setParameter (*p, "attack_ms", 300.0f);
        setParameter (*p, "release_ms", 300.0f);
        setParameter (*p, "hold_time_sec", 2.0f);
        setParameter (*p, "stereo_link", 0.0f);
        setParameter (*p, "display_mode", 0.0f);   // WAVE: the points are the blocks' own samples
    }

    void read (int maxPoints)
    {
        // Both arrays are overwritten, whatever they held before.
        p->getDisplayHistory (maxPoints, left, right);
    }

    std::unique_ptr<KavrinAudioProcessor> p;
    juce::Array<float> left, right;
};
} // namespace

TEST_F (ProcessorHistory, IsEmptyBeforeAnyPrepare)
{
    for (auto maxPoints : { 1, 5, 65536, 100000 })
    {
        // The arrays are filled first, so an empty result proves the read cleared them rather than
        // leaving them untouched.
        left = { 1.0f, 2.0f };
        right = { 3.0f };
        read (maxPoints);
        EXPECT_TRUE (left.isEmpty()) << maxPoints;
        EXPECT_TRUE (right.isEmpty()) << maxPoints;
    }

    // processBlock without prepareToPlay stores no history either.
    processConstant (*p, 0.5f, 0.5f, 64);
    read (10);
    EXPECT_TRUE (left.isEmpty());
}

TEST_F (ProcessorHistory, NonPositiveMaxPointsGiveEmptyArrays)
{
    p->prepareToPlay (48000.0, 512);
    processConstant (*p, 0.5f, 0.25f, 64);
    // INT_MIN is included so that negating or offsetting the count would show up.
    for (auto maxPoints : { 0, -1, -65536, INT_MIN })
    {
        left = { 1.0f, 2.0f };
        right = { 3.0f };
        read (maxPoints);
        EXPECT_TRUE (left.isEmpty()) << maxPoints;
        EXPECT_TRUE (right.isEmpty()) << maxPoints;
    }
}

TEST_F (ProcessorHistory, CountIsMaxPointsUpToTheCapacity)
{
    p->prepareToPlay (48000.0, 512);
    struct Row { int maxPoints, expected; };
    // The ring holds 65536 points: 65535 and 65536 pass through unchanged, and anything larger, up
    // to INT_MAX, is clamped to 65536.
    const Row rows[] = { { 1, 1 }, { 5, 5 }, { 65535, 65535 }, { 65536, 65536 }, { 65537, 65536 },
                         { 1000000, 65536 }, { INT_MAX, 65536 } };
    for (const auto& row : rows)
    {
        // No block has run, so the count depends only on maxPoints and the capacity.
        read (row.maxPoints);
        EXPECT_EQ (left.size(), row.expected) << row.maxPoints;
        EXPECT_EQ (right.size(), row.expected) << row.maxPoints;
    }
}

TEST_F (ProcessorHistory, ThreeBlocksThenFivePointsAreNewestFirstThenZeros)
{
    p->prepareToPlay (48000.0, 512);
    // Each constant block adds one WAVE point equal to its constant, so three blocks give three
    // points.
    processConstant (*p, 0.1f, -0.1f, 32);
    processConstant (*p, 0.2f, -0.2f, 32);
    processConstant (*p, 0.3f, -0.3f, 32);

    read (5);
    ASSERT_EQ (left.size(), 5);
    // Newest point first; the two slots never written read as 0.0.
    const float expectedLeft[] = { 0.3f, 0.2f, 0.1f, 0.0f, 0.0f };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (left[i], expectedLeft[i]) << i;
        EXPECT_EQ (right[i], -expectedLeft[i]) << i;
    }
}

TEST_F (ProcessorHistory, DisplayModeSelectsTheRings)
{
    // A block size of 4 makes each four-sample processBlock call one point per ring.
    p->prepareToPlay (48000.0, 4);

    // One block whose wave, peak and RMS points all differ: samples 0.2, -0.6, 0.4, 0.0.
    juce::AudioBuffer<float> buffer (2, 4);
    const float samples[] = { 0.2f, -0.6f, 0.4f, 0.0f };
    for (int i = 0; i < 4; ++i)
    {
        buffer.setSample (0, i, samples[i]);
        buffer.setSample (1, i, samples[i] * 0.5f);
    }
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);

    // The block lasts 4 / 48000 s, about 83.3 microseconds.
    const auto dt = 4.0 / 48000.0;
    // The mean square is (0.04 + 0.36 + 0.16 + 0) / 4 = 0.14, with a root of about 0.374. A
    // one-pole rise from 0 with the 0.3 s constant covers 1 - exp(-dt / 0.3), about 2.78e-4 of
    // that, so the expected value is about 1.04e-4.
    const auto rms = std::sqrt ((0.04 + 0.36 + 0.16) / 4.0) * (1.0 - std::exp (-dt / 0.3));

    struct Row { int mode; const char* name; double left, right; };
    // WAVE and LISSA expect 0.4, while PEAK expects 0.6, the largest magnitude among the samples.
    // Every right value is half the left, because the right channel was scaled by 0.5.
    const Row rows[] = {
        { 0, "WAVE", 0.4, 0.2 },
        { 1, "RMS", rms, rms * 0.5 },
        { 2, "PEAK", 0.6, 0.3 },
        { 3, "LISSA", 0.4, 0.2 },
    };
    for (const auto& row : rows)
    {
        // Only one block was processed, so switching display_mode afterwards shows that the ring
        // is chosen when the history is read.
        setParameter (*p, "display_mode", (float) row.mode);
        read (1);
        ASSERT_EQ (left.size(), 1);
        EXPECT_NEAR (left[0], row.left, 1.0e-7) << row.name;
        EXPECT_NEAR (right[0], row.right, 1.0e-7) << row.name;
    }
}

TEST_F (ProcessorHistory, WrapsAfterTheCapacityAndDropsTheOldestPoint)
{
    // A block size of 1 makes each processBlock call exactly one point.
    p->prepareToPlay (48000.0, 1);

    // Block k (1-based) stores the exactly representable value k / 2^17.
    const auto value = [] (int k) { return (float) k / 131072.0f; };
    // k / 2^17 is exact and distinct for every k used here, so the exact ASSERT_EQ comparisons
    // below are sound.
    juce::AudioBuffer<float> buffer (2, 1);
    juce::MidiBuffer midi;
    // One block past the capacity, so exactly one point (block 1) is overwritten.
    const int blocks = 65537;
    for (int k = 1; k <= blocks; ++k)
    {
        buffer.setSample (0, 0, value (k));
        buffer.setSample (1, 0, -value (k));
        p->processBlock (buffer, midi);
    }

    read (65536);
    ASSERT_EQ (left.size(), 65536);
    for (int i = 0; i < 65536; ++i)
    {
        // Index i holds block 65537 - i: i = 0 is the newest block and i = 65535 is block 2.
        ASSERT_EQ (left[i], value (blocks - i)) << i;
        ASSERT_EQ (right[i], -value (blocks - i)) << i;
    }
    // The first block's point is gone: the oldest returned is block 2.
    EXPECT_EQ (left[65535], value (2));

    // The newest point lay at ring index 0, so the next block writes index 1 and the oldest
    // remaining point (block 2) goes next.
    buffer.setSample (0, 0, 0.75f);
    // Only channel 0 changes, so the right channel stores -value(65537) once more.
    p->processBlock (buffer, midi);
    read (65536);
    EXPECT_EQ (left[0], 0.75f);
    EXPECT_EQ (left[1], value (blocks));
    // After one more point, block 3 is the oldest still kept.
    EXPECT_EQ (left[65535], value (3));
}

TEST_F (ProcessorHistory, PeakSinceLastReadRisesOnlyAndIsTakenByExchange)
{
    p->prepareToPlay (48000.0, 64);
    // Left sees 0.5 and then 0.25, right -0.125 and then 0.375; each published value is the larger
    // of its two blocks.
    processConstant (*p, 0.5f, -0.125f, 64);
    processConstant (*p, 0.25f, 0.375f, 64);
    // exchange reads and zeroes in one atomic step, so a block finishing between a separate load
    // and store cannot lose its peak.
    EXPECT_EQ (p->peakSinceLastReadL.exchange (0.0f), 0.5f);
    EXPECT_EQ (p->peakSinceLastReadR.exchange (0.0f), 0.375f);

    // A tick with no block in between gets 0.
    EXPECT_EQ (p->peakSinceLastReadL.exchange (0.0f), 0.0f);

    // Once zeroed, the maximum restarts, so a smaller later peak is visible.
    processConstant (*p, 0.0625f, 0.0f, 64);
    EXPECT_EQ (p->peakSinceLastReadL.exchange (0.0f), 0.0625f);
    EXPECT_EQ (p->peakSinceLastReadR.exchange (0.0f), 0.0f);
}

TEST_F (ProcessorHistory, ClearClipWhileTheInputStillClips)
{
    p->prepareToPlay (48000.0, 64);
    // A magnitude of 1.5 sets both flags, the negative right channel included.
    processConstant (*p, 1.5f, -1.5f, 64);
    ASSERT_TRUE (p->clipL.load());
    ASSERT_TRUE (p->clipR.load());

    // clearClip acts at once, without waiting for a block.
    p->clearClip();
    EXPECT_FALSE (p->clipL.load());
    EXPECT_FALSE (p->clipR.load());

    // The next block sets the flag again only on the channel still above 1.0.
    processConstant (*p, 1.5f, 0.5f, 64);
    EXPECT_TRUE (p->clipL.load());
    EXPECT_FALSE (p->clipR.load());

    p->clearClip();
    // Cleared flags stay clear while no sample exceeds 1.0.
    processConstant (*p, 0.5f, 0.5f, 64);
    EXPECT_FALSE (p->clipL.load());
    EXPECT_FALSE (p->clipR.load());
}

TEST_F (ProcessorHistory, ResetAllZeroesDisplayAtOnceAndHoldsRestartFromTheNextBlock)
{
    // Blocks of 480 samples are 10 ms each at 48 kHz.
    p->prepareToPlay (48000.0, 480);
    processConstant (*p, 1.5f, 0.9f, 480);
    ASSERT_EQ (p->peakHoldDisplayL.load(), 1.5f);
    ASSERT_EQ (p->peakHoldDisplayR.load(), 0.9f);
    ASSERT_TRUE (p->clipL.load());
    // Kept to show that resetAll leaves this value untouched.
    const auto peakBefore = p->peakSinceLastReadL.load();

    // The display values and clip flags are zeroed at once, while the holds in the audio path are
    // only flagged for the next block to reset.
    p->resetAll();
    EXPECT_EQ (p->peakHoldDisplayL.load(), 0.0f);
    EXPECT_EQ (p->peakHoldDisplayR.load(), 0.0f);
    EXPECT_FALSE (p->clipL.load());
    EXPECT_FALSE (p->clipR.load());
    EXPECT_TRUE (p->holdResetRequested.load());
    EXPECT_EQ (p->peakSinceLastReadL.load(), peakBefore);   // not a reset target

    // Two requests before the next block are served once.
    p->resetAll();

    // Without the reset the holds would stay at 1.5 and 0.9 for two seconds.
    processConstant (*p, 0.3f, 0.2f, 480);
    // The block consumed the request.
    EXPECT_FALSE (p->holdResetRequested.load());
    // The holds restarted from this block's peaks instead of keeping 1.5 and 0.9.
    EXPECT_EQ (p->peakHoldDisplayL.load(), 0.3f);
    EXPECT_EQ (p->peakHoldDisplayR.load(), 0.2f);

    // The new holds have a full hold time again.
    for (int block = 0; block < 150; ++block)
        processConstant (*p, 0.0f, 0.0f, 480);
    // 150 blocks of 480 samples make 1.5 s, under the 2 s hold, so 0.3 still shows.
    EXPECT_EQ (p->peakHoldDisplayL.load(), 0.3f);

    // The envelopes are not reset: the history keeps falling from where it was.
    setParameter (*p, "display_mode", 2.0f);
    // In PEAK mode, the newest point stays above 0 after 1.5 s of silence.
    read (1);
    EXPECT_GT (left[0], 0.0f);
}

TEST_F (ProcessorHistory, ResetAllBeforeAnyBlockIsKeptUntilTheFirstBlock)
{
    p->resetAll();
    EXPECT_TRUE (p->holdResetRequested.load());
    p->prepareToPlay (48000.0, 480);   // prepare clears the request with everything else
    EXPECT_FALSE (p->holdResetRequested.load());

    p->resetAll();
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // A zero-sample block cannot consume the request.
    p->processBlock (empty, midi);   // an empty block does no metering and leaves it pending
    EXPECT_TRUE (p->holdResetRequested.load());
    // The first non-empty block performs the pending reset.
    processConstant (*p, 0.1f, 0.1f, 480);
    EXPECT_FALSE (p->holdResetRequested.load());
}
