#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's top-left corner: the product icon, the maker's name, the version and the
// product name. It never takes mouse events from what lies beneath it.
class KavrinLogo : public juce::Component
{
public:
    // Uses the embedded icon.
    KavrinLogo();
    // Uses the given SVG text; an icon that does not parse leaves only the texts.
    KavrinLogo (const void* svgData, size_t svgSize);
    ~KavrinLogo() override;

    void paint (juce::Graphics&) override;

    // Draws text from x on the baseline with the current font and colour, each glyph shifted
    // right by its index times spacing. Returns the right edge of the drawn glyphs (x if none).
    float drawSpacedText (juce::Graphics& g, const juce::String& text, float x, float baseline, float spacing);

    // Left edge of the version text: 10 px after the maker's name, pulled left to end 10 px
    // before the right edge, but never left of the name's end.
    static float versionTextX (float makerRight, float versionWidth, float componentWidth) noexcept;

    static std::unique_ptr<juce::Drawable> createIcon (const void* svgData, size_t svgSize);

    static juce::String versionText();

    static inline const juce::String makerName { "VELTHARON VARNU" };
    static inline const juce::String productName { "KAVRIN" };
    static inline const juce::Rectangle<float> iconArea { 2.0f, 2.0f, 40.0f, 40.0f };

    const juce::Drawable* getIcon() const noexcept { return icon.get(); }

private:
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KavrinLogo)
};
