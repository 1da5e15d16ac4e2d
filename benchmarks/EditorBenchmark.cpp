// The editor's recurring cost on the message thread while audio runs, as "framePercent", a share
// of one 30 Hz frame (33.3 ms), in CPU time of the whole process (threads a paint uses count):
// - Editor_TimerTick: one refresh tick alone.
// - Editor_Frame: one tick and the paint of exactly what it invalidated, as a window would
//   repaint it: the editor (1100 x 680 times the scale) into a software image, clipped to the
//   invalidated region. Both trace renderers of the waveform display, 30 s window.

#include <benchmark/benchmark.h>

#include "editor/DisplaySignals.h"
#include "editor/KavrinAudioProcessorEditor.h"

#include <array>
#include <ctime>
#include <memory>

namespace
{
constexpr int editorBlockSize = 64;
constexpr int blocksPerTick = 25; // 1600 frames at 48 kHz: the audio between two 30 Hz ticks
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

/** Takes the place of a window: what repaint() calls reach the component's cached image with,
    collected in its own coordinates instead of being sent to a peer. Nothing is cached. */
class InvalidatedRegion final : public juce::CachedComponentImage
{
public:
    explicit InvalidatedRegion (juce::Component& c) : owner (c) {}

    // Never called: the benchmark paints the editor itself, not its holder.
    void paint (juce::Graphics&) override {}

    bool invalidateAll() override
    {
        region.add (owner.getLocalBounds());
        return false;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area);
        return false;
    }

    void releaseResources() override {}

    juce::RectangleList<int> region;

private:
    juce::Component& owner;
};

/** A prepared processor kept running on one signal: each block continues the signal where the
    last one stopped. */
struct FedProcessor
{
    explicit FedProcessor (displaysignals::Signal signal) : generator (signal)
    {
        // As a host does: the rate the display reads, then prepare.
        processor.setRateAndBufferSizeDetails (displaysignals::sampleRate, editorBlockSize);
        processor.prepareToPlay (displaysignals::sampleRate, editorBlockSize);

        // 20000 blocks: more history points than the display's 16384 cap.
        for (int i = 0; i < 20000; ++i)
            processNextBlock();
    }

    void processNextBlock()
    {
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);
        for (int i = 0; i < editorBlockSize; ++i)
            generator.next (left[i], right[i]);
        processor.processBlock (block, midi);
    }

    void processOneTick()
    {
        for (int i = 0; i < blocksPerTick; ++i)
            processNextBlock();
    }

    KavrinAudioProcessor processor;
    displaysignals::Generator generator;
    juce::AudioBuffer<float> block { 2, editorBlockSize };
    juce::MidiBuffer midi;
};

/** One running processor per signal, shared by every benchmark here and kept to the end of the
    program: filling the history takes far longer than a frame. */
struct FedProcessors
{
    FedProcessors() { get (displaysignals::Signal::fullScaleNoise); }

    FedProcessor& get (displaysignals::Signal signal)
    {
        auto& slot = bySignal[(size_t) signal];
        if (slot == nullptr)
            slot = std::make_unique<FedProcessor> (signal);
        return *slot;
    }

    // Keeps the framework up for the processors' parameter timers between benchmarks. Never
    // shut down: a shutdown during the program's static destruction would meet framework
    // statics that are already gone. The processors themselves go at exit, before the timer
    // machinery that their construction set up.
    juce::ScopedJuceInitialiser_GUI& juceInitialiser = *new juce::ScopedJuceInitialiser_GUI();
    std::array<std::unique_ptr<FedProcessor>, displaysignals::numSignals> bySignal;
};

FedProcessor& fedProcessor (displaysignals::Signal signal)
{
    static FedProcessors cache;
    return cache.get (signal);
}

/** A visible editor over a running processor (30 s window), held at (0, 0) by a component that
    records what gets invalidated. Off the desktop the editor's timer stays off; the benchmark
    ticks it by hand. */
struct RunningEditor
{
    RunningEditor (int displayMode, displaysignals::Signal signal, KavrinWaveformDisplay::TraceRendering rendering)
        : audio (fedProcessor (signal))
    {
        setParameter (audio.processor, "display_mode", (float) displayMode);
        setParameter (audio.processor, "window_sec", 30.0f);

        editor = std::make_unique<KavrinAudioProcessorEditor> (audio.processor);
        if (auto* display = dynamic_cast<KavrinWaveformDisplay*> (editor->findChildWithID ("waveform")))
            display->setTraceRendering (rendering);

        holder.setBounds (editor->getLocalBounds());
        invalidated = new InvalidatedRegion (holder);
        holder.setCachedComponentImage (invalidated); // the holder owns it
        holder.addAndMakeVisible (*editor);
        holder.setVisible (true);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        editor->timerCallback();
    }

    FedProcessor& audio;
    juce::Component holder;
    InvalidatedRegion* invalidated = nullptr;
    std::unique_ptr<KavrinAudioProcessorEditor> editor; // after the holder: leaves it first
};

/** Adds up the process CPU time of the measured steps and reports their mean as a share of a
    1/30 s frame. The audio between steps runs with the benchmark's timers paused, so the CPU
    column shows the same steps. */
struct FrameShare
{
    template <typename Step>
    void measure (Step&& step)
    {
        const auto start = processCpuSeconds();
        step();
        totalSeconds += processCpuSeconds() - start;
    }

    void report (benchmark::State& state) const
    {
        if (state.iterations() > 0)
            state.counters["framePercent"] = totalSeconds / (double) state.iterations() / framePeriodSeconds * 100.0;
    }

    double totalSeconds = 0.0;
};

void Editor_TimerTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    RunningEditor running (1, displaysignals::Signal::loudProgramme, KavrinWaveformDisplay::TraceRendering::own);
    FrameShare share;

    for (auto _ : state)
    {
        state.PauseTiming();
        running.audio.processOneTick();
        state.ResumeTiming();

        share.measure ([&] { running.editor->timerCallback(); });
    }

    share.report (state);
}

// Arguments: renderer (0 own, 1 framework), display mode (0 WAVE, 1 RMS, 2 PEAK, 3 LISSA), signal
// (0 full-scale noise, 1 loud programme, 2 quiet programme), scale.
void Editor_Frame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    RunningEditor running ((int) state.range (1), (displaysignals::Signal) state.range (2),
                           state.range (0) == 0 ? KavrinWaveformDisplay::TraceRendering::own
                                                : KavrinWaveformDisplay::TraceRendering::framework);
    auto& editor = *running.editor;
    auto& region = running.invalidated->region;

    const auto scale = (int) state.range (3);
    juce::Image image (juce::Image::ARGB, editor.getWidth() * scale, editor.getHeight() * scale, true,
                       juce::SoftwareImageType());

    // As a window's paint: the scale, then only the invalidated area, then the editor and its
    // children straight (no cached image sits on that path).
    const auto paintInvalidated = [&]
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        if (g.reduceClipRegion (region))
            editor.paintEntireComponent (g, true);
        region.clear();
    };

    // The first paint fills the framework's glyph caches; a running editor has done that long ago.
    region.add (editor.getLocalBounds());
    paintInvalidated();
    running.audio.processOneTick();
    editor.timerCallback();
    paintInvalidated();

    FrameShare share;

    for (auto _ : state)
    {
        state.PauseTiming();
        running.audio.processOneTick();
        state.ResumeTiming();

        share.measure ([&] {
            editor.timerCallback();
            paintInvalidated();
        });
    }

    benchmark::DoNotOptimize (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));
    share.report (state);
}
} // namespace

BENCHMARK (Editor_TimerTick)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (Editor_Frame)
    ->ArgNames ({ "renderer", "mode", "signal", "scale" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 1, 2, 3 }, { 0, 1, 2 }, { 1, 2 } })
    ->MeasureProcessCPUTime()
    ->Unit (benchmark::kMillisecond);
