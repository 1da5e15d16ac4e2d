#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PathEdgeOrder.h"
#include "engine/KavrinAudioProcessor.h"

/** The large display in the middle of the editor: the waveform, the RMS or peak level over time
    against a dB grid, or a Lissajous figure, chosen by "display_mode".

    Threads: message thread only. Every paint reads the parameters, the peak holds and a fresh
    copy of the processor's display history, so nothing shown outlives a paint; the members
    below the processor reference are scratch storage kept only to spare the allocations. */
class KavrinWaveformDisplay : public juce::Component
{
public:
    explicit KavrinWaveformDisplay (KavrinAudioProcessor& processor);
    ~KavrinWaveformDisplay() override;

    void paint (juce::Graphics& g) override;

    KavrinAudioProcessor& audioProcessor;

private:
    void stroke (juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour);

    juce::Array<float> historyLeft, historyRight;
    juce::Array<int> drawnIndices;
    juce::Path leftPath, rightPath, fillPath, strokeOutline, orderedEdges;
    juce::Array<PathEdgeOrder::Edge> edges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KavrinWaveformDisplay)
};
