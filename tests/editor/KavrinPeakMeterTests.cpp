/*
 * Tests the peak meter's arithmetic and its painting. `barHeight` maps dBFS linearly onto a fixed
 * −60 to +6 scale over the inner height, and `levelColour` picks a channel blue or a threshold
 * colour. `innerBounds` insets the component by half a pixel, and painted images are checked
 * against the background, the inner fill, the faint outline and the bar's gradient. `paintMeter`
 * sets `levelDb` directly and renders, and `gradientAt` predicts the bar's colour row by row.
 */
#include "editor/KavrinPeakMeter.h"

#include "editor/MeterTestSupport.h"
#include "kit/KitTestSupport.h"

#include <cmath>
#include <limits>

using namespace kittest;

namespace
{
// The threshold colours are yellow from −12 dBFS, orange from −6 and red from 0; `accent` and
// `rightBlue` are the channel colours used below −12.
const juce::Colour background { 0xff10161e };
const juce::Colour inner { 0xff18181c };
const juce::Colour accent { 0xff378add };
const juce::Colour rightBlue { 0xff5ba8e0 };
const juce::Colour yellow { 0xffe8c03d };
const juce::Colour orange { 0xffe88a3d };
const juce::Colour red { 0xffe84b3d };

// NaN and the two infinities probe how the mapping and the colour choice handle non-finite levels.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The editor's meter size; the inner area is then (0.5, 0.5, 23, 439).
constexpr int meterWidth = 24;
constexpr int meterHeight = 440;
constexpr float innerTop = 0.5f;
constexpr float innerBottom = 439.5f;

juce::Image paintMeter (float levelDb, std::uint8_t channel, int width = meterWidth, int height = meterHeight)
{
    KavrinPeakMeter meter (channel);
    meter.setSize (width, height);
    // `levelDb` is a public member, so tests set it directly with no audio path involved.
    meter.levelDb = levelDb;
    return paintComponent (meter);
}

// The gradient's colour at the centre of pixel row y: channel blue at the inner bottom, the top
// colour at the inner top.
juce::Colour gradientAt (int y, juce::Colour top)
{
    // The pixel-centre height above the inner bottom as a fraction of the inner height: row 437
    // gives (439.5 − 437.5) / 439 ≈ 0.005, and row 2 gives 437 / 439 ≈ 0.995.
    const auto proportion = (innerBottom - ((float) y + 0.5f)) / (innerBottom - innerTop);
    return accent.interpolatedWith (top, proportion);
}
} // namespace

//==============================================================================
struct BarHeightCase
{
    float levelDb;
    float innerHeight;
    float expected;
};

class KavrinPeakMeterBarHeight : public ::testing::TestWithParam<BarHeightCase>
{
};

TEST_P (KavrinPeakMeterBarHeight, MapsTheLevelOntoTheFixedScale)
{
    const auto c = GetParam();
    // The cases show the level clamped to −60..+6 and scaled by the inner height. For example, −27
    // gives (−27 + 60) / 66 = 0.5, and 0.5 × 439 = 219.5. NaN and −inf give 0, +inf gives the full
    // height, and a zero inner height gives 0.
    EXPECT_NEAR (KavrinPeakMeter::barHeight (c.levelDb, c.innerHeight), c.expected, 1.0e-3f) << c.levelDb;
}

INSTANTIATE_TEST_SUITE_P (Levels, KavrinPeakMeterBarHeight,
                          ::testing::Values (BarHeightCase { -120.0f, 439.0f, 0.0f },
                                             BarHeightCase { -60.0f, 439.0f, 0.0f },
                                             BarHeightCase { -27.0f, 439.0f, 219.5f },
                                             BarHeightCase { -12.0f, 439.0f, 439.0f * 48.0f / 66.0f },
                                             BarHeightCase { 0.0f, 439.0f, 439.0f * 60.0f / 66.0f },
                                             BarHeightCase { 6.0f, 439.0f, 439.0f },
                                             BarHeightCase { 40.0f, 439.0f, 439.0f },
                                             BarHeightCase { notANumber, 439.0f, 0.0f },
                                             BarHeightCase { -infinity, 439.0f, 0.0f },
                                             BarHeightCase { infinity, 439.0f, 439.0f },
                                             BarHeightCase { 6.0f, 0.0f, 0.0f }));

//==============================================================================
struct ColourCase
{
    float levelDb;
    std::uint8_t channel;
    juce::uint32 expected;
};

class KavrinPeakMeterColour : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P (KavrinPeakMeterColour, ThresholdsAreInclusiveAndBelowThemTheChannelColour)
{
    const auto c = GetParam();
    // The thresholds are inclusive: −12 is yellow and −12.01 is not. Below −12, channel 0 gets
    // `accent` and channels 1 and 7 get `rightBlue`. NaN passes no threshold, so it gets the
    // channel colour.
    EXPECT_EQ (KavrinPeakMeter::levelColour (c.levelDb, c.channel).getARGB(), c.expected)
        << c.levelDb << " dBFS, channel " << (int) c.channel;
}

INSTANTIATE_TEST_SUITE_P (Levels, KavrinPeakMeterColour,
                          ::testing::Values (ColourCase { -120.0f, 0, 0xff378add },
                                             ColourCase { -120.0f, 1, 0xff5ba8e0 },
                                             ColourCase { -12.01f, 0, 0xff378add },
                                             ColourCase { -12.01f, 1, 0xff5ba8e0 },
                                             ColourCase { -12.01f, 7, 0xff5ba8e0 },
                                             ColourCase { -12.0f, 0, 0xffe8c03d },
                                             ColourCase { -12.0f, 1, 0xffe8c03d },
                                             ColourCase { -6.01f, 1, 0xffe8c03d },
                                             ColourCase { -6.0f, 0, 0xffe88a3d },
                                             ColourCase { -0.01f, 0, 0xffe88a3d },
                                             ColourCase { 0.0f, 0, 0xffe84b3d },
                                             ColourCase { 6.0f, 1, 0xffe84b3d },
                                             ColourCase { notANumber, 0, 0xff378add },
                                             ColourCase { notANumber, 1, 0xff5ba8e0 }));

//==============================================================================
TEST (KavrinPeakMeterTests, StartsSilentAndOpaque)
{
    KavrinPeakMeter left (0), right (1);
    // `isOpaque` being true commits `paint` to cover every pixel, which the background checks
    // below depend on.
    EXPECT_EQ (left.levelDb, -120.0f);
    EXPECT_EQ (right.channel, 1);
    EXPECT_TRUE (left.isOpaque());
}

TEST (KavrinPeakMeterTests, SilenceShowsTheInnerAreaItsOutlineAndNoBar)
{
    const auto image = paintMeter (-120.0f, 0);

    // Interior columns are the plain inner fill from top to bottom.
    EXPECT_TRUE (areaIsPlain (image, { 2, 2, 20, 436 }, inner));
    // The left edge: half the inner fill over the background, under the faint outline.
    const auto edge = background.interpolatedWith (inner, 0.5f).overlaidWith (accent.withAlpha (0.08f));
    EXPECT_TRUE (pixelIs (image, 0, 220, edge));
    EXPECT_TRUE (pixelIs (image, 12, 439, edge));
    // Rounded corners leave the corner pixel nearly background.
    EXPECT_LT (distance (image.getPixelAt (0, 0), background), distance (edge, background));
}

TEST (KavrinPeakMeterTests, FullScaleFillsTheInnerAreaWithTheWholeGradient)
{
    // +6 and +12 both clamp to full scale, so the same gradient fills the whole inner area.
    for (const auto level : { 6.0f, 12.0f })
    {
        const auto image = paintMeter (level, 0);
        for (const int y : { 2, 100, 220, 340, 437 })
            EXPECT_TRUE (pixelIs (image, 12, y, gradientAt (y, red), 4));
    }
}

TEST (KavrinPeakMeterTests, BarTopSitsAtTheLevel)
{
    // -27 dBFS: half the scale, so the bar runs from the inner bottom up to y 220.
    const auto image = paintMeter (-27.0f, 0);
    EXPECT_TRUE (pixelIs (image, 12, 222, accent));
    EXPECT_TRUE (pixelIs (image, 12, 437, accent));
    // At −27 the bar's top is at y 220. The top colour is then channel 0's accent, so the bar is a
    // single colour, and row 218 above it shows only the inner fill.
    EXPECT_TRUE (pixelIs (image, 12, 218, inner));
    EXPECT_TRUE (areaIsPlain (image, { 2, 2, 20, 216 }, inner));
}

struct TopColourCase
{
    float levelDb;
    std::uint8_t channel;
    juce::uint32 top;
};

class KavrinPeakMeterPaintedTop : public ::testing::TestWithParam<TopColourCase>
{
};

// Just under the bar's top the gradient has reached the level's proportion of its top colour.
TEST_P (KavrinPeakMeterPaintedTop, GradientRunsFromChannelBlueToTheLevelColour)
{
    const auto c = GetParam();
    const auto image = paintMeter (c.levelDb, c.channel);
    const auto barTop = innerBottom - KavrinPeakMeter::barHeight (c.levelDb, innerBottom - innerTop);
    // Two rows below the rounded-up bar top keeps the check clear of the anti-aliased top edge.
    const auto y = (int) std::ceil (barTop) + 2;
    EXPECT_TRUE (pixelIs (image, 12, y, gradientAt (y, juce::Colour (c.top)), 4)) << c.levelDb;
    EXPECT_TRUE (pixelIs (image, 12, 437, gradientAt (437, juce::Colour (c.top)), 4));
}

INSTANTIATE_TEST_SUITE_P (Levels, KavrinPeakMeterPaintedTop,
                          ::testing::Values (TopColourCase { -12.0f, 0, 0xffe8c03d },
                                             TopColourCase { -6.0f, 1, 0xffe88a3d },
                                             TopColourCase { 0.0f, 0, 0xffe84b3d },
                                             TopColourCase { -12.01f, 0, 0xff378add },
                                             TopColourCase { -12.01f, 1, 0xff5ba8e0 }));

TEST (KavrinPeakMeterTests, NotANumberDrawsNoBar)
{
    // NaN gives a bar height of 0, so the inner area stays plain.
    const auto image = paintMeter (notANumber, 1);
    EXPECT_TRUE (areaIsPlain (image, { 2, 2, 20, 436 }, inner));
}

TEST (KavrinPeakMeterTests, NoInnerAreaDrawsOnlyTheBackground)
{
    // Inner bounds are empty when the width or height is 1 or less, or negative; at 24 × 440 the
    // inset leaves (0.5, 0.5, 23, 439).
    EXPECT_TRUE (KavrinPeakMeter::innerBounds ({ 0, 0, 1, 440 }).isEmpty());
    EXPECT_TRUE (KavrinPeakMeter::innerBounds ({ 0, 0, 24, 1 }).isEmpty());
    EXPECT_TRUE (KavrinPeakMeter::innerBounds ({ 0, 0, -5, 40 }).isEmpty());
    EXPECT_EQ (KavrinPeakMeter::innerBounds ({ 0, 0, 24, 440 }), juce::Rectangle<float> (0.5f, 0.5f, 23.0f, 439.0f));

    // Even at full scale, a meter with no inner area paints only the background.
    const auto narrow = paintMeter (6.0f, 0, 1, 440);
    EXPECT_TRUE (areaIsPlain (narrow, narrow.getBounds(), background));
    const auto flat = paintMeter (6.0f, 0, 24, 1);
    EXPECT_TRUE (areaIsPlain (flat, flat.getBounds(), background));
}
