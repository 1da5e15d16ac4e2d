#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavrinhost
{
/** The audio a `process` run feeds to the plug-in, with the rate it was made or recorded at. */
struct TestSignal
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    juce::String description;
};

/** "sine", "noise" or "impulse"; throws HostError for other names. The channels differ from one
    another so that swapped or mixed channels do not go unnoticed. */
TestSignal generateSignal (const juce::String& kind, int numChannels, double sampleRate, double seconds);

/** The whole of an audio file; throws HostError when it cannot be read or is empty. */
TestSignal readAudioFile (const juce::File& file);
} // namespace kavrinhost
