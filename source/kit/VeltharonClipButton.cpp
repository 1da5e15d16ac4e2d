/*
 * Draws a clip lamp button: when lit it fills a rounded rectangle and writes the label in white,
 * otherwise it draws only the label in a muted colour.
 */
#include "kit/VeltharonClipButton.h"

VeltharonClipButton::VeltharonClipButton (const juce::String& name)
    : juce::Button (name)
{
}

float VeltharonClipButton::textHeight (int buttonHeight)
{
    // One pixel under the button height, capped at 15: a 10 px button gives 9, a 30 px one gives
    // 15 and a 1 px one gives 0.
    return (float) std::min (buttonHeight - 1, 15);
}

void VeltharonClipButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds();
    auto textColour = juce::Colour (0xff4a6070);

    if (lit)
    {
        g.setColour (juce::Colour (0xffe84b3d));
        g.fillRoundedRectangle ((float) bounds.getX() + 0.5f, (float) bounds.getY() + 0.5f,
                                (float) std::max (0, bounds.getWidth() - 1),
                                (float) std::max (0, bounds.getHeight() - 1), 4.0f);
        textColour = juce::Colours::white;
    }

    // A lamp smaller than 2 px has no room for text; a zero font height is not valid.
    const auto height = textHeight (getHeight());
    if (height <= 0.0f)
        return;

    g.setColour (textColour);
    g.setFont (juce::Font (juce::FontOptions (height, juce::Font::plain)));
    g.drawText ("CLIP", bounds, juce::Justification::centred, true);
}
