#pragma once

#include <juce_core/juce_core.h>

namespace kavrinhost
{
/** `process <bundle> [options]`: runs a signal through the plug-in block by block and reports
    whether the output is the input, bit for bit. Non-zero exit when it is not. */
int runProcess (const juce::File& bundle, const juce::ArgumentList& args);
} // namespace kavrinhost
