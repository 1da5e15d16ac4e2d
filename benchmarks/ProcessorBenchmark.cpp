// KavrinAudioProcessor::processBlock with everything on (stereo link, peak hold), on the same
// 60 s of stereo noise at 48 kHz in 512-frame blocks as LoudnessMeterBenchmark.cpp, so the
// "xRealTime" counters of Processor_ProcessBlock and LoudnessMeter_Process compare directly:
// the processor's figure includes the loudness meter it feeds, the difference is the block
// metering, the parameter reads, the history and the published values.

#include <benchmark/benchmark.h>

#include "engine/KavrinAudioProcessor.h"
#include "BenchmarkSignal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
using namespace kavrin::bench;

void setParameter (KavrinAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void Processor_ProcessBlock (benchmark::State& state)
{
    // The parameter tree's timer needs JUCE's message manager; it must outlive the processor and
    // go before the program's static destructors run, so it is not a static itself.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto& s = noise();
    auto processor = std::make_unique<KavrinAudioProcessor>();
    setParameter (*processor, "stereo_link", 1.0f);
    setParameter (*processor, "show_peak_hold", 1.0f);
    setParameter (*processor, "attack_ms", 300.0f);
    setParameter (*processor, "release_ms", 300.0f);
    setParameter (*processor, "hold_time_sec", 2.0f);

    juce::AudioBuffer<float> buffer (2, framesPerBlock);
    juce::MidiBuffer midi;
    float checksum = 0.0f;

    for (auto _ : state)
    {
        processor->prepareToPlay (sampleRate, framesPerBlock);

        for (int start = 0; start < numFrames; start += framesPerBlock)
        {
            const auto frames = std::min (framesPerBlock, numFrames - start);
            buffer.setSize (2, frames, false, false, true);
            buffer.copyFrom (0, 0, s.left.data() + start, frames);
            buffer.copyFrom (1, 0, s.right.data() + start, frames);
            processor->processBlock (buffer, midi);
        }

        checksum += processor->peakSinceLastReadL.exchange (0.0f) + processor->peakHoldDisplayR.load();
        benchmark::DoNotOptimize (checksum);
    }

    state.counters["xRealTime"] = benchmark::Counter ((double) signalSeconds,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (Processor_ProcessBlock)->Unit (benchmark::kMillisecond);
