/*
 * Paints one channel's level as a bar rising from the bottom of a rounded inner area. paint fills
 * the whole component first, which the opaque flag set in the constructor relies on, then the
 * inner area and its faint outline, then a gradient bar whose height comes from barHeight and
 * whose top colour comes from levelColour.
 */
#include "editor/KavrinPeakMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour meterBackground { 0xff10161e };
const juce::Colour innerFill { 0xff18181c };
const juce::Colour accent { 0xff378add };
constexpr float cornerSize = 2.0f;
} // namespace

KavrinPeakMeter::KavrinPeakMeter (std::uint8_t channelIndex)
    : channel (channelIndex)
{
    setOpaque (true);
}

juce::Rectangle<float> KavrinPeakMeter::innerBounds (juce::Rectangle<int> localBounds)
{
    const auto x = (float) localBounds.getX() + 0.5f;
    const auto y = (float) localBounds.getY() + 0.5f;
    const auto w = (float) std::max (0, localBounds.getWidth() - 1);
    const auto h = (float) std::max (0, localBounds.getHeight() - 1);

    // Width or height of 1 px or less gives an empty rectangle, and paint then stops after the
    // background.
    if (! (std::isfinite (x) && std::isfinite (y) && std::isfinite (w) && std::isfinite (h)) || w <= 0.0f || h <= 0.0f)
        return {};

    return { x, y, w, h };
}

float KavrinPeakMeter::barHeight (float levelDb, float innerHeight)
{
    // Example: -27 dBFS maps to (-27 + 60) / 66 = 0.5, half the inner height; levels below -60 or
    // above +6 clamp to an empty or full bar.
    auto norm = juce::jlimit (0.0f, 1.0f, (levelDb - minimumDb) / (maximumDb - minimumDb));
    if (! std::isfinite (norm))
        norm = 0.0f;

    return juce::jlimit (0.0f, std::max (0.0f, innerHeight), innerHeight * norm);
}

juce::Colour KavrinPeakMeter::levelColour (float levelDb, std::uint8_t channel)
{
    if (levelDb >= 0.0f)
        return juce::Colour (0xffe84b3d);
    if (levelDb >= -6.0f)
        return juce::Colour (0xffe88a3d);
    if (levelDb >= -12.0f)
        return juce::Colour (0xffe8c03d);

    return channel != 0 ? juce::Colour (0xff5ba8e0) : accent;
}

void KavrinPeakMeter::paint (juce::Graphics& g)
{
    g.fillAll (meterBackground);

    const auto r = innerBounds (getLocalBounds());
    if (r.isEmpty())
        return;

    g.setColour (innerFill);
    g.fillRoundedRectangle (r, cornerSize);
    g.setColour (accent.withAlpha (0.08f));
    g.drawRoundedRectangle (r, cornerSize, 1.0f);

    const auto height = barHeight (levelDb, r.getHeight());
    if (height <= 0.0f)
        return;

    // The gradient spans the whole inner height, so a low level shows only the blue end.
    g.setGradientFill (juce::ColourGradient (accent, r.getX(), r.getBottom(),
                                             levelColour (levelDb, channel), r.getX(), r.getY(), false));
    g.fillRoundedRectangle (r.getX(), r.getBottom() - height, r.getWidth(), height, cornerSize);
}
