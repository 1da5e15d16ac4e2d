// The editor's two recurring costs on the message thread, each also given as "framePercent", its
// share of one 30 Hz frame (33.3 ms):
// - Editor_TimerTick: one refresh tick while audio runs (every tick sees new peaks and loudness).
// - Editor_PaintAll/<mode>: the whole window with all children painted into an 1100 x 680 image
//   (software renderer, one core), the waveform showing 16384 history points of noise.

#include <benchmark/benchmark.h>

#include "BenchmarkSignal.h"
#include "editor/KavrinAudioProcessorEditor.h"

#include <chrono>
#include <memory>

namespace
{
using namespace kavrin::bench;

// 64-frame blocks and a 30 s window give more history points than the display's 16384 cap.
constexpr int editorBlockSize = 64;

void setParameter (KavrinAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** A prepared processor whose history is full of noise, with an open (visible, unattached)
    editor over it. */
struct RunningEditor
{
    explicit RunningEditor (int displayMode)
    {
        setParameter (processor, "display_mode", (float) displayMode);
        setParameter (processor, "window_sec", 30.0f);
        processor.prepareToPlay (sampleRate, editorBlockSize);
        for (int i = 0; i < 17000; ++i)
            processNextBlock();

        editor = std::make_unique<KavrinAudioProcessorEditor> (processor);
        editor->setVisible (true);
        editor->timerCallback();
    }

    void processNextBlock()
    {
        const auto& s = noise();
        if (position + editorBlockSize > numFrames)
            position = 0;
        block.copyFrom (0, 0, s.left.data() + position, editorBlockSize);
        block.copyFrom (1, 0, s.right.data() + position, editorBlockSize);
        position += editorBlockSize;
        processor.processBlock (block, midi);
    }

    KavrinAudioProcessor processor;
    juce::AudioBuffer<float> block { 2, editorBlockSize };
    juce::MidiBuffer midi;
    int position = 0;
    std::unique_ptr<KavrinAudioProcessorEditor> editor;
};

/** Times one iteration of the measured step by hand (the audio between ticks stays outside) and
    reports the mean as a percentage of a 1/30 s frame. */
struct FrameShare
{
    template <typename Step>
    void measure (benchmark::State& state, Step&& step)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (elapsed.count());
        totalSeconds += elapsed.count();
    }

    void report (benchmark::State& state) const
    {
        if (state.iterations() > 0)
            state.counters["framePercent"] = totalSeconds / (double) state.iterations() * 30.0 * 100.0;
    }

    double totalSeconds = 0.0;
};

void Editor_TimerTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    RunningEditor running (1);
    FrameShare share;

    for (auto _ : state)
    {
        // About one tick's worth of audio: 1600 frames at 48 kHz.
        for (int i = 0; i < 25; ++i)
            running.processNextBlock();

        share.measure (state, [&] { running.editor->timerCallback(); });
    }

    share.report (state);
}

void Editor_PaintAll (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    RunningEditor running ((int) state.range (0));
    auto& editor = *running.editor;
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    FrameShare share;

    {
        // The first paint fills the framework's glyph caches; a running editor has done that long ago.
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }

    for (auto _ : state)
    {
        share.measure (state, [&] {
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
        });
    }

    benchmark::DoNotOptimize (image.getPixelAt (500, 300));
    share.report (state);
}
} // namespace

BENCHMARK (Editor_TimerTick)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (Editor_PaintAll)->ArgName ("mode")->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);
