#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace kavrinhost
{
/** Reads an area of the X display, as shown, through a connection of its own. This sees what a
    plug-in draws into its own embedded window, which a component snapshot of the host side does
    not. Returns nothing when there is no display or the area cannot be read. */
std::optional<juce::Image> grabScreenArea (juce::Rectangle<int> area);

/** Makes X protocol errors non-fatal for the rest of the run. A hosted plug-in carries its own
    copy of the windowing code, which installs and later restores X error handlers of its own;
    depending on the order it can leave Xlib's default handler in place, which ends the process
    on the first harmless error (for example a window property the server does not know). */
void keepXErrorsNonFatal();

/** How many X errors were passed over since keepXErrorsNonFatal. */
int getIgnoredXErrorCount();
} // namespace kavrinhost
