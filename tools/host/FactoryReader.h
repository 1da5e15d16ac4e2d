#pragma once

#include <juce_core/juce_core.h>

namespace kavrinhost
{
/** Reads the factory of a VST3 module straight from its shared library, so that what the module
    itself reports (vendor, flags, class ids, categories, SDK version) can be shown unfiltered by
    JUCE's hosting layer. The module is entered and left again before the function returns.
    Throws HostError when the module cannot be found, loaded or has no factory. */
juce::var readFactory (const juce::File& bundle);

/** The shared library inside a bundle (Contents/<arch>-linux/<name>.so), or the file itself when it
    is already a shared library. Returns an invalid File when there is none. */
juce::File findModuleBinary (const juce::File& bundle);
} // namespace kavrinhost
