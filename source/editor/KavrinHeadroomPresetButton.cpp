/*
 * Draws a headroom preset button with no fill: a gold rounded outline, inset half a pixel, while
 * active is set, then the text in the on or off text colour, ignoring hover and pressed states.
 */
#include "editor/KavrinHeadroomPresetButton.h"

#include "kit/VeltharonTheme.h"

void KavrinHeadroomPresetButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds();

    if (active)
    {
        g.setColour (activeColour);
        g.drawRoundedRectangle ((float) bounds.getX() + 0.5f, (float) bounds.getY() + 0.5f,
                                (float) std::max (0, bounds.getWidth() - 1),
                                (float) std::max (0, bounds.getHeight() - 1), 3.0f, 1.25f);
    }

    g.setFont (VeltharonTheme::mono (11.0f));
    g.setColour (findColour (active ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.drawText (getButtonText(), bounds, juce::Justification::centred, true);
}
