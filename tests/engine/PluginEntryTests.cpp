/*
 * Exercises the processor's host-facing declarations: which bus layouts it accepts, its default
 * buses and names, its MIDI, editor and program behaviour, the meter sample rate taken from
 * prepareToPlay, and that processBlock leaves audio untouched. layoutOf builds the BusesLayout
 * values that the tests pass to checkBusesLayoutSupported and setBusesLayout.
 */
#include <gtest/gtest.h>

#include "engine/KavrinAudioProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

// With withInputBus false the layout has no input bus at all, which differs from an input bus
// whose set is disabled.
juce::AudioProcessor::BusesLayout layoutOf (Set in, Set out, bool withInputBus = true)
{
    juce::AudioProcessor::BusesLayout layout;
    if (withInputBus)
        layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (PluginEntry, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    KavrinAudioProcessor processor;
    struct Case { const char* what; juce::AudioProcessor::BusesLayout layout; bool supported; };
    // Only cases whose input set equals a mono or stereo output set should pass. Matching
    // multichannel sets such as 5.1 or LCR are refused, and so are matching disabled sets.
    const Case cases[] {
        { "mono -> mono", layoutOf (Set::mono(), Set::mono()), true },
        { "stereo -> stereo", layoutOf (Set::stereo(), Set::stereo()), true },
        { "mono -> stereo", layoutOf (Set::mono(), Set::stereo()), false },
        { "stereo -> mono", layoutOf (Set::stereo(), Set::mono()), false },
        { "no input bus", layoutOf ({}, Set::stereo(), false), false },
        { "both disabled", layoutOf (Set::disabled(), Set::disabled()), false },
        { "5.1 -> 5.1", layoutOf (Set::create5point1(), Set::create5point1()), false },
        { "LCR -> LCR", layoutOf (Set::createLCR(), Set::createLCR()), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.supported) << c.what;
}

TEST (PluginEntry, DeclaresStereoBusesProgramsTailAndNoMidi)
{
    KavrinAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "KAVRIN");
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    // The default layout is stereo in and stereo out.
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);

    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    // getBypassParameter returns null, so none of the processor's own parameters acts as a bypass.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Indices outside the single program, whether negative or large, must also give an empty name.
    for (int index : { -1, 0, 1, 7, 1000 })
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;
    // Program calls are no-ops: selecting program 3 keeps program 0 current, and renaming stores
    // nothing.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
}

TEST (PluginEntry, MeterSampleRateFollowsTheHostAndNeverDropsBelowOne)
{
    KavrinAudioProcessor processor;
    // Before any prepareToPlay call, the meter rate holds 44100.
    EXPECT_EQ (processor.meterSampleRate, 44100.0);

    struct Case { double hostRate; double expected; };
    // Rates below 1 (zero, negatives, 0.5 and NaN) are expected to become 1, while valid host
    // rates pass through exactly.
    for (const auto& c : { Case { 48000.0, 48000.0 }, Case { 0.0, 1.0 }, Case { -44100.0, 1.0 },
                           Case { 0.5, 1.0 }, Case { std::numeric_limits<double>::quiet_NaN(), 1.0 },
                           Case { 96000.0, 96000.0 } })
    {
        processor.prepareToPlay (c.hostRate, 512);
        EXPECT_EQ (processor.meterSampleRate, c.expected) << c.hostRate;
    }
}

TEST (PluginEntry, PassesAudioThroughBitForBit)
{
    struct Case { int channels; double rate; int blockSize; };
    const Case cases[] { { 1, 44100.0, 1 }, { 1, 48000.0, 512 }, { 2, 48000.0, 64 },
                         { 2, 96000.0, 4096 }, { 2, 44100.0, 333 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch, " + juce::String (c.rate) + " Hz, "
                      + juce::String (c.blockSize));
        // A fresh processor per case keeps one case's layout and rate out of the next.
        KavrinAudioProcessor processor;
        const auto set = c.channels == 1 ? Set::mono() : Set::stereo();
        // Sets the buses to the buffer's channel count; ASSERT stops the case if the processor
        // refuses the layout.
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (set, set)));
        // Stores the rate and block size on the processor before prepareToPlay is called.
        processor.setRateAndBufferSizeDetails (c.rate, c.blockSize);
        processor.prepareToPlay (c.rate, c.blockSize);

        juce::Random random (99);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
        {
            // Block sizes range from 1 sample to 4096, including the odd size 333, and each case
            // runs 20 blocks.
            juce::AudioBuffer<float> buffer (c.channels, c.blockSize);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 4.0f - 2.0f); // over full scale too
            juce::AudioBuffer<float> original;
            original.makeCopyOf (buffer);

            // midi starts empty; the check after the blocks shows processBlock adds no events.
            processor.processBlock (buffer, midi);

            // memcmp compares raw bits, so a -0/+0 swap or a change in the last bit fails. Samples
            // beyond ±1 must come through unclipped.
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch),
                                        sizeof (float) * (size_t) c.blockSize), 0);
        }
        EXPECT_TRUE (midi.isEmpty());
    }
}
