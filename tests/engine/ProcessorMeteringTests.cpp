// The block metering of KavrinAudioProcessor::processBlock and its static helpers.

#include <gtest/gtest.h>

#include "engine/KavrinAudioProcessor.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Accepts any bus layout, so tests can make input-less, surplus-output and wide layouts. */
struct AnyLayoutProcessor : KavrinAudioProcessor
{
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};

// Looks up the parameter by id and sets it through its own 0..1 mapping. A failed ASSERT_NE here
// returns only from this helper; the test still fails, but the caller goes on.
void setParameter (KavrinAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** The values the engine's defaults name, set explicitly so that no test depends on the factory
    preset the constructor loads. */
void setEngineParameters (KavrinAudioProcessor& p, float attackMs = 300.0f, float releaseMs = 300.0f,
                          float holdSeconds = 2.0f, bool link = false)
{
    setParameter (p, "attack_ms", attackMs);
    setParameter (p, "release_ms", releaseMs);
    setParameter (p, "hold_time_sec", holdSeconds);
    // The bool parameter takes 1 for linked and 0 for unlinked.
    setParameter (p, "stereo_link", link ? 1.0f : 0.0f);
}

// One input bus and one output bus, each with its own set. Returns whether the processor took the
// layout.
bool setLayout (KavrinAudioProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return p.setBusesLayout (layout);
}

/** A buffer whose channel c holds the samples of columns[c]; all columns have the same length. */
juce::AudioBuffer<float> makeBuffer (const std::vector<std::vector<float>>& columns)
{
    // The length comes from the first column, so an empty list gives a buffer of 0 channels by 0
    // samples.
    const auto n = columns.empty() ? 0 : (int) columns.front().size();
    juce::AudioBuffer<float> buffer ((int) columns.size(), n);
    for (size_t c = 0; c < columns.size(); ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample ((int) c, i, columns[c][(size_t) i]);
    return buffer;
}

/** A buffer of channels x n samples, each channel at its own constant value. */
juce::AudioBuffer<float> constantBuffer (const std::vector<float>& levels, int n)
{
    juce::AudioBuffer<float> buffer ((int) levels.size(), n);
    for (size_t c = 0; c < levels.size(); ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer ((int) c), levels[c], n);
    return buffer;
}

// Each call gets a fresh, empty MidiBuffer.
void process (KavrinAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

void processConstant (KavrinAudioProcessor& p, const std::vector<float>& levels, int n)
{
    auto buffer = constantBuffer (levels, n);
    process (p, buffer);
}

// One display history: left and right points as getDisplayHistory fills them. Index 0 is the
// newest point.
struct History
{
    juce::Array<float> left, right;
};

/** The newest points of the rings that display mode selects (0 WAVE, 1 RMS, 2 PEAK, 3 LISSA). */
History history (KavrinAudioProcessor& p, int mode, int maxPoints = 1)
{
    // Switches display_mode first, because getDisplayHistory reads the rings of the mode that is
    // selected at that moment.
    setParameter (p, "display_mode", (float) mode);
    History h;
    p.getDisplayHistory (maxPoints, h.left, h.right);
    return h;
}

// These values match the display_mode numbers listed for history().
constexpr int waveMode = 0, rmsMode = 1, peakMode = 2;

/** Fake play head: reports the position it is given, or none. */
struct FakePlayHead : juce::AudioPlayHead
{
    // An empty Optional means the play head reports no position at all.
    juce::Optional<PositionInfo> position;
    // Mutable because getPosition is const. It counts how often processBlock asked for the
    // position.
    mutable int calls = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        ++calls;
        return position;
    }

    void reportSeconds (double seconds)
    {
        PositionInfo info;
        info.setTimeInSeconds (seconds);
        position = info;
    }

    // A PositionInfo whose time in seconds was never set.
    void reportNoTime() { position = PositionInfo {}; }
    void reportNothing() { position = {}; }
};

class ProcessorMetering : public ::testing::Test
{
protected:
    // Each test gets a fresh processor with the engine parameters set explicitly. It is not
    // prepared here: tests call prepareToPlay themselves, and the before-prepare test relies on
    // that.
    void SetUp() override
    {
        p = std::make_unique<AnyLayoutProcessor>();
        setEngineParameters (*p);
    }

    std::unique_ptr<AnyLayoutProcessor> p;
};
} // namespace

//==============================================================================
// Static helpers.

TEST (ProcessorHelpers, ChannelPeakIsTheLargestMagnitudeOfTheRange)
{
    auto buffer = makeBuffer ({ { 0.1f, -0.7f, 0.3f, 0.9f, -0.2f }, { 0.0f, 0.0f, 0.0f, 0.0f, -1.5f } });

    struct Row { int channel, start, count; float expected; };
    // Each row gives channel, start and count. A missing or negative channel, a count of zero or a
    // negative count all read 0.
    const Row rows[] = {
        { 0, 0, 5, 0.9f },   // positive maximum
        { 0, 0, 3, 0.7f },   // negative sample gives its magnitude
        { 0, 1, 1, 0.7f },   // one sample from an offset
        { 0, 4, 1, 0.2f },
        { 1, 0, 5, 1.5f },   // above full scale, not clamped
        { 1, 0, 4, 0.0f },   // silence
        { 2, 0, 5, 0.0f },   // channel the buffer does not have
        { -1, 0, 5, 0.0f },  // negative channel
        { 0, 0, 0, 0.0f },   // no samples
        { 0, 0, -3, 0.0f },  // negative count
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (KavrinAudioProcessor::computeChannelPeak (buffer, row.channel, row.start, row.count), row.expected)
            << "channel " << row.channel << " start " << row.start << " count " << row.count;
}

// Row one: (9 + 16) / 2 = 12.5, giving sqrt(12.5). Results are compared exactly against the double
// value rounded once to float.
TEST (ProcessorHelpers, ChannelRmsIsTheRootMeanSquareInDoublePrecision)
{
    auto buffer = makeBuffer ({ { 3.0f, 4.0f, 0.5f, 0.5f }, { -1.0f, 1.0f, -1.0f, 1.0f } });

    struct Row { int channel, start, count; double expected; };
    const Row rows[] = {
        { 0, 0, 2, std::sqrt (12.5) },
        { 0, 2, 2, 0.5 },
        { 0, 0, 4, std::sqrt ((9.0 + 16.0 + 0.25 + 0.25) / 4.0) },
        { 1, 0, 4, 1.0 },
        { 1, 3, 1, 1.0 },
        { 2, 0, 4, 0.0 },
        { -1, 0, 4, 0.0 },
        { 0, 0, 0, 0.0 },
        { 0, 0, -1, 0.0 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (KavrinAudioProcessor::computeChannelRms (buffer, row.channel, row.start, row.count), (float) row.expected)
            << "channel " << row.channel << " start " << row.start << " count " << row.count;
}

TEST (ProcessorHelpers, ChannelRmsSumsSmallSquaresWithoutFloatRoundOff)
{
    // 2^20 samples of 1e-4 and one of 1: a float sum of squares would drop most of the small ones.
    const int n = 1 << 20;
    // 2^20 small samples, then one sample of 1.0 at the end.
    juce::AudioBuffer<float> buffer (1, n + 1);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0e-4f, n);
    buffer.setSample (0, n, 1.0f);

    // The reference starts from the 1.0 of the last sample and adds each square of 1e-4 in double.
    // The small squares total about 0.0105, roughly 1 % of the sum, which a float sum near 1 would
    // lose.
    double sum = 1.0;
    for (int i = 0; i < n; ++i)
        sum += (double) 1.0e-4f * (double) 1.0e-4f;
    EXPECT_EQ (KavrinAudioProcessor::computeChannelRms (buffer, 0, 0, n + 1), (float) std::sqrt (sum / (n + 1)));
}

TEST (ProcessorHelpers, FollowEnvelopeUsesAttackWhenRisingAndReleaseWhenFalling)
{
    // Each row gives input, starting state, dt in seconds, the attack and release times in ms, and
    // the time constant in seconds the function must use.
    struct Row { float input, state, dt, attackMs, releaseMs; double tau; };
    const Row rows[] = {
        { 1.0f, 0.0f, 0.01f, 300.0f, 50.0f, 0.3 },     // rising: attack
        { 0.5f, 0.5f, 0.01f, 300.0f, 50.0f, 0.3 },     // equal counts as rising
        { 0.0f, 1.0f, 0.01f, 300.0f, 50.0f, 0.05 },    // falling: release
        { 1.0f, 0.0f, 0.01f, 0.0f, 50.0f, 0.0001 },    // time constant floor on attack
        { 0.0f, 1.0f, 0.01f, 300.0f, -5.0f, 0.0001 },  // and on release
        { 0.2f, 0.8f, 0.0f, 300.0f, 300.0f, 0.3 },     // no time: unchanged
    };
    for (const auto& row : rows)
    {
        auto state = row.state;
        // A one-pole step toward the input. Example, row one: exp(-0.01 / 0.3) ≈ 0.967, so a state
        // of 0 heading for 1 becomes about 0.033. With dt = 0 the factor is 1 and the state is
        // kept.
        const auto expected = std::exp (-(double) row.dt / row.tau) * (row.state - row.input) + row.input;
        const auto result = KavrinAudioProcessor::followEnvelope (row.input, state, row.dt, row.attackMs, row.releaseMs);
        EXPECT_NEAR (result, expected, 1.0e-6) << "input " << row.input << " state " << row.state;
        // followEnvelope writes its result back into state as well as returning it.
        EXPECT_EQ (state, result);
    }
}

TEST (ProcessorHelpers, FollowReleaseJumpsUpAndFallsWithTheReleaseConstant)
{
    float state = 0.2f;
    // An input at or above the state is taken at once, with no smoothing.
    EXPECT_EQ (KavrinAudioProcessor::followRelease (0.9f, state, 0.01f, 300.0f), 0.9f);
    EXPECT_EQ (state, 0.9f);

    EXPECT_EQ (KavrinAudioProcessor::followRelease (0.9f, state, 0.01f, 300.0f), 0.9f);

    const auto falling = KavrinAudioProcessor::followRelease (0.1f, state, 0.01f, 300.0f);
    // Falling from 0.9 toward 0.1 with a 300 ms release: exp(-1/30) · 0.8 + 0.1 ≈ 0.874.
    EXPECT_NEAR (falling, std::exp (-0.01 / 0.3) * 0.8 + 0.1, 1.0e-6);
    EXPECT_EQ (state, falling);

    state = 1.0f;
    // A release of 0 ms is floored to 0.1 ms, so one 10 ms step scales by exp(-100), which is
    // practically 0.
    EXPECT_NEAR (KavrinAudioProcessor::followRelease (0.0f, state, 0.01f, 0.0f), std::exp (-0.01 / 0.0001), 1.0e-9);
}

TEST (ProcessorHelpers, PeakHoldRestartsOnAPeakAndFallsOnlyAfterItsTimeRanOut)
{
    // Arguments are input, hold, timer, dt = 0.25 s, a hold time of 0.5 s and a 300 ms release.
    float hold = 0.0f, timer = 0.0f;

    // A peak at or above the hold takes the hold and resets the timer to the full hold time.
    KavrinAudioProcessor::updatePeakHold (0.9f, hold, timer, 0.25f, 0.5f, 300.0f);
    EXPECT_EQ (hold, 0.9f);
    EXPECT_EQ (timer, 0.5f);

    // A lower input only counts the timer down by dt: 0.5 to 0.25.
    KavrinAudioProcessor::updatePeakHold (0.1f, hold, timer, 0.25f, 0.5f, 300.0f);
    EXPECT_EQ (hold, 0.9f);
    EXPECT_EQ (timer, 0.25f);

    // The timer reaches exactly 0: the hold falls in this very call.
    KavrinAudioProcessor::updatePeakHold (0.1f, hold, timer, 0.25f, 0.5f, 300.0f);
    EXPECT_EQ (timer, 0.0f);
    // exp(-0.25 / 0.3) · 0.8 + 0.1 ≈ 0.448.
    EXPECT_NEAR (hold, std::exp (-0.25 / 0.3) * 0.8 + 0.1, 1.0e-6);

    // The timer goes on below zero without limit.
    const auto before = hold;
    KavrinAudioProcessor::updatePeakHold (0.1f, hold, timer, 0.25f, 0.5f, 300.0f);
    EXPECT_EQ (timer, -0.25f);
    EXPECT_NEAR (hold, std::exp (-0.25 / 0.3) * (before - 0.1) + 0.1, 1.0e-6);

    // An input equal to the hold counts as a new peak and restarts the timer.
    KavrinAudioProcessor::updatePeakHold (hold, hold, timer, 0.25f, 0.5f, 300.0f);
    EXPECT_EQ (timer, 0.5f);
}

TEST (ProcessorHelpers, RaiseAtomicMaxOnlyEverRaises)
{
    // Equal and smaller values leave the stored value as it is. A NaN is ignored as well, since
    // every comparison with NaN is false.
    std::atomic<float> value { 0.5f };
    KavrinAudioProcessor::raiseAtomicMax (value, 0.25f);
    EXPECT_EQ (value.load(), 0.5f);
    KavrinAudioProcessor::raiseAtomicMax (value, 0.5f);
    EXPECT_EQ (value.load(), 0.5f);
    KavrinAudioProcessor::raiseAtomicMax (value, 0.75f);
    EXPECT_EQ (value.load(), 0.75f);
    KavrinAudioProcessor::raiseAtomicMax (value, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (value.load(), 0.75f);
}

//==============================================================================
// processBlock.

TEST_F (ProcessorMetering, AudioPassesThroughUnchanged)
{
    p->prepareToPlay (48000.0, 512);
    // Values beyond full scale and negative values must survive bit for bit: metering reads the
    // buffer but does not change it.
    auto buffer = makeBuffer ({ { 0.5f, -1.5f, 0.25f, 2.0f }, { -0.125f, 0.0f, 1.0f, -3.0f } });
    const auto original = buffer;
    process (*p, buffer);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (buffer.getSample (c, i), original.getSample (c, i));
}

TEST_F (ProcessorMetering, EmptyBlockAndInputlessLayoutOnlyClearSurplusOutputs)
{
    struct Row { const char* name; juce::AudioChannelSet in, out; int n; };
    const Row rows[] = {
        { "stereo, n = 0", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 0 },
        { "mono in, stereo out, n = 0", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), 0 },
        { "no input, stereo out", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), 64 },
        { "no input, mono out", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(), 64 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        AnyLayoutProcessor processor;
        setEngineParameters (processor);
        ASSERT_TRUE (setLayout (processor, row.in, row.out));
        processor.prepareToPlay (48000.0, 512);

        // Like a host, the buffer has as many channels as the larger of the input and output
        // counts.
        const auto channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        auto buffer = constantBuffer (std::vector<float> ((size_t) channels, 1.5f), row.n);
        process (processor, buffer);

        for (int c = 0; c < channels; ++c)
        {
            // Channels past the input count are output-only and must be cleared to 0. Input
            // channels keep their 1.5. With n = 0 there is nothing to check.
            const auto expected = c < processor.getTotalNumInputChannels() ? 1.5f : 0.0f;
            for (int i = 0; i < row.n; ++i)
                ASSERT_EQ (buffer.getSample (c, i), expected) << "channel " << c;
        }

        EXPECT_EQ (processor.peakSinceLastReadL.load(), 0.0f);
        EXPECT_EQ (processor.peakSinceLastReadR.load(), 0.0f);
        EXPECT_EQ (processor.peakHoldDisplayL.load(), 0.0f);
        EXPECT_FALSE (processor.clipL.load());
        EXPECT_FALSE (processor.clipR.load());
        // No position is counted either: the input-less rows have 64 samples, but positionSeconds
        // stays at 0.
        EXPECT_EQ (processor.positionSeconds.load(), 0.0);

        // No history point: the newest point is still the zero the prepare left at the end.
        for (auto mode : { waveMode, rmsMode, peakMode })
        {
            // Two points are asked for. The newest is still the zero that prepareToPlay wrote into
            // the ring.
            const auto h = history (processor, mode, 2);
            ASSERT_EQ (h.left.size(), 2);
            EXPECT_EQ (h.left[0], 0.0f);
            EXPECT_EQ (h.right[0], 0.0f);
        }

        // The next real block is the first point: nothing above advanced the index.
        if (processor.getTotalNumInputChannels() > 0)
        {
            processConstant (processor, std::vector<float> ((size_t) channels, 0.25f), 8);
            setParameter (processor, "display_mode", 0.0f);
            juce::Array<float> l, r;
            // Asking for 65536 points returns the whole ring. Index 65535 is the oldest point and
            // must still be zero.
            processor.getDisplayHistory (65536, l, r);
            EXPECT_EQ (l[0], 0.25f);
            EXPECT_EQ (l[65535], 0.0f);
        }
    }
}

TEST_F (ProcessorMetering, MonoInputMirrorsTheLeftChannelAndNeverSetsRightClip)
{
    ASSERT_TRUE (setLayout (*p, juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    p->prepareToPlay (48000.0, 512);

    auto buffer = makeBuffer ({ { 0.2f, -1.25f, 0.6f, 0.1f } });
    process (*p, buffer);

    // The magnitude of -1.25 exceeds the clip threshold on the left. The right channel mirrors the
    // left in peaks, holds and history, but clipR stays false.
    EXPECT_TRUE (p->clipL.load());
    EXPECT_FALSE (p->clipR.load());
    EXPECT_EQ (p->peakSinceLastReadL.load(), 1.25f);
    EXPECT_EQ (p->peakSinceLastReadR.load(), 1.25f);
    EXPECT_EQ (p->peakHoldDisplayL.load(), 1.25f);
    EXPECT_EQ (p->peakHoldDisplayR.load(), 1.25f);

    for (auto mode : { waveMode, rmsMode, peakMode })
    {
        const auto h = history (*p, mode);
        EXPECT_EQ (h.left[0], h.right[0]) << "mode " << mode;
        EXPECT_GT (h.left[0], 0.0f) << "mode " << mode;
    }
    // With 4 samples the wave point is index 2, which holds 0.6.
    EXPECT_EQ (history (*p, waveMode).left[0], 0.6f);
}

TEST_F (ProcessorMetering, OnlyTheFirstTwoOfMoreChannelsAreMeasured)
{
    ASSERT_TRUE (setLayout (*p, juce::AudioChannelSet::discreteChannels (4), juce::AudioChannelSet::discreteChannels (4)));
    ASSERT_EQ (p->getTotalNumInputChannels(), 4);
    p->prepareToPlay (48000.0, 512);

    auto buffer = constantBuffer ({ 0.25f, -0.5f, 2.0f, -3.0f }, 16);
    process (*p, buffer);

    // The peak is the magnitude, so -0.5 reads 0.5. Channels 2 and 3 at 2.0 and -3.0 would have
    // set clip and raised the peaks had they been measured.
    EXPECT_EQ (p->peakSinceLastReadL.load(), 0.25f);
    EXPECT_EQ (p->peakSinceLastReadR.load(), 0.5f);
    EXPECT_FALSE (p->clipL.load());
    EXPECT_FALSE (p->clipR.load());
    EXPECT_EQ (p->peakHoldDisplayL.load(), 0.25f);
    EXPECT_EQ (p->peakHoldDisplayR.load(), 0.5f);

    const auto wave = history (*p, waveMode);
    EXPECT_EQ (wave.left[0], 0.25f);
    // Wave points keep their sign; peak points are magnitudes.
    EXPECT_EQ (wave.right[0], -0.5f);
    const auto peak = history (*p, peakMode);
    EXPECT_EQ (peak.left[0], 0.25f);
    EXPECT_EQ (peak.right[0], 0.5f);

    // The extra channels pass through untouched.
    EXPECT_EQ (buffer.getSample (2, 15), 2.0f);
    EXPECT_EQ (buffer.getSample (3, 15), -3.0f);
}

TEST_F (ProcessorMetering, WavePointIsTheMidBlockSample)
{
    struct Row { int n, expectedIndex; };
    // The index is n / 2 rounded down: for example n = 5 gives 2 and n = 513 gives 256. Samples (i
    // + 1) / 1024 are exact in float and all different, so the value read back identifies the
    // index.
    const Row rows[] = { { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 5, 2 }, { 512, 256 }, { 513, 256 } };

    p->prepareToPlay (48000.0, 512);
    for (const auto& row : rows)
    {
        juce::AudioBuffer<float> buffer (2, row.n);
        for (int i = 0; i < row.n; ++i)
        {
            buffer.setSample (0, i, (float) (i + 1) / 1024.0f);
            buffer.setSample (1, i, -(float) (i + 1) / 1024.0f);
        }
        process (*p, buffer);

        const auto h = history (*p, waveMode);
        EXPECT_EQ (h.left[0], (float) (row.expectedIndex + 1) / 1024.0f) << "n = " << row.n;
        EXPECT_EQ (h.right[0], -(float) (row.expectedIndex + 1) / 1024.0f) << "n = " << row.n;
    }
}

TEST_F (ProcessorMetering, ClipThresholdIsAbove1AndTheFlagsAreSticky)
{
    struct Row { float left, right; bool clipL, clipR; };
    // The threshold lies between 1.00005 and 1.0001. Each row uses a fresh processor, so flags
    // cannot carry over between rows.
    const Row rows[] = {
        { 1.0f, 1.0f, false, false },          // exactly full scale does not clip
        { -1.0f, 1.00005f, false, false },     // below the threshold
        { 1.00005f, -1.00005f, false, false },
        { 1.0001f, 0.0f, true, false },        // at the threshold
        { 0.0f, -1.0001f, false, true },       // magnitude counts
        { 1.5f, 2.0f, true, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.left << " / " << row.right);
        KavrinAudioProcessor processor;
        setEngineParameters (processor);
        processor.prepareToPlay (48000.0, 512);

        auto buffer = makeBuffer ({ { 0.0f, row.left, 0.0f }, { row.right, 0.0f, 0.0f } });
        process (processor, buffer);
        EXPECT_EQ (processor.clipL.load(), row.clipL);
        EXPECT_EQ (processor.clipR.load(), row.clipR);

        // 50 silent blocks of 480 samples are 0.5 s of silence, which does not clear a set flag.
        for (int block = 0; block < 50; ++block)
            processConstant (processor, { 0.0f, 0.0f }, 480);
        EXPECT_EQ (processor.clipL.load(), row.clipL);
        EXPECT_EQ (processor.clipR.load(), row.clipR);
    }
}

TEST_F (ProcessorMetering, StereoLinkJoinsHistoryHoldsAndMeterPeaksButNotTheEnvelopes)
{
    // Left loud (and clipping), right quieter; reference followers run per channel beside it.
    setEngineParameters (*p, 20.0f, 300.0f, 2.0f, true);
    p->prepareToPlay (48000.0, 480);

    const float leftLevel = 1.5f, rightLevel = 0.2f;
    float rmsL = 0.0f, rmsR = 0.0f, peakL = 0.0f, peakR = 0.0f;
    const float dt = 480.0f / 48000.0f;

    for (int block = 0; block < 20; ++block)
    {
        processConstant (*p, { leftLevel, rightLevel }, 480);
        // The reference followers step once per block with dt = 0.01 s, just as the processor
        // does, and each keeps its own state.
        KavrinAudioProcessor::followEnvelope (leftLevel, rmsL, dt, 20.0f, 300.0f);
        KavrinAudioProcessor::followEnvelope (rightLevel, rmsR, dt, 20.0f, 300.0f);
        KavrinAudioProcessor::followRelease (leftLevel, peakL, dt, 300.0f);
        KavrinAudioProcessor::followRelease (rightLevel, peakR, dt, 300.0f);

        const auto rms = history (*p, rmsMode);
        // Linked, both RMS points show the louder left envelope.
        EXPECT_FLOAT_EQ (rms.left[0], rmsL);
        EXPECT_FLOAT_EQ (rms.right[0], rmsL);
        const auto peak = history (*p, peakMode);
        EXPECT_EQ (peak.left[0], leftLevel);
        EXPECT_EQ (peak.right[0], leftLevel);
        const auto wave = history (*p, waveMode);
        // Wave points are not linked: each side keeps its own sample.
        EXPECT_EQ (wave.left[0], leftLevel);
        EXPECT_EQ (wave.right[0], rightLevel);
    }

    EXPECT_EQ (p->peakHoldDisplayL.load(), leftLevel);
    EXPECT_EQ (p->peakHoldDisplayR.load(), leftLevel);
    EXPECT_EQ (p->peakSinceLastReadL.load(), leftLevel);
    EXPECT_EQ (p->peakSinceLastReadR.load(), leftLevel);
    EXPECT_TRUE (p->clipL.load());
    // The right meters show 1.5, but clipR comes from the right channel's own samples, which stay
    // at 0.2.
    EXPECT_FALSE (p->clipR.load());

    // Unlinked, the right channel shows its own envelope at once: its state ran on unlinked.
    setParameter (*p, "stereo_link", 0.0f);
    processConstant (*p, { leftLevel, rightLevel }, 480);
    KavrinAudioProcessor::followEnvelope (rightLevel, rmsR, dt, 20.0f, 300.0f);
    KavrinAudioProcessor::followRelease (rightLevel, peakR, dt, 300.0f);
    EXPECT_FLOAT_EQ (history (*p, rmsMode).right[0], rmsR);
    EXPECT_EQ (history (*p, peakMode).right[0], rightLevel);
    // The right envelope sits near 0.2, far below the left's level of 1.5.
    EXPECT_LT (rmsR, 0.25f);
}

TEST_F (ProcessorMetering, LinkedHoldInputIsTheLouderChannelEvenWhenRightIsLouder)
{
    setEngineParameters (*p, 300.0f, 300.0f, 2.0f, true);
    p->prepareToPlay (48000.0, 480);
    // The linked hold input is the larger magnitude of the two channels, here the 0.7 of the right
    // channel's -0.7.
    processConstant (*p, { 0.1f, -0.7f }, 480);
    EXPECT_EQ (p->peakHoldDisplayL.load(), 0.7f);
    EXPECT_EQ (p->peakHoldDisplayR.load(), 0.7f);
    EXPECT_EQ (p->peakSinceLastReadL.load(), 0.7f);
    EXPECT_EQ (history (*p, peakMode).left[0], 0.7f);
}

TEST_F (ProcessorMetering, HoldStaysForItsTimeThenFallsByTheReleaseFactorPerBlock)
{
    // 375 samples at 48 kHz are 2^-7 s, so the timer counts down exactly to 0 after 256 blocks.
    const int n = 375;
    // 375 / 48000 = 1/128 s. The peak sets the timer to 2 s, 255 silent blocks leave 1/128, and
    // block 256 brings it to 0.
    const float dt = 1.0f / 128.0f;
    const float releaseMs = 300.0f;
    setEngineParameters (*p, 300.0f, releaseMs, 2.0f);
    // Guards that the parameter's range maps the value to exactly 2.0, which the exact countdown
    // needs.
    ASSERT_EQ (p->apvts.getParameter ("hold_time_sec")->convertFrom0to1 (p->apvts.getParameter ("hold_time_sec")->getValue()), 2.0f);
    p->prepareToPlay (48000.0, n);

    processConstant (*p, { 0.9f, -0.9f }, n);
    EXPECT_EQ (p->peakHoldDisplayL.load(), 0.9f);
    EXPECT_EQ (p->peakHoldDisplayR.load(), 0.9f);

    for (int block = 1; block < 256; ++block)
    {
        processConstant (*p, { 0.0f, 0.0f }, n);
        ASSERT_EQ (p->peakHoldDisplayL.load(), 0.9f) << "silent block " << block;
        ASSERT_EQ (p->peakHoldDisplayR.load(), 0.9f) << "silent block " << block;
    }

    // With silent input the hold is multiplied by exp(-(1/128) / 0.3) ≈ 0.974 in each block.
    const auto factor = std::exp (-(double) dt / (releaseMs * 0.001));
    double expected = 0.9;
    for (int block = 256; block < 300; ++block)
    {
        processConstant (*p, { 0.0f, 0.0f }, n);
        expected *= factor;
        ASSERT_NEAR (p->peakHoldDisplayL.load(), expected, 1.0e-6) << "silent block " << block;
        ASSERT_NEAR (p->peakHoldDisplayR.load(), expected, 1.0e-6) << "silent block " << block;
    }
}

TEST_F (ProcessorMetering, HoldTimeIsReadEveryBlock)
{
    // A hold set with 0.5 s keeps its timer, but a later peak takes the new hold time.
    const int n = 375;
    setEngineParameters (*p, 300.0f, 300.0f, 0.5f);
    p->prepareToPlay (48000.0, n);
    // The timer starts at 0.5 s. Changing hold_time_sec afterwards does not lengthen it, so it
    // runs out after 64 blocks of 1/128 s.
    processConstant (*p, { 0.9f, 0.9f }, n);
    setParameter (*p, "hold_time_sec", 1.0f);
    for (int block = 1; block <= 64; ++block)   // 0.5 s
        processConstant (*p, { 0.0f, 0.0f }, n);
    EXPECT_LT (p->peakHoldDisplayL.load(), 0.9f);

    // The new peak takes the new hold of 1 s. 127 silent blocks leave 1/128 s on the timer, and
    // block 128 brings it to 0 and the hold falls.
    processConstant (*p, { 0.95f, 0.95f }, n);
    for (int block = 1; block < 128; ++block)   // just under 1.0 s
        processConstant (*p, { 0.0f, 0.0f }, n);
    EXPECT_EQ (p->peakHoldDisplayL.load(), 0.95f);
    processConstant (*p, { 0.0f, 0.0f }, n);
    EXPECT_LT (p->peakHoldDisplayL.load(), 0.95f);
}

TEST_F (ProcessorMetering, FullScaleSineDrivesRmsWithTheAttackConstantAndPeakAtOnce)
{
    // 1 kHz at 48 kHz: 48 samples a period, ten whole periods in each 480-sample block.
    const int n = 480;
    const float attackMs = 300.0f;
    setEngineParameters (*p, attackMs, 300.0f);
    p->prepareToPlay (48000.0, n);

    juce::AudioBuffer<float> buffer (2, n);
    for (int i = 0; i < n; ++i)
    {
        // sin(2π i / 48) hits exactly 1.0 at i = 12, so the peak reads 1.0 without exceeding the
        // clip threshold.
        const auto x = (float) std::sin (2.0 * pi * i / 48.0);
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }

    // The per-block attack factor, exp(-0.01 / 0.3) ≈ 0.967. The RMS of whole sine periods at full
    // scale is √0.5.
    const auto a = std::exp (-0.01 / (attackMs * 0.001));
    const auto target = std::sqrt (0.5);
    for (int block = 1; block <= 300; ++block)
    {
        // Each block works on a fresh copy, so every block sees the same ten periods.
        auto copy = buffer;
        process (*p, copy);
        // Starting from 0, after k blocks the envelope is target · (1 - a^k). After 300 blocks
        // a^300 = exp(-10) ≈ 4.5e-5, which leaves about 0.7071.
        const auto expected = target * (1.0 - std::pow (a, block));
        const auto rms = history (*p, rmsMode);
        ASSERT_NEAR (rms.left[0], expected, 2.0e-6) << "block " << block;
        ASSERT_NEAR (rms.right[0], expected, 2.0e-6) << "block " << block;
        const auto peak = history (*p, peakMode);
        ASSERT_EQ (peak.left[0], 1.0f) << "block " << block;
    }
    EXPECT_NEAR (history (*p, rmsMode).left[0], 0.7071, 1.0e-4);
    EXPECT_FALSE (p->clipL.load());

    // Silence: the RMS follower falls with the release constant, the peak follower likewise.
    const auto before = history (*p, rmsMode).left[0];
    processConstant (*p, { 0.0f, 0.0f }, n);
    EXPECT_NEAR (history (*p, rmsMode).left[0], before * std::exp (-0.01 / 0.3), 1.0e-6);
    // The peak follower falls from 1.0 by exp(-0.01 / 0.3) ≈ 0.967.
    EXPECT_NEAR (history (*p, peakMode).left[0], std::exp (-0.01 / 0.3), 1.0e-6);
}

TEST_F (ProcessorMetering, AttackTimeIsReadEveryBlock)
{
    setEngineParameters (*p, 500.0f, 300.0f);
    p->prepareToPlay (48000.0, 480);
    processConstant (*p, { 0.5f, 0.5f }, 480);
    const auto slow = history (*p, rmsMode).left[0];
    // 0.5 · (1 - exp(-0.02)) ≈ 0.0099.
    EXPECT_NEAR (slow, 0.5 * (1.0 - std::exp (-0.01 / 0.5)), 1.0e-6);

    setParameter (*p, "attack_ms", 1.0f);
    processConstant (*p, { 0.5f, 0.5f }, 480);
    // With 1 ms the factor is exp(-10), so the envelope all but reaches 0.5 in a single block.
    EXPECT_NEAR (history (*p, rmsMode).left[0], std::exp (-0.01 / 0.001) * (slow - 0.5) + 0.5, 1.0e-6);
}

TEST_F (ProcessorMetering, TransportCountsSamplesWithoutAPlayHead)
{
    p->prepareToPlay (48000.0, 480);
    for (int block = 0; block < 100; ++block)
        processConstant (*p, { 0.0f, 0.0f }, 480);
    // 100 blocks of 480 samples at 48 kHz are 1.0 s.
    EXPECT_DOUBLE_EQ (p->positionSeconds.load(), 1.0);
}

TEST_F (ProcessorMetering, TransportFollowsThePlayHeadAndKeepsItsValueWithoutATime)
{
    FakePlayHead playHead;
    p->prepareToPlay (48000.0, 480);

    for (int block = 0; block < 10; ++block)
        processConstant (*p, { 0.0f, 0.0f }, 480);
    EXPECT_DOUBLE_EQ (p->positionSeconds.load(), 0.1);

    p->setPlayHead (&playHead);
    playHead.reportSeconds (12.5);
    processConstant (*p, { 0.0f, 0.0f }, 480);
    EXPECT_EQ (p->positionSeconds.load(), 12.5);
    // The play head is asked exactly once per block that carries samples.
    EXPECT_EQ (playHead.calls, 1);

    playHead.reportNoTime();
    processConstant (*p, { 0.0f, 0.0f }, 480);
    // A position without a time leaves the published value unchanged, and so does no position at
    // all.
    EXPECT_EQ (p->positionSeconds.load(), 12.5);

    playHead.reportNothing();
    processConstant (*p, { 0.0f, 0.0f }, 480);
    EXPECT_EQ (p->positionSeconds.load(), 12.5);

    // The sample count did not advance while the play head was there.
    p->setPlayHead (nullptr);
    processConstant (*p, { 0.0f, 0.0f }, 480);
    // The sample counter resumes from its own 0.1 s rather than from 12.5: 0.1 + 0.01 = 0.11.
    EXPECT_DOUBLE_EQ (p->positionSeconds.load(), 0.11);

    // An empty block asks nothing of the play head.
    p->setPlayHead (&playHead);
    playHead.reportSeconds (3.0);
    processConstant (*p, { 0.0f, 0.0f }, 0);
    // Three calls came from the three blocks above. The empty block adds none and does not move
    // the position.
    EXPECT_EQ (playHead.calls, 3);
    EXPECT_DOUBLE_EQ (p->positionSeconds.load(), 0.11);
    p->setPlayHead (nullptr);
}

TEST_F (ProcessorMetering, BeforePrepareTheMetersRunAt44100WithoutHistory)
{
    EXPECT_EQ (p->meterSampleRate, 44100.0);
    // 441 samples at the default 44.1 kHz count as 0.01 s. Peaks and holds work before any
    // prepare.
    processConstant (*p, { 0.5f, -0.25f }, 441);
    EXPECT_EQ (p->peakSinceLastReadL.load(), 0.5f);
    EXPECT_EQ (p->peakSinceLastReadR.load(), 0.25f);
    EXPECT_EQ (p->peakHoldDisplayL.load(), 0.5f);
    EXPECT_DOUBLE_EQ (p->positionSeconds.load(), 0.01);

    juce::Array<float> left { 1.0f }, right { 1.0f };
    // The arrays are emptied even though they held a point: there is no history before the first
    // prepare.
    p->getDisplayHistory (10, left, right);
    EXPECT_TRUE (left.isEmpty());
    EXPECT_TRUE (right.isEmpty());
}

TEST (ProcessorLifecycle, PrepareSetsTheMeterSampleRateToAtLeastOne)
{
    struct Row { double rate, expected; };
    // Rates below 1, negative rates and NaN all give a meter rate of 1. Rates of 1 and above are
    // kept as given, 1.5 included.
    const Row rows[] = {
        { 0.0, 1.0 },
        { -48000.0, 1.0 },
        { 0.5, 1.0 },
        { 1.0, 1.0 },
        { std::numeric_limits<double>::quiet_NaN(), 1.0 },
        { 1.5, 1.5 },
        { 48000.0, 48000.0 },
        { 192000.0, 192000.0 },
    };
    KavrinAudioProcessor p;
    for (const auto& row : rows)
    {
        p.prepareToPlay (row.rate, 512);
        EXPECT_EQ (p.meterSampleRate, row.expected) << "rate " << row.rate;
    }

    // At a rate of 1 Hz a block of 3 samples lasts 3 s.
    p.prepareToPlay (0.0, 512);
    processConstant (p, { 0.0f, 0.0f }, 3);
    EXPECT_EQ (p.positionSeconds.load(), 3.0);
}

TEST (ProcessorLifecycle, BlockDurationUsesTheMeterSampleRate)
{
    struct Row { double rate; int n; };
    // Block durations that are exact binary fractions, so that the hold timer counts exactly.
    const Row rows[] = { { 44100.0, 11025 }, { 96000.0, 750 }, { 32000.0, 125 }, { 0.0, 1 } };
    for (const auto& row : rows)
    {
        KavrinAudioProcessor p;
        setEngineParameters (p, 300.0f, 300.0f, 0.5f);
        p.prepareToPlay (row.rate, row.n);
        // dt is computed with the same floor of 1 Hz that prepareToPlay applies.
        const auto dt = (double) row.n / std::max (row.rate, 1.0);

        processConstant (p, { 0.5f, 0.5f }, row.n);
        EXPECT_NEAR (history (p, rmsMode).left[0], 0.5 * (1.0 - std::exp (-dt / 0.3)), 1.0e-6) << row.rate;

        // The hold of 0.5 s runs out after ceil (0.5 / dt) silent blocks.
        const auto blocksToFall = (int) std::ceil (0.5 / dt - 1.0e-9);
        for (int block = 1; block < blocksToFall; ++block)
            processConstant (p, { 0.0f, 0.0f }, row.n);
        EXPECT_EQ (p.peakHoldDisplayL.load(), 0.5f) << row.rate;
        processConstant (p, { 0.0f, 0.0f }, row.n);
        // On the block where the timer runs out, the hold falls from 0.5 toward 0 by exp(-dt /
        // 0.3).
        EXPECT_NEAR (p.peakHoldDisplayL.load(), 0.5 * std::exp (-dt / 0.3), 1.0e-6) << row.rate;
    }
}

TEST (ProcessorLifecycle, SecondPrepareClearsHistoryBallisticsAndPublishedValues)
{
    KavrinAudioProcessor p;
    setEngineParameters (p, 300.0f, 1000.0f, 5.0f);
    p.prepareToPlay (44100.0, 512);
    for (int block = 0; block < 10; ++block)
        processConstant (p, { 1.5f, -1.5f }, 512);
    // The flag is set by hand here only so the next prepare can be shown to clear it.
    p.holdResetRequested = true;

    p.prepareToPlay (96000.0, 64);
    EXPECT_EQ (p.meterSampleRate, 96000.0);
    EXPECT_EQ (p.peakSinceLastReadL.load(), 0.0f);
    EXPECT_EQ (p.peakSinceLastReadR.load(), 0.0f);
    EXPECT_FALSE (p.clipL.load());
    EXPECT_FALSE (p.clipR.load());
    EXPECT_EQ (p.peakHoldDisplayL.load(), 0.0f);
    EXPECT_EQ (p.peakHoldDisplayR.load(), 0.0f);
    EXPECT_EQ (p.positionSeconds.load(), 0.0);
    EXPECT_FALSE (p.holdResetRequested.load());

    for (auto mode : { waveMode, rmsMode, peakMode })
    {
        // A request for 100000 points returns 65536, the size of the ring, and every point must be
        // zero.
        const auto h = history (p, mode, 100000);
        ASSERT_EQ (h.left.size(), 65536);
        for (int i = 0; i < h.left.size(); ++i)
        {
            ASSERT_EQ (h.left[i], 0.0f) << "mode " << mode << " point " << i;
            ASSERT_EQ (h.right[i], 0.0f) << "mode " << mode << " point " << i;
        }
    }

    // Envelopes and holds restarted from zero: a quiet block shows its own level, not a decay.
    processConstant (p, { 0.25f, 0.25f }, 64);
    EXPECT_EQ (p.peakHoldDisplayL.load(), 0.25f);
    EXPECT_EQ (history (p, peakMode).left[0], 0.25f);
    // The RMS rises from zero with the attack constant, so it stays below 0.25 instead of falling
    // from the earlier 1.5.
    EXPECT_LT (history (p, rmsMode).left[0], 0.25f);
    // The counter restarted at 0 and counts 64 samples at the new 96 kHz.
    EXPECT_DOUBLE_EQ (p.positionSeconds.load(), 64.0 / 96000.0);
}
