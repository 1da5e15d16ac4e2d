#pragma once

#include <juce_core/juce_core.h>

namespace kavrinhost
{
/** `info <bundle>`: the factory, the plug-in description and the instance's parameters, buses and
    programs as JSON on stdout. */
int runInfo (const juce::File& bundle);
} // namespace kavrinhost
