/*
 * Builds the audio a run feeds to the plug-in, either generated in memory or read from a file.
 * generateSignal sizes the buffer to at least one sample, then fills it by kind, and throws for an
 * unknown name. readAudioFile checks the reader's channel count, length and rate before it
 * allocates anything, then reads the whole file. Either way the result carries its sample rate and
 * a description.
 */
#include "TestSignal.h"

#include "HostError.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace kavrinhost
{
namespace
{
void fillSine (juce::AudioBuffer<float>& audio, double sampleRate)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        // Frequencies that share no period with the usual block sizes, one per channel.
        const auto frequency = 997.0 + 502.0 * channel;
        const auto gain = 0.5f / static_cast<float> (channel + 1);
        auto* samples = audio.getWritePointer (channel);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            samples[i] = gain * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    }
}

void fillNoise (juce::AudioBuffer<float>& audio)
{
    // With a fixed seed, every call gives the same noise.
    juce::Random random (0x4b56524e); // fixed seed: runs are repeatable
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        auto* samples = audio.getWritePointer (channel);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            samples[i] = random.nextFloat() * 2.0f - 1.0f;
    }
}

void fillImpulses (juce::AudioBuffer<float>& audio)
{
    audio.clear();
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        audio.setSample (channel, juce::jmin (channel, audio.getNumSamples() - 1), 1.0f);
}
} // namespace

TestSignal generateSignal (const juce::String& kind, int numChannels, double sampleRate, double seconds)
{
    // For example 4.0 s at 48000 Hz gives 192000 samples; zero or negative lengths still give one
    // sample.
    const auto numSamples = juce::jmax (1, juce::roundToInt (seconds * sampleRate));

    TestSignal signal;
    signal.audio.setSize (numChannels, numSamples);
    signal.sampleRate = sampleRate;
    signal.description = kind;

    if (kind == "sine")
        fillSine (signal.audio, sampleRate);
    else if (kind == "noise")
        fillNoise (signal.audio);
    else if (kind == "impulse")
        fillImpulses (signal.audio);
    else
        throw HostError ("unknown signal '" + kind.toStdString() + "' (sine, noise or impulse)");

    return signal;
}

TestSignal readAudioFile (const juce::File& file)
{
    if (! file.existsAsFile())
        throw HostError ("no such audio file: " + file.getFullPathName().toStdString());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw HostError ("cannot read audio file " + file.getFullPathName().toStdString());

    // Lengths above this bound are refused, so the sample count always fits the int that setSize
    // takes.
    constexpr juce::int64 maxSamples = std::numeric_limits<int>::max() / 4;
    // The negated comparison also refuses a rate that is NaN.
    if (reader->numChannels < 1 || reader->numChannels > 8 || reader->lengthInSamples < 1
        || reader->lengthInSamples > maxSamples || ! (reader->sampleRate > 0.0))
        throw HostError ("audio file " + file.getFullPathName().toStdString()
                         + " has no usable audio (channels, length or rate out of range)");

    TestSignal signal;
    signal.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    signal.sampleRate = reader->sampleRate;
    signal.description = file.getFileName();

    // A false return from read means the file could not be read in full, and it is reported as an
    // error.
    if (! reader->read (&signal.audio, 0, signal.audio.getNumSamples(), 0, true, true))
        throw HostError ("reading audio file " + file.getFullPathName().toStdString() + " failed");

    return signal;
}
} // namespace kavrinhost
