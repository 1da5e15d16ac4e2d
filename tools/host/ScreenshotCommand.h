#pragma once

#include <juce_core/juce_core.h>

namespace kavrinhost
{
/** `screenshot <bundle> <out.png> [--wait ms] [--play sine|noise|impulse]`: opens the plug-in's
    editor in a desktop window, runs the message loop for a while (feeding the signal to the
    plug-in in real time meanwhile, when one is given) and writes what the window shows as a PNG. */
int runScreenshot (const juce::File& bundle, const juce::File& output, const juce::ArgumentList& args);
} // namespace kavrinhost
