/*
 * Paints a preset-bar step button as a thin underline and a stroked chevron whose colours follow
 * hover and press.
 */
#include "kit/PresetBar.h"

namespace veltharon
{
PresetBar::ChevronButton::ChevronButton (const juce::String& glyphText)
    : juce::Button ({}),
      glyph (glyphText)
{
}

juce::Path PresetBar::ChevronButton::chevronPath (juce::Rectangle<float> bounds, const juce::String& glyphText)
{
    const auto cx = bounds.getX() + bounds.getWidth() * 0.5f;
    const auto cy = bounds.getY() + bounds.getHeight() * 0.5f;
    // Any glyph other than "<" points right. The chevron is 4.8 px wide and 8 px tall, centred:
    // with cx 12, "<" has its back at 14.4 and its tip at 9.6.
    const auto pointsLeft = glyphText == "<";
    const auto back = pointsLeft ? cx + 2.4f : cx - 2.4f;
    const auto tip = pointsLeft ? cx - 2.4f : cx + 2.4f;

    juce::Path path;
    path.startNewSubPath (back, cy - 4.0f);
    path.lineTo (tip, cy);
    path.lineTo (back, cy + 4.0f);
    return path;
}

void PresetBar::ChevronButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (dividerColour().withAlpha (highlighted ? 0.9f : 0.55f));
    g.drawHorizontalLine (getHeight() - 1, bounds.getX() + 4.0f, bounds.getRight() - 4.0f);

    auto colour = juce::Colour (0xff4a6070);
    if (highlighted)
        colour = juce::Colour (0xffeef4fb);
    // Assigned last, so the pressed colour wins over the hover colour.
    if (down)
        colour = juce::Colour (0xff378add);

    g.setColour (colour);
    g.strokePath (chevronPath (bounds, glyph),
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace veltharon
