#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One tab of a row of mutually exclusive tabs. A click only reports; the owner decides which
// tab is on, and the radio group turns the others off.
class VeltharonTabButton : public juce::ToggleButton
{
public:
    static constexpr int radioGroup = 90210;

    explicit VeltharonTabButton (const juce::String& buttonText);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (VeltharonTabButton)
};
