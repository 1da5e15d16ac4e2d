#pragma once

#include <juce_core/juce_core.h>

namespace kavrinhost
{
/** `state <bundle>`: moves every parameter away from its default, saves the state, restores it in
    a fresh instance and checks that every parameter value came back. */
int runState (const juce::File& bundle);
} // namespace kavrinhost
