/*
 * Gives the bar's popup menu its own look: a dark background with a blue border, and blue section
 * headers on a faint blue band. Highlighted items sit on translucent blue, and items use a 13 px
 * font. The constructor sets the colours once, and the drawing overrides read the background back
 * through findColour.
 */
#include "kit/PresetBar.h"

namespace veltharon
{
namespace
{
const juce::Colour accentBlue { 0xff378add };
const juce::Colour lightText { 0xffeef4fb };
} // namespace

PresetBar::MenuLook::MenuLook()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0a0a0b).darker (0.1f));
    setColour (juce::PopupMenu::textColourId, lightText);
    setColour (juce::PopupMenu::headerTextColourId, accentBlue);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accentBlue.withAlpha (0.22f));
    setColour (juce::PopupMenu::highlightedTextColourId, lightText);
}

void PresetBar::MenuLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (accentBlue.withAlpha (0.65f));
    // A 1 px border drawn inside the menu's own bounds.
    g.drawRect (0, 0, width, height, 1);
}

void PresetBar::MenuLook::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName)
{
    g.setColour (accentBlue.withAlpha (0.12f));
    g.fillRect (area);

    g.setColour (accentBlue);
    g.setFont (juce::Font (juce::FontOptions (11.0f)));
    // The header text is inset 8 px on each side, the width is clamped at zero for very narrow
    // areas, and long names end in an ellipsis.
    g.drawText (sectionName,
                juce::Rectangle<int> (area.getX() + 8, area.getY(), std::max (0, area.getWidth() - 16),
                                      std::max (0, area.getHeight())),
                juce::Justification::centredLeft, true);
}

juce::Font PresetBar::MenuLook::getPopupMenuFont()
{
    return juce::Font (juce::FontOptions (13.0f));
}
} // namespace veltharon
