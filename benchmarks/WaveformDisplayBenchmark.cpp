// KavrinWaveformDisplay::paint at the editor's size (540 x 532) over a real processor's history:
// 48 kHz in 64-sample blocks, so a 30 s window asks for the full 16384 points and a 0.5 s window
// for 377. Grid, fill and peak holds on. "FramePercent" is one paint as a share of the 33.3 ms
// frame of the editor's 30 Hz refresh.
//
// Signals: full-scale stereo noise (every point a new extreme: the costliest zig-zag), and a
// quieter programme of noise passages at -12, -30 and -50 dBFS with short silences.

#include <benchmark/benchmark.h>

#include <BinaryData.h>

#include "editor/KavrinWaveformDisplay.h"
#include "kit/VeltharonTheme.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
constexpr double displayRate = 48000.0;
constexpr int displayBlock = 64;
constexpr int displayWidth = 540, displayHeight = 532;
constexpr double framePeriodSeconds = 1.0 / 30.0;

void setParameter (KavrinAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Passage gain of the quiet programme at a frame: two seconds each of -12, -30, -50 dBFS and
// silence, in turn.
float quietGain (int frame)
{
    static constexpr float gains[] = { 0.251f, 0.0316f, 0.00316f, 0.0f };
    return gains[(frame / (int) (2 * displayRate)) % 4];
}

// Runs 20000 blocks (26.7 s, more than the 16384 points of history a paint reads).
void feed (KavrinAudioProcessor& processor, bool quiet)
{
    juce::AudioBuffer<float> buffer (2, displayBlock);
    juce::MidiBuffer midi;
    uint64_t state = 0x9e3779b97f4a7c15ull;
    const auto next = [&state]
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (float) ((double) (state >> 11) * 0x1.0p-52 - 1.0);
    };

    for (int block = 0; block < 20000; ++block)
    {
        const auto gain = quiet ? quietGain (block * displayBlock) : 1.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < displayBlock; ++i)
                buffer.setSample (ch, i, gain * next());
        processor.processBlock (buffer, midi);
    }
}

// Arguments: display mode (0 WAVE, 1 RMS, 2 PEAK, 3 LISSA), window in tenths of a second,
// signal (0 full-scale noise, 1 quiet programme).
void WaveformDisplay_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf,
                                     (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);

    auto processor = std::make_unique<KavrinAudioProcessor>();
    setParameter (*processor, "display_mode", (float) state.range (0));
    setParameter (*processor, "window_sec", (float) state.range (1) / 10.0f);
    setParameter (*processor, "show_grid", 1.0f);
    setParameter (*processor, "show_fill", 1.0f);
    setParameter (*processor, "show_peak_hold", 1.0f);
    setParameter (*processor, "hold_time_sec", 30.0f);
    processor->setRateAndBufferSizeDetails (displayRate, displayBlock);
    processor->prepareToPlay (displayRate, displayBlock);
    feed (*processor, state.range (2) != 0);

    KavrinWaveformDisplay display (*processor);
    display.setBounds (0, 0, displayWidth, displayHeight);
    juce::Image image (juce::Image::ARGB, displayWidth, displayHeight, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (displayWidth / 2, displayHeight / 2));
    }

    state.counters["FramePercent"] = benchmark::Counter (framePeriodSeconds / 100.0,
                                                         benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (WaveformDisplay_Paint)
    ->ArgNames ({ "mode", "window", "quiet" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 5, 300 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
