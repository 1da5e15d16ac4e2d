#pragma once

#include <juce_core/juce_core.h>

namespace kavrinhost
{
/** Exit codes shared by every command. */
enum ExitCode
{
    exitSuccess = 0,
    exitCheckFailed = 1,
    exitError = 2
};

/** Prints a JSON value on stdout, followed by a newline. */
void printJson (const juce::var& value);

/** A JSON object under construction; keeps the call sites short. */
juce::DynamicObject::Ptr makeObject();

/** Formats a VST3 class id (16 bytes in the module's order) as 32 upper-case hex digits. */
juce::String formatClassId (const char* sixteenBytes);
} // namespace kavrinhost
