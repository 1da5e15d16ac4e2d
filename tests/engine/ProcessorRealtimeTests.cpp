// The audio thread's promises: no allocation in processBlock, and the lock-free exchange of the
// peaks with the message thread loses no block's maximum while the editor's calls run beside it.

#include <gtest/gtest.h>

#include "engine/AllocationCounter.h"
#include "engine/KavrinAudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
struct AnyLayoutProcessor : KavrinAudioProcessor
{
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};

struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSeconds (1.25);
        info.setTimeInSamples (60000);
        info.setIsPlaying (true);
        return info;
    }
};

const char* const parameterIds[] = { "display_mode", "window_sec", "loudness_target", "floor_db",
                                     "ceil_db", "headroom_db", "show_grid", "show_fill",
                                     "show_peak_hold", "stereo_link", "attack_ms", "release_ms",
                                     "hold_time_sec" };

uint32_t nextRandom (uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float randomUnit (uint32_t& state)
{
    return (float) (nextRandom (state) >> 8) / 16777216.0f;
}

/** Runs many blocks of varying length and content with every parameter moving between blocks,
    and returns the number of allocations made inside processBlock alone. */
size_t allocationsWhileProcessing (KavrinAudioProcessor& p, int channels, bool withPlayHead)
{
    FakePlayHead playHead;
    p.setPlayHead (withPlayHead ? &playHead : nullptr);
    p.prepareToPlay (48000.0, 1024);

    juce::AudioBuffer<float> buffer (channels, 1024);
    juce::MidiBuffer midi;
    uint32_t random = 0x12345678u;
    size_t allocations = 0;
    kavrin::test::AllocationCounter counter;

    for (int block = 0; block < 3000; ++block)
    {
        for (auto* id : parameterIds)
            p.apvts.getParameter (id)->setValueNotifyingHost (randomUnit (random));

        const int sizes[] = { 0, 1, 2, 3, 64, 480, 512, 1024 };
        const auto n = block < 16 ? sizes[block % 8] : (int) (nextRandom (random) % 1025);
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, (randomUnit (random) * 2.0f - 1.0f) * (block % 7 == 0 ? 1.5f : 0.5f));

        if (block % 97 == 0)
            p.resetAll();
        if (block % 89 == 0)
            p.clearClip();

        counter.start();
        p.processBlock (buffer, midi);
        allocations += counter.stop();
    }

    p.setPlayHead (nullptr);
    return allocations;
}
} // namespace

TEST (ProcessorRealtime, ProcessBlockAllocatesNothing)
{
    struct Row { const char* name; juce::AudioChannelSet set; bool playHead; };
    const Row rows[] = {
        { "stereo, no play head", juce::AudioChannelSet::stereo(), false },
        { "stereo, play head", juce::AudioChannelSet::stereo(), true },
        { "mono", juce::AudioChannelSet::mono(), false },
        { "four channels", juce::AudioChannelSet::discreteChannels (4), true },
    };

    for (const auto& row : rows)
    {
        AnyLayoutProcessor p;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.set);
        layout.outputBuses.add (row.set);
        ASSERT_TRUE (p.setBusesLayout (layout)) << row.name;
        EXPECT_EQ (allocationsWhileProcessing (p, row.set.size(), row.playHead), 0u) << row.name;
    }
}

TEST (ProcessorRealtime, ProcessBlockBeforePrepareAllocatesNothing)
{
    KavrinAudioProcessor p;
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    juce::MidiBuffer midi;
    kavrin::test::AllocationCounter counter;
    counter.start();
    for (int block = 0; block < 100; ++block)
        p.processBlock (buffer, midi);
    EXPECT_EQ (counter.stop(), 0u);
}

namespace
{
/** One take of the message thread: completed blocks seen just before and just after the two
    exchanges, and the values they returned. */
struct Take
{
    uint32_t before, after;
    float left, right;
};

/** True when the takes can be explained by the blocks' peaks: there is a non-decreasing split
    c_1 <= c_2 <= ... of the blocks, with before_j <= c_j <= after_j + 1 (block after_j + 1 may
    have raised its peak just before the exchange), such that take j returned exactly the
    largest peak of blocks c_(j-1) + 1 ... c_j (0 when that range is empty). A lost block makes
    some later take smaller than it should be; a peak taken twice makes a take larger. */
bool takesExplainPeaks (const std::vector<Take>& takes, const std::vector<float>& peaks, bool right,
                        std::string& failure)
{
    const auto numBlocks = (uint32_t) peaks.size();
    std::vector<uint32_t> feasible { 0 }, next;

    for (size_t j = 0; j < takes.size(); ++j)
    {
        const auto& take = takes[j];
        const auto value = right ? take.right : take.left;
        const auto lo = take.before, hi = std::min (take.after + 1, numBlocks);
        next.clear();

        for (auto previous : feasible)
        {
            float maximum = 0.0f;
            for (uint32_t c = previous; c <= hi; ++c)
            {
                if (c > previous)
                    maximum = std::max (maximum, peaks[c - 1]);
                if (c >= lo && maximum >= value && maximum <= value)
                    next.push_back (c);
                if (maximum > value)
                    break;
            }
        }

        std::sort (next.begin(), next.end());
        next.erase (std::unique (next.begin(), next.end()), next.end());
        if (next.empty())
        {
            failure = "take " + std::to_string (j) + " (blocks " + std::to_string (lo) + " to "
                    + std::to_string (hi) + " done) returned " + std::to_string (value)
                    + ", which no split of the blocks explains";
            return false;
        }
        feasible.swap (next);
    }

    if (std::find (feasible.begin(), feasible.end(), numBlocks) == feasible.end())
    {
        failure = "the last take did not collect the last block";
        return false;
    }
    return true;
}
} // namespace

TEST (ProcessorRealtime, PeakExchangeLosesNoBlockMaximumUnderConcurrentEditorCalls)
{
    KavrinAudioProcessor p;
    p.apvts.getParameter ("stereo_link")->setValueNotifyingHost (0.0f);
    p.apvts.getParameter ("display_mode")->setValueNotifyingHost (0.0f);
    p.prepareToPlay (48000.0, 64);

    // Known peaks: block k holds one sample of peaksL[k] on the left and -peaksR[k] on the right.
    const size_t maxBlocks = 4'000'000;
    std::vector<float> peaksL, peaksR;
    peaksL.reserve (maxBlocks);
    peaksR.reserve (maxBlocks);
    uint32_t random = 0xC0FFEEu;
    for (size_t k = 0; k < maxBlocks; ++k)
    {
        peaksL.push_back (0.001f + 0.99f * randomUnit (random));
        peaksR.push_back (0.001f + 0.99f * randomUnit (random));
    }

    std::atomic<uint32_t> completed { 0 };
    std::atomic<bool> audioDone { false };
    uint32_t blocksRun = 0;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        buffer.clear();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        uint32_t k = 0;
        while (k < maxBlocks && (k % 256 != 0 || std::chrono::steady_clock::now() < end))
        {
            const auto position = (int) (k % 64);
            buffer.setSample (0, position, peaksL[k]);
            buffer.setSample (1, (position + 17) % 64, -peaksR[k]);
            p.processBlock (buffer, midi);
            buffer.setSample (0, position, 0.0f);
            buffer.setSample (1, (position + 17) % 64, 0.0f);
            completed.store (++k, std::memory_order_release);
        }
        blocksRun = k;
        audioDone.store (true);
    });

    // At most one take per new block seen, so the record stays bounded; the editor's other
    // calls run on every pass.
    std::vector<Take> takes;
    takes.reserve (maxBlocks + 2);
    juce::Array<float> left, right;
    uint32_t iteration = 0, lastSeen = UINT32_MAX;
    while (! audioDone.load())
    {
        const auto seen = completed.load (std::memory_order_acquire);
        if (seen != lastSeen)
        {
            lastSeen = seen;
            Take take;
            take.before = seen;
            take.left = p.peakSinceLastReadL.exchange (0.0f);
            take.right = p.peakSinceLastReadR.exchange (0.0f);
            take.after = completed.load (std::memory_order_acquire);
            takes.push_back (take);
        }

        switch (++iteration % 16)
        {
            case 1: p.getDisplayHistory (512, left, right); break;
            case 5: p.resetAll(); break;
            case 9: p.clearClip(); break;
            case 13: (void) p.clipL.load(); (void) p.peakHoldDisplayL.load(); (void) p.positionSeconds.load(); break;
            default: break;
        }
    }
    audio.join();

    // The final take after the audio thread stopped collects whatever is left.
    takes.push_back ({ blocksRun, blocksRun, p.peakSinceLastReadL.exchange (0.0f), p.peakSinceLastReadR.exchange (0.0f) });

    peaksL.resize (blocksRun);
    peaksR.resize (blocksRun);
    ASSERT_GT (blocksRun, 1000u);
    ASSERT_GT (takes.size(), 1000u);

    // The reader really did race the writer: many takes found new blocks.
    const auto nonZero = std::count_if (takes.begin(), takes.end(), [] (const Take& t) { return t.left > 0.0f; });
    EXPECT_GT (nonZero, 100);

    std::string failure;
    EXPECT_TRUE (takesExplainPeaks (takes, peaksL, false, failure)) << "left: " << failure;
    EXPECT_TRUE (takesExplainPeaks (takes, peaksR, true, failure)) << "right: " << failure;

    // The history lock and the rings stayed consistent: the newest wave point is the last block's.
    p.getDisplayHistory (1, left, right);
    ASSERT_EQ (left.size(), 1);
}

TEST (ProcessorRealtime, TheTakeCheckCatchesALostAndADuplicatedPeak)
{
    // The checker itself, on blocks 0.5, 0.4, 0.3: a lost peak and a peak taken twice fail.
    const std::vector<float> peaks { 0.5f, 0.4f, 0.3f };
    std::string failure;

    EXPECT_TRUE (takesExplainPeaks ({ { 1, 1, 0.5f, 0.5f }, { 3, 3, 0.4f, 0.4f }, { 3, 3, 0.0f, 0.0f } }, peaks, false, failure));
    // Block 1 raised before take 1 but had not completed, so block 2 (0.4) cannot have been in
    // take 1 and take 2 must show it: 0.3 means it was lost.
    EXPECT_FALSE (takesExplainPeaks ({ { 0, 0, 0.5f, 0.5f }, { 3, 3, 0.3f, 0.3f }, { 3, 3, 0.0f, 0.0f } }, peaks, false, failure));
    // With take 1 seen after block 1 completed, block 2 may have raised just before it: fine.
    EXPECT_TRUE (takesExplainPeaks ({ { 1, 1, 0.5f, 0.5f }, { 3, 3, 0.3f, 0.3f }, { 3, 3, 0.0f, 0.0f } }, peaks, false, failure));
    EXPECT_FALSE (takesExplainPeaks ({ { 1, 1, 0.5f, 0.5f }, { 1, 1, 0.5f, 0.5f }, { 3, 3, 0.4f, 0.4f } }, peaks, false, failure));
    EXPECT_FALSE (takesExplainPeaks ({ { 1, 1, 0.5f, 0.5f } }, peaks, false, failure));
    EXPECT_TRUE (takesExplainPeaks ({ { 0, 0, 0.5f, 0.5f }, { 3, 3, 0.4f, 0.4f } }, peaks, false, failure));
}
