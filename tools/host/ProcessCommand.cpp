/*
 * Implements the process command, which checks that a plug-in passes audio through unchanged.
 * runProcess reads rate and block size, then builds the signal, which may change them. It loads an
 * instance, sets one channel set on its main input and output, and feeds the signal block by
 * block. Each block is compared bit for bit with the input at the same position; the JSON is
 * printed before any mismatch is raised.
 */
#include "ProcessCommand.h"

#include "CommandOptions.h"
#include "HostError.h"
#include "HostOutput.h"
#include "PluginLoader.h"
#include "TestSignal.h"

#include <cstring>

namespace kavrinhost
{
namespace
{
struct ProcessSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int numChannels = 2;
};

/** How far the output strayed from the input. */
struct Comparison
{
    juce::int64 mismatchedSamples = 0;
    // -1 until a differing sample is found; afterwards the earliest frame over all channels.
    juce::int64 firstMismatch = -1;
    double maxAbsDifference = 0.0;
};

TestSignal makeSignal (const juce::ArgumentList& args, ProcessSettings& settings)
{
    const auto wavPath = getStringOption (args, "--wav", {});
    if (wavPath.isEmpty())
    {
        // Generated signals use the rate already chosen in runProcess, so --rate must be read
        // before this call.
        settings.numChannels = getIntOption (args, "--channels", 2, 1, 8);
        const auto seconds = getDoubleOption (args, "--seconds", 1.0, 1.0e-6, 600.0);
        const auto kind = getStringOption (args, "--signal", "sine");
        return generateSignal (kind, settings.numChannels, settings.sampleRate, seconds);
    }

    auto signal = readAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (wavPath));
    // A file's channel count is the default; a different --channels is refused rather than
    // remixed, and the file's rate is kept unless --rate is given.
    settings.numChannels = getIntOption (args, "--channels", signal.audio.getNumChannels(), 1, 8);
    if (settings.numChannels != signal.audio.getNumChannels())
        throw HostError ("--channels " + std::to_string (settings.numChannels) + " does not match the "
                         + std::to_string (signal.audio.getNumChannels()) + " channels of " + wavPath.toStdString());
    if (! args.containsOption ("--rate"))
        settings.sampleRate = signal.sampleRate;
    return signal;
}

juce::AudioChannelSet channelSetFor (int numChannels)
{
    // Uses JUCE's canonical set when it has exactly the requested count (1 gives mono, 2 stereo),
    // otherwise that many discrete channels.
    return juce::AudioChannelSet::canonicalChannelSet (numChannels).size() == numChannels
             ? juce::AudioChannelSet::canonicalChannelSet (numChannels)
             : juce::AudioChannelSet::discreteChannels (numChannels);
}

/** Puts the same channel set on the main input and output bus; throws when the plug-in refuses. */
void applyLayout (juce::AudioPluginInstance& instance, int numChannels)
{
    if (instance.getBusCount (true) < 1 || instance.getBusCount (false) < 1)
        throw HostError ("the plug-in has no main input and output bus");

    auto layout = instance.getBusesLayout();
    const auto set = channelSetFor (numChannels);
    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;

    // The counts are checked again because a plug-in may accept setBusesLayout yet end up with a
    // different number of channels.
    if (! instance.setBusesLayout (layout)
        || instance.getMainBusNumInputChannels() != numChannels
        || instance.getMainBusNumOutputChannels() != numChannels)
        throw HostError ("the plug-in refuses the layout " + set.getDescription().toStdString()
                         + " in, " + set.getDescription().toStdString() + " out");
}

void compareBlock (const juce::AudioBuffer<float>& expected, int start,
                   const juce::AudioBuffer<float>& actual, Comparison& result)
{
    const auto numSamples = actual.getNumSamples();
    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
    {
        const auto* in = expected.getReadPointer (channel, start);
        const auto* out = actual.getReadPointer (channel);
        // Bytes are compared, not float values, so a sign-flipped zero or any changed bit counts
        // as a mismatch; a wholly matching channel skips the per-sample loop.
        if (std::memcmp (in, out, sizeof (float) * static_cast<size_t> (numSamples)) == 0)
            continue;

        for (int i = 0; i < numSamples; ++i)
        {
            if (std::memcmp (in + i, out + i, sizeof (float)) == 0)
                continue;

            ++result.mismatchedSamples;
            const auto frame = static_cast<juce::int64> (start + i);
            // Channels are scanned in turn, so a later channel can hold an earlier frame: with
            // channel 0 differing at frame 1000 and channel 1 at 600 in the same block, 600 is
            // kept.
            if (result.firstMismatch < 0 || frame < result.firstMismatch)
                result.firstMismatch = frame;
            result.maxAbsDifference = juce::jmax (result.maxAbsDifference,
                                                  std::abs (static_cast<double> (out[i]) - in[i]));
        }
    }
}

Comparison processAll (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                       const ProcessSettings& settings)
{
    instance.setNonRealtime (true);
    instance.prepareToPlay (settings.sampleRate, settings.blockSize);

    juce::AudioBuffer<float> block (settings.numChannels, settings.blockSize);
    juce::MidiBuffer midi;
    Comparison result;

    // At 48000 samples and block 512 this runs 93 full blocks (47616 samples) and a last block of
    // 384.
    for (int start = 0; start < input.getNumSamples(); start += settings.blockSize)
    {
        // The last block may be short, as hosts send at the end of a render.
        const auto numSamples = juce::jmin (settings.blockSize, input.getNumSamples() - start);
        // Reuses the allocation made for the full block size, so shrinking for the last block does
        // not reallocate; the copy below overwrites the contents.
        block.setSize (settings.numChannels, numSamples, false, false, true);
        for (int channel = 0; channel < settings.numChannels; ++channel)
            block.copyFrom (channel, 0, input, channel, start, numSamples);

        // Cleared every block since processBlock may leave events in it from the previous call.
        midi.clear();
        instance.processBlock (block, midi);
        // Output is compared with input at the same position, so any delay the plug-in adds shows
        // up as mismatches.
        compareBlock (input, start, block, result);
    }

    instance.releaseResources();
    return result;
}
} // namespace

int runProcess (const juce::File& bundle, const juce::ArgumentList& args)
{
    ProcessSettings settings;
    settings.sampleRate = getDoubleOption (args, "--rate", 48000.0, 1000.0, 768000.0);
    settings.blockSize = getIntOption (args, "--block", 512, 1, 65536);
    const auto signal = makeSignal (args, settings);

    PluginLoader loader (bundle);
    auto instance = loader.createInstance (settings.sampleRate, settings.blockSize);
    applyLayout (*instance, settings.numChannels);

    const auto comparison = processAll (*instance, signal.audio, settings);
    const auto identical = comparison.mismatchedSamples == 0;

    auto result = makeObject();
    result->setProperty ("bundle", bundle.getFullPathName());
    result->setProperty ("signal", signal.description);
    result->setProperty ("rate", settings.sampleRate);
    result->setProperty ("block", settings.blockSize);
    result->setProperty ("channels", settings.numChannels);
    result->setProperty ("layout", instance->getBus (true, 0)->getCurrentLayout().getDescription());
    result->setProperty ("samples", signal.audio.getNumSamples());
    result->setProperty ("identical", identical);
    result->setProperty ("mismatchedSamples", comparison.mismatchedSamples);
    result->setProperty ("firstMismatch", comparison.firstMismatch);
    result->setProperty ("maxAbsDifference", comparison.maxAbsDifference);
    printJson (result.get());

    // Thrown after printing, so the JSON stays on stdout while main exits with code 1.
    if (! identical)
        throw HostError ("output differs from input in " + std::to_string (comparison.mismatchedSamples)
                         + " samples", HostError::Kind::checkFailed);
    return exitSuccess;
}
} // namespace kavrinhost
