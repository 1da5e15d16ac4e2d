#pragma once

#include <juce_core/juce_core.h>

namespace kavrinhost
{
/** Reads `--name value` or `--name=value` options of a command; every reader throws HostError
    with a one-line message when the value is not a number in range. */
double getDoubleOption (const juce::ArgumentList& args, const juce::String& name, double fallback,
                        double minimum, double maximum);

int getIntOption (const juce::ArgumentList& args, const juce::String& name, int fallback,
                  int minimum, int maximum);

juce::String getStringOption (const juce::ArgumentList& args, const juce::String& name,
                              const juce::String& fallback);

/** The n-th argument that is not an option or an option's value; throws HostError when missing. */
juce::String getPositional (const juce::ArgumentList& args, int index, const juce::String& what);
} // namespace kavrinhost
