/*
 * Reads typed parameter values from a JUCE AudioProcessorValueTreeState by identifier. Each reader
 * goes through findParameter and returns the caller's default when the lookup yields null.
 */
#include "engine/ParameterReader.h"

namespace kavrin
{
namespace
{
template <typename ParameterType>
const ParameterType* findParameter (const juce::AudioProcessorValueTreeState& state,
                                    juce::StringRef parameterId) noexcept
{
    // A missing identifier gives a null pointer, and dynamic_cast of null stays null; a parameter
    // of another class also casts to null, so both cases fall back to the default.
    return dynamic_cast<const ParameterType*> (state.getParameter (parameterId));
}
} // namespace

float readFloatParameter (const juce::AudioProcessorValueTreeState& state,
                          juce::StringRef parameterId, float defaultValue) noexcept
{
    if (auto* p = findParameter<juce::AudioParameterFloat> (state, parameterId))
        return p->get();
    return defaultValue;
}

bool readBoolParameter (const juce::AudioProcessorValueTreeState& state,
                        juce::StringRef parameterId, bool defaultValue) noexcept
{
    if (auto* p = findParameter<juce::AudioParameterBool> (state, parameterId))
        return p->get();
    return defaultValue;
}

int readChoiceParameter (const juce::AudioProcessorValueTreeState& state,
                         juce::StringRef parameterId, int defaultValue) noexcept
{
    // The choice's index, not its normalised value.
    if (auto* p = findParameter<juce::AudioParameterChoice> (state, parameterId))
        return p->getIndex();
    return defaultValue;
}
} // namespace kavrin
