// LoudnessPanel painted whole (its cards, bars, texts, the combo box and the button) into a
// 230 x 532 software image with every value defined and a target chosen, with the embedded
// typefaces and the kit's look and feel as in the editor. Reported as a share of one frame of
// the editor's 30 Hz refresh.

#include <benchmark/benchmark.h>

#include "editor/LoudnessPanel.h"
#include "engine/KavrinAudioProcessor.h"
#include "kit/VeltharonLookAndFeel.h"
#include "kit/VeltharonTheme.h"

#include <BinaryData.h>

#include <chrono>
#include <memory>

namespace
{
void LoudnessPanel_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VeltharonTheme::setSansTypeface (BinaryData::NotoSansJPSubset_ttf, (size_t) BinaryData::NotoSansJPSubset_ttfSize);
    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf,
                                     (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);

    auto processor = std::make_unique<KavrinAudioProcessor>();
    auto* target = processor->apvts.getParameter ("loudness_target");
    target->setValueNotifyingHost (target->convertTo0to1 (1.0f));

    auto& meter = processor->loudnessMeter;
    meter.momentaryLufs.store (-12.6f);
    meter.shortTermLufs.store (-13.4f);
    meter.integratedLufs.store (-14.3f);
    meter.loudnessRangeLu.store (6.2f);
    meter.maxMomentaryLufs.store (-9.8f);
    meter.maxShortTermLufs.store (-11.1f);
    meter.truePeakMaxDb.store (-0.6f);
    meter.measuredSeconds.store (45.0);

    {
        VeltharonLookAndFeel lookAndFeel;
        LoudnessPanel panel (*processor);
        panel.setLookAndFeel (&lookAndFeel);
        panel.setBounds (0, 0, 230, 532);
        panel.setVisible (true);
        panel.refreshFromProcessor();

        juce::Image image (juce::Image::ARGB, 230, 532, true, juce::SoftwareImageType());

        // The first paint fills the glyph caches, once per session in the plug-in.
        {
            juce::Graphics g (image);
            panel.paintEntireComponent (g, true);
        }

        const auto start = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            juce::Graphics g (image);
            panel.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (115, 100));
        }

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        // Percent of a 1/30 s frame per paint.
        state.counters["percentOfFrame"] = benchmark::Counter (elapsed.count() * 30.0 * 100.0,
                                                               benchmark::Counter::kAvgIterations);
        panel.setLookAndFeel (nullptr);
    }
}
} // namespace

BENCHMARK (LoudnessPanel_Paint)->Unit (benchmark::kMicrosecond);
