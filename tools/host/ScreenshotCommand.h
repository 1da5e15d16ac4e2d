#pragma once

#include <juce_core/juce_core.h>

namespace kavrinhost
{
/** `screenshot <bundle> <out.png> [--wait ms]`: opens the plug-in's editor in a desktop window,
    runs the message loop for a while and writes what the window shows as a PNG. */
int runScreenshot (const juce::File& bundle, const juce::File& output, const juce::ArgumentList& args);
} // namespace kavrinhost
