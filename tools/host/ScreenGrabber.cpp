/*
 * Grabs an area of the X screen into a JUCE image, and installs an X error handler that counts
 * errors instead of ending the process. grabScreenArea opens a display connection of its own,
 * clips the area to the default screen, syncs, reads the root window as a ZPixmap and converts
 * each pixel through the image's red, green and blue masks. The error count lives in one
 * process-wide atomic that the handler raises and getIgnoredXErrorCount reads.
 */
#include "ScreenGrabber.h"

// Xlib comes last: its macros (None, Bool, Status) must not meet JUCE's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>

namespace kavrinhost
{
namespace
{
/** Scales a pixel component selected by a mask (any shift and width) to 8 bits. */
juce::uint8 extractChannel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    int shift = 0;
    // Finds the lowest set bit of the mask; the zero check above guarantees the loop ends.
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const auto maximum = mask >> shift;
    const auto value = (pixel & mask) >> shift;
    // Rounds to the nearest 8-bit level: for a 5-bit red mask 0xF800 the maximum is 31, and a
    // value of 16 gives (16 * 255 + 15) / 31 = 132.
    return static_cast<juce::uint8> ((value * 255u + maximum / 2u) / maximum);
}

juce::Image toJuceImage (XImage& xImage)
{
    juce::Image image (juce::Image::RGB, xImage.width, xImage.height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < xImage.height; ++y)
    {
        for (int x = 0; x < xImage.width; ++x)
        {
            const auto pixel = XGetPixel (&xImage, x, y);
            pixels.setPixelColour (x, y, juce::Colour (extractChannel (pixel, xImage.red_mask),
                                                       extractChannel (pixel, xImage.green_mask),
                                                       extractChannel (pixel, xImage.blue_mask)));
        }
    }
    return image;
}

std::atomic<int> ignoredXErrors { 0 };

int countXError (Display*, XErrorEvent*)
{
    // Atomic, as the handler may run on whichever thread makes the failing X call.
    ++ignoredXErrors;
    return 0;
}
} // namespace

void keepXErrorsNonFatal()
{
    XSetErrorHandler (countXError);
}

int getIgnoredXErrorCount()
{
    return ignoredXErrors.load();
}

std::optional<juce::Image> grabScreenArea (juce::Rectangle<int> area)
{
    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    if (display == nullptr)
        return std::nullopt;

    const auto screen = DefaultScreen (display.get());
    const juce::Rectangle<int> screenArea (DisplayWidth (display.get(), screen), DisplayHeight (display.get(), screen));
    // An area partly off the screen is cut to its visible part; one wholly off it gives nothing.
    const auto clipped = area.getIntersection (screenArea);
    if (clipped.isEmpty())
        return std::nullopt;

    // Make sure the server has finished everything asked of it before reading back.
    XSync (display.get(), False);
    const auto destroy = [] (XImage* image) { XDestroyImage (image); };
    const std::unique_ptr<XImage, decltype (destroy)> xImage (
        XGetImage (display.get(), RootWindow (display.get(), screen), clipped.getX(), clipped.getY(),
                   static_cast<unsigned int> (clipped.getWidth()), static_cast<unsigned int> (clipped.getHeight()),
                   AllPlanes, ZPixmap),
        destroy);

    if (xImage == nullptr)
        return std::nullopt;

    // The XImage is destroyed when the unique_ptr leaves scope, after the copy into the JUCE image
    // is made.
    return toJuceImage (*xImage);
}
} // namespace kavrinhost
