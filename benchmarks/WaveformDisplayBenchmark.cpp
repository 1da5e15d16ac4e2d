// KavrinWaveformDisplay painted whole at the editor's size (540 x 532) times a scale of 1 or 2,
// into a software ARGB image, over a real processor's history: 48 kHz in 64-sample blocks, so a
// 30 s window asks for the full 16384 points (1025 drawn) and a 0.5 s window for 377. A 2.6 s
// window asks for 1952, fewer than two per column of the 500-pixel plot, so all are drawn: close
// to the densest path of any window at any block size (1999). Grid, fill and peak holds on. Each
// view is timed with both trace renderers, the display's own and the framework's.
//
// Time is the CPU time of the whole process, so work a paint hands to other threads is counted.
// "framePercent" is one paint as a share of the 33.3 ms frame of the editor's 30 Hz refresh.

#include <benchmark/benchmark.h>

#include <BinaryData.h>

#include "editor/DisplaySignals.h"
#include "editor/KavrinWaveformDisplay.h"
#include "kit/VeltharonTheme.h"

#include <array>
#include <ctime>
#include <memory>

namespace
{
constexpr double displayRate = displaysignals::sampleRate;
constexpr int displayBlock = displaysignals::blockSize;
constexpr int displayWidth = 540, displayHeight = 532;
constexpr double framePeriodSeconds = 1.0 / 30.0;

double processCpuSeconds() noexcept
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

void setParameter (KavrinAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// 20000 blocks (26.7 s): more than the 16384 points of history a paint reads.
std::unique_ptr<KavrinAudioProcessor> makeFedProcessor (displaysignals::Signal signal)
{
    auto processor = std::make_unique<KavrinAudioProcessor>();
    setParameter (*processor, "show_grid", 1.0f);
    setParameter (*processor, "show_fill", 1.0f);
    setParameter (*processor, "show_peak_hold", 1.0f);
    setParameter (*processor, "hold_time_sec", 30.0f);
    processor->setRateAndBufferSizeDetails (displayRate, displayBlock);
    processor->prepareToPlay (displayRate, displayBlock);

    displaysignals::Generator generator (signal);
    juce::AudioBuffer<float> buffer (2, displayBlock);
    juce::MidiBuffer midi;

    for (int block = 0; block < 20000; ++block)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        for (int i = 0; i < displayBlock; ++i)
            generator.next (left[i], right[i]);
        processor->processBlock (buffer, midi);
    }

    return processor;
}

/** One fed processor per signal, shared by every view and kept to the end of the program:
    feeding takes far longer than a paint. */
struct FedProcessors
{
    FedProcessors() { get (displaysignals::Signal::fullScaleNoise); }

    KavrinAudioProcessor& get (displaysignals::Signal signal)
    {
        auto& slot = bySignal[(size_t) signal];
        if (slot == nullptr)
            slot = makeFedProcessor (signal);
        return *slot;
    }

    // Keeps the framework up for the processors' parameter timers between benchmarks. Never
    // shut down: a shutdown during the program's static destruction would meet framework
    // statics that are already gone. The processors themselves go at exit, before the timer
    // machinery that their construction set up.
    juce::ScopedJuceInitialiser_GUI& juceInitialiser = *new juce::ScopedJuceInitialiser_GUI();
    std::array<std::unique_ptr<KavrinAudioProcessor>, displaysignals::numSignals> bySignal;
};

FedProcessors& fedProcessors()
{
    static FedProcessors cache;
    return cache;
}

// Arguments: renderer (0 own, 1 framework), display mode (0 WAVE, 1 RMS, 2 PEAK, 3 LISSA), window
// in tenths of a second, signal (displaysignals::Signal: 0 full-scale noise, 1 loud programme,
// 2 quiet programme, 4 to 9 the material whose traces overlap themselves, 10 a test tone, 11 a
// stereo tone in quadrature, whose figure lies over itself exactly), scale.
void WaveformDisplay_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf,
                                     (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);

    auto& processor = fedProcessors().get ((displaysignals::Signal) state.range (3));
    setParameter (processor, "display_mode", (float) state.range (1));
    setParameter (processor, "window_sec", (float) state.range (2) / 10.0f);

    KavrinWaveformDisplay display (processor);
    display.setTraceRendering (state.range (0) == 0 ? KavrinWaveformDisplay::TraceRendering::own
                                                    : KavrinWaveformDisplay::TraceRendering::framework);
    display.setBounds (0, 0, displayWidth, displayHeight);

    const auto scale = (int) state.range (4);
    juce::Image image (juce::Image::ARGB, displayWidth * scale, displayHeight * scale, true,
                       juce::SoftwareImageType());

    const auto paint = [&]
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        display.paintEntireComponent (g, true);
    };

    // The first paint fills the framework's glyph caches; a running editor has done that long ago.
    paint();

    const auto start = processCpuSeconds();

    for (auto _ : state)
        paint();

    const auto cpuSeconds = processCpuSeconds() - start;
    benchmark::DoNotOptimize (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));

    if (state.iterations() > 0)
        state.counters["framePercent"] = cpuSeconds / (double) state.iterations() / framePeriodSeconds * 100.0;
}
} // namespace

BENCHMARK (WaveformDisplay_Paint)
    ->ArgNames ({ "renderer", "mode", "window", "signal", "scale" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 1, 2, 3 }, { 5, 26, 300 }, { 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11 }, { 1, 2 } })
    ->MeasureProcessCPUTime()
    ->Unit (benchmark::kMillisecond);
