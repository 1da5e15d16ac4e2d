/*
 * Turns host timing and levels into the waveform display's numbers: how many history points a
 * window needs, which of them to draw, where a level or sample lands vertically, where labels sit,
 * and their texts.
 */
#include "editor/WaveformGeometry.h"

#include <algorithm>
#include <cmath>

namespace WaveformGeometry
{
int maxPoints (double sampleRate, int blockSize, float windowSeconds) noexcept
{
    const auto window = std::max (windowSeconds, 0.05f);
    const auto blocksPerSecond = sampleRate / (double) std::max (1, blockSize);
    const auto points = (int) std::ceil (blocksPerSecond * (double) window) + 2;
    return std::min (points, maxHistoryPoints);
}

float plotWidth (float width) noexcept
{
    return std::max (1.0f, width - plotLeft);
}

// About two points per pixel column, by integer division. 16384 points over a 760 pixel plot:
// 16384 / 1520 gives a step of 10.
int decimationStep (int numPoints, float plotWidth) noexcept
{
    return std::max (1, numPoints / std::max (2, (int) (plotWidth * 2.0f)));
}

void decimationIndices (int numPoints, float plotWidth, juce::Array<int>& indices)
{
    indices.clearQuick();
    if (numPoints <= 0)
        return;

    const auto step = decimationStep (numPoints, plotWidth);
    indices.ensureStorageAllocated (numPoints / step + 2);

    for (int i = 0; i < numPoints; i += step)
        indices.add (i);

    // With 11 points and a step of 3 the loop yields 0, 3, 6, 9, and 10 is added here. The
    // reserved numPoints / step + 2 entries leave room for it.
    if ((numPoints - 1) % step != 0)
        indices.add (numPoints - 1);
}

float dbToY (float db, float floorDb, float ceilingDb, float height) noexcept
{
    // The tiny span keeps a ceiling at or below the floor from dividing by zero.
    const auto span = std::max (ceilingDb - floorDb, 0.000001f);
    return (1.0f - std::clamp ((db - floorDb) / span, 0.0f, 1.0f)) * height;
}

float sampleToY (float sample, float height) noexcept
{
    return (0.5f - std::clamp (sample, -1.0f, 1.0f) * 0.5f) * height;
}

float levelToDb (float value) noexcept
{
    return 20.0f * std::log10 (std::max (0.000001f, std::abs (value)));
}

float holdDb (float hold) noexcept
{
    return std::clamp (levelToDb (hold), -120.0f, 12.0f);
}

namespace
{
int clampedTop (long rounded, float height, int boxHeight) noexcept
{
    // A box taller than the component gets a top of 0, because the lowest top is never below 0.
    if (rounded < 0)
        return 0;
    return (int) std::min (rounded, (long) std::max (0, (int) height - boxHeight));
}
} // namespace

int labelTop (float lineY, float height) noexcept
{
    return clampedTop (std::lround (lineY - 7.0f), height, labelHeight);
}

int vuLabelTop (float lineY, float height) noexcept
{
    return clampedTop (std::lround (lineY) - 30, height, vuLabelHeight);
}

juce::String headroomText (float headroomDb)
{
    return juce::String (headroomDb) + "dBFS";
}

juce::String leftHoldText (float db)
{
    return "L " + juce::String (std::max (db, -99.9f), 1);
}

juce::String rightHoldText (float db)
{
    return "R " + juce::String (std::max (db, -99.9f), 1) + " dB";
}
} // namespace WaveformGeometry
