// Behaviour of LoudnessMeter through its public face: preparation, true peak, channels, reset,
// pause and resume, the first defined values, the gates, and bit-exactness against a plain
// per-sample reference.

#include <gtest/gtest.h>

#include "engine/AllocationCounter.h"
#include "engine/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// Reads the double-precision internals that the float results round away, and places an exact
// energy into the block under way.
struct LoudnessMeterTestAccess
{
    // Tests LoudnessMeter through its atomics (results, running, resetRequested) and its prepare
    // and process calls, with an access struct that reads double internals and injects block
    // energy. The Signal helper builds phase-continuous mono tones and silence, and feed passes
    // them in host-sized chunks as the same data on both channel pointers. Test groups cover
    // preparation, true peak, channel counts, reset, pause, first-defined values, gate edges and
    // allocation. ReferenceMeter redoes the interpolation, K-weighting, block ring and window
    // values per sample using the meter's own coefficients. The exactness test drives both through
    // random chunks, pauses and resets and compares them bit for bit.
    static LoudnessMeter::BiquadCoefficients shelf (const LoudnessMeter& m)     { return m.shelf; }
    static LoudnessMeter::BiquadCoefficients highPass (const LoudnessMeter& m)  { return m.highPass; }
    static double truePeakMaxLinear (const LoudnessMeter& m)                    { return m.truePeakMaxLinear; }
    static const std::vector<double>& blockEnergies (const LoudnessMeter& m)    { return m.blockEnergies; }
    static double blockEnergy (const LoudnessMeter& m)                          { return m.blockEnergy; }
    static void setBlockEnergy (LoudnessMeter& m, double energy)                { m.blockEnergy = energy; }
};

namespace
{
using Access = LoudnessMeterTestAccess;

// This is the undefined value: every float result starts here and compares equal to it until
// measured.
constexpr float minusInf = -std::numeric_limits<float>::infinity();
constexpr double pi = 3.14159265358979323846;

bool isDefined (float value)
{
    // The comparison is true for finite values and +inf, and false for -inf and NaN.
    return value > minusInf;
}

/** A mono signal built from segments; tones are phase-continuous across segments. */
struct Signal
{
    explicit Signal (double rateToUse) : rate (rateToUse) {}

    Signal& tone (double peakDbfs, double seconds, double frequency = 1000.0)
    {
        // The peak amplitude comes from dBFS; for example, -20 dBFS gives 0.1.
        const auto amplitude = std::pow (10.0, peakDbfs / 20.0);

        for (long i = 0, n = std::lround (seconds * rate); i < n; ++i)
        {
            samples.push_back ((float) (amplitude * std::sin (phase)));
            // The phase is wrapped into [0, 2π) and kept in the object, so a following tone() call
            // continues without a jump.
            phase = std::fmod (phase + 2.0 * pi * frequency / rate, 2.0 * pi);
        }

        return *this;
    }

    Signal& silence (double seconds)
    {
        samples.resize (samples.size() + (size_t) std::lround (seconds * rate), 0.0f);
        return *this;
    }

    double rate;
    double phase = 0.0;
    std::vector<float> samples;
};

/** Feeds the same signal to both channel pointers, in host-sized chunks. */
void feed (LoudnessMeter& meter, const std::vector<float>& samples, int numChannels = 2, int chunk = 512)
{
    // Every chunk but the last is the full size; the last holds the remainder. Both pointers
    // address the same mono buffer, so a two-channel meter sees the signal twice.
    for (size_t start = 0; start < samples.size(); start += (size_t) chunk)
    {
        const auto n = (int) std::min ((size_t) chunk, samples.size() - start);
        const float* channels[] = { samples.data() + start, samples.data() + start };
        meter.process (channels, numChannels, n);
    }
}

void feedSilence (LoudnessMeter& meter, int numSamples)
{
    feed (meter, std::vector<float> ((size_t) numSamples, 0.0f));
}

uint64_t bitsOf (double v)
{
    uint64_t bits;
    // Copying the bits lets the tests compare exact representations, so tiny rounding differences
    // and NaN payloads are caught rather than hidden by operator==.
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

uint32_t bitsOf (float v)
{
    uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

//==============================================================================
TEST (LoudnessMeterPrepare, ConstructedMeterIsEmptyAndRunning)
{
    LoudnessMeter meter;

    for (const auto* result : { &meter.momentaryLufs, &meter.shortTermLufs, &meter.integratedLufs, &meter.loudnessRangeLu,
                                &meter.maxMomentaryLufs, &meter.maxShortTermLufs, &meter.truePeakMaxDb })
        EXPECT_EQ (result->load(), minusInf);

    EXPECT_EQ (meter.measuredSeconds.load(), 0.0);
    EXPECT_TRUE (meter.running.load());
    EXPECT_FALSE (meter.resetRequested.load());
}

struct CoefficientCase
{
    double rate;
    LoudnessMeter::BiquadCoefficients shelf, highPass;
};

TEST (LoudnessMeterPrepare, KWeightingMatchesTabulatedCoefficients)
{
    const CoefficientCase cases[] = {
        { 48000.0,
          { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 },
          { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 } },
        { 44100.0,
          { 1.5308412300503478, -2.6509799951547297, 1.169079079921587, -1.6636551132560204, 0.7125954280732254 },
          { 1.0, -2.0, 1.0, -1.989169673629796, 0.9891990357870393 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        LoudnessMeter meter;
        // 44100 + 48000 − rate selects the other tabulated rate: 48000 becomes 44100 and 44100
        // becomes 48000.
        meter.prepare (44100.0 + 48000.0 - c.rate, 2); // a different rate first: prepare must redesign
        meter.prepare (c.rate, 2);

        // The 1e-12 tolerance is far below what the float results could show, so the double
        // coefficients themselves are checked.
        const auto check = [] (const LoudnessMeter::BiquadCoefficients& actual, const LoudnessMeter::BiquadCoefficients& expected)
        {
            EXPECT_NEAR (actual.b0, expected.b0, 1e-12);
            EXPECT_NEAR (actual.b1, expected.b1, 1e-12);
            EXPECT_NEAR (actual.b2, expected.b2, 1e-12);
            EXPECT_NEAR (actual.a1, expected.a1, 1e-12);
            EXPECT_NEAR (actual.a2, expected.a2, 1e-12);
        };

        check (Access::shelf (meter), c.shelf);
        check (Access::highPass (meter), c.highPass);
    }
}

TEST (LoudnessMeterPrepare, BlockIsTenMillisecondsRounded)
{
    // The momentary value needs 40 whole blocks: one sample short of them it is still undefined.
    const struct { double rate; int blockSize; } cases[] = { { 48000.0, 480 }, { 44100.0, 441 }, { 22050.0, 221 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        LoudnessMeter meter;
        meter.prepare (c.rate, 1);
        const auto samples = Signal (c.rate).tone (-20.0, 1.0).samples;
        const float* channels[] = { samples.data() };

        meter.process (channels, 1, 40 * c.blockSize - 1);
        EXPECT_EQ (meter.momentaryLufs.load(), minusInf);

        // The pointer advances past the samples already fed, so the final sample is the next one
        // of the same tone.
        channels[0] += 40 * c.blockSize - 1;
        meter.process (channels, 1, 1);
        EXPECT_TRUE (isDefined (meter.momentaryLufs.load()));
    }
}

TEST (LoudnessMeterPrepare, ClearsTheMeasurementAndKeepsThePause)
{
    LoudnessMeter meter;
    feed (meter, Signal (48000.0).tone (-20.0, 4.0).samples);
    // The pause and the pending reset are set before prepare, which must clear the request but
    // leave the pause in place.
    meter.running = false;
    meter.resetRequested = true;

    meter.prepare (48000.0, 2);

    for (const auto* result : { &meter.momentaryLufs, &meter.shortTermLufs, &meter.integratedLufs, &meter.loudnessRangeLu,
                                &meter.maxMomentaryLufs, &meter.maxShortTermLufs, &meter.truePeakMaxDb })
        EXPECT_EQ (result->load(), minusInf);

    EXPECT_EQ (meter.measuredSeconds.load(), 0.0);
    EXPECT_FALSE (meter.running.load());
    EXPECT_FALSE (meter.resetRequested.load());

    // The block ring is cleared too: the momentary value needs 40 new blocks.
    feed (meter, Signal (48000.0).tone (-20.0, 0.39).samples);
    EXPECT_EQ (meter.momentaryLufs.load(), minusInf);
}

//==============================================================================
struct ImpulseCase
{
    int channels;
    int impulseChannel;
};

TEST (LoudnessMeterTruePeak, SingleFullScaleSampleReadsThePeakCoefficient)
{
    // The cases put the impulse in mono, in the left of stereo and in the right of stereo, so each
    // channel's interpolator is checked.
    for (const auto c : { ImpulseCase { 1, 0 }, ImpulseCase { 2, 0 }, ImpulseCase { 2, 1 } })
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, impulse in " << c.impulseChannel);
        LoudnessMeter meter;
        meter.prepare (48000.0, c.channels);

        std::vector<float> silent (1000, 0.0f), impulse (1000, 0.0f);
        impulse[500] = 1.0f;
        const float* channels[] = { c.impulseChannel == 0 ? impulse.data() : silent.data(),
                                    c.impulseChannel == 1 ? impulse.data() : silent.data() };
        meter.process (channels, c.channels, 1000);

        // A lone 1.0 passes through each tap in turn, so the peak equals the largest tap
        // magnitude, 0.97216796875. 20·log10 of that is about -0.245 dB.
        EXPECT_EQ (Access::truePeakMaxLinear (meter), 0.97216796875);
        EXPECT_NEAR (meter.truePeakMaxDb.load(), -0.245, 0.0005);
    }
}

TEST (LoudnessMeterTruePeak, SilenceLeavesEverythingUndefined)
{
    LoudnessMeter meter;
    feedSilence (meter, 5 * 48000);

    for (const auto* result : { &meter.momentaryLufs, &meter.shortTermLufs, &meter.integratedLufs, &meter.loudnessRangeLu,
                                &meter.maxMomentaryLufs, &meter.maxShortTermLufs, &meter.truePeakMaxDb })
        EXPECT_EQ (result->load(), minusInf);

    // Five seconds of zeros still advance the clock, even though every result stays undefined.
    EXPECT_DOUBLE_EQ (meter.measuredSeconds.load(), 5.0);
}

//==============================================================================
TEST (LoudnessMeterChannels, MeasuresTheSmallerOfPreparedAndPassedCount)
{
    // A full-scale 997 Hz sine reads -3.01 LUFS in one channel and 0.00 LUFS in two.
    const struct { int prepared, passed; double expected; } cases[] = {
        { 1, 2, -3.01 }, { 2, 1, -3.01 }, { 2, 2, 0.0 }, { 1, 1, -3.01 },
        { 0, 2, -3.01 }, // clamped up to one channel
        { 6, 6, 0.0 },   // clamped down to two
    };

    std::vector<float> sine = Signal (48000.0).tone (0.0, 5.0, 997.0).samples;
    std::vector<float> loudNoise (sine.size());
    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::generate (loudNoise.begin(), loudNoise.end(), [&] { return uniform (random); });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "prepared " << c.prepared << ", passed " << c.passed);
        LoudnessMeter meter;
        meter.prepare (48000.0, c.prepared);

        // Channels beyond the measured ones carry noise that would show if they were counted.
        for (size_t start = 0; start < sine.size(); start += 512)
        {
            const auto n = (int) std::min ((size_t) 512, sine.size() - start);
            // The second pointer is the sine only when two channels should be measured; otherwise
            // it is noise, which would move the result if it were wrongly counted.
            const float* channels[] = { sine.data() + start, (c.prepared >= 2 && c.passed >= 2 ? sine : loudNoise).data() + start,
                                        loudNoise.data() + start, loudNoise.data() + start,
                                        loudNoise.data() + start, loudNoise.data() + start };
            // Six pointers are provided, so a passed count of 6 reads only valid buffers.
            meter.process (channels, c.passed, n);
        }

        EXPECT_NEAR (meter.momentaryLufs.load(), c.expected, 0.01);
        EXPECT_NEAR (meter.shortTermLufs.load(), c.expected, 0.01);
        EXPECT_NEAR (meter.integratedLufs.load(), c.expected, 0.01);
    }
}

TEST (LoudnessMeterChannels, SecondChannelHistoryWaitsThroughOneChannelCalls)
{
    // The second channel's last sample before a one-channel call and its first sample after it
    // are neighbours: two full-scale samples in a row interpolate to the sum of the two middle
    // taps of phases 1 and 2.
    LoudnessMeter meter;
    std::vector<float> silent (100, 0.0f), before (100, 0.0f), after (100, 0.0f);
    before.back() = 1.0f;
    after.front() = 1.0f;

    const float* first[] = { silent.data(), before.data() };
    meter.process (first, 2, 100);
    // This mono call reuses the first pointers for 5 samples; only the silent left channel is
    // processed, and the right channel's history must stay untouched.
    meter.process (first, 1, 5);
    const float* second[] = { silent.data(), after.data() };
    meter.process (second, 2, 100);

    // The two adjacent 1.0 samples meet the two middle taps of phase 1 (row 1, positions 5 and 6),
    // so the peak is their sum, 1.2448730468750.
    EXPECT_EQ (Access::truePeakMaxLinear (meter), 0.4650878906250 + 0.7797851562500);
}

TEST (LoudnessMeterChannels, NoChannelsStillCountsTimeAndBlocks)
{
    LoudnessMeter meter;
    // With no channels, 48,000 samples still count as 1 s of time, but no energy enters the
    // blocks, so the window mean stays zero and momentary stays undefined.
    meter.process (nullptr, 0, 48000);

    EXPECT_DOUBLE_EQ (meter.measuredSeconds.load(), 1.0);
    EXPECT_EQ (meter.momentaryLufs.load(), minusInf);
}

//==============================================================================
TEST (LoudnessMeterReset, StaysPendingOverEmptyBlocks)
{
    LoudnessMeter meter;
    const auto samples = Signal (48000.0).tone (-20.0, 2.0).samples;
    feed (meter, samples);
    const float integrated = meter.integratedLufs.load();
    ASSERT_TRUE (isDefined (integrated));

    meter.resetRequested = true;
    const float* channels[] = { samples.data(), samples.data() };

    // Calls with zero samples leave the reset pending and change nothing.
    for (int i = 0; i < 5; ++i)
        meter.process (channels, 2, 0);

    EXPECT_TRUE (meter.resetRequested.load());
    EXPECT_EQ (meter.integratedLufs.load(), integrated);
    EXPECT_DOUBLE_EQ (meter.measuredSeconds.load(), 2.0);

    // The first call that carries samples applies the reset, so measuredSeconds restarts and then
    // counts that one sample, 1/48000 s.
    meter.process (channels, 2, 1);

    EXPECT_FALSE (meter.resetRequested.load());
    EXPECT_EQ (meter.integratedLufs.load(), minusInf);
    EXPECT_EQ (meter.loudnessRangeLu.load(), minusInf);
    EXPECT_EQ (meter.maxMomentaryLufs.load(), minusInf);
    EXPECT_EQ (meter.maxShortTermLufs.load(), minusInf);
    EXPECT_DOUBLE_EQ (meter.measuredSeconds.load(), 1.0 / 48000.0);
    // The ring survives a reset, so the window values go on without a gap.
    EXPECT_TRUE (isDefined (meter.momentaryLufs.load()));
}

/** Blocks completed after a reset until integratedLufs (and maxMomentaryLufs) is defined. */
int blocksUntilIntegratedAfterReset (int samplesIntoBlock)
{
    LoudnessMeter meter;
    const auto samples = Signal (48000.0).tone (-20.0, 5.0).samples;
    const float* channels[] = { samples.data(), samples.data() };

    // 200 whole blocks (2 s at 480 samples) plus samplesIntoBlock samples are fed, so the reset
    // lands that far into block 201.
    meter.process (channels, 2, 200 * 480 + samplesIntoBlock);
    size_t position = (size_t) (200 * 480 + samplesIntoBlock);
    meter.resetRequested = true;

    int blocks = 0;

    // The first call finishes the block under way, and each later call feeds one whole block. With
    // samplesIntoBlock 300, the first call feeds 180 samples.
    for (int remaining = 480 - samplesIntoBlock; blocks < 100; remaining = 480)
    {
        channels[0] = channels[1] = samples.data() + position;
        meter.process (channels, 2, remaining);
        position += (size_t) remaining;
        ++blocks;

        // Integrated loudness and maximum momentary loudness rest on the same 40 post-reset
        // blocks, so they must become defined on the same call.
        EXPECT_EQ (isDefined (meter.integratedLufs.load()), isDefined (meter.maxMomentaryLufs.load()));

        if (isDefined (meter.integratedLufs.load()))
            break;
    }

    return blocks;
}

TEST (LoudnessMeterReset, BlockUnderWayAtResetIsNotCounted)
{
    // A reset on a block boundary needs exactly 40 blocks. A reset inside a block adds one,
    // because the partly-before block is not counted.
    EXPECT_EQ (blocksUntilIntegratedAfterReset (0), 40);
    EXPECT_EQ (blocksUntilIntegratedAfterReset (1), 41);
    EXPECT_EQ (blocksUntilIntegratedAfterReset (300), 41);
}

TEST (LoudnessMeterReset, ResetWhilePausedStaysClearedUntilResumed)
{
    LoudnessMeter meter;
    feed (meter, Signal (48000.0).tone (-20.0, 4.0).samples);
    meter.running = false;
    meter.resetRequested = true;
    feed (meter, Signal (48000.0).tone (-10.0, 4.0).samples);

    for (const auto* result : { &meter.integratedLufs, &meter.loudnessRangeLu, &meter.maxMomentaryLufs,
                                &meter.maxShortTermLufs, &meter.truePeakMaxDb })
        EXPECT_EQ (result->load(), minusInf);

    // A reset applied while paused clears the results and the time, and no time is counted until
    // the meter resumes.
    EXPECT_EQ (meter.measuredSeconds.load(), 0.0);
    EXPECT_NEAR (meter.shortTermLufs.load(), -10.0, 0.05); // still following the input

    meter.running = true;
    feed (meter, Signal (48000.0).tone (-10.0, 1.0).samples);
    // One second after resuming is 100 blocks, more than the 40 that a gating step needs.
    EXPECT_TRUE (isDefined (meter.integratedLufs.load()));
    EXPECT_TRUE (isDefined (meter.truePeakMaxDb.load()));
}

//==============================================================================
struct Snapshot
{
    // The members are plain copies, so later processing cannot change the captured values.
    explicit Snapshot (const LoudnessMeter& m)
        : integrated (m.integratedLufs), range (m.loudnessRangeLu), maxMomentary (m.maxMomentaryLufs),
          maxShortTerm (m.maxShortTermLufs), truePeak (m.truePeakMaxDb), seconds (m.measuredSeconds)
    {
    }

    float integrated, range, maxMomentary, maxShortTerm, truePeak;
    double seconds;
};

TEST (LoudnessMeterPause, FreezesTheMeasurementWhileWindowsFollow)
{
    LoudnessMeter meter;
    Signal quiet (48000.0), loud (48000.0);
    quiet.tone (-30.0, 5.0);
    loud.tone (-10.0, 5.0);
    feed (meter, quiet.samples);
    const Snapshot before (meter);

    meter.running = false;
    feed (meter, loud.samples);
    const Snapshot paused (meter);

    EXPECT_EQ (paused.integrated, before.integrated);
    EXPECT_EQ (paused.range, before.range);
    EXPECT_EQ (paused.maxMomentary, before.maxMomentary);
    EXPECT_EQ (paused.maxShortTerm, before.maxShortTerm);
    EXPECT_EQ (paused.truePeak, before.truePeak);
    EXPECT_EQ (paused.seconds, 5.0);
    // A steady tone's maximum equals its window value, so the paused windows read the quiet
    // maximum plus the 20 dB step.
    EXPECT_NEAR (meter.momentaryLufs.load(), before.maxMomentary + 20.0f, 0.05);
    EXPECT_NEAR (meter.shortTermLufs.load(), before.maxShortTerm + 20.0f, 0.05);

    // After resuming, the time goes on from where it stopped, and windows still holding
    // paused audio raise no maximum and enter no histogram.
    meter.running = true;
    feed (meter, Signal (48000.0).tone (-30.0, 2.0).samples);

    // The 5 s before the pause plus 2 s after it give 7 s; the paused 5 s are not counted.
    EXPECT_DOUBLE_EQ (meter.measuredSeconds.load(), 7.0);
    EXPECT_NEAR (meter.maxMomentaryLufs.load(), before.maxMomentary, 0.01);
    EXPECT_NEAR (meter.integratedLufs.load(), before.integrated, 0.01);
    EXPECT_NEAR (meter.truePeakMaxDb.load(), before.truePeak, 0.01);
}

TEST (LoudnessMeterPause, PrepareWhilePausedSeesTheResume)
{
    LoudnessMeter meter;
    meter.running = false;
    meter.prepare (48000.0, 2);
    EXPECT_FALSE (meter.running.load());

    const auto samples = Signal (48000.0).tone (-20.0, 2.0).samples;
    const float* channels[] = { samples.data(), samples.data() };
    // The 100 blocks fed while paused add no time and no true peak.
    meter.process (channels, 2, 100 * 480);
    EXPECT_EQ (meter.measuredSeconds.load(), 0.0);
    EXPECT_EQ (meter.truePeakMaxDb.load(), minusInf);

    // The resume restarts the block count: the first gating step is 40 blocks after it.
    meter.running = true;

    for (int block = 1; block <= 40; ++block)
    {
        channels[0] = channels[1] = samples.data() + (100 + block - 1) * 480;
        meter.process (channels, 2, 480);
        EXPECT_EQ (isDefined (meter.integratedLufs.load()), block == 40) << "block " << block;
    }

    // 40 blocks of 480 samples at 48 kHz is 0.4 s.
    EXPECT_DOUBLE_EQ (meter.measuredSeconds.load(), 0.4);
}

//==============================================================================
TEST (LoudnessMeterBlocks, FirstDefinedValues)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        LoudnessMeter meter;
        meter.prepare (rate, 2);
        const int blockSize = (int) std::lround (rate * 0.01);
        // 3.1 s covers the 305 blocks fed at both rates: 148,800 samples at 48 kHz and 136,710 at
        // 44.1 kHz.
        const auto samples = Signal (rate).tone (-20.0, 3.1).samples;

        // seen records the first block at which each result became defined; 0 means not yet.
        struct { std::atomic<float>* result; int firstBlock; int seen = 0; } watched[] = {
            { &meter.momentaryLufs, 40 },  { &meter.maxMomentaryLufs, 40 }, { &meter.integratedLufs, 40 },
            { &meter.shortTermLufs, 300 }, { &meter.maxShortTermLufs, 300 }, { &meter.loudnessRangeLu, 300 },
        };

        for (int block = 1; block <= 305; ++block)
        {
            const float* channels[] = { samples.data() + (block - 1) * blockSize, samples.data() + (block - 1) * blockSize };
            meter.process (channels, 2, blockSize);

            for (auto& w : watched)
                if (w.seen == 0 && isDefined (w.result->load()))
                    w.seen = block;
        }

        for (const auto& w : watched)
            EXPECT_EQ (w.seen, w.firstBlock);

        // A single short-term value (D = 1) has a range of 0.
        EXPECT_EQ (meter.loudnessRangeLu.load(), 0.0f);
    }
}

TEST (LoudnessMeterBlocks, SteadyToneHasNoRange)
{
    LoudnessMeter meter;
    feed (meter, Signal (48000.0).tone (-23.0, 20.0).samples);

    // Every short-term value of a steady tone is equal, so the spread between the percentiles is
    // 0.
    EXPECT_EQ (meter.loudnessRangeLu.load(), 0.0f);
    EXPECT_NEAR (meter.integratedLufs.load(), -23.0, 0.05);
}

TEST (LoudnessMeterBlocks, MaximaAfterResetNeedWholeWindows)
{
    LoudnessMeter meter;
    feed (meter, Signal (48000.0).tone (-10.0, 4.0).samples);
    meter.resetRequested = true;

    // Quieter audio after the reset: a maximum taken from a window reaching back before the
    // reset would read the louder tone.
    const auto samples = Signal (48000.0).tone (-30.0, 4.0).samples;

    for (int block = 1; block <= 300; ++block)
    {
        const float* channels[] = { samples.data() + (block - 1) * 480, samples.data() + (block - 1) * 480 };
        meter.process (channels, 2, 480);
        // The window values are defined at once, because the ring keeps pre-reset blocks, but the
        // maxima wait for 40 or 300 post-reset blocks.
        EXPECT_EQ (isDefined (meter.maxMomentaryLufs.load()), block >= 40) << block;
        EXPECT_EQ (isDefined (meter.maxShortTermLufs.load()), block >= 300) << block;
    }

    EXPECT_NEAR (meter.maxMomentaryLufs.load(), meter.momentaryLufs.load(), 0.05);
    EXPECT_NEAR (meter.maxShortTermLufs.load(), meter.shortTermLufs.load(), 0.05);
}

//==============================================================================
// Exact energies at the -70 LUFS gates: every block but one is silent, and the one carries an
// energy whose window mean is, to the last bit, the one the gate compares.
double windowLoudness (double blockEnergy, int windowBlocks)
{
    // This mirrors the meter's window formula: the mean energy per sample over windowBlocks × 480
    // samples, converted to LUFS.
    return 10.0 * std::log10 (blockEnergy / ((double) windowBlocks * 480.0)) - 0.691;
}

/** The lowest or highest block energy whose window loudness is exactly -70 LUFS. */
double energyAtGate (int windowBlocks, bool highest)
{
    // The analytic energy for -70 LUFS is 10^(-69.309/10) × blocks × 480. Starting 1e-12 below it
    // lets the loop climb onto the first double that rounds to -70.
    const double guess = std::pow (10.0, (-70.0 + 0.691) / 10.0) * windowBlocks * 480.0;
    double e = guess * (1.0 - 1e-12);

    // Each step moves up one ulp until the computed loudness reaches -70.
    while (windowLoudness (e, windowBlocks) < -70.0)
        e = std::nextafter (e, 1.0);

    // For the highest value, stepping continues while the next ulp still computes to -70 or below.
    if (highest)
        while (windowLoudness (std::nextafter (e, 1.0), windowBlocks) <= -70.0)
            e = std::nextafter (e, 1.0);

    // This guards that some double maps to exactly -70.0 for this window length.
    EXPECT_EQ (windowLoudness (e, windowBlocks), -70.0);
    return e;
}

/** Runs silent blocks, the last of them carrying the given energy. */
void runBlocksEndingWithEnergy (LoudnessMeter& meter, int numBlocks, double energy)
{
    feedSilence (meter, (numBlocks - 1) * 480);
    // The block under way starts with the chosen energy, and its samples are silent, so the
    // completed block holds exactly that value. Every other block in the ring is zero, so the
    // window sum equals it.
    Access::setBlockEnergy (meter, energy);
    feedSilence (meter, 480);
}

TEST (LoudnessMeterGates, GatingBlockAtExactlyMinus70IsNotCounted)
{
    const double exact = energyAtGate (40, true);
    // A gating block exactly at -70 must be excluded, because the absolute gate is strict; one ulp
    // more must be included.
    const struct { double energy; bool counted; } cases[] = { { exact, false }, { std::nextafter (exact, 1.0), true } };

    for (const auto& c : cases)
    {
        LoudnessMeter meter;
        runBlocksEndingWithEnergy (meter, 40, c.energy);
        EXPECT_EQ (isDefined (meter.integratedLufs.load()), c.counted);

        if (c.counted)
        {
            EXPECT_NEAR (meter.integratedLufs.load(), -70.0, 1e-4);
        }
    }
}

TEST (LoudnessMeterGates, ShortTermValueAtExactlyMinus70IsCountedForRange)
{
    const double exact = energyAtGate (300, false);
    // The lowest energy at -70 is used. A short-term value at -70 is kept for the range, which
    // then reads 0 for that single value, and one ulp less drops it, leaving the range undefined.
    const struct { double energy; bool counted; } cases[] = { { exact, true }, { std::nextafter (exact, 0.0), false } };

    for (const auto& c : cases)
    {
        LoudnessMeter meter;
        runBlocksEndingWithEnergy (meter, 300, c.energy);

        if (c.counted)
            EXPECT_EQ (meter.loudnessRangeLu.load(), 0.0f);
        else
            EXPECT_EQ (meter.loudnessRangeLu.load(), minusInf);
    }
}

TEST (LoudnessMeterGates, RelativeGateLeavesQuietPassagesOut)
{
    // 10 s at -20 dBFS and 10 s at -40 dBFS: the quiet half lies more than 10 LU below the
    // mean and is gated away (ungated, the value would be near -23); only the few windows
    // across the step pull the result a little below -20.
    LoudnessMeter meter;
    feed (meter, Signal (48000.0).tone (-20.0, 10.0).tone (-40.0, 10.0).samples);

    EXPECT_NEAR (meter.integratedLufs.load(), -20.05, 0.05);
}

TEST (LoudnessMeterGates, LoudnessAboveTopBinIsStillMeasured)
{
    // Floating-point input far above full scale: every gating block lands in the open top
    // bin, whose lower edge (+10 LUFS) lies below the relative gate (+30 LU).
    LoudnessMeter meter;
    feed (meter, Signal (48000.0).tone (40.0, 4.0).samples);

    EXPECT_NEAR (meter.momentaryLufs.load(), 40.0, 0.05);
    EXPECT_NEAR (meter.integratedLufs.load(), 40.0, 0.05);
    EXPECT_EQ (meter.loudnessRangeLu.load(), 0.0f);
}

TEST (LoudnessMeterGates, NonFiniteInputDoesNotStopTheMeter)
{
    LoudnessMeter meter;
    auto samples = Signal (48000.0).tone (-20.0, 8.0).samples;
    // A single NaN is placed at 1 s. Seven seconds later the expectations require the windows and
    // integrated loudness to read the tone again.
    samples[48000] = std::numeric_limits<float>::quiet_NaN();
    feed (meter, samples);

    EXPECT_NEAR (meter.momentaryLufs.load(), -20.0, 0.05);
    EXPECT_NEAR (meter.shortTermLufs.load(), -20.0, 0.05);
    EXPECT_NEAR (meter.integratedLufs.load(), -20.0, 0.05);
}

//==============================================================================
// A plain per-sample reference of the true-peak interpolation and the K-weighting, with the
// block ring and window values on top. The meter must match it bit for bit.
constexpr double referenceTaps[4][12] = {
    { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625, 0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
    { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250, 0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
    { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500, 0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
    { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500, 0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 },
};

class ReferenceMeter
{
public:
    // The reference takes the coefficients the meter designed, so only per-sample processing is
    // compared. Its block size is at least 1 and its channel count is clamped to 1..2.
    ReferenceMeter (const LoudnessMeter& meter, double rate, int preparedChannels)
        : shelf (Access::shelf (meter)), highPass (Access::highPass (meter)),
          blockSize (std::max (1, (int) std::lround (rate * 0.01))), numChannels (std::clamp (preparedChannels, 1, 2))
    {
    }

    void process (const float* const* data, int numIn, int numSamples, bool run, bool reset)
    {
        // Returning before the reset matches the meter, whose reset stays pending over empty
        // calls.
        if (numSamples <= 0)
            return;

        if (reset)
        {
            truePeak = 0.0;
            truePeakDb = minusInf;
        }

        // A reset, or a resume after a pause, zeroes the interpolation history and the filter
        // states. The ring, the partial block and the window values are left as they are.
        if (reset || (run && ! wasRunning))
            for (auto& c : channels)
                c = {};

        wasRunning = run;
        const int m = std::min (numChannels, numIn);

        for (int i = 0; i < numSamples; ++i)
        {
            double e = 0.0;

            for (int ch = 0; ch < m; ++ch)
            {
                auto& c = channels[ch];
                const auto x = (double) data[ch][i];
                const int p = c.writePos;
                // history is a 12-slot circular buffer, and writePos is the slot for the newest
                // sample.
                c.history[p] = x;

                double v = 0.0;

                for (int k = 0; k < 4; ++k)
                {
                    double sum = 0.0;

                    for (int t = 0; t < 12; ++t)
                        sum += referenceTaps[k][t] * c.history[(p - t + 12) % 12];

                    v = std::max (v, std::abs (sum));
                }

                // The peak is only raised while running. The filters below run either way, so the
                // windows follow paused input.
                if (run && v > truePeak)
                {
                    truePeak = v;
                    truePeakDb = (float) (20.0 * std::log10 (v));
                }

                c.writePos = (p + 1) % 12;

                // The shelf and then the high-pass run as transposed direct form II biquads with
                // per-channel z1 and z2. The squared output is summed over the measured channels.
                const double y1 = shelf.b0 * x + c.shelf.z1;
                c.shelf.z1 = shelf.b1 * x - shelf.a1 * y1 + c.shelf.z2;
                c.shelf.z2 = shelf.b2 * x - shelf.a2 * y1;
                const double y = highPass.b0 * y1 + c.highPass.z1;
                c.highPass.z1 = highPass.b1 * y1 - highPass.a1 * y + c.highPass.z2;
                c.highPass.z2 = highPass.b2 * y1 - highPass.a2 * y;
                e += y * y;
            }

            blockEnergy += e;

            // When a block completes, it goes into a 300-slot ring, and both window values are
            // recomputed from it.
            if (++samplesInBlock == blockSize)
            {
                ring[(size_t) writeIndex] = blockEnergy;
                writeIndex = (writeIndex + 1) % 300;
                filled = std::min (filled + 1, 300);
                momentary = window (40);
                shortTerm = window (300);
                samplesInBlock = 0;
                blockEnergy = 0.0;
            }
        }
    }

    double truePeak = 0.0;
    float truePeakDb = minusInf, momentary = minusInf, shortTerm = minusInf;
    double blockEnergy = 0.0;
    std::vector<double> ring = std::vector<double> (300, 0.0);

private:
    float window (int n) const
    {
        // filled counts blocks since construction, and no reset lowers it, so a window is defined
        // as soon as n blocks have ever been stored.
        if (filled < n)
            return minusInf;

        double sum = 0.0;

        for (int k = 0; k < n; ++k)
            sum += ring[(size_t) ((writeIndex - 1 - k + 300) % 300)];

        // The mean is taken per sample, over n × blockSize samples; for 40 blocks of 480, that is
        // 19,200 samples. A zero mean gives -inf rather than log10(0).
        const double mean = sum / ((double) n * (double) blockSize);
        return mean > 0.0 ? (float) (10.0 * std::log10 (mean) - 0.691) : minusInf;
    }

    struct Channel
    {
        double history[12] {};
        int writePos = 0;
        LoudnessMeter::BiquadState shelf, highPass;
    };

    LoudnessMeter::BiquadCoefficients shelf, highPass;
    int blockSize, numChannels;
    Channel channels[2];
    bool wasRunning = true;
    int samplesInBlock = 0, writeIndex = 0, filled = 0;
};

struct ExactnessCase
{
    double rate;
    int preparedChannels;
    bool varyPassedChannels; // else the prepared count is passed
};

TEST (LoudnessMeterExactness, MatchesPlainReferenceBitForBit)
{
    const ExactnessCase cases[] = { { 48000.0, 2, false }, { 48000.0, 1, false }, { 44100.0, 2, true }, { 22050.0, 2, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.preparedChannels << " channels"
                                         << (c.varyPassedChannels ? ", passed count varying" : ""));
        std::mt19937 random (7);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        // Chunk sizes of 0 to 700 include empty calls and calls that span several blocks.
        std::uniform_int_distribution<int> chunkSize (0, 700);
        std::uniform_real_distribution<double> chance (0.0, 1.0);

        LoudnessMeter meter;
        meter.prepare (c.rate, c.preparedChannels);
        ReferenceMeter reference (meter, c.rate, c.preparedChannels);
        std::vector<float> left (700), right (700);
        const float* channels[] = { left.data(), right.data() };

        for (int call = 0; call < 3000; ++call)
        {
            const int n = chunkSize (random);
            // The per-call gain lies between 10^-3 and 1, i.e. 0 to -60 dB.
            const float gain = (float) std::pow (10.0, -3.0 * chance (random));

            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = gain * uniform (random);
                right[(size_t) i] = gain * uniform (random);
            }

            if (chance (random) < 0.02)
                meter.running = ! meter.running;

            if (chance (random) < 0.01)
                meter.resetRequested = true;

            const int passed = c.varyPassedChannels && chance (random) < 0.3 ? 1 : c.preparedChannels;
            // The reset flag is read before meter.process clears it, which is why the reference
            // runs first.
            const bool reset = n > 0 && meter.resetRequested.load();

            reference.process (channels, passed, n, meter.running, reset);
            meter.process (channels, passed, n);

            ASSERT_EQ (bitsOf (Access::truePeakMaxLinear (meter)), bitsOf (reference.truePeak)) << "call " << call;
            ASSERT_EQ (bitsOf (meter.truePeakMaxDb.load()), bitsOf (reference.truePeakDb)) << "call " << call;
            ASSERT_EQ (bitsOf (Access::blockEnergy (meter)), bitsOf (reference.blockEnergy)) << "call " << call;
            // All 300 ring energies are compared bitwise in one memcmp.
            ASSERT_EQ (std::memcmp (Access::blockEnergies (meter).data(), reference.ring.data(), 300 * sizeof (double)), 0) << "call " << call;
            ASSERT_EQ (bitsOf (meter.momentaryLufs.load()), bitsOf (reference.momentary)) << "call " << call;
            ASSERT_EQ (bitsOf (meter.shortTermLufs.load()), bitsOf (reference.shortTerm)) << "call " << call;
        }
    }
}

//==============================================================================
TEST (LoudnessMeterRealtime, ProcessAllocatesNothing)
{
    LoudnessMeter meter;
    const auto samples = Signal (48000.0).tone (-20.0, 6.0).samples;
    // counter.stop() is expected to return the number of allocations since start(), which must be
    // zero for these process calls.
    kavrin::test::AllocationCounter counter;
    counter.start();

    // Block completions, gating steps, a reset, a pause and resume, mono and stereo.
    feed (meter, samples, 2);
    meter.resetRequested = true;
    // The chunk sizes 512, 333, 1024 and 64 make block boundaries fall at different offsets within
    // calls.
    feed (meter, samples, 1, 333);
    meter.running = false;
    feed (meter, samples, 2, 1024);
    meter.running = true;
    feed (meter, samples, 2, 64);

    EXPECT_EQ (counter.stop(), 0u);
    EXPECT_TRUE (isDefined (meter.loudnessRangeLu.load()));
}
} // namespace
