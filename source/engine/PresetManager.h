#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KavrinAudioProcessor;

namespace kavrin
{
/** Keeps the factory and user presets of a processor and the one that is current. */
class PresetManager
{
public:
    explicit PresetManager (KavrinAudioProcessor& owner);

    void loadPreset (int index);
    void syncFromState();

private:
    KavrinAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
} // namespace kavrin
