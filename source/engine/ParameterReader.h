#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kavrin
{
/** Reads a parameter's current plain value by identifier. A parameter that is missing or of
    another type than expected reads as the caller's default, so a changed layout never breaks
    the engine. The lookup is by string on every call and allocates nothing. */
float readFloatParameter (const juce::AudioProcessorValueTreeState& state,
                          juce::StringRef parameterId, float defaultValue) noexcept;

/** True when the switch's value is 0.5 or more. */
bool readBoolParameter (const juce::AudioProcessorValueTreeState& state,
                        juce::StringRef parameterId, bool defaultValue) noexcept;

/** The selected index, the value rounded to the nearest integer. */
int readChoiceParameter (const juce::AudioProcessorValueTreeState& state,
                         juce::StringRef parameterId, int defaultValue) noexcept;
} // namespace kavrin
