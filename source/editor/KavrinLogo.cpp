/*
 * Paints the editor's logo corner: an SVG icon parsed once at construction, then the maker's name,
 * the version and the product name. createIcon returns null for null or empty data or text that is
 * not XML, and paint then skips the icon. The maker's name is drawn first because its measured
 * right edge decides where the version text starts.
 */
#include "editor/KavrinLogo.h"

#include <BinaryData.h>

#include "kit/VeltharonTheme.h"

KavrinLogo::KavrinLogo()
    : KavrinLogo (BinaryData::kavrin_icon_svg, (size_t) BinaryData::kavrin_icon_svgSize)
{
}

KavrinLogo::KavrinLogo (const void* svgData, size_t svgSize)
    : icon (createIcon (svgData, svgSize))
{
    setInterceptsMouseClicks (false, false);
}

KavrinLogo::~KavrinLogo() = default;

std::unique_ptr<juce::Drawable> KavrinLogo::createIcon (const void* svgData, size_t svgSize)
{
    if (svgData == nullptr || svgSize == 0)
        return {};

    // The resource's own size, never a fixed count: a longer read would run past its end.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (svgData), (int) svgSize);

    if (const auto xml = juce::parseXML (text))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

juce::String KavrinLogo::versionText()
{
    return "v" JucePlugin_VersionString;
}

float KavrinLogo::versionTextX (float makerRight, float versionWidth, float componentWidth) noexcept
{
    // Example: with the name ending at 200 and a 40 px version, a 240 px component puts the
    // version's end at 250, past 230, so it starts at 200 + max(0, 230 - 40 - 200) = 200; in a 300
    // px component it starts at 210.
    if (makerRight + 10.0f + versionWidth > componentWidth - 10.0f)
        return makerRight + std::max (0.0f, componentWidth - 10.0f - versionWidth - makerRight);

    return makerRight + 10.0f;
}

float KavrinLogo::drawSpacedText (juce::Graphics& g, const juce::String& text, float x, float baseline, float spacing)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (g.getCurrentFont(), text, x, baseline);

    auto right = x;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        auto glyph = glyphs.getGlyph (i);
        // The shift grows with the index, so every gap widens by spacing: with 0.9 the fifth glyph
        // moves 3.6 px; right follows the moved glyphs.
        glyph.moveBy ((float) i * spacing, 0.0f);
        glyph.draw (g);
        right = std::max (right, glyph.getRight());
    }
    return right;
}

void KavrinLogo::paint (juce::Graphics& g)
{
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colour (0xff378add));
    g.setFont (VeltharonTheme::mono (11.0f));
    const auto makerRight = drawSpacedText (g, makerName, 50.0f, 18.0f, 0.9f);

    const auto version = versionText();
    const auto versionFont = VeltharonTheme::mono (10.5f);
    const auto versionWidth = juce::GlyphArrangement::getStringWidth (versionFont, version);
    g.setFont (versionFont);
    g.setColour (juce::Colour (0xff8a8890));
    g.drawSingleLineText (version, (int) versionTextX (makerRight, versionWidth, (float) getWidth()), 18,
                          juce::Justification::left);

    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (VeltharonTheme::bold (12.5f).withHeight (18.0f));
    drawSpacedText (g, productName, 50.0f, 37.0f, 0.8f);
}
