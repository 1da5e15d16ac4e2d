#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One headroom preset: its text, outlined in gold while the current headroom matches it. It
// never toggles itself; the preset bar sets `active` and repaints it.
class KavrinHeadroomPresetButton : public juce::TextButton
{
public:
    KavrinHeadroomPresetButton() = default;
    ~KavrinHeadroomPresetButton() override = default;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static inline const juce::Colour activeColour { 0xfff0ca4a };

    bool active = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KavrinHeadroomPresetButton)
};
