#include "engine/KavrinAudioProcessor.h"

#include "editor/KavrinAudioProcessorEditor.h"

#include "engine/ParameterReader.h"
#include "engine/PresetFile.h"
#include "engine/StateXmlParser.h"

#include <algorithm>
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
    // The rings stay empty until the first prepareToPlay, the loudness meter is built with its
    // own defaults, and every other value starts as declared.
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

    // The rest runs under the lock, so that a history copy never sees the rings change size.
    const juce::ScopedLock lock (historyLock);

    for (auto* ring : { &rmsHistoryL, &rmsHistoryR, &peakHistoryL, &peakHistoryR, &waveHistoryL, &waveHistoryR })
    {
        ring->resize (historyCapacity);
        juce::FloatVectorOperations::clear (ring->getRawDataPointer(), historyCapacity);
    }
    historyWriteIndex = 0;

    samplesProcessed = 0;
    rmsEnvelopeL = rmsEnvelopeR = 0.0f;
    peakEnvelopeL = peakEnvelopeR = 0.0f;
    peakHoldL = peakHoldR = 0.0f;
    peakHoldTimerL = peakHoldTimerR = 0.0f;

    loudnessMeter.prepare (meterSampleRate, std::max (1, getTotalNumInputChannels()));

    holdResetRequested.store (false);
    peakSinceLastReadL.store (0.0f);
    peakSinceLastReadR.store (0.0f);
    clipL.store (false, std::memory_order_relaxed);
    clipR.store (false, std::memory_order_relaxed);
    peakHoldDisplayL.store (0.0f, std::memory_order_relaxed);
    peakHoldDisplayR.store (0.0f, std::memory_order_relaxed);
    positionSeconds.store (0.0, std::memory_order_relaxed);
}

void KavrinAudioProcessor::releaseResources() {}

bool KavrinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

//==============================================================================
float KavrinAudioProcessor::computeChannelPeak (const juce::AudioBuffer<float>& buffer, int channel,
                                                int startSample, int numSamples) noexcept
{
    if (channel < 0 || channel >= buffer.getNumChannels() || numSamples <= 0)
        return 0.0f;

    const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel, startSample),
                                                                   numSamples);
    return std::max (-range.getStart(), range.getEnd());
}

float KavrinAudioProcessor::computeChannelRms (const juce::AudioBuffer<float>& buffer, int channel,
                                               int startSample, int numSamples) noexcept
{
    if (channel < 0 || channel >= buffer.getNumChannels() || numSamples <= 0)
        return 0.0f;

    // Four running sums break the chain of dependent additions; all in double precision.
    const auto* samples = buffer.getReadPointer (channel, startSample);
    double sums[4] = {};
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            const auto x = static_cast<double> (samples[i + k]);
            sums[k] += x * x;
        }
    for (; i < numSamples; ++i)
    {
        const auto x = static_cast<double> (samples[i]);
        sums[0] += x * x;
    }
    const auto sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    return static_cast<float> (std::sqrt (sum / static_cast<double> (numSamples)));
}

namespace
{
constexpr float millisecondsToSeconds = 0.001f;
constexpr float timeConstantFloor = 0.0001f;

/** exp (-dt / tau) with tau = max (milliseconds x 0.001, 0.0001) seconds. The floor is the
    first argument of std::max so that a time that is not a number (a damaged state chunk can
    set one) gives the floor instead of a NaN that would stay in the follower for good. */
float decayFactor (float dt, float timeConstantMs) noexcept
{
    const auto tau = std::max (timeConstantFloor, timeConstantMs * millisecondsToSeconds);
    return std::exp (-dt / tau);
}
} // namespace

float KavrinAudioProcessor::followEnvelope (float input, float& state, float dt,
                                            float attackMs, float releaseMs) noexcept
{
    const auto tauMs = input >= state ? attackMs : releaseMs;
    state = decayFactor (dt, tauMs) * (state - input) + input;
    return state;
}

float KavrinAudioProcessor::followRelease (float input, float& state, float dt, float releaseMs) noexcept
{
    if (input >= state)
        state = input;
    else
        state = decayFactor (dt, releaseMs) * (state - input) + input;
    return state;
}

void KavrinAudioProcessor::updatePeakHold (float input, float& hold, float& timer, float dt,
                                           float holdSeconds, float releaseMs) noexcept
{
    if (input >= hold)
    {
        hold = input;
        timer = holdSeconds;
        return;
    }

    timer -= dt;
    // "timer <= 0", written so that a timer that is not a number counts as run out.
    if (! (timer > 0.0f))
        hold = decayFactor (dt, releaseMs) * (hold - input) + input;
}

void KavrinAudioProcessor::raiseAtomicMax (std::atomic<float>& value, float candidate) noexcept
{
    auto current = value.load();
    while (candidate > current && ! value.compare_exchange_weak (current, candidate))
    {
    }
}

//==============================================================================
void KavrinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Denormals are flushed to zero until the function returns.
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    // The host's buffer always holds max (ins, outs) channels; a smaller one (a caller that does
    // not follow the layout) is measured only as far as it goes.
    const auto ins = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    const auto outs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    // Surplus outputs are cleared; inputs are never written.
    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, n);

    if (ins <= 0 || n <= 0)
        return;

    // Loudness of the first two channels, read only.
    loudnessMeter.process (buffer.getArrayOfReadPointers(), std::min (ins, 2), n);

    // The block's duration, in single precision.
    const auto dt = static_cast<float> (n) / static_cast<float> (meterSampleRate);

    // The mid-block sample.
    const auto mid = std::min (n / 2, n - 1);

    // Block levels of the first two channels.
    const auto rmsL = computeChannelRms (buffer, 0, 0, n);
    const auto peakL = computeChannelPeak (buffer, 0, 0, n);
    const auto rmsR = ins > 1 ? computeChannelRms (buffer, 1, 0, n) : rmsL;
    const auto peakR = ins > 1 ? computeChannelPeak (buffer, 1, 0, n) : peakL;

    // Parameters, looked up by identifier on every block.
    const auto attackMs = kavrin::readFloatParameter (apvts, "attack_ms", 300.0f);
    const auto releaseMs = kavrin::readFloatParameter (apvts, "release_ms", 300.0f);
    const auto holdSeconds = kavrin::readFloatParameter (apvts, "hold_time_sec", 2.0f);
    const auto link = kavrin::readBoolParameter (apvts, "stereo_link", false);

    // Ballistics, always per channel.
    followEnvelope (rmsL, rmsEnvelopeL, dt, attackMs, releaseMs);
    followEnvelope (rmsR, rmsEnvelopeR, dt, attackMs, releaseMs);
    followRelease (peakL, peakEnvelopeL, dt, releaseMs);
    followRelease (peakR, peakEnvelopeR, dt, releaseMs);

    // The history point; link joins the envelopes, never the raw samples.
    auto pointRmsL = rmsEnvelopeL, pointRmsR = rmsEnvelopeR;
    auto pointPeakL = peakEnvelopeL, pointPeakR = peakEnvelopeR;
    if (link)
    {
        pointRmsL = pointRmsR = std::max (rmsEnvelopeL, rmsEnvelopeR);
        pointPeakL = pointPeakR = std::max (peakEnvelopeL, peakEnvelopeR);
    }
    const auto pointWaveL = buffer.getSample (0, mid);
    const auto pointWaveR = buffer.getSample (ins > 1 ? 1 : 0, mid);

    // A pending hold reset from the message thread.
    if (holdResetRequested.exchange (false))
    {
        peakHoldL = peakHoldR = 0.0f;
        peakHoldTimerL = peakHoldTimerR = 0.0f;
    }

    // Peak hold.
    const auto linkedPeak = std::max (peakL, peakR);
    const auto holdInL = link ? linkedPeak : peakL;
    const auto holdInR = link ? linkedPeak : peakR;
    updatePeakHold (holdInL, peakHoldL, peakHoldTimerL, dt, holdSeconds, releaseMs);
    updatePeakHold (holdInR, peakHoldR, peakHoldTimerR, dt, holdSeconds, releaseMs);
    peakHoldDisplayL.store (peakHoldL, std::memory_order_relaxed);
    peakHoldDisplayR.store (peakHoldR, std::memory_order_relaxed);

    // Meter peaks since the editor's last read.
    raiseAtomicMax (peakSinceLastReadL, link ? linkedPeak : peakL);
    raiseAtomicMax (peakSinceLastReadR, link ? linkedPeak : peakR);

    // Sticky clip flags from the raw per-channel peaks.
    if (peakL >= clipThreshold)
        clipL.store (true, std::memory_order_relaxed);
    if (ins > 1 && peakR >= clipThreshold)
        clipR.store (true, std::memory_order_relaxed);

    // Transport.
    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto position = hostPlayHead->getPosition())
            if (const auto seconds = position->getTimeInSeconds())
                positionSeconds.store (*seconds, std::memory_order_relaxed);
    }
    else
    {
        samplesProcessed += static_cast<uint64_t> (n);
        positionSeconds.store (static_cast<double> (samplesProcessed) / meterSampleRate, std::memory_order_relaxed);
    }

    // One history point per block.
    {
        const juce::ScopedLock lock (historyLock);
        const auto size = rmsHistoryL.size();
        if (size > 0)
        {
            const auto i = historyWriteIndex % size;
            rmsHistoryL.setUnchecked (i, pointRmsL);
            rmsHistoryR.setUnchecked (i, pointRmsR);
            peakHistoryL.setUnchecked (i, pointPeakL);
            peakHistoryR.setUnchecked (i, pointPeakR);
            waveHistoryL.setUnchecked (i, pointWaveL);
            waveHistoryR.setUnchecked (i, pointWaveR);
            historyWriteIndex = (historyWriteIndex + 1) % size;
        }
    }
}

//==============================================================================
void KavrinAudioProcessor::getDisplayHistory (int maxPoints, juce::Array<float>& left, juce::Array<float>& right)
{
    const auto mode = kavrin::readChoiceParameter (apvts, "display_mode", 1);

    // Room for the copy is made before the lock, so the audio thread waits for the copy alone.
    if (maxPoints > 0)
    {
        left.ensureStorageAllocated (std::min (maxPoints, historyCapacity));
        right.ensureStorageAllocated (std::min (maxPoints, historyCapacity));
    }

    const juce::ScopedLock lock (historyLock);

    const auto size = rmsHistoryL.size();
    if (size <= 0 || maxPoints <= 0)
    {
        left.clearQuick();
        right.clearQuick();
        return;
    }

    const juce::Array<float>* ringL = &rmsHistoryL;
    const juce::Array<float>* ringR = &rmsHistoryR;
    if (mode == 2)
    {
        ringL = &peakHistoryL;
        ringR = &peakHistoryR;
    }
    else if (mode == 0 || mode == 3)
    {
        ringL = &waveHistoryL;
        ringR = &waveHistoryR;
    }

    const auto count = std::min (maxPoints, size);
    left.resize (count);
    right.resize (count);

    const auto* sourceL = ringL->begin();
    const auto* sourceR = ringR->begin();
    auto* destL = left.getRawDataPointer();
    auto* destR = right.getRawDataPointer();
    for (int32_t i = 0; i < count; ++i)
    {
        const auto k = (historyWriteIndex - 1 + 4 * size - i) % size;
        destL[i] = sourceL[k];
        destR[i] = sourceR[k];
    }
}

void KavrinAudioProcessor::clearClip() noexcept
{
    clipL.store (false, std::memory_order_relaxed);
    clipR.store (false, std::memory_order_relaxed);
}

void KavrinAudioProcessor::resetAll() noexcept
{
    holdResetRequested.store (true);
    peakHoldDisplayL.store (0.0f, std::memory_order_relaxed);
    peakHoldDisplayR.store (0.0f, std::memory_order_relaxed);
    clipL.store (false, std::memory_order_relaxed);
    clipR.store (false, std::memory_order_relaxed);
    loudnessMeter.resetRequested.store (true);
}

//==============================================================================
juce::AudioProcessorEditor* KavrinAudioProcessor::createEditor()
{
    return new KavrinAudioProcessorEditor (*this);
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
namespace
{
/** The tree of a chunk's XML text, read from exactly the bytes that getXmlFromBinary would
    take; invalid when the header is not one it accepts or the text is refused. */
juce::ValueTree parseChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return {};

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length == 0 || length >= 0x80000000u)
        return {};

    return kavrin::StateXmlParser::parse (bytes + 8, std::min ((size_t) sizeInBytes - 8, (size_t) length));
}
} // namespace

void KavrinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void KavrinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The chunk comes from outside (a damaged or hostile project): its XML is read by the hardened
    // parser, never by JUCE's XmlDocument. Another root, in any letter case, or a value that is
    // not a number leaves the state as it was.
    const auto newState = kavrin::parameterTreeFromState (parseChunk (data, sizeInBytes));
    if (! newState.isValid())
        return;

    kavrin::replaceParameterState (apvts, newState);
    presetManager.syncFromState();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KavrinAudioProcessor();
}
