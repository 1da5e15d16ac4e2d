#pragma once

#include <juce_core/juce_core.h>

// The arithmetic of the waveform display, kept apart from the drawing so that it can be checked
// without painting.
namespace WaveformGeometry
{
/** Left edge of the plot; the grid labels sit in the column to its left. */
constexpr float plotLeft = 40.0f;
/** Largest number of history points one paint asks for. */
constexpr int maxHistoryPoints = 16384;
/** Height of a grid or peak-hold label box, and of a VU 0 label box. */
constexpr int labelHeight = 14;
constexpr int vuLabelHeight = 26;

/** Points that cover the window plus two: one history point is written per audio block.
    Capped at maxHistoryPoints. A sample rate of 0 (not prepared yet) gives 2. */
int maxPoints (double sampleRate, int blockSize, float windowSeconds) noexcept;

/** Plot width for a component width: at least 1. */
float plotWidth (float width) noexcept;

/** Index step of the decimation: about two points per pixel column, at least 1. */
int decimationStep (int numPoints, float plotWidth) noexcept;

/** The indices drawn: 0, step, 2 step, ... below numPoints, then numPoints - 1 when it is not
    already among them. Empty for no points. The array's storage is reused. */
void decimationIndices (int numPoints, float plotWidth, juce::Array<int>& indices);

/** Level to y: floor at the bottom edge, ceiling at the top, levels outside stick to the edge. */
float dbToY (float db, float floorDb, float ceilingDb, float height) noexcept;

/** Sample to y: +1 at the top edge, -1 at the bottom, 0 in the middle; clipped to +-1. */
float sampleToY (float sample, float height) noexcept;

/** Linear magnitude to dBFS, with magnitudes below 1e-6 raised to 1e-6 (-120 dBFS). */
float levelToDb (float value) noexcept;

/** A peak hold in dBFS as drawn: levelToDb clamped to -120 .. +12. */
float holdDb (float hold) noexcept;

/** Top of a 14 pixel label centred on a line at y, kept inside the component. */
int labelTop (float lineY, float height) noexcept;

/** Top of the two 26 pixel VU 0 labels above the line at y, kept inside the component. */
int vuLabelTop (float lineY, float height) noexcept;

/** "-18dBFS", "-14.5dBFS": the headroom in the general number form. */
juce::String headroomText (float headroomDb);

/** "L -6.0" and "R -6.0 dB": one decimal, nothing below -99.9. */
juce::String leftHoldText (float db);
juce::String rightHoldText (float db);
} // namespace WaveformGeometry
