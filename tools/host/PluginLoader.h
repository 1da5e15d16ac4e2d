#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kavrinhost
{
/** Loads a VST3 bundle through JUCE's VST3 hosting. Owns the format manager, which must outlive
    every instance it creates. */
class PluginLoader
{
public:
    /** Scans the bundle; throws HostError when it does not exist or holds no plug-in. */
    explicit PluginLoader (const juce::File& bundle);

    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** A new instance, prepared by JUCE for the given rate and block size. Throws HostError. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize);

private:
    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription description;

    JUCE_DECLARE_NON_COPYABLE (PluginLoader)
};
} // namespace kavrinhost
