#pragma once

#include <gtest/gtest.h>

#include "engine/KavrinAudioProcessor.h"
#include "kit/KitTestSupport.h"

#include <functional>

namespace wavetest
{
inline void setParameter (KavrinAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// As a host does: the rate and block size the processor reports, then prepareToPlay.
inline void prepare (KavrinAudioProcessor& p, double sampleRate, int blockSize)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

// Runs numBlocks blocks through the processor; signal (channel, frame index from the first
// block) gives each sample.
inline void feed (KavrinAudioProcessor& p, int numBlocks, const std::function<float (int, int)>& signal,
                  int firstFrame = 0)
{
    const auto blockSize = juce::jmax (1, p.getBlockSize());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, signal (ch, firstFrame + b * blockSize + i));
        p.processBlock (buffer, midi);
    }
}

inline void feedConstant (KavrinAudioProcessor& p, int numBlocks, float left, float right)
{
    feed (p, numBlocks, [=] (int ch, int) { return ch == 0 ? left : right; });
}
} // namespace wavetest
