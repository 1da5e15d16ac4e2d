#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An on/off switch: caption on the left, a small sliding switch at the right edge. Draws the
// same whatever look and feel is installed.
class VeltharonToggleButton : public juce::ToggleButton
{
public:
    // Thumb colour in the on state, when set on the switch itself.
    static constexpr int thumbColourId = 0x2002001;

    VeltharonToggleButton();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Track rectangle for a switch with these local bounds; the thumb and caption follow from it.
    static juce::Rectangle<float> trackBounds (juce::Rectangle<int> localBounds);
    static juce::Rectangle<float> thumbBounds (juce::Rectangle<float> track, bool on);
    static juce::Rectangle<int> captionBounds (juce::Rectangle<int> localBounds);

private:
    JUCE_DECLARE_NON_COPYABLE (VeltharonToggleButton)
};
