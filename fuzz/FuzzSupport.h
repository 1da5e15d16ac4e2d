#pragma once

// Shared by the fuzz targets: a private HOME, one processor for the whole run, and the checks
// that every input must pass. A failed check aborts, which libFuzzer reports as a crash.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "engine/KavrinAudioProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace kavrin::fuzz
{
/** Aborts with a message when a check fails. */
inline void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

/** Points HOME at a new private folder for the whole run (the preset folder lives below it) and
    removes it at exit. */
inline void usePrivateHome()
{
    static std::string home;
    home = (std::filesystem::temp_directory_path() / "kavrin-fuzz-home-XXXXXX").string();
    require (::mkdtemp (home.data()) != nullptr, "a private HOME");
    ::setenv ("HOME", home.c_str(), 1);
    std::atexit ([]
                 {
                     std::error_code ignored;
                     std::filesystem::remove_all (home, ignored);
                 });
}

/** The processor every input is tried on, prepared for 64-sample stereo blocks. */
class Session
{
public:
    Session()
    {
        processor = std::make_unique<KavrinAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, 48000.0, blockSize);
        processor->prepareToPlay (48000.0, blockSize);

        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                noise.setSample (c, i, random.nextFloat() * 1.6f - 0.8f);
    }

    ~Session()
    {
        processor->releaseResources();
        processor.reset();
    }

    KavrinAudioProcessor& get() { return *processor; }

    /** One block of noise through the processor, as the host's audio thread would. */
    void processOneBlock()
    {
        juce::AudioBuffer<float> buffer (noise);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    /** A known starting point: a factory preset with one value moved away from it. */
    void reset (int factoryPreset)
    {
        processor->presetManager.loadPreset (factoryPreset);
        if (auto* p = processor->apvts.getParameter ("attack_ms"))
            p->setValueNotifyingHost (p->convertTo0to1 (7.5f));
    }

private:
    static constexpr int blockSize = 64;
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<KavrinAudioProcessor> processor;
    juce::AudioBuffer<float> noise { 2, blockSize };
};

/** The processor's parameter values (normalised) and the tree's root properties. */
struct Snapshot
{
    std::vector<float> values;
    juce::String properties;

    bool sameValues (const Snapshot& other) const
    {
        return values.size() == other.values.size()
            && std::memcmp (values.data(), other.values.data(), values.size() * sizeof (float)) == 0;
    }

    bool operator== (const Snapshot& other) const { return sameValues (other) && properties == other.properties; }
};

inline Snapshot snapshot (KavrinAudioProcessor& p)
{
    Snapshot s;
    for (auto* parameter : p.getParameters())
        s.values.push_back (parameter->getValue());
    const auto& root = p.apvts.state;
    s.properties << root.getType().toString() << ":";
    for (int i = 0; i < root.getNumProperties(); ++i)
        s.properties << root.getPropertyName (i).toString() << "=" << root[root.getPropertyName (i)].toString() << ";";
    return s;
}

/** Every parameter finite and in range, the tree of the state's own type. */
inline void requireValidState (KavrinAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        const auto v = parameter->getValue();
        require (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "parameter value finite and in range");

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto plain = ranged->convertFrom0to1 (v);
            const auto& range = ranged->getNormalisableRange();
            require (std::isfinite (plain) && plain >= range.start && plain <= range.end, "plain value in range");
        }
    }

    require (p.apvts.state.hasType ("PARAMETERS"), "state type PARAMETERS");
}
} // namespace kavrin::fuzz
