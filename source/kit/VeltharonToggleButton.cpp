/*
 * Draws an on/off switch from three static geometry helpers that tests can call too. trackBounds
 * places a 34 by 16 track 2 px in from the right edge, vertically centred. thumbBounds slides a 12
 * px thumb between its ends. captionBounds gives the caption what lies left of the track, less a 6
 * px gap.
 */
#include "kit/VeltharonToggleButton.h"

#include "kit/VeltharonTheme.h"

#include <cmath>

VeltharonToggleButton::VeltharonToggleButton()
{
    setClickingTogglesState (true);
    setColour (juce::ToggleButton::textColourId, juce::Colour (0xff4a6070));
    setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff378add));
}

juce::Rectangle<float> VeltharonToggleButton::trackBounds (juce::Rectangle<int> localBounds)
{
    const auto b = localBounds.toFloat();
    return { b.getX() + b.getWidth() - 36.0f, b.getY() + b.getHeight() * 0.5f - 8.0f, 34.0f, 16.0f };
}

// For a track at x 100 the thumb sits at 102 when off and at 120 when on, ending 2 px short of the
// track's end at 134.
juce::Rectangle<float> VeltharonToggleButton::thumbBounds (juce::Rectangle<float> track, bool on)
{
    return { track.getX() + (on ? 20.0f : 2.0f), track.getY() + 2.0f, 12.0f, 12.0f };
}

juce::Rectangle<int> VeltharonToggleButton::captionBounds (juce::Rectangle<int> localBounds)
{
    // A 30 px button puts the track at -6, so right is -12; min and max then give a zero-width
    // caption instead of a negative one.
    const auto right = (int) std::floor (trackBounds (localBounds).getX()) - 6;
    const auto x = localBounds.getX();
    return { std::min (x, right), localBounds.getY(), std::max (0, right - x), localBounds.getHeight() };
}

void VeltharonToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    const auto bounds = getLocalBounds();
    const auto track = trackBounds (bounds);

    // An on thumb prefers thumbColourId, then a set tick colour, then the default blue; an off
    // thumb is always grey.
    auto thumb = isColourSpecified (juce::ToggleButton::tickColourId) ? findColour (juce::ToggleButton::tickColourId)
                                                                       : juce::Colour (0xff378add);
    if (isColourSpecified (thumbColourId))
        thumb = findColour (thumbColourId);
    if (! on)
        thumb = juce::Colour (0xff8a939c);

    g.setColour (juce::Colour (0xff2a2e33));
    g.fillRoundedRectangle (track, 8.0f);
    g.setColour (juce::Colour (0xff3a3f45));
    g.drawRoundedRectangle (track, 8.0f, 1.0f);

    g.setColour (thumb);
    g.fillEllipse (thumbBounds (track, on));

    g.setColour (juce::Colour (0xff4a6070));
    g.setFont (VeltharonTheme::mono (12.0f));
    g.drawText (getButtonText(), captionBounds (bounds), juce::Justification::centredLeft, true);
}
