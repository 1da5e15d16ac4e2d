// The processor's wiring of its loudness meter: prepared
// with the metering rate and the input channel count, fed the first two input channels of every
// non-empty block, reset through resetAll.

#include <gtest/gtest.h>

#include "engine/KavrinAudioProcessor.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Overrides isBusesLayoutSupported to return true, so setBusesLayout accepts the mono,
// four-channel and input-less layouts these tests build.
struct AnyLayoutProcessor : KavrinAudioProcessor
{
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};

// Puts the same channel set on one input bus and one output bus. Callers ASSERT on the returned
// result, so a refused layout stops the test before a wrong channel count is measured.
bool setLayout (KavrinAudioProcessor& p, const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return p.setBusesLayout (layout);
}

/** Feeds seconds of a 997 Hz sine: amplitudes[c] on channel c. */
void feedSine (KavrinAudioProcessor& p, const std::vector<float>& amplitudes, double seconds,
               double sampleRate = 48000.0, int blockSize = 480)
{
    // One channel per amplitude. The same buffer is reused for every block, and each block
    // overwrites all of its samples.
    juce::AudioBuffer<float> buffer ((int) amplitudes.size(), blockSize);
    juce::MidiBuffer midi;
    // The loop feeds whole blocks, so a length that is not a multiple of blockSize is rounded up.
    // For example, 2.0 s at 48 kHz is 96000 samples, exactly 200 blocks of 480, and 0.01 s is a
    // single block.
    const auto total = (int) std::lround (seconds * sampleRate);
    for (int start = 0; start < total; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The phase comes from the absolute sample index start + i, so the sine runs on
            // without a break across block boundaries.
            const auto s = std::sin (2.0 * pi * 997.0 * (start + i) / sampleRate);
            for (size_t c = 0; c < amplitudes.size(); ++c)
                buffer.setSample ((int) c, i, (float) (amplitudes[c] * s));
        }
        p.processBlock (buffer, midi);
    }
}

// The value the meter's LUFS fields hold when nothing has been measured since the last restart.
const float minusInfinity = -std::numeric_limits<float>::infinity();
} // namespace

// 2 s is 200 blocks of 480 samples, and measuredSeconds must equal the fed samples divided by the
// prepared rate.
TEST (ProcessorLoudness, StereoSineReadsAsBs1770Expects)
{
    // A full-scale 997 Hz sine in both channels reads 0 LUFS; at amplitude 0.5 it is -6.02.
    KavrinAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    feedSine (p, { 0.5f, 0.5f }, 2.0);
    // 20 log10(0.5) is about -6.02 LUFS, which must be matched within 0.05.
    EXPECT_NEAR (p.loudnessMeter.momentaryLufs.load(), 20.0 * std::log10 (0.5), 0.05);
    EXPECT_NEAR (p.loudnessMeter.measuredSeconds.load(), 2.0, 1.0e-9);
}

TEST (ProcessorLoudness, MonoInputFeedsOneChannel)
{
    // Both processors keep the default rate of 48 kHz and block size of 480. Only the mono one
    // gets a changed layout.
    AnyLayoutProcessor mono, stereo;
    ASSERT_TRUE (setLayout (mono, juce::AudioChannelSet::mono()));
    mono.prepareToPlay (48000.0, 480);
    stereo.prepareToPlay (48000.0, 480);

    feedSine (mono, { 0.5f }, 1.0);
    feedSine (stereo, { 0.5f, 0.5f }, 1.0);

    // One channel carries half the energy of two equal ones: 3.01 dB less.
    EXPECT_NEAR (stereo.loudnessMeter.momentaryLufs.load() - mono.loudnessMeter.momentaryLufs.load(),
                 10.0 * std::log10 (2.0), 0.01);
}

// Channels 2 and 3 run at full scale. If they were fed, they would raise both the loudness and the
// true peak, so exact equality with the two-channel run shows that only channels 0 and 1 reached
// the meter.
TEST (ProcessorLoudness, OnlyTheFirstTwoOfMoreChannelsAreMeasured)
{
    AnyLayoutProcessor wide, stereo;
    ASSERT_TRUE (setLayout (wide, juce::AudioChannelSet::discreteChannels (4)));
    wide.prepareToPlay (48000.0, 480);
    stereo.prepareToPlay (48000.0, 480);

    feedSine (wide, { 0.25f, 0.125f, 1.0f, 1.0f }, 1.0);
    feedSine (stereo, { 0.25f, 0.125f }, 1.0);

    EXPECT_EQ (wide.loudnessMeter.momentaryLufs.load(), stereo.loudnessMeter.momentaryLufs.load());
    EXPECT_EQ (wide.loudnessMeter.truePeakMaxDb.load(), stereo.loudnessMeter.truePeakMaxDb.load());
}

TEST (ProcessorLoudness, EmptyBlocksAndInputlessLayoutsFeedNothing)
{
    {
        KavrinAudioProcessor p;
        p.prepareToPlay (48000.0, 480);
        // A two-channel buffer with zero samples. Ten of them must not add any measured time.
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        for (int i = 0; i < 10; ++i)
            p.processBlock (empty, midi);
        EXPECT_EQ (p.loudnessMeter.measuredSeconds.load(), 0.0);
    }
    {
        AnyLayoutProcessor p;
        juce::AudioProcessor::BusesLayout layout;
        // With the input bus disabled the processor has no input channels. feedSine still hands it
        // a two-channel buffer, yet nothing is measured.
        layout.inputBuses.add (juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (p.setBusesLayout (layout));
        p.prepareToPlay (48000.0, 480);
        feedSine (p, { 0.5f, 0.5f }, 0.5);
        EXPECT_EQ (p.loudnessMeter.measuredSeconds.load(), 0.0);
        EXPECT_EQ (p.loudnessMeter.momentaryLufs.load(), minusInfinity);
    }
}

TEST (ProcessorLoudness, PrepareUsesTheMeteringRateAndRestartsTheMeasurement)
{
    KavrinAudioProcessor p;
    p.prepareToPlay (44100.0, 441);
    // 100 blocks of 441 samples at 44.1 kHz make exactly 1 s.
    feedSine (p, { 0.5f, 0.5f }, 1.0, 44100.0, 441);
    EXPECT_NEAR (p.loudnessMeter.measuredSeconds.load(), 1.0, 1.0e-9);
    EXPECT_GT (p.loudnessMeter.integratedLufs.load(), minusInfinity);

    // A second prepare restarts the meter at the new rate and drops everything measured before it.
    p.prepareToPlay (96000.0, 960);
    EXPECT_EQ (p.loudnessMeter.measuredSeconds.load(), 0.0);
    EXPECT_EQ (p.loudnessMeter.momentaryLufs.load(), minusInfinity);
    EXPECT_EQ (p.loudnessMeter.integratedLufs.load(), minusInfinity);

    // 9600 samples at the prepared 96 kHz are 0.1 s.
    feedSine (p, { 0.5f, 0.5f }, 0.1, 96000.0, 960);
    EXPECT_NEAR (p.loudnessMeter.measuredSeconds.load(), 0.1, 1.0e-9);

    // A sample rate of 0 prepares the meter with the metering rate of 1 Hz.
    p.prepareToPlay (0.0, 512);
    juce::AudioBuffer<float> buffer (2, 3);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // 3 samples at the 1 Hz metering rate count as 3 s of measurement.
    EXPECT_EQ (p.loudnessMeter.measuredSeconds.load(), 3.0);
}

TEST (ProcessorLoudness, ResetAllRestartsTheLoudnessAtTheNextBlock)
{
    KavrinAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    feedSine (p, { 0.5f, 0.5f }, 1.0);
    ASSERT_GT (p.loudnessMeter.integratedLufs.load(), minusInfinity);

    // resetAll only raises resetRequested. The meter's values are cleared inside the next block
    // that carries samples.
    p.resetAll();
    EXPECT_TRUE (p.loudnessMeter.resetRequested.load());
    EXPECT_GT (p.loudnessMeter.integratedLufs.load(), minusInfinity);   // not before the next block

    // An empty block leaves the request pending.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);
    EXPECT_TRUE (p.loudnessMeter.resetRequested.load());

    // 0.01 s is one block of 480 samples. That block serves the pending reset, so measuredSeconds
    // afterwards counts that block alone.
    feedSine (p, { 0.5f, 0.5f }, 0.01);
    EXPECT_FALSE (p.loudnessMeter.resetRequested.load());
    EXPECT_NEAR (p.loudnessMeter.measuredSeconds.load(), 0.01, 1.0e-9);
    EXPECT_EQ (p.loudnessMeter.integratedLufs.load(), minusInfinity);
}
