/*
 * Paints one tab of a tab row. The constructor turns off self-toggling and joins the shared radio
 * group, so only the owner switches a tab on and the framework switches the others off.
 * paintButton draws a faint rounded fill and outline in the tick colour behind the selected tab
 * and colours its text the same; unselected tabs are text alone.
 */
#include "kit/VeltharonTabButton.h"

#include "kit/VeltharonTheme.h"

VeltharonTabButton::VeltharonTabButton (const juce::String& buttonText)
    : juce::ToggleButton (buttonText)
{
    // A click only notifies listeners here; the state changes only when the owner calls
    // setToggleState.
    setClickingTogglesState (false);
    setRadioGroupId (radioGroup);
    setColour (juce::ToggleButton::textColourId, juce::Colour (0xff4a6070));
    setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff378add));
    setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff4a6070));
}

void VeltharonTabButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds();
    const auto tick = findColour (juce::ToggleButton::tickColourId);
    auto textColour = juce::Colour (0xff4a6070);

    if (getToggleState())
    {
        // Half a pixel in and one pixel smaller, so the 1 px outline stays inside the bounds;
        // std::max keeps an empty tab from getting a negative size.
        const auto inset = juce::Rectangle<float> ((float) bounds.getX() + 0.5f, (float) bounds.getY() + 0.5f,
                                                   (float) std::max (0, bounds.getWidth() - 1),
                                                   (float) std::max (0, bounds.getHeight() - 1));
        g.setColour (tick.withAlpha (0.08f));
        g.fillRoundedRectangle (inset, 4.0f);
        g.setColour (tick.withAlpha (0.18f));
        g.drawRoundedRectangle (inset, 4.0f, 1.0f);
        textColour = tick;
    }

    g.setColour (textColour);
    g.setFont (VeltharonTheme::mono (10.0f));
    g.drawText (getButtonText(), bounds, juce::Justification::centred, true);
}
