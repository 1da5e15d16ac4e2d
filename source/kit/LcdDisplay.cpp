/*
 * Paints the preset display inside the preset bar. It draws a dark rounded face, a blue outline
 * that brightens on hover, an index badge and a separator. It then draws the preset name, followed
 * by a "*" while the preset is modified. Static helpers work out all positions from the bounds
 * alone, so geometry can be checked without painting. The badge text, the name and the modified
 * state are read back from the owning PresetBar on every paint. Any mouse press opens the owner's
 * preset menu.
 */
#include "kit/PresetBar.h"

#include "kit/VeltharonTheme.h"

namespace veltharon
{
namespace
{
const juce::Colour accentBlue { 0xff378add };
const juce::Colour lightText { 0xffeef4fb };
const juce::Colour displayFace { 0xff0a0a0b };

constexpr float markerWidth = 16.0f;

// Clamps derived sizes so very small bounds give empty rectangles rather than negative ones.
float max0 (float v) { return std::max (0.0f, v); }
} // namespace

PresetBar::LcdDisplay::LcdDisplay (PresetBar& ownerBar)
    : owner (ownerBar)
{
}

void PresetBar::LcdDisplay::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PresetBar::LcdDisplay::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void PresetBar::LcdDisplay::mouseDown (const juce::MouseEvent&)
{
    // Any button, on the press itself: the menu is the display's only action.
    owner.showPresetMenu();
}

PresetBar::LcdDisplay::Geometry PresetBar::LcdDisplay::computeGeometry (juce::Rectangle<float> bounds)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    // The badge column is 40 px wide, or the whole width when the display is narrower than that.
    const auto bw = std::min (w, 40.0f);

    Geometry geometry;
    // Worked example for bounds (0, 0, 200, 28): bw = 40 and the badge is (4, 3, 32, 22). The
    // separator sits at x = 36 + 3 = 39, running from y 4 to 24. The name area is (56, 0, 136,
    // 28).
    geometry.badge = { x + 4.0f, y + 3.0f, max0 (bw - 8.0f), max0 (h - 6.0f) };
    geometry.separatorX = (int) (x + 4.0f + max0 (bw - 8.0f)) + 3;
    geometry.separatorTop = y + 4.0f;
    geometry.separatorBottom = y + h - 4.0f;
    geometry.nameArea = { x + bw + 16.0f, y, max0 (max0 (w - bw - 16.0f) - 8.0f), max0 (h) };
    return geometry;
}

juce::Rectangle<float> PresetBar::LcdDisplay::shortenedNameArea (juce::Rectangle<float> nameArea)
{
    return nameArea.withWidth (max0 (nameArea.getWidth() - markerWidth));
}

float PresetBar::LcdDisplay::markerX (juce::Rectangle<float> nameArea, float textWidth)
{
    const auto shortened = shortenedNameArea (nameArea);
    // With name area (56, 0, 136, 28), the shortened right edge is 176. A 50 px name puts the
    // marker at 56 + 50 + 4 = 110. A 200 px name is clamped to 176, so the marker stays inside the
    // display.
    return std::min (shortened.getRight(), shortened.getX() + textWidth + 4.0f);
}

void PresetBar::LcdDisplay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    g.setColour (displayFace.darker (0.15f));
    g.fillRoundedRectangle (bounds, 3.0f);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawHorizontalLine ((int) y + 1, x + 2.0f, x + w - 2.0f);

    g.setColour (accentBlue.withAlpha (hover ? 0.95f : 0.65f));
    // The half-pixel inset centres the 1 px stroke on pixel centres, keeping the whole outline
    // inside the bounds.
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, max0 (w - 1.0f), max0 (h - 1.0f) }, 3.0f, 1.0f);

    const auto geometry = computeGeometry (bounds);

    g.setColour (accentBlue.withAlpha (0.16f));
    g.fillRoundedRectangle (geometry.badge, 2.0f);
    g.setColour (accentBlue);
    g.setFont (juce::Font (juce::FontOptions (10.5f)));
    g.drawText (owner.getIndexText(), geometry.badge.toNearestInt(), juce::Justification::centred, false);

    g.setColour (dividerColour());
    g.drawVerticalLine (geometry.separatorX, geometry.separatorTop, geometry.separatorBottom);

    const auto text = owner.getNameText();
    const auto nameFont = VeltharonTheme::bold (12.5f);
    g.setColour (lightText);
    g.setFont (nameFont);

    // An unmodified name gets the full area. A modified name is drawn in the shortened area,
    // leaving markerWidth free for the "*".
    if (! owner.isModified())
    {
        g.drawText (text, geometry.nameArea.toNearestInt(), juce::Justification::centredLeft, true);
        return;
    }

    g.drawText (text, shortenedNameArea (geometry.nameArea).toNearestInt(), juce::Justification::centredLeft, true);

    // The width is measured with the same font the name is drawn in, so the marker lands just
    // after the visible text.
    const auto starX = markerX (geometry.nameArea, juce::GlyphArrangement::getStringWidth (nameFont, text));
    g.setColour (accentBlue);
    g.setFont (VeltharonTheme::bold (18.0f));
    // The 16 px box matches markerWidth. It is shifted 2 px down, yet keeps the full height.
    g.drawText ("*", juce::Rectangle<int> (juce::roundToInt (starX), juce::roundToInt (y + 2.0f), 16,
                                           juce::roundToInt (max0 (h))),
                juce::Justification::centredLeft, false);
}
} // namespace veltharon
