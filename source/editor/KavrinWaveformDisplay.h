#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TraceRenderer.h"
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

    /** Who draws the fills and strokes of the traces. The display's own renderer is the default;
        the framework's is kept as the reference that the own one is checked and timed against. */
    enum class TraceRendering
    {
        own,
        framework
    };

    void setTraceRendering (TraceRendering rendering) noexcept { traceRendering = rendering; }

    KavrinAudioProcessor& audioProcessor;

private:
    void fillBackground (juce::Graphics& g);
    void fillUnder (const juce::Path& trace, int numPoints, juce::Colour colour, float w, float h);

    TraceRendering traceRendering = TraceRendering::own;
    juce::Array<float> historyLeft, historyRight;
    juce::Array<int> drawnIndices;
    juce::Image background;
    juce::AffineTransform backgroundTransform;
    juce::Path leftPath, rightPath, fillPath;
    TraceRenderer traces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KavrinWaveformDisplay)
};
