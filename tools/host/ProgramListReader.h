#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kavrinhost
{
/** The VST3 program lists of a hosted instance, read through IUnitInfo on its component.
    JUCE's own program API only sees programs behind a program-change parameter, which a plug-in
    with a single program does not have, so this reads the lists a VST3 host would show.
    Gives a void var when the instance is not a VST3 plug-in or its component has no IUnitInfo. */
juce::var readProgramLists (juce::AudioPluginInstance& instance);
} // namespace kavrinhost
