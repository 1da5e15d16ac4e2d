// The waveform display: its arithmetic as tables, and its drawing painted into an image of the
// size the editor gives it.

#include <gtest/gtest.h>

#include "editor/KavrinWaveformDisplay.h"
#include "editor/WaveformGeometry.h"
#include "WaveformTestSupport.h"
#include "kit/VeltharonTheme.h"

#include <BinaryData.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace WaveformGeometry;
using kittest::areaHasInk;
using kittest::distance;

namespace
{
constexpr int width = 540;
constexpr int height = 532;
constexpr float h = (float) height;

const juce::Colour leftColour { 0xff378add };
const juce::Colour rightColour { 0xff5ba8e0 };
const juce::Colour leftHoldColour { 0xffff5555 };
const juce::Colour rightHoldColour { 0xffff8888 };
const juce::Colour vuColour { 0xffc8922a };

//==============================================================================
struct MaxPointsCase
{
    double sampleRate;
    int blockSize;
    float window;
    int expected;
};

TEST (WaveformGeometry, MaxPointsCoversTheWindowPlusTwoUpToTheCap)
{
    const MaxPointsCase cases[] = {
        { 48000.0, 512, 2.0f, 190 },       // ceil (187.5) + 2
        { 48000.0, 64, 30.0f, 16384 },     // 22502 asked
        { 48000.0, 64, 0.5f, 377 },
        { 44100.0, 512, 30.0f, 2586 },     // ceil (2583.98) + 2
        { 48000.0, 512, 0.01f, 7 },        // window raised to 0.05 s: ceil (4.6875) + 2
        { 0.0, 0, 2.0f, 2 },               // not prepared yet
        { 48000.0, 0, 1.0f, 16384 },       // block size taken as at least 1
    };

    for (const auto& c : cases)
        EXPECT_EQ (maxPoints (c.sampleRate, c.blockSize, c.window), c.expected)
            << c.sampleRate << " Hz, " << c.blockSize << " samples, " << c.window << " s";
}

TEST (WaveformGeometry, DecimationKeepsAboutTwoPointsPerColumnAndBothEnds)
{
    struct Case
    {
        int n;
        float plotWidth;
        int step;
        int count;
        int secondLast, last;
    };

    const Case cases[] = {
        { 16384, 500.0f, 16, 1025, 16368, 16383 },
        { 1000, 500.0f, 1, 1000, 998, 999 },
        { 2001, 500.0f, 2, 1001, 1998, 2000 },   // the last index is already a multiple of step
        { 2002, 500.0f, 2, 1002, 2000, 2001 },
        { 190, 1.0f, 95, 3, 95, 189 },           // a 1 pixel plot still takes two columns' worth
        { 191, 1.0f, 95, 3, 95, 190 },
        { 2, 500.0f, 1, 2, 0, 1 },
    };

    juce::Array<int> indices;
    for (const auto& c : cases)
    {
        EXPECT_EQ (decimationStep (c.n, c.plotWidth), c.step) << c.n;
        decimationIndices (c.n, c.plotWidth, indices);
        ASSERT_EQ (indices.size(), c.count) << c.n;
        EXPECT_EQ (indices.getFirst(), 0) << c.n;
        EXPECT_EQ (indices.getLast(), c.n - 1) << c.n;
        if (c.count > 2)
        {
            EXPECT_EQ (indices[indices.size() - 2], c.secondLast) << c.n;
        }
    }

    decimationIndices (0, 500.0f, indices);
    EXPECT_TRUE (indices.isEmpty());
    decimationIndices (1, 500.0f, indices);
    EXPECT_EQ (indices, juce::Array<int> { 0 });
}

TEST (WaveformGeometry, PlotWidthIsAtLeastOne)
{
    EXPECT_FLOAT_EQ (plotWidth (540.0f), 500.0f);
    EXPECT_FLOAT_EQ (plotWidth (40.5f), 1.0f);
    EXPECT_FLOAT_EQ (plotWidth (10.0f), 1.0f);
}

TEST (WaveformGeometry, LevelsMapFromFloorAtTheBottomToCeilingAtTheTop)
{
    struct Case
    {
        float db, floorDb, ceilingDb, expected;
    };

    const Case cases[] = {
        { -60.0f, -60.0f, 6.0f, h },
        { 6.0f, -60.0f, 6.0f, 0.0f },
        { -27.0f, -60.0f, 6.0f, h / 2.0f },
        { -120.0f, -60.0f, 6.0f, h },       // below the floor: bottom edge
        { 12.0f, -60.0f, 6.0f, 0.0f },      // above the ceiling: top edge
        { -18.0f, -120.0f, 12.0f, h * 30.0f / 132.0f },
        { -6.0f, -6.0f, -6.0f, h },         // no span: the floor wins, no division by zero
        { -5.0f, -6.0f, -6.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (dbToY (c.db, c.floorDb, c.ceilingDb, h), c.expected, 1e-3f)
            << c.db << " in " << c.floorDb << " .. " << c.ceilingDb;
}

TEST (WaveformGeometry, SamplesMapFromPlusOneAtTheTopToMinusOneAtTheBottomAndClip)
{
    const std::pair<float, float> cases[] = {
        { 1.0f, 0.0f }, { -1.0f, h }, { 0.0f, h / 2.0f }, { 0.5f, h / 4.0f }, { 1.5f, 0.0f }, { -3.0f, h },
    };

    for (const auto& [sample, expected] : cases)
        EXPECT_FLOAT_EQ (sampleToY (sample, h), expected) << sample;
}

TEST (WaveformGeometry, LevelsAndHoldsInDecibels)
{
    EXPECT_FLOAT_EQ (levelToDb (0.0f), -120.0f);
    EXPECT_FLOAT_EQ (levelToDb (-1.0f), 0.0f);
    EXPECT_NEAR (levelToDb (0.5f), -6.0206f, 1e-4f);
    EXPECT_FLOAT_EQ (holdDb (0.0f), -120.0f);
    EXPECT_FLOAT_EQ (holdDb (10.0f), 12.0f);   // +20 dBFS is drawn at +12
    EXPECT_FLOAT_EQ (holdDb (1.0f), 0.0f);
}

TEST (WaveformGeometry, LabelTopsStayInsideTheComponent)
{
    struct Case
    {
        float lineY, height;
        int label, vuLabel;
    };

    const Case cases[] = {
        { 0.0f, h, 0, 0 },                  // a line at the very top: the labels start at 0
        { 100.0f, h, 93, 70 },
        { 100.4f, h, 93, 70 },
        { 100.6f, h, 94, 71 },
        { 6.4f, h, 0, 0 },                  // lround (-0.6) is -1: clamped
        { h, h, 518, 502 },                 // bottom edge: box bottom on the edge, VU labels above
        { 520.0f, h, 513, 490 },
        { 525.5f, 532.9f, 518, 496 },       // the limit uses the truncated height
        { 5.0f, 10.0f, 0, 0 },              // a component lower than the box
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (labelTop (c.lineY, c.height), c.label) << c.lineY << " in " << c.height;
        EXPECT_EQ (vuLabelTop (c.lineY, c.height), c.vuLabel) << c.lineY << " in " << c.height;
    }
}

TEST (WaveformGeometry, LabelTexts)
{
    EXPECT_EQ (headroomText (-18.0f), "-18dBFS");
    EXPECT_EQ (headroomText (-14.5f), "-14.5dBFS");
    EXPECT_EQ (headroomText (-14.3f), "-14.3dBFS");
    EXPECT_EQ (headroomText (0.0f), "0dBFS");
    EXPECT_EQ (leftHoldText (-6.0206f), "L -6.0");
    EXPECT_EQ (leftHoldText (-120.0f), "L -99.9");
    EXPECT_EQ (rightHoldText (-120.0f), "R -99.9 dB");
    EXPECT_EQ (rightHoldText (12.0f), "R 12.0 dB");
    EXPECT_EQ (rightHoldText (0.0f), "R 0.0 dB");
}
} // namespace

//==============================================================================
namespace
{
// A processor at 48 kHz with 512-sample blocks (190 points for the default 2 s window) and a
// display over it at the editor's size.
class WaveformDisplayPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<KavrinAudioProcessor>();
        wavetest::setParameter (*processor, "attack_ms", 1.0f);
        wavetest::setParameter (*processor, "stereo_link", 0.0f);
        display = std::make_unique<KavrinWaveformDisplay> (*processor);
        display->setBounds (0, 0, width, height);
    }

    void prepared()
    {
        wavetest::prepare (*processor, 48000.0, 512);
    }

    void set (const char* id, float value)
    {
        wavetest::setParameter (*processor, id, value);
    }

    juce::Image paint()
    {
        return kittest::paintComponent (*display);
    }

    float y (float db) const
    {
        return dbToY (db, floorDb(), ceilingDb(), h);
    }

    float floorDb() const { return processor->apvts.getRawParameterValue ("floor_db")->load(); }
    float ceilingDb() const { return processor->apvts.getRawParameterValue ("ceil_db")->load(); }

    std::unique_ptr<KavrinAudioProcessor> processor;
    std::unique_ptr<KavrinWaveformDisplay> display;
};

// The background is a vertical gradient, so a row without drawing is one colour.
juce::Colour backgroundAt (int row);

bool rowIsPlain (const juce::Image& image, int row, int fromX = 0, int toX = width)
{
    const auto reference = backgroundAt (row);
    for (int x = fromX; x < toX; ++x)
        if (distance (image.getPixelAt (x, row), reference) > 2)
            return false;
    return true;
}

// Rows of the plot column x that differ between two paints.
std::vector<int> differingRows (const juce::Image& a, const juce::Image& b, int x)
{
    std::vector<int> rows;
    for (int row = 0; row < height; ++row)
        if (distance (a.getPixelAt (x, row), b.getPixelAt (x, row)) > 1)
            rows.push_back (row);
    return rows;
}

bool rowsNear (const std::vector<int>& rows, float lineY)
{
    for (auto row : rows)
        if (std::abs ((float) row + 0.5f - lineY) <= 1.5f)
            return true;
    return false;
}

// The bare background: a display in WAVE mode over a processor that was never prepared draws
// nothing but the gradient and the legend at the bottom left.
const juce::Image& bareBackground()
{
    static const juce::Image image = []
    {
        KavrinAudioProcessor processor;
        wavetest::setParameter (processor, "display_mode", 0.0f);
        KavrinWaveformDisplay display (processor);
        display.setBounds (0, 0, width, height);
        return kittest::paintComponent (display);
    }();
    return image;
}

juce::Colour backgroundAt (int row)
{
    return bareBackground().getPixelAt (width - 1, row);
}

juce::Colour blend (juce::Colour background, juce::Colour ink, float alpha)
{
    return background.overlaidWith (ink.withAlpha (alpha));
}

bool hasInk (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int row = area.getY(); row < area.getBottom(); ++row)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (distance (image.getPixelAt (x, row), backgroundAt (row)) > 30)
                return true;
    return false;
}
} // namespace

TEST_F (WaveformDisplayPaint, BackgroundRunsFromTopColourToBottomColour)
{
    set ("display_mode", 0.0f);
    const auto image = paint();
    EXPECT_TRUE (kittest::pixelIs (image, 300, 0, juce::Colour (0xff101216), 1));
    EXPECT_TRUE (kittest::pixelIs (image, 300, height - 1, juce::Colour (0xff0a0a0b), 1));
    EXPECT_TRUE (display->isOpaque());
}

TEST_F (WaveformDisplayPaint, GridLinesAtEachLevelWithTheZeroLineStronger)
{
    set ("show_peak_hold", 0.0f);
    const auto withGrid = paint();
    set ("show_grid", 0.0f);
    const auto withoutGrid = paint();

    const auto rows = differingRows (withGrid, withoutGrid, 300);
    for (auto level : { -60.0f, -36.0f, -18.0f, -12.0f, -6.0f, 0.0f, 6.0f })
        EXPECT_TRUE (rowsNear (rows, y (level))) << level;
    for (auto row : rows)
    {
        bool nearALevel = false;
        for (auto level : { -60.0f, -36.0f, -18.0f, -12.0f, -6.0f, 0.0f, 6.0f })
            nearALevel = nearALevel || std::abs ((float) row + 0.5f - y (level)) <= 1.5f;
        EXPECT_TRUE (nearALevel) << "row " << row;
    }

    // The lines run from the plot's left edge.
    const auto row36 = (int) y (-36.0f);
    EXPECT_NE (withGrid.getPixelAt (41, row36), withoutGrid.getPixelAt (41, row36));

    // The 0 dB line is stronger than the -36 line, which is a faint accent blue.
    const auto row0 = (int) y (0.0f);
    EXPECT_GT (distance (withGrid.getPixelAt (300, row0), withoutGrid.getPixelAt (300, row0)),
               2 * distance (withGrid.getPixelAt (300, row36), withoutGrid.getPixelAt (300, row36)));
    const auto faint = withGrid.getPixelAt (300, row36);
    EXPECT_GT (faint.getBlue() - faint.getRed(), withoutGrid.getPixelAt (300, row36).getBlue()
                                                     - withoutGrid.getPixelAt (300, row36).getRed());

    // Labels right-aligned in the column left of the plot, ending before x = 40.
    const std::pair<float, juce::uint32> labels[] = { { -60.0f, 0xff4d6478 }, { -36.0f, 0xff4d6478 },
                                                      { -18.0f, 0xff4d6478 }, { -6.0f, 0xff4d6478 },
                                                      { 0.0f, 0xff7b9db8 },   { 6.0f, 0xff4d6478 } };
    for (const auto& [level, colour] : labels)
    {
        const auto top = labelTop (y (level), h);
        EXPECT_TRUE (areaHasInk (withGrid, { 0, top, 40, 14 }, backgroundAt (top + 7), juce::Colour (colour)))
            << level;
        EXPECT_FALSE (hasInk (withoutGrid, { 0, top, 40, 14 })) << level;
    }
}

TEST_F (WaveformDisplayPaint, GridLevelsOutsideTheRangeAreLeftOutWithTheirLabels)
{
    set ("floor_db", -20.0f);
    set ("ceil_db", 3.0f);
    set ("show_peak_hold", 0.0f);
    const auto image = paint();

    // -60 and -36 would sit on the bottom edge and +6 on the top edge.
    EXPECT_FALSE (hasInk (image, { 0, 0, 40, 14 }));
    EXPECT_FALSE (hasInk (image, { 0, height - 14, 40, 14 }));
    EXPECT_TRUE (rowIsPlain (image, 0, 40));
    EXPECT_TRUE (rowIsPlain (image, height - 1, 80));

    for (auto level : { -18.0f, -12.0f, -6.0f, 0.0f })
        EXPECT_TRUE (hasInk (image, { 0, labelTop (y (level), h), 40, 14 })) << level;
}

TEST_F (WaveformDisplayPaint, VuZeroIsADashedLineAtTheHeadroomWithItsTwoLabels)
{
    set ("show_grid", 0.0f);
    set ("show_peak_hold", 0.0f);
    set ("headroom_db", -14.5f);
    const auto image = paint();

    const auto lineY = y (-14.5f);
    const auto row = (int) lineY;
    const auto ink = blend (backgroundAt (row), vuColour, 0.9f);
    EXPECT_TRUE (areaHasInk (image, { 41, row - 1, 4, 3 }, backgroundAt (row), ink));
    EXPECT_TRUE (areaHasInk (image, { 51, row - 1, 4, 3 }, backgroundAt (row), ink));
    EXPECT_FALSE (hasInk (image, { 47, row - 1, 2, 3 }));       // the first gap: x 46 .. 50
    EXPECT_FALSE (hasInk (image, { 30, row - 1, 9, 3 }));       // nothing left of the plot

    const auto top = vuLabelTop (lineY, h);
    EXPECT_TRUE (areaHasInk (image, { 42, top, 40, 26 }, backgroundAt (top + 13), vuColour));
    EXPECT_TRUE (areaHasInk (image, { 440, top, 93, 26 }, backgroundAt (top + 13), vuColour));
    EXPECT_FALSE (hasInk (image, { 533, top, 7, row - top - 2 }));   // right-aligned, 7 px in
}

TEST_F (WaveformDisplayPaint, VuZeroOutsideTheRangeSticksToTheNearerEdgeWithItsLabelsInside)
{
    set ("show_grid", 0.0f);
    set ("show_peak_hold", 0.0f);
    set ("floor_db", -20.0f);
    set ("headroom_db", -24.0f);
    const auto image = paint();

    const auto ink = blend (backgroundAt (height - 1), vuColour, 0.9f);
    EXPECT_TRUE (areaHasInk (image, { 41, height - 2, 4, 2 }, backgroundAt (height - 1), ink));
    EXPECT_TRUE (hasInk (image, { 42, height - 30, 40, 26 }));
    EXPECT_TRUE (hasInk (image, { 440, height - 30, 93, 26 }));
}

TEST_F (WaveformDisplayPaint, ZeroDbfsLineIsWhiteAndAlwaysDrawn)
{
    set ("show_grid", 0.0f);
    set ("show_peak_hold", 0.0f);
    const auto image = paint();
    set ("display_mode", 0.0f);
    const auto wave = paint();

    const auto row = (int) y (0.0f);
    const auto rows = differingRows (image, wave, 300);
    EXPECT_TRUE (rowsNear (rows, y (0.0f)));
    const auto pixel = image.getPixelAt (300, row);
    EXPECT_LT (std::abs (pixel.getRed() - pixel.getBlue()), 12);   // grey, not blue
    EXPECT_GT (pixel.getRed(), 50);
}

TEST_F (WaveformDisplayPaint, PeakHoldLinesAndLabelsInTheHoldColours)
{
    set ("show_grid", 0.0f);
    processor->peakHoldDisplayL.store (0.5f);    // -6.0 dBFS
    processor->peakHoldDisplayR.store (0.0f);    // -120: bottom edge, labelled -99.9
    const auto image = paint();

    const auto rowL = (int) y (-6.0206f);
    EXPECT_TRUE (areaHasInk (image, { 100, rowL - 1, 4, 3 }, backgroundAt (rowL),
                             blend (backgroundAt (rowL), leftHoldColour, 0.92f)));
    EXPECT_FALSE (hasInk (image, { 30, rowL - 1, 9, 3 }));
    EXPECT_TRUE (areaHasInk (image, { 100, height - 2, 4, 2 }, backgroundAt (height - 1),
                             blend (backgroundAt (height - 1), rightHoldColour, 0.92f)));

    // "L -6.0" right-aligned in (w - 156, top, 74, 14); "R -99.9 dB" left-aligned from w - 78.
    const auto topL = labelTop (y (-6.0206f), h);
    EXPECT_TRUE (areaHasInk (image, { 440, topL, 18, 5 }, backgroundAt (topL), leftHoldColour)
                 || areaHasInk (image, { 420, topL, 38, 14 }, backgroundAt (topL + 7), leftHoldColour));
    EXPECT_FALSE (hasInk (image, { 384, topL, 12, 5 }));
    EXPECT_TRUE (areaHasInk (image, { 462, height - 14, 40, 12 }, backgroundAt (height - 7),
                             rightHoldColour));

    // Hold legend: two 8 x 2 marks at (43, h - 18) and (57, h - 18).
    EXPECT_TRUE (areaHasInk (image, { 44, height - 18, 6, 2 }, backgroundAt (height - 18),
                             blend (backgroundAt (height - 18), leftHoldColour, 0.92f)));
    EXPECT_TRUE (areaHasInk (image, { 58, height - 18, 6, 2 }, backgroundAt (height - 18),
                             blend (backgroundAt (height - 18), rightHoldColour, 0.92f)));
}

TEST_F (WaveformDisplayPaint, HoldAboveTwelveIsDrawnAtTwelveWithItsLabelAtTheTop)
{
    set ("show_grid", 0.0f);
    set ("ceil_db", 12.0f);
    processor->peakHoldDisplayL.store (10.0f);   // +20 dBFS
    processor->peakHoldDisplayR.store (10.0f);
    const auto image = paint();

    EXPECT_TRUE (hasInk (image, { 100, 0, 4, 1 }));
    EXPECT_TRUE (hasInk (image, { 400, 0, 140, 14 }));
    EXPECT_FALSE (hasInk (image, { 400, 14, 140, 4 }));   // label top at 0, not above
}

TEST_F (WaveformDisplayPaint, WaveModeDrawsNoLevelElementsEvenWithThemSwitchedOn)
{
    set ("display_mode", 0.0f);
    processor->peakHoldDisplayL.store (0.5f);
    processor->peakHoldDisplayR.store (0.25f);
    const auto image = paint();   // not prepared: no trace either

    for (int row = 0; row < height; ++row)
    {
        if (row < height - 18 || row >= height - 4)
        {
            ASSERT_TRUE (rowIsPlain (image, row)) << "row " << row;
        }
    }

    EXPECT_TRUE (areaHasInk (image, { 44, height - 18, 12, 14 }, backgroundAt (height - 11), leftColour));
    EXPECT_TRUE (areaHasInk (image, { 58, height - 18, 12, 14 }, backgroundAt (height - 11), rightColour));
    EXPECT_FALSE (hasInk (image, { 72, height - 18, width - 72, 14 }));
}

TEST_F (WaveformDisplayPaint, WithoutHistoryTheLevelModesStillDrawLinesLabelsAndLegends)
{
    processor->peakHoldDisplayL.store (0.5f);
    const auto image = paint();

    EXPECT_TRUE (hasInk (image, { 100, (int) y (-6.0206f) - 1, 4, 3 }));                 // hold
    EXPECT_TRUE (hasInk (image, { 0, labelTop (y (-18.0f), h), 40, 14 }));              // grid label
    EXPECT_TRUE (hasInk (image, { 42, vuLabelTop (y (-18.0f), h), 40, 26 }));           // VU 0
    EXPECT_TRUE (hasInk (image, { 44, height - 18, 12, 14 }));                          // "L"
    EXPECT_TRUE (rowIsPlain (image, (int) y (-27.0f), 40));                             // no trace
}

TEST_F (WaveformDisplayPaint, WaveTracesRunOldestLeftToNewestRightAndClipAtFullScale)
{
    set ("display_mode", 0.0f);
    set ("show_fill", 0.0f);
    prepared();
    wavetest::feedConstant (*processor, 100, 1.5f, -0.5f);   // older half of the window
    wavetest::feedConstant (*processor, 95, 0.5f, -0.5f);    // newer half
    const auto image = paint();

    // 190 points over 500 pixels: the left trace sits at the top edge on the left (clipped)
    // and at a quarter of the height on the right; the right trace at three quarters.
    const auto quarter = (int) sampleToY (0.5f, h);
    const auto threeQuarters = (int) sampleToY (-0.5f, h);
    EXPECT_TRUE (areaHasInk (image, { 60, 0, 4, 2 }, backgroundAt (0), leftColour.withAlpha (1.0f)));
    EXPECT_TRUE (hasInk (image, { 500, quarter - 1, 4, 3 }));
    EXPECT_FALSE (hasInk (image, { 500, 2, 4, quarter - 10 }));
    EXPECT_TRUE (areaHasInk (image, { 300, threeQuarters - 1, 4, 3 }, backgroundAt (threeQuarters),
                             blend (blend (backgroundAt (threeQuarters), rightColour, 0.2f), rightColour, 0.9f)));

    // The traces start at the plot's left edge; nothing between the traces without a fill.
    EXPECT_FALSE (hasInk (image, { 0, threeQuarters - 3, 38, 7 }));
    EXPECT_TRUE (rowIsPlain (image, height / 2));
}

TEST_F (WaveformDisplayPaint, FillRunsFromEachTraceDownToTheBottom)
{
    set ("display_mode", 2.0f);   // PEAK: a constant input gives a flat trace at once
    set ("show_grid", 0.0f);
    set ("show_peak_hold", 0.0f);
    prepared();
    wavetest::feedConstant (*processor, 300, 0.5f, 0.5f);

    const auto withFill = paint();
    set ("show_fill", 0.0f);
    const auto withoutFill = paint();

    const auto trace = y (-6.0206f);
    const auto below = (int) trace + 40;
    EXPECT_GT (withFill.getPixelAt (300, below).getBlue(), withoutFill.getPixelAt (300, below).getBlue() + 10);
    EXPECT_EQ (withFill.getPixelAt (300, (int) trace - 10), withoutFill.getPixelAt (300, (int) trace - 10));
    EXPECT_EQ (withFill.getPixelAt (30, below), withoutFill.getPixelAt (30, below));
    // The fill fades towards the bottom.
    EXPECT_GT (distance (withFill.getPixelAt (300, below), withoutFill.getPixelAt (300, below)),
               distance (withFill.getPixelAt (300, height - 30), withoutFill.getPixelAt (300, height - 30)));

    // The trace itself: the right channel drawn last, on top.
    const auto row = (int) trace;
    EXPECT_TRUE (areaHasInk (withoutFill, { 300, row - 1, 4, 3 }, backgroundAt (row),
                             blend (blend (backgroundAt (row), rightColour, 0.2f), rightColour, 0.9f)));
}

TEST_F (WaveformDisplayPaint, LissajousDrawsOnlyTheFigureAndTheLegend)
{
    set ("display_mode", 3.0f);
    processor->peakHoldDisplayL.store (0.5f);
    prepared();
    // Left across, right up: a sine against a cosine traces a circle of radius 0.5 r.
    wavetest::feed (*processor, 200, [] (int ch, int frame) {
        const auto phase = juce::MathConstants<double>::twoPi * frame / 48000.0 * 7.3;
        return (float) (0.5 * (ch == 0 ? std::sin (phase) : std::cos (phase)));
    });
    const auto image = paint();

    const auto radius = (int) std::lround (0.5f * h * 0.42f);
    const int centreX = width / 2, centreY = height / 2;
    EXPECT_TRUE (hasInk (image, { centreX - 2, centreY - radius - 2, 5, 5 }));
    EXPECT_TRUE (hasInk (image, { centreX + radius - 2, centreY - 2, 5, 5 }));
    EXPECT_FALSE (hasInk (image, { centreX - 20, centreY - 20, 40, 40 }));

    for (int row = 0; row < height - 18; ++row)
    {
        if (std::abs (row - centreY) > radius + 4)
        {
            ASSERT_TRUE (rowIsPlain (image, row)) << "row " << row;
        }
    }
    EXPECT_TRUE (hasInk (image, { 44, height - 18, 12, 14 }));
    EXPECT_FALSE (hasInk (image, { 0, 0, 40, height - 20 }));   // no grid labels
}

TEST_F (WaveformDisplayPaint, ZeroSizeDrawsNothing)
{
    display->setBounds (0, 0, 0, 10);
    juce::Image image (juce::Image::ARGB, 4, 4, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        display->paint (g);
    }
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0x00000000));
}

// Not a check: writes a PNG of each view over a realistic history, to look at. Run with
// --gtest_also_run_disabled_tests and KAVRIN_WAVEFORM_PREVIEW_DIR set to a folder.
TEST (WaveformDisplayPreview, DISABLED_WritesEachViewAsPng)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KAVRIN_WAVEFORM_PREVIEW_DIR", {});
    if (folder.isEmpty())
        GTEST_SKIP() << "KAVRIN_WAVEFORM_PREVIEW_DIR is not set";

    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf,
                                     (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);

    const char* modeNames[] = { "wave", "rms", "peak", "lissa" };
    for (const auto noise : { false, true })
    {
        for (const auto window : { 0.5f, 2.0f, 30.0f })
        {
            for (int mode = 0; mode < 4; ++mode)
            {
                KavrinAudioProcessor processor;
                wavetest::setParameter (processor, "display_mode", (float) mode);
                wavetest::setParameter (processor, "window_sec", window);
                wavetest::setParameter (processor, "hold_time_sec", 30.0f);
                wavetest::prepare (processor, 48000.0, 64);

                // A decaying tone burst every second over quieter noise, a little wider on the right;
                // or full-scale noise, the hardest case for the strokes.
                juce::Random random (7);
                wavetest::feed (processor, 20000, [&random, noise] (int ch, int frame) {
                    if (noise)
                        return random.nextFloat() * 2.0f - 1.0f;
                    const auto t = (double) frame / 48000.0;
                    const auto burst = std::exp (-4.0 * std::fmod (t, 1.0));
                    const auto tone = std::sin (juce::MathConstants<double>::twoPi * 110.0 * t + (ch == 0 ? 0.0 : 0.7));
                    return (float) (0.7 * burst * tone + 0.05 * (random.nextFloat() * 2.0f - 1.0f));
                });

                KavrinWaveformDisplay display (processor);
                display.setBounds (0, 0, width, height);
                const auto image = kittest::paintComponent (display);
                const juce::File file (folder + "/waveform-" + modeNames[mode] + "-" + juce::String (window, 1) + "s"
                                       + (noise ? "-noise" : "") + ".png");
                file.deleteFile();
                juce::FileOutputStream stream (file);
                ASSERT_TRUE (stream.openedOk());
                juce::PNGImageFormat().writeImageToStream (image, stream);
            }
        }
    }
}

// The background rows must be exactly what the gradient fill paints, where the display sits in
// the editor as well as alone, at scale 2, and around an opaque component on top of it (a clip of
// several rectangles), where nothing may be drawn.
TEST (WaveformDisplayBackground, RowsMatchTheGradientFillExactly)
{
    KavrinAudioProcessor processor;
    wavetest::setParameter (processor, "display_mode", 0.0f);   // no history: only the legend
    KavrinWaveformDisplay display (processor);
    display.setBounds (0, 0, width, height);

    struct Case
    {
        juce::Point<int> offset;
        int scale;
        juce::Rectangle<int> onTop;   // display coordinates
    };
    const juce::Rectangle<int> button { 100, 50, 60, 40 };
    for (const auto& c : { Case { {}, 1, {} }, Case { { 250, 120 }, 1, {} }, Case { {}, 2, {} }, Case { { 250, 120 }, 1, button },
                           Case { {}, 2, button } })
    {
        const auto what = "offset " + c.offset.toString().toStdString() + ", scale " + std::to_string (c.scale)
                        + (c.onTop.isEmpty() ? "" : ", under a component");
        const auto paintAt = [&] (auto&& paint) {
            return kittest::paintInto ((width + c.offset.x) * c.scale, (height + c.offset.y) * c.scale, [&] (juce::Graphics& g) {
                g.addTransform (juce::AffineTransform::scale ((float) c.scale));
                g.setOrigin (c.offset);
                g.reduceClipRegion (0, 0, width, height);
                if (! c.onTop.isEmpty())
                    g.excludeClipRegion (c.onTop);
                paint (g);
            });
        };
        const auto shown = paintAt ([&] (juce::Graphics& g) { display.paint (g); });
        const auto gradient = paintAt ([&] (juce::Graphics& g) {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101216), 0.0f, 0.0f, juce::Colour (0xff0a0a0b),
                                                     0.0f, h, false));
            g.fillRect (0, 0, width, height);
        });

        // A column clear of the legend, and one through the component on top.
        for (const auto x : { 300, 120 })
            for (int y = 0; y < height * c.scale; ++y)
            {
                const juce::Point<int> device ((c.offset.x + x) * c.scale, c.offset.y * c.scale + y);
                const auto covered = c.onTop.contains (x, y / c.scale);
                ASSERT_EQ (shown.getPixelAt (device.x, device.y),
                           covered ? juce::Colours::black : gradient.getPixelAt (device.x, device.y))
                    << "device row " << y << ", column " << x << ", " << what;
            }
    }
}
