// LoudnessMeter against libebur128 (exact mode, no histogram) on minutes of noise. Both get the
// same 10 ms chunks, so their 400 ms and 3 s windows end on the same sample.

#include <gtest/gtest.h>
#include <ebur128.h>

#include "engine/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
// Cross-checks LoudnessMeter in two ways, both on deterministic noise built from passages with
// gain ramps. The first test feeds the meter and an exact-mode libebur128 state the same
// 480-sample chunks. It records the largest window-value gap every 100 ms and compares the
// integrated and range results once at the end. The second test collects the meter's own momentary
// and short-term values every 100 ms and recomputes the gated integrated loudness and the loudness
// range from those plain lists. It checks that the meter's histogram results land within bin
// rounding of them.
constexpr double rate = 48000.0;
// 480 samples at 48 kHz is 10 ms, one meter block, so 40 chunks make the 400 ms window and 300
// chunks make the 3 s window.
constexpr size_t chunk = 480;

/** Uniform values in [-1, 1) from a fixed seed, the same on every platform. */
class Noise
{
public:
    explicit Noise (uint64_t seed) : state (seed) {}

    double white()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The three shifts scramble the 64-bit state, which must start non-zero; both seeds used
        // here are. The top 53 bits times 2^-52 span [0, 2), and subtracting 1 shifts that to [-1,
        // 1).
        return (double) (state >> 11) * 0x1.0p-52 - 1.0;
    }

    /** Pink noise from a three-pole filtered white noise (about -3 dB per octave). */
    double pink()
    {
        const double w = white();
        // The filter states persist between calls, so each pink sample depends on every earlier
        // white sample from the same generator.
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        return (b0 + b1 + b2 + w * 0.1848) * 0.2;
    }

private:
    uint64_t state;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
};

struct Stereo
{
    std::vector<float> left, right;
};

struct Passage
{
    double seconds, startDb, endDb; // gain ramps from start to end over the passage
};

// Each channel has its own generator with its own seed, so left and right are uncorrelated. Both
// generators run on across passage joins.
Stereo makeSignal (const std::vector<Passage>& passages, bool pink)
{
    Stereo s;
    Noise l (0x1234567887654321ull), r (0x0fedcba987654321ull);

    for (const auto& p : passages)
    {
        // Each passage gets round(seconds × 48000) samples; for example, 30 s gives 1,440,000
        // samples.
        const auto n = (size_t) std::lround (p.seconds * rate);

        for (size_t i = 0; i < n; ++i)
        {
            // The gain interpolates in dB and reaches endDb only at i = n, one sample past the
            // passage. For { 30, -8, -48 }, sample 720,000 is at -28 dB.
            const double gainDb = p.startDb + (p.endDb - p.startDb) * (double) i / (double) n;
            const double gain = std::pow (10.0, gainDb / 20.0);
            s.left.push_back ((float) (gain * (pink ? l.pink() : l.white())));
            s.right.push_back ((float) (gain * (pink ? r.pink() : r.white())));
        }
    }

    return s;
}

struct Ebur128Deleter
{
    // ebur128_destroy takes the address of the pointer, so it is handed the address of this local
    // copy.
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};

struct Deviations
{
    // Each deviation is the largest absolute difference in LU. compared counts the 100 ms
    // checkpoints.
    double momentary = 0.0, shortTerm = 0.0, integrated = 0.0, range = 0.0;
    int compared = 0;
};

Deviations compareWithEbur128 (const Stereo& s)
{
    LoudnessMeter meter;
    // These mode flags enable momentary, short-term, integrated and range, and leave libebur128's
    // histogram mode off.
    std::unique_ptr<ebur128_state, Ebur128Deleter> oracle (
        ebur128_init (2, (unsigned long) rate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA));

    Deviations d;
    std::vector<float> interleaved (2 * chunk);

    // index counts completed chunks from 1, and any trailing partial chunk is dropped.
    for (size_t start = 0, index = 1; start + chunk <= s.left.size(); start += chunk, ++index)
    {
        for (size_t i = 0; i < chunk; ++i)
        {
            interleaved[2 * i] = s.left[start + i];
            interleaved[2 * i + 1] = s.right[start + i];
        }

        // The meter reads planar pointers into the original buffers, while libebur128 reads the
        // interleaved copy of the same samples.
        const float* channels[] = { s.left.data() + start, s.right.data() + start };
        meter.process (channels, 2, (int) chunk);
        ebur128_add_frames_float (oracle.get(), interleaved.data(), chunk);

        // Checkpoints fall every 10 chunks from chunk 40 on. A 120 s signal has 12,000 chunks and
        // gives (12,000 − 40) / 10 + 1 = 1,197 checkpoints, above the 1,000 the test asks for.
        if (index % 10 != 0 || index < 40)
            continue;

        double momentary = 0.0, shortTerm = 0.0;
        ebur128_loudness_momentary (oracle.get(), &momentary);
        d.momentary = std::max (d.momentary, std::abs (meter.momentaryLufs.load() - momentary));

        // Short-term values are compared only once 300 chunks (3 s) have passed, the point from
        // which both sides have a full window.
        if (index >= 300)
        {
            ebur128_loudness_shortterm (oracle.get(), &shortTerm);
            d.shortTerm = std::max (d.shortTerm, std::abs (meter.shortTermLufs.load() - shortTerm));
        }

        ++d.compared;
    }

    double integrated = 0.0, range = 0.0;
    ebur128_loudness_global (oracle.get(), &integrated);
    ebur128_loudness_range (oracle.get(), &range);
    d.integrated = std::abs (meter.integratedLufs.load() - integrated);
    d.range = std::abs (meter.loudnessRangeLu.load() - range);
    return d;
}

TEST (LoudnessMeterCrossCheck, AgreesWithLibebur128OnNoise)
{
    // The third signal adds a -85 dB passage below the absolute gate and a -8 to -48 dB fade, so
    // both gates and the range percentiles are exercised.
    const struct { const char* name; std::vector<Passage> passages; bool pink; } signals[] = {
        { "pink noise", { { 120.0, -14.0, -14.0 } }, true },
        { "white noise", { { 120.0, -20.0, -20.0 } }, false },
        { "loud and quiet passages",
          { { 20.0, -12.0, -12.0 }, { 15.0, -32.0, -32.0 }, { 10.0, -85.0, -85.0 }, { 20.0, -18.0, -18.0 },
            { 30.0, -8.0, -48.0 }, { 25.0, -40.0, -40.0 }, { 15.0, -6.0, -6.0 }, { 20.0, -26.0, -20.0 } },
          true },
    };

    for (const auto& signal : signals)
    {
        SCOPED_TRACE (signal.name);
        const auto d = compareWithEbur128 (makeSignal (signal.passages, signal.pink));

        EXPECT_GT (d.compared, 1000);
        EXPECT_LE (d.momentary, 0.01);
        EXPECT_LE (d.shortTerm, 0.01);
        EXPECT_LE (d.integrated, 0.05);
        EXPECT_LE (d.range, 0.2);
    }
}

//==============================================================================
// The histograms against plain lists: every 100 ms the meter's own momentary and short-term
// values are collected, and the integrated loudness (BS.1770 gating per block) and the range
// (EBU R 128, sorted short-term values) are computed from them directly. The histograms may
// differ only by their 0.01 LU bins.
double energyOf (double lufs)
{
    // This is the inverse of L = 10·log10(energy) − 0.691. For example, -0.691 LUFS gives an
    // energy of 1.0.
    return std::pow (10.0, (lufs + 0.691) / 10.0);
}

// The absolute gate keeps blocks strictly above -70. The relative gate is the energy mean of those
// blocks minus 10 LU, and the result is the energy mean of the blocks strictly above it.
double gatedIntegrated (const std::vector<double>& blocks)
{
    std::vector<double> aboveAbsolute;
    std::copy_if (blocks.begin(), blocks.end(), std::back_inserter (aboveAbsolute), [] (double l) { return l > -70.0; });

    const auto meanLoudness = [] (const std::vector<double>& values)
    {
        const double sum = std::accumulate (values.begin(), values.end(), 0.0, [] (double a, double l) { return a + energyOf (l); });
        return 10.0 * std::log10 (sum / (double) values.size()) - 0.691;
    };

    const double gate = meanLoudness (aboveAbsolute) - 10.0;
    std::vector<double> aboveRelative;
    std::copy_if (aboveAbsolute.begin(), aboveAbsolute.end(), std::back_inserter (aboveRelative), [gate] (double l) { return l > gate; });
    return meanLoudness (aboveRelative);
}

double sortedRange (std::vector<double> shortTerm)
{
    // Values below -70 are dropped, so a value of exactly -70 stays in.
    shortTerm.erase (std::remove_if (shortTerm.begin(), shortTerm.end(), [] (double l) { return l < -70.0; }), shortTerm.end());

    // Averaging 10^(l/10) without the 0.691 offset gives the same dB mean, because the offset
    // cancels between the power and the log.
    const double sum = std::accumulate (shortTerm.begin(), shortTerm.end(), 0.0, [] (double a, double l) { return a + std::pow (10.0, l / 10.0); });
    const double gate = 10.0 * std::log10 (sum / (double) shortTerm.size()) - 20.0;
    shortTerm.erase (std::remove_if (shortTerm.begin(), shortTerm.end(), [gate] (double l) { return l < gate; }), shortTerm.end());
    std::sort (shortTerm.begin(), shortTerm.end());

    const auto last = (double) (shortTerm.size() - 1);
    // The percentiles come from a nearest-rank index. With 101 gated values, last is 100, so the
    // result is the value at index 95 minus the value at index 10.
    return shortTerm[(size_t) std::lround (last * 0.95)] - shortTerm[(size_t) std::lround (last * 0.1)];
}

TEST (LoudnessMeterCrossCheck, HistogramResultsMatchSortedWindowValues)
{
    // Slow fades spread the values densely, so a misplaced gate or percentile moves the result.
    const auto s = makeSignal ({ { 30.0, -20.0, -30.0 }, { 30.0, -30.0, -10.0 }, { 20.0, -45.0, -45.0 },
                                 { 30.0, -10.0, -40.0 }, { 10.0, -90.0, -90.0 }, { 20.0, -35.0, -15.0 } },
                               true);
    LoudnessMeter meter;
    std::vector<double> gatingBlocks, shortTermValues;

    for (size_t start = 0, block = 1; start + chunk <= s.left.size(); start += chunk, ++block)
    {
        const float* channels[] = { s.left.data() + start, s.right.data() + start };
        meter.process (channels, 2, (int) chunk);

        // The momentary values sampled every 10 blocks are 400 ms windows with 75% overlap, used
        // here as gating blocks.
        if (block >= 40 && block % 10 == 0)
            gatingBlocks.push_back (meter.momentaryLufs.load());

        if (block >= 300 && block % 10 == 0)
            shortTermValues.push_back (meter.shortTermLufs.load());
    }

    // The tolerances, 0.01 LU for integrated and 0.03 LU for range, allow for the meter's 0.01 LU
    // histogram bins.
    EXPECT_NEAR (meter.integratedLufs.load(), gatedIntegrated (gatingBlocks), 0.01);
    EXPECT_NEAR (meter.loudnessRangeLu.load(), sortedRange (shortTermValues), 0.03);
}
} // namespace
