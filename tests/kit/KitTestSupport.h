/*
 * Helpers shared by the kit's GUI tests: they pump pending messages, paint a component or drawing
 * function onto an opaque black image, compare pixels within a tolerance, check that an area is
 * untouched or holds anti-aliased ink, and build mouse events for calling handlers directly.
 * paintComponent goes through paintInto, which starts from blackImage, so expected colours are
 * worked out over black with onBlack or over a known face. The checks return gtest
 * AssertionResults so that failures print the pixel found and the colour expected.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace juce::detail
{
// The Linux run loop's dispatcher; the plug-in build has no modal loops to drive it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace kittest
{
// Runs every message already posted (callAsync, async notifications).
inline void pumpMessages()
{
    // Stops after 200 messages so a message that posts another can't loop forever, or earlier at
    // the first call that returns false.
    for (int i = 0; i < 200 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// An opaque black canvas: drawn colours then blend predictably with a known background.
inline juce::Image blackImage (int width, int height)
{
    // A software image keeps its pixels in memory, so getPixelAt reads exactly what was drawn.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    return image;
}

template <typename PaintFn>
juce::Image paintInto (int width, int height, PaintFn&& paint)
{
    auto image = blackImage (width, height);
    {
        // The Graphics lives in its own scope so it is destroyed before the image is returned.
        juce::Graphics g (image);
        paint (g);
    }
    return image;
}

inline juce::Image paintComponent (juce::Component& component)
{
    // Passing true ignores the component's alpha level, so it paints at full strength.
    return paintInto (component.getWidth(), component.getHeight(),
                      [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
}

// What a colour looks like on the black canvas.
inline juce::Colour onBlack (juce::Colour colour)
{
    // For example, a colour at alpha 0.55 comes out as 55 % of its channels over black.
    return juce::Colours::black.overlaidWith (colour);
}

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // Only red, green and blue are compared, each within the tolerance; alpha is ignored.
    const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    if (diff (actual.getRed(), expected.getRed()) <= tolerance
        && diff (actual.getGreen(), expected.getGreen()) <= tolerance
        && diff (actual.getBlue(), expected.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true) << " is not "
                                         << expected.toDisplayString (true);
}

inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                           int tolerance = 3)
{
    auto result = colourNear (image.getPixelAt (x, y), expected, tolerance);
    if (! result)
        result << " at (" << x << ", " << y << ")";
    return result;
}

inline int distance (juce::Colour a, juce::Colour b)
{
    // The sum of the absolute channel differences: (10, 0, 0) against (0, 3, 4) gives 17.
    return std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getGreen() - (int) b.getGreen())
         + std::abs ((int) a.getBlue() - (int) b.getBlue());
}

inline bool areaIsPlain (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // Every pixel must be within a summed difference of 6 from the background; an empty area
    // passes.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (distance (image.getPixelAt (x, y), background) > 6)
                return false;
    return true;
}

// Anti-aliased ink (text, thin strokes): the most covered pixel of the area, over a known
// background, must be that background blended towards the ink colour.
inline ::testing::AssertionResult areaHasInk (const juce::Image& image, juce::Rectangle<int> area,
                                              juce::Colour background, juce::Colour ink)
{
    // First find the pixel furthest from the background, which is the most covered one.
    juce::Colour best = background;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (distance (image.getPixelAt (x, y), background) > distance (best, background))
                best = image.getPixelAt (x, y);

    const int channelsBg[] = { background.getRed(), background.getGreen(), background.getBlue() };
    const int channelsInk[] = { ink.getRed(), ink.getGreen(), ink.getBlue() };
    const int channelsBest[] = { best.getRed(), best.getGreen(), best.getBlue() };

    int strongest = 0;
    // Coverage is measured on the channel where ink and background differ most; a tie keeps the
    // earlier channel.
    for (int i = 1; i < 3; ++i)
        if (std::abs (channelsInk[i] - channelsBg[i]) > std::abs (channelsInk[strongest] - channelsBg[strongest]))
            strongest = i;

    const auto span = channelsInk[strongest] - channelsBg[strongest];
    // With no difference on any channel, coverage can't be measured.
    if (span == 0)
        return ::testing::AssertionFailure() << "ink equals the background";

    // For example, ink (200, 100, 0) over black with a best pixel of (120, 60, 0): red spans 200,
    // so coverage is 0.6, green is expected at 60, and the area passes.
    const auto coverage = (float) (channelsBest[strongest] - channelsBg[strongest]) / (float) span;
    // Below 40 % coverage the area counts as having no ink.
    if (coverage < 0.4f)
        return ::testing::AssertionFailure() << "no ink in the area (coverage " << coverage << ")";

    for (int i = 0; i < 3; ++i)
    {
        const auto expected = (float) channelsBg[i] + coverage * (float) (channelsInk[i] - channelsBg[i]);
        // Each channel must lie within 12 of the blend at that coverage, so ink of another hue
        // fails.
        if (std::abs ((float) channelsBest[i] - expected) > 12.0f)
            return ::testing::AssertionFailure() << "ink " << best.toDisplayString (true) << " is not a blend of "
                                                 << ink.toDisplayString (true);
    }
    return ::testing::AssertionSuccess();
}

inline juce::MouseEvent mouseEventOn (juce::Component& component, int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    // The event sits at the component's origin, comes from the main mouse source and uses default
    // pressure and tilt, so handlers such as mouseEnter can be called directly.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, {}, now,
                             numberOfClicks, false);
}
} // namespace kittest
