#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

#include "engine/LoudnessMeter.h"
#include "engine/PresetManager.h"

/** The plug-in instance: passes the audio through unchanged and meters it.

    Threads: processBlock runs on the host's audio thread; the editor reads the published values
    and calls getDisplayHistory, clearClip and resetAll on the message thread. historyLock guards
    the six history rings and historyWriteIndex and is the only lock; everything else shared
    between the two threads is a single atomic value. */
class KavrinAudioProcessor : public juce::AudioProcessor
{
public:
    KavrinAudioProcessor();
    ~KavrinAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Published measurements and display history; message thread.

    /** Copies the newest maxPoints points (at most historyCapacity) of the two rings that
        "display_mode" selects into left and right, newest first. Empty before the first
        prepareToPlay or when maxPoints <= 0. Holds historyLock for the whole copy. */
    void getDisplayHistory (int maxPoints, juce::Array<float>& left, juce::Array<float>& right);

    /** Clears both sticky clip flags. */
    void clearClip() noexcept;

    /** Zeroes the displayed holds and clip flags at once and asks the audio thread to zero the
        holds and the loudness meter to reset at their next block. */
    void resetAll() noexcept;

    //==============================================================================
    // Block metering helpers; pure apart from the state they are given.

    /** Largest absolute sample of numSamples samples from startSample; 0 for a channel that the
        buffer does not have or numSamples <= 0. */
    static float computeChannelPeak (const juce::AudioBuffer<float>& buffer, int channel,
                                     int startSample, int numSamples) noexcept;

    /** Root of the mean square of numSamples samples from startSample, summed in double
        precision; 0 under the same conditions as computeChannelPeak. */
    static float computeChannelRms (const juce::AudioBuffer<float>& buffer, int channel,
                                    int startSample, int numSamples) noexcept;

    /** Attack/release one-pole follower; stores the new state in state and returns it. */
    static float followEnvelope (float input, float& state, float dt, float attackMs, float releaseMs) noexcept;

    /** Instant-attack, release-only follower; stores the new state in state and returns it. */
    static float followRelease (float input, float& state, float dt, float releaseMs) noexcept;

    /** Peak hold: a new peak restarts the timer; once the timer has run out the hold falls
        towards the input with the release time constant. */
    static void updatePeakHold (float input, float& hold, float& timer, float dt,
                                float holdSeconds, float releaseMs) noexcept;

    /** Compare-and-swap loop: replaces value with candidate only while candidate is larger. */
    static void raiseAtomicMax (std::atomic<float>& value, float candidate) noexcept;

    //==============================================================================
    static constexpr int historyCapacity = 65536;
    static constexpr float clipThreshold = 1.0001f;

    //==============================================================================
    // Declaration order is construction order: the meter is built after the history and its lock.
    juce::AudioProcessorValueTreeState apvts;
    kavrin::PresetManager presetManager;

private:
    juce::Array<float> rmsHistoryL, rmsHistoryR, peakHistoryL, peakHistoryR, waveHistoryL, waveHistoryR;
    int32_t historyWriteIndex = 0;

public:
    /** Highest block meter peak since the editor last exchanged it with 0 (linear). */
    std::atomic<float> peakSinceLastReadL { 0.0f }, peakSinceLastReadR { 0.0f };
    /** Sticky clip flags. */
    std::atomic<bool> clipL { false }, clipR { false };
    /** Peak holds after the last block, for the display (linear). */
    std::atomic<float> peakHoldDisplayL { 0.0f }, peakHoldDisplayR { 0.0f };
    /** Transport position in seconds. */
    std::atomic<double> positionSeconds { 0.0 };

private:
    juce::CriticalSection historyLock;

public:
    /** Sample rate the metering runs at: 44100 until the host prepares the processor, then the
        host's rate, at least 1.0. Touched by prepareToPlay and read by the audio thread. */
    double meterSampleRate = 44100.0;

private:
    uint64_t samplesProcessed = 0;
    float rmsEnvelopeL = 0.0f, rmsEnvelopeR = 0.0f;
    float peakEnvelopeL = 0.0f, peakEnvelopeR = 0.0f;

public:
    /** Set by resetAll; taken by the audio thread's next block, which zeroes the holds. */
    std::atomic<bool> holdResetRequested { false };

private:
    float peakHoldL = 0.0f, peakHoldR = 0.0f;
    float peakHoldTimerL = 0.0f, peakHoldTimerR = 0.0f;

public:
    /** BS.1770 loudness of the first two input channels; fed by processBlock, read and paused by
        the loudness panel, reset through resetAll. */
    LoudnessMeter loudnessMeter;

private:

    static_assert (std::atomic<float>::is_always_lock_free, "the audio thread needs lock-free floats");
    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread needs lock-free doubles");
    static_assert (std::atomic<bool>::is_always_lock_free, "the audio thread needs lock-free flags");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KavrinAudioProcessor)
};
