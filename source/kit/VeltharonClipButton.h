#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Clip lamp: red while lit, a muted "CLIP" otherwise. The owner sets `lit` and repaints; a
// click only reports.
class VeltharonClipButton : public juce::Button
{
public:
    explicit VeltharonClipButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static float textHeight (int buttonHeight);

    bool lit = false;

private:
    JUCE_DECLARE_NON_COPYABLE (VeltharonClipButton)
};
