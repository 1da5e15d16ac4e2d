// The minimum requirements of EBU Tech 3341 (loudness and true peak) and the loudness-range
// cases of EBU Tech 3342, with every test signal synthesised here. Tones are 1 kHz sines, the
// same in phase on both channels, their level given as the per-channel sample peak in dBFS.

#include <gtest/gtest.h>

#include "engine/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double silent = -std::numeric_limits<double>::infinity();

struct Segment
{
    double peakDbfs; // silent for digital silence
    double seconds;
};

/** Segments of a phase-continuous 1 kHz tone at changing levels, and silence. */
std::vector<float> toneSegments (double rate, const std::vector<Segment>& segments)
{
    std::vector<float> samples;
    double phase = 0.0;

    for (const auto& s : segments)
    {
        const auto amplitude = std::pow (10.0, s.peakDbfs / 20.0);

        for (long i = 0, n = std::lround (s.seconds * rate); i < n; ++i)
        {
            samples.push_back ((float) (amplitude * std::sin (phase)));
            phase = std::fmod (phase + 2.0 * pi * 1000.0 / rate, 2.0 * pi);
        }
    }

    return samples;
}

/** Feeds one mono signal to both channels in 10 ms calls, calling back after each. */
template <typename AfterBlock>
void feedStereo (LoudnessMeter& meter, const std::vector<float>& samples, double rate, AfterBlock&& afterBlock)
{
    const auto block = (size_t) std::lround (rate * 0.01);

    for (size_t start = 0; start < samples.size(); start += block)
    {
        const float* channels[] = { samples.data() + start, samples.data() + start };
        meter.process (channels, 2, (int) std::min (block, samples.size() - start));
        afterBlock();
    }
}

void feedStereo (LoudnessMeter& meter, const std::vector<float>& samples, double rate)
{
    feedStereo (meter, samples, rate, [] {});
}

const double conformanceRates[] = { 48000.0, 44100.0 };

//==============================================================================
struct LoudnessCase
{
    int number;
    std::vector<Segment> segments;
    bool checkWindows; // momentary and short-term at the end as well as integrated
};

TEST (LoudnessMeterTech3341, Cases1To5)
{
    const LoudnessCase cases[] = {
        { 1, { { -23.0, 20.0 } }, true },
        { 2, { { -33.0, 20.0 } }, true },
        { 3, { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, false },
        { 4, { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } }, false },
        { 5, { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }, false },
    };

    for (const double rate : conformanceRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "case " << c.number << " at " << rate << " Hz");
            LoudnessMeter meter;
            meter.prepare (rate, 2);
            feedStereo (meter, toneSegments (rate, c.segments), rate);

            const double expected = c.number == 2 ? -33.0 : -23.0;
            EXPECT_NEAR (meter.integratedLufs.load(), expected, 0.1);

            if (c.checkWindows)
            {
                EXPECT_NEAR (meter.momentaryLufs.load(), expected, 0.1);
                EXPECT_NEAR (meter.shortTermLufs.load(), expected, 0.1);
            }
        }
    }
}

TEST (LoudnessMeterTech3341, Cases9And12HoldSteadyOnceTheWindowIsFull)
{
    // Case 9: (1.34 s at -20, 1.66 s at -30) x 5, short-term; case 12: (0.18 s at -20,
    // 0.22 s at -30) x 25, momentary. Each pattern lasts exactly one window.
    const struct { int number; double loud, quiet; int repeats; int windowBlocks; bool shortTerm; } cases[] = {
        { 9, 1.34, 1.66, 5, 300, true },
        { 12, 0.18, 0.22, 25, 40, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "case " << c.number);
        std::vector<Segment> segments;

        for (int i = 0; i < c.repeats; ++i)
        {
            segments.push_back ({ -20.0, c.loud });
            segments.push_back ({ -30.0, c.quiet });
        }

        LoudnessMeter meter;
        int block = 0, checked = 0;

        feedStereo (meter, toneSegments (48000.0, segments), 48000.0, [&]
        {
            if (++block < c.windowBlocks)
                return;

            const float value = c.shortTerm ? meter.shortTermLufs.load() : meter.momentaryLufs.load();
            EXPECT_NEAR (value, -23.0, 0.1) << "block " << block;
            ++checked;
        });

        EXPECT_GT (checked, 600);
    }
}

/** The maximum short-term or momentary value of each signal, resetting before each. */
std::vector<float> maximaOfSignals (const std::vector<std::vector<Segment>>& signals, bool shortTerm)
{
    LoudnessMeter meter;
    std::vector<float> maxima;

    for (const auto& segments : signals)
    {
        meter.resetRequested = true;
        feedStereo (meter, toneSegments (48000.0, segments), 48000.0);
        maxima.push_back (shortTerm ? meter.maxShortTermLufs.load() : meter.maxMomentaryLufs.load());
    }

    return maxima;
}

struct MaximumCase
{
    int number;
    bool shortTerm, live;
    double toneSeconds, stepSeconds, trailSeconds; // file-based: trailing silence; live: window less the offset
};

TEST (LoudnessMeterTech3341, Cases10To14MaximaOfShiftedTones)
{
    // File-based cases read each signal on its own at -23; live cases read one signal whose
    // tone rises by 1 dB a section from -38, so the maxima are -38 .. -19.
    const MaximumCase cases[] = {
        { 10, true, false, 3.0, 0.15, 1.0 },
        { 11, true, true, 3.0, 0.15, 3.0 },
        { 13, false, false, 0.4, 0.02, 1.0 },
        { 14, false, true, 0.4, 0.02, 0.4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "case " << c.number);
        std::vector<std::vector<Segment>> signals;

        for (int i = 0; i < 20; ++i)
        {
            const double level = c.live ? -38.0 + i : -23.0;
            const double trail = c.live ? c.trailSeconds - i * c.stepSeconds : c.trailSeconds;
            signals.push_back ({ { silent, i * c.stepSeconds }, { level, c.toneSeconds }, { silent, trail } });
        }

        const auto maxima = maximaOfSignals (signals, c.shortTerm);

        for (int i = 0; i < 20; ++i)
            EXPECT_NEAR (maxima[(size_t) i], c.live ? -38.0 + i : -23.0, 0.1) << "signal " << i;
    }
}

//==============================================================================
/** A stereo sine of the given fraction of the sample rate with 10 ms linear fades. */
std::vector<float> fadedSine (double rate, double cyclesPerSample, double amplitude, double phaseDegrees)
{
    const auto n = (size_t) rate;
    const auto fade = (size_t) std::lround (rate * 0.01);
    std::vector<float> samples (n);

    for (size_t i = 0; i < n; ++i)
    {
        const double gain = std::min ({ 1.0, (double) i / (double) fade, (double) (n - 1 - i) / (double) fade });
        samples[i] = (float) (gain * amplitude * std::sin (2.0 * pi * cyclesPerSample * (double) i + phaseDegrees * pi / 180.0));
    }

    return samples;
}

TEST (LoudnessMeterTech3341, Cases15To19TruePeakOfSines)
{
    const struct { int number; double cyclesPerSample, amplitude, phaseDegrees, expectedDb; } cases[] = {
        { 15, 1.0 / 4.0, 0.50, 0.0, -6.0 },
        { 16, 1.0 / 4.0, 0.50, 45.0, -6.0 },
        { 17, 1.0 / 6.0, 0.50, 60.0, -6.0 },
        { 18, 1.0 / 8.0, 0.50, 67.5, -6.0 },
        { 19, 1.0 / 4.0, 1.41, 45.0, 3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "case " << c.number);
        LoudnessMeter meter;
        feedStereo (meter, fadedSine (48000.0, c.cyclesPerSample, c.amplitude, c.phaseDegrees), 48000.0);

        EXPECT_GE (meter.truePeakMaxDb.load(), c.expectedDb - 0.4);
        EXPECT_LE (meter.truePeakMaxDb.load(), c.expectedDb + 0.2);
    }
}

/** Cases 20 to 23: a sine of fs/6 at amplitude 0.5 holding one period of a sine of fs/4 at
    amplitude 1.0, both starting and ending at a rising zero crossing. It is synthesised at
    4 fs, low-pass filtered there against aliasing, and every fourth sample taken from the
    given offset. The filter is a linear-phase windowed sinc (cut-off 0.47 fs, Blackman
    window, 1023 taps), read around its centre so that it adds no delay. */
std::vector<float> burstAtQuadrupleRate (int offset)
{
    constexpr int rateFactor = 4;
    constexpr int sixthPeriod = 6 * rateFactor, quarterPeriod = 4 * rateFactor;
    const int lead = 2000 * sixthPeriod; // 1 s of fs/6 at 48 kHz on each side

    std::vector<double> fine;

    for (int i = 0; i < lead; ++i)
        fine.push_back (0.5 * std::sin (2.0 * pi * i / sixthPeriod));

    for (int i = 0; i < quarterPeriod; ++i)
        fine.push_back (std::sin (2.0 * pi * i / quarterPeriod));

    for (int i = 0; i < lead; ++i)
        fine.push_back (0.5 * std::sin (2.0 * pi * i / sixthPeriod));

    constexpr int taps = 1023, half = taps / 2;
    const double cutoff = 0.47 / rateFactor; // cycles per fine sample
    std::vector<double> kernel (taps);

    for (int k = 0; k < taps; ++k)
    {
        const double t = k - half;
        const double sinc = k == half ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * t) / (pi * t);
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * k / (taps - 1)) + 0.08 * std::cos (4.0 * pi * k / (taps - 1));
        kernel[(size_t) k] = sinc * window;
    }

    std::vector<float> coarse;

    for (int centre = offset; centre < (int) fine.size(); centre += rateFactor)
    {
        double sum = 0.0;

        for (int k = std::max (0, half - centre); k < taps && centre + k - half < (int) fine.size(); ++k)
            sum += kernel[(size_t) k] * fine[(size_t) (centre + k - half)];

        coarse.push_back ((float) sum);
    }

    return coarse;
}

TEST (LoudnessMeterTech3341, Cases20To23TruePeakOfBurstAtEveryOffset)
{
    for (int offset = 0; offset < 4; ++offset)
    {
        SCOPED_TRACE (testing::Message() << "case " << 20 + offset);
        LoudnessMeter meter;
        feedStereo (meter, burstAtQuadrupleRate (offset), 48000.0);

        EXPECT_GE (meter.truePeakMaxDb.load(), -0.4);
        EXPECT_LE (meter.truePeakMaxDb.load(), 0.2);
    }
}

//==============================================================================
TEST (LoudnessMeterTech3342, Cases1To4)
{
    const struct { int number; std::vector<double> levels; double expected; } cases[] = {
        { 1, { -20.0, -30.0 }, 10.0 },
        { 2, { -20.0, -15.0 }, 5.0 },
        { 3, { -40.0, -20.0 }, 20.0 },
        { 4, { -50.0, -35.0, -20.0, -35.0, -50.0 }, 15.0 },
    };

    for (const double rate : conformanceRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "case " << c.number << " at " << rate << " Hz");
            std::vector<Segment> segments;

            for (const auto level : c.levels)
                segments.push_back ({ level, 20.0 });

            LoudnessMeter meter;
            meter.prepare (rate, 2);
            feedStereo (meter, toneSegments (rate, segments), rate);

            const float range = meter.loudnessRangeLu.load();
            EXPECT_NEAR (range, c.expected, 1.0);
            // Both percentiles are bin centres, so the range is a whole number of 0.01 LU.
            EXPECT_NEAR (range * 100.0f, std::round (range * 100.0f), 0.01f);
        }
    }
}
} // namespace
