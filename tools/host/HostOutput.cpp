/*
 * Shared output helpers: multi-line JSON on stdout with up to nine decimal places, fresh
 * reference-counted objects, and class ids as hex text.
 */
#include "HostOutput.h"

#include <iostream>

namespace kavrinhost
{
void printJson (const juce::var& value)
{
    const auto options = juce::JSON::FormatOptions{}
                             .withSpacing (juce::JSON::Spacing::multiLine)
                             .withMaxDecimalPlaces (9);
    std::cout << juce::JSON::toString (value, options) << std::endl;
}

juce::DynamicObject::Ptr makeObject()
{
    return new juce::DynamicObject();
}

juce::String formatClassId (const char* sixteenBytes)
{
    // Group size 0 adds no separators, so 16 bytes give 32 digits.
    return juce::String::toHexString (sixteenBytes, 16, 0).toUpperCase();
}
} // namespace kavrinhost
