#pragma once

// Shared by the peak meter, headroom preset and logo tests.

#include <BinaryData.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>

#include "kit/VeltharonTheme.h"

namespace metertest
{
// The editor loads the embedded faces before it builds anything; text checks need the same.
inline void loadEmbeddedFaces()
{
    if (VeltharonTheme::monoTypeface() == nullptr)
        VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf,
                                         (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);
    if (VeltharonTheme::sansTypeface() == nullptr)
        VeltharonTheme::setSansTypeface (BinaryData::NotoSansJPSubset_ttf,
                                         (size_t) BinaryData::NotoSansJPSubset_ttfSize);
}

// A processor with whatever parameters a test gives it, so odd layouts can be tried.
class ParameterHost : public juce::AudioProcessor
{
public:
    explicit ParameterHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : apvts (*this, nullptr, "PARAMS", std::move (layout))
    {
    }

    // "headroom_db" over -24..0 dB with no step, so values between the 0.1 dB steps stay put.
    static std::unique_ptr<ParameterHost> withContinuousHeadroom()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "headroom_db", 1 }, "Headroom",
                                                                 juce::NormalisableRange<float> (-24.0f, 0.0f),
                                                                 -18.0f));
        return std::make_unique<ParameterHost> (std::move (layout));
    }

    void setHeadroom (float db)
    {
        auto* parameter = apvts.getParameter ("headroom_db");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (db));
    }

    const juce::String getName() const override { return "test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;
};

// Records what the host would hear about parameter changes.
struct HostRecorder : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        changes.push_back ({ index, newValue });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    std::vector<std::pair<int, float>> changes;
    int gestures = 0;
};
} // namespace metertest
