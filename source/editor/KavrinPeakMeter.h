#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// One channel's sample-peak bar on a fixed -60..+6 dBFS scale. It draws only what the editor's
// timer stores in levelDb; message thread only.
class KavrinPeakMeter : public juce::Component
{
public:
    explicit KavrinPeakMeter (std::uint8_t channelIndex);
    ~KavrinPeakMeter() override = default;

    void paint (juce::Graphics&) override;

    static constexpr float minimumDb = -60.0f;
    static constexpr float maximumDb = 6.0f;

    // The component's bounds less half a pixel all round; empty when there is nothing to draw in.
    static juce::Rectangle<float> innerBounds (juce::Rectangle<int> localBounds);

    // Height of the bar for a level inside an inner area of innerHeight; 0 for NaN.
    static float barHeight (float levelDb, float innerHeight);

    // Colour of a level: red from 0 dBFS, orange from -6, yellow from -12, the channel's own
    // colour below that (and for NaN). Any non-zero channel is the right one.
    static juce::Colour levelColour (float levelDb, std::uint8_t channel);

    std::uint8_t channel = 0;
    float levelDb = -120.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KavrinPeakMeter)
};
