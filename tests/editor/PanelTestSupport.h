#pragma once

#include "editor/LoudnessPanel.h"
#include "engine/KavrinAudioProcessor.h"
#include "kit/KitTestSupport.h"
#include "kit/VeltharonTheme.h"

#include <BinaryData.h>

#include <limits>

namespace paneltest
{
inline constexpr float undefined = -std::numeric_limits<float>::infinity();

// The editor's typefaces, so that text is measured and drawn as in the plug-in.
inline void useEmbeddedTypefaces()
{
    VeltharonTheme::setSansTypeface (BinaryData::NotoSansJPSubset_ttf, (size_t) BinaryData::NotoSansJPSubset_ttfSize);
    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf,
                                     (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);
}

// Counts whole-component repaints without a window: a visible component hands every repaint
// to its cached image first.
struct RepaintCounter : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++wholeRepaints; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

    int wholeRepaints = 0;
};

// What the meter publishes, written straight into its result atomics.
struct MeterValues
{
    float momentary = undefined, shortTerm = undefined, integrated = undefined, lra = undefined;
    float momentaryMax = undefined, shortTermMax = undefined, truePeakMax = undefined;
    double seconds = 0.0;
    bool running = true;

    void storeInto (LoudnessMeter& meter) const
    {
        meter.momentaryLufs.store (momentary);
        meter.shortTermLufs.store (shortTerm);
        meter.integratedLufs.store (integrated);
        meter.loudnessRangeLu.store (lra);
        meter.maxMomentaryLufs.store (momentaryMax);
        meter.maxShortTermLufs.store (shortTermMax);
        meter.truePeakMaxDb.store (truePeakMax);
        meter.measuredSeconds.store (seconds);
        meter.running.store (running);
    }
};

// Every value defined, the kind of figures a mastered pop track shows.
inline MeterValues typicalValues()
{
    MeterValues v;
    v.momentary = -12.6f;
    v.shortTerm = -13.4f;
    v.integrated = -14.3f;
    v.lra = 6.2f;
    v.momentaryMax = -9.8f;
    v.shortTermMax = -11.1f;
    v.truePeakMax = -1.4f;
    v.seconds = 185.0;
    return v;
}

inline void setTargetIndex (KavrinAudioProcessor& processor, int index)
{
    auto* parameter = processor.apvts.getParameter ("loudness_target");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
}

// A processor and its panel at the panel's size in the editor.
struct PanelFixture
{
    PanelFixture()
    {
        useEmbeddedTypefaces();
        panel.setBounds (0, 0, 230, 532);
    }

    // Publishes the values and the target, refreshes and paints the panel.
    juce::Image show (const MeterValues& values, int targetIndex)
    {
        values.storeInto (processor.loudnessMeter);
        setTargetIndex (processor, targetIndex);
        panel.refreshFromProcessor();
        return paintPanelOnly();
    }

    // The panel's own drawing, without its children (combo box and button draw themselves).
    juce::Image paintPanelOnly()
    {
        return kittest::paintInto (panel.getWidth(), panel.getHeight(), [this] (juce::Graphics& g) { panel.paint (g); });
    }

    KavrinAudioProcessor processor;
    LoudnessPanel panel { processor };
};
} // namespace paneltest
