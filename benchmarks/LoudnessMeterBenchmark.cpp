// LoudnessMeter::process against libebur128 with every measurement switched on (momentary,
// short-term, integrated, range, true peak, histogram mode), on the same 60 s of stereo noise
// at 48 kHz in 512-frame blocks. Speeds are reported as multiples of real time; the last
// benchmark times both alternately in one loop and reports their ratio.

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include "engine/LoudnessMeter.h"
#include "BenchmarkSignal.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
using namespace kavrin::bench;

// Runs the whole signal through the meter once. The three published readings are summed and
// returned so the work has a result the benchmark must keep.
float runLoudnessMeter (LoudnessMeter& meter, const StereoNoise& s)
{
    meter.prepare (sampleRate, 2);

    // 60 s at 48 kHz is 2,880,000 frames, exactly 5625 blocks of 512, so the std::min never
    // shortens a block with this signal.
    for (int start = 0; start < numFrames; start += framesPerBlock)
    {
        // Planar input: one pointer per channel, both advanced by the same frame offset.
        const float* channels[] = { s.left.data() + start, s.right.data() + start };
        meter.process (channels, 2, std::min (framesPerBlock, numFrames - start));
    }

    return meter.integratedLufs.load() + meter.loudnessRangeLu.load() + meter.truePeakMaxDb.load();
}

double runEbur128 (const StereoNoise& s)
{
    // A new libebur128 state for each run, destroyed before returning, so its setup and teardown
    // are inside the timed work.
    auto* state = ebur128_init (2, (unsigned long) sampleRate,
                                EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA
                                    | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM);

    // The interleaved copy holds two floats per frame, hence the offset of 2 * start.
    for (int start = 0; start < numFrames; start += framesPerBlock)
        ebur128_add_frames_float (state, s.interleaved.data() + 2 * start,
                                  (size_t) std::min (framesPerBlock, numFrames - start));

    // All four results feed the return value, so none of the final queries can be dropped.
    double integrated = 0.0, range = 0.0, peakLeft = 0.0, peakRight = 0.0;
    ebur128_loudness_global (state, &integrated);
    ebur128_loudness_range (state, &range);
    ebur128_true_peak (state, 0, &peakLeft);
    ebur128_true_peak (state, 1, &peakRight);
    ebur128_destroy (&state);
    return integrated + range + peakLeft + peakRight;
}

void setRealTimeCounter (benchmark::State& state, const char* name)
{
    // An iteration-invariant rate is the value times the iterations divided by the elapsed time,
    // i.e. seconds of audio per second of work: 60 s processed in 20 ms reads as 3000.
    state.counters[name] = benchmark::Counter ((double) signalSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void LoudnessMeter_Process (benchmark::State& state)
{
    const auto& s = noise();
    LoudnessMeter meter;

    for (auto _ : state)
        benchmark::DoNotOptimize (runLoudnessMeter (meter, s));

    setRealTimeCounter (state, "xRealTime");
}

void Ebur128_AddFrames (benchmark::State& state)
{
    const auto& s = noise();

    for (auto _ : state)
        benchmark::DoNotOptimize (runEbur128 (s));

    setRealTimeCounter (state, "xRealTime");
}

// Both in turn within each iteration, so that clock changes hit both alike.
void LoudnessMeter_VersusEbur128 (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto& s = noise();
    LoudnessMeter meter;
    double meterSeconds = 0.0, ebur128Seconds = 0.0;

    // Each iteration times the meter and then libebur128 back to back, with separate sums for
    // each.
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize (runLoudnessMeter (meter, s));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (runEbur128 (s));
        const auto t2 = Clock::now();

        meterSeconds += std::chrono::duration<double> (t1 - t0).count();
        ebur128Seconds += std::chrono::duration<double> (t2 - t1).count();
    }

    // With five iterations, 300 s of audio are divided by each sum.
    const auto audioSeconds = (double) signalSeconds * (double) state.iterations();
    const auto meterMultiple = audioSeconds / meterSeconds;
    const auto ebur128Multiple = audioSeconds / ebur128Seconds;

    state.counters["kavrinXRealTime"] = meterMultiple;
    state.counters["ebur128XRealTime"] = ebur128Multiple;
    // Above 1 when LoudnessMeter runs more times real time than libebur128.
    state.counters["ratio"] = meterMultiple / ebur128Multiple;

    std::printf ("LoudnessMeter %.0fx real time, libebur128 %.0fx real time, ratio %.2f\n",
                 meterMultiple, ebur128Multiple, meterMultiple / ebur128Multiple);
}
} // namespace

BENCHMARK (LoudnessMeter_Process)->Unit (benchmark::kMillisecond);
BENCHMARK (Ebur128_AddFrames)->Unit (benchmark::kMillisecond);
// A fixed five iterations keeps this comparison short.
BENCHMARK (LoudnessMeter_VersusEbur128)->Unit (benchmark::kMillisecond)->Iterations (5);
