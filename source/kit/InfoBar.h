#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Information line: a status dot and up to four lines of help text. Hover text wins while the
// line is active; otherwise the owner's callbacks supply a status, default or inactive text.
class InfoBar : public juce::Component
{
public:
    struct Callbacks
    {
        std::function<juce::String (const juce::String&)> statusText;
        std::function<juce::String()> defaultText;
        std::function<juce::String()> inactiveText;
    };

    static inline const juce::Colour activeColour { 0xffc5f536 };
    static inline const juce::Colour mutedColour { 0xff8a8888 };

    explicit InfoBar (Callbacks callbacks);
    ~InfoBar() override = default;

    void setHoverText (const juce::String& text);
    void setFont (const juce::Font& newFont);
    void refreshText();

    // The editor never changes these; they exist for owners that show a status.
    void setStatusKey (const juce::String& key);
    void setActive (bool shouldBeActive);

    void paint (juce::Graphics&) override;

    const juce::String& getShownText() const noexcept { return shownText; }

    static juce::Rectangle<float> dotBounds (juce::Rectangle<int> localBounds);
    static juce::Rectangle<int> textBounds (juce::Rectangle<int> localBounds);

private:
    Callbacks callbacks;
    juce::String statusKey;
    juce::String hoverText;
    juce::String shownText;
    bool active = true;
    juce::Font font { juce::FontOptions (11.5f) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBar)
};
