#include "engine/KavrinAudioProcessor.h"

#include <cmath>

namespace
{
juce::ParameterID pid (const char* identifier)
{
    return { identifier, 1 };
}
} // namespace

KavrinAudioProcessor::KavrinAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout()),
      presetManager (*this)
{
    // A new instance starts on the first factory preset, before any host state arrives.
    presetManager.loadPreset (0);
}

KavrinAudioProcessor::~KavrinAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout KavrinAudioProcessor::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        pid ("display_mode"), "Display Mode", juce::StringArray { "WAVE", "RMS", "PEAK", "LISSA" }, 1));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid ("window_sec"), "Window", Range (0.5f, 30.0f, 0.01f, 0.5f), 2.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        pid ("loudness_target"), "Loudness Target", juce::StringArray { "OFF", "-14 LUFS", "-23 LUFS" }, 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid ("floor_db"), "Floor", Range (-120.0f, -20.0f, 10.0f, 1.0f), -60.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid ("ceil_db"), "Ceiling", Range (0.0f, 12.0f, 3.0f, 1.0f), 6.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid ("headroom_db"), "Headroom", Range (-24.0f, 0.0f, 0.1f, 1.0f), -18.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (pid ("show_grid"), "Grid", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (pid ("show_fill"), "Fill", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (pid ("show_peak_hold"), "Peak Hold", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (pid ("stereo_link"), "Stereo Link", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid ("attack_ms"), "Attack", Range (1.0f, 500.0f, 1.0f, 0.5f), 300.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid ("release_ms"), "Release", Range (50.0f, 1000.0f, 1.0f, 0.5f), 300.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid ("hold_time_sec"), "Peak Hold Time", Range (0.5f, 5.0f, 0.01f, 0.5f), 2.0f));

    return layout;
}

//==============================================================================
void KavrinAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Also catches NaN: a comparison with NaN is false.
    meterSampleRate = sampleRate > 1.0 ? sampleRate : 1.0;
}

void KavrinAudioProcessor::releaseResources() {}

bool KavrinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void KavrinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, n);
}

//==============================================================================
juce::AudioProcessorEditor* KavrinAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool KavrinAudioProcessor::hasEditor() const { return true; }

const juce::String KavrinAudioProcessor::getName() const { return "KAVRIN"; }
bool KavrinAudioProcessor::acceptsMidi() const { return false; }
bool KavrinAudioProcessor::producesMidi() const { return false; }
double KavrinAudioProcessor::getTailLengthSeconds() const { return 0.0; }

// Presets live in the preset manager, not in host programs.
int KavrinAudioProcessor::getNumPrograms() { return 1; }
int KavrinAudioProcessor::getCurrentProgram() { return 0; }
void KavrinAudioProcessor::setCurrentProgram (int) {}
const juce::String KavrinAudioProcessor::getProgramName (int) { return {}; }
void KavrinAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void KavrinAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void KavrinAudioProcessor::setStateInformation (const void*, int) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KavrinAudioProcessor();
}
