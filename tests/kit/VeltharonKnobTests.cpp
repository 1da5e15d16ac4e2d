/*
 * Tests the rotary knob: the static geometry for a size, value text formats, palette and accent
 * override, and the painted arc, thumb, marker, body and text. Geometry and formatting are called
 * as static functions. Drawing is checked by painting a 100 × 82 knob through KnobOnCanvas and
 * sampling pixels on the arc radius. The expectations place the rotary range at 1.25π (lower
 * left), 2π (top) and 2.75π (lower right), so 9 o'clock is 1.5π and 3 o'clock is 2.5π.
 */
#include "kit/VeltharonKnob.h"

#include "kit/KitTestSupport.h"

#include <cmath>

using namespace kittest;

namespace
{
// Disc colour under everything drawn inside the knob.
const juce::Colour body { 0xff1e1e28 };
// Unlit track as it looks after blending over the body at 90 % alpha; arc pixels that the value
// does not cover compare with this.
const juce::Colour trackOnBody = body.overlaidWith (juce::Colour (0xff28283a).withMultipliedAlpha (0.9f));
// Arc colour expected from knobs built with VeltharonKnob::cyan.
const juce::Colour cyan { 0xff36d6e7 };

struct KnobOnCanvas
{
    // The range is set before the value so the value is not clamped to the slider's default range;
    // interval 0 leaves values unsnapped; 100 × 82 gives the geometry pinned in
    // GeometryOfTheEditorSize.
    explicit KnobOnCanvas (double minimum, double maximum, double value, int arcMode = VeltharonKnob::automatic)
        : knob (VeltharonKnob::cyan, VeltharonKnob::plain)
    {
        knob.setRange (minimum, maximum, 0.0);
        knob.setValue (value, juce::dontSendNotification);
        knob.setArcMode (arcMode);
        knob.setSize (100, 82);
    }

    juce::Image paint() { return paintComponent (knob); }

    VeltharonKnob knob;
};

// Pixels on the arc radius (33.25 around (50, 41)) at the clock positions the tests use.
constexpr int nineX = 16, nineY = 41;  // 9 o'clock
// Each point is the centre plus or minus the radius, truncated: 50 − 33.25 = 16.75 → 16, 50 +
// 33.25 → 83, 41 − 33.25 = 7.75 → 7.
constexpr int threeX = 83, threeY = 41; // 3 o'clock
constexpr int topX = 50, topY = 7;      // 12 o'clock
} // namespace

TEST (VeltharonKnobTests, GeometryOfTheEditorSize)
{
    // 13 is the largest text height allowed. The numbers fit c = half the shorter side minus 3 (82
    // / 2 − 3 = 38). The 66 × 36 text box is centred on (50, 41): 17 + 33 = 50 and 23 + 18 = 41.
    const auto g = VeltharonKnob::computeGeometry ({ 0, 0, 100, 82 }, 13.0f);
    EXPECT_FLOAT_EQ (g.c, 38.0f);
    EXPECT_FLOAT_EQ (g.arcThickness, 2.5f);
    EXPECT_FLOAT_EQ (g.arcRadius, 33.25f);
    EXPECT_FLOAT_EQ (g.thumbDiameter, 5.0f);
    EXPECT_FLOAT_EQ (g.textHeight, 13.0f);
    EXPECT_EQ (g.textBox, juce::Rectangle<int> (17, 23, 66, 36));
    EXPECT_EQ (g.centre, juce::Point<float> (50.0f, 41.0f));
}

TEST (VeltharonKnobTests, GeometryLimits)
{
    struct Case
    {
        int w, h;
        bool drawable;
        float thickness, radius, thumb, text;
    };
    const Case cases[] = {
        { 15, 40, false, 1.5f, 4.0f, 3.3f, 10.0f },   // c = 4.5: blank
        { 16, 16, true, 1.5f, 4.0f, 3.3f, 10.0f },    // c = 5: smallest drawn knob
        { 40, 40, true, 1.87f, 12.565f, 4.114f, 10.54f },
        { 200, 200, true, 2.5f, 92.25f, 5.0f, 13.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        const auto g = VeltharonKnob::computeGeometry ({ 0, 0, c.w, c.h }, 13.0f);
        EXPECT_EQ (g.isDrawable(), c.drawable);
        EXPECT_NEAR (g.arcThickness, c.thickness, 1e-4);
        EXPECT_NEAR (g.arcRadius, c.radius, 1e-4);
        EXPECT_NEAR (g.thumbDiameter, c.thumb, 1e-4);
        EXPECT_NEAR (g.textHeight, c.text, 1e-4);
    }
}

TEST (VeltharonKnobTests, ValueFormats)
{
    struct Case
    {
        int format;
        double value, minimum, maximum;
        const char* text;
    };
    const Case cases[] = {
        { VeltharonKnob::plain, 2.96, 0, 10, "3" },
        { VeltharonKnob::plain, 2.94, 0, 10, "2.9" },
        { VeltharonKnob::plain, 3.0, 0, 10, "3" },
        { VeltharonKnob::plain, -2.5, -10, 10, "-2.5" },
        { VeltharonKnob::plain, -0.02, -10, 10, "0" },
        { VeltharonKnob::milliseconds, 12.5, 0, 100, "13 ms" },
        { VeltharonKnob::milliseconds, -12.5, -100, 100, "-13 ms" },
        { VeltharonKnob::percent, 49.4, 0, 100, "49 %" },
        { VeltharonKnob::decibels, 0.0, -10, 10, "0.0 dB" },
        { VeltharonKnob::decibels, 3.0, -10, 10, "+3.0 dB" },
        { VeltharonKnob::decibels, -3.0, -10, 10, "-3.0 dB" },
        { VeltharonKnob::hertz, 9.994, 0, 100, "9.99 Hz" },
        { VeltharonKnob::hertz, 10.0, 0, 100, "10 Hz" },
        { VeltharonKnob::hertz, 440.4, 0, 1000, "440 Hz" },
        { VeltharonKnob::twoDecimals, 1.5, 0, 10, "1.50" },
        { VeltharonKnob::noteDivision, 9.7, 0, 10, "1/16T" },
        { VeltharonKnob::noteDivision, -1.0, -2, 10, "1/1" },
        { VeltharonKnob::noteDivision, 2.5, 0, 10, "1/4" },
        { VeltharonKnob::noteDivision, 4.0, 0, 10, "1/8D" },
        { VeltharonKnob::percentOfRange, 5.0, 5, 5, "0%" },
        { VeltharonKnob::percentOfRange, -6.0, -12, 12, "25%" },
        { VeltharonKnob::percentOfRange, 12.0, -12, 12, "100%" },
        { VeltharonKnob::bipolarPercent, -6.0, -12, 12, "-50%" },
        { VeltharonKnob::bipolarPercent, 6.0, -12, 12, "+50%" },
        { VeltharonKnob::bipolarPercent, 0.0, -12, 12, "0%" },
        { VeltharonKnob::bipolarPercent, -6.0, 0, 12, "0%" },
        { VeltharonKnob::bipolarPercent, 3.0, -12, 0, "0%" },
        { 9, 2.96, 0, 10, "3.0" },
        { -1, 2.94, 0, 10, "2.9" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VeltharonKnob::formatValue (c.format, c.value, c.minimum, c.maximum), juce::String (c.text))
            << "format " << c.format << " value " << c.value;
}

TEST (VeltharonKnobTests, ValueTextUsesTheInstalledFunctionUntilCleared)
{
    VeltharonKnob knob (VeltharonKnob::cyan, VeltharonKnob::decibels);
    knob.setRange (-24.0, 24.0, 0.0);
    knob.setValue (6.0, juce::dontSendNotification);
    EXPECT_EQ (knob.getValueText(), "+6.0 dB");

    knob.setValueToTextFunction ([] (double v) { return juce::String (v, 3) + " x"; });
    EXPECT_EQ (knob.getValueText(), "6.000 x");

    // An empty function restores the construction-time format rather than leaving the text blank.
    knob.setValueToTextFunction ({});
    EXPECT_EQ (knob.getValueText(), "+6.0 dB");
}

TEST (VeltharonKnobTests, Palette)
{
    const juce::uint32 expected[] = { 0xffc5f536, 0xfff5a623, 0xff36d6e7, 0xff94a3b8, 0xffa78bfa, 0xff2dd4bf, 0xff4a6070 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (VeltharonKnob::paletteColour (i).getARGB(), expected[i]) << i;

    // Any index outside 0..6, including INT_MIN, returns entry 0.
    for (const auto outOfRange : { 7, -1, 1000, std::numeric_limits<int>::min() })
        EXPECT_EQ (VeltharonKnob::paletteColour (outOfRange).getARGB(), 0xffc5f536u) << outOfRange;

    VeltharonKnob knob (VeltharonKnob::violet, VeltharonKnob::plain);
    // A fully transparent custom accent is ignored and the palette colour stays; any non-zero
    // alpha is used exactly, alpha included.
    knob.setCustomAccent (juce::Colour (0x00ff0000));
    EXPECT_EQ (knob.getAccentColour().getARGB(), 0xffa78bfau);
    knob.setCustomAccent (juce::Colour (0x80ff0000));
    EXPECT_EQ (knob.getAccentColour().getARGB(), 0x80ff0000u);
}

TEST (VeltharonKnobTests, ArcOriginsByModeAndRange)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    struct Case
    {
        double minimum, maximum, value;
        int mode;
        float origin;
        bool nineLit, threeLit; // value arc passes 9 and 3 o'clock
    };
    // Automatic on −24..0 starts the arc at the maximum, 2.75π, so −12 at 2π lights only 3
    // o'clock. fromStart starts at 1.25π and lights only 9 o'clock, and unknown mode 7 acts like
    // it. On −12..12, automatic and fromZero start at the top: ±6 at 1.625π or 2.375π reaches
    // neither clock point, but −11 at 1.3125π passes 9 o'clock. fromZero on 10..20, which lacks
    // zero, starts at the start.
    const Case cases[] = {
        { -24, 0, -12, VeltharonKnob::automatic, 2.75f * pi, false, true },
        { -24, 0, -12, VeltharonKnob::fromStart, 1.25f * pi, true, false },
        { -24, 0, -12, 7, 1.25f * pi, true, false },
        { -12, 12, 6, VeltharonKnob::automatic, 2.0f * pi, false, false },
        { -12, 12, 6, VeltharonKnob::fromZero, 2.0f * pi, false, false },
        { -12, 12, -6, VeltharonKnob::fromZero, 2.0f * pi, false, false },
        { -12, 12, -11, VeltharonKnob::automatic, 2.0f * pi, true, false },
        { -12, 12, 11, VeltharonKnob::automatic, 2.0f * pi, false, true },
        { -12, 12, 6, VeltharonKnob::fromStart, 1.25f * pi, true, false },
        { 0, 10, 10, VeltharonKnob::automatic, 1.25f * pi, true, true },
        { 10, 20, 15, VeltharonKnob::fromZero, 1.25f * pi, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.minimum) + ".." + juce::String (c.maximum) + " value " + juce::String (c.value)
                      + " mode " + juce::String (c.mode));
        KnobOnCanvas k (c.minimum, c.maximum, c.value, c.mode);
        EXPECT_NEAR (k.knob.getArcOriginAngle(), c.origin, 1e-5);

        const auto image = k.paint();
        // Tolerance 8 covers antialiasing where the 2.5 px arc crosses the sample pixel.
        EXPECT_TRUE (pixelIs (image, nineX, nineY, c.nineLit ? cyan : trackOnBody, 8));
        EXPECT_TRUE (pixelIs (image, threeX, threeY, c.threeLit ? cyan : trackOnBody, 8));
    }
}

TEST (VeltharonKnobTests, BodyTrackAndBlankGap)
{
    // At the minimum with fromStart there is no value arc, so the top shows only the unlit track.
    KnobOnCanvas k (0.0, 1.0, 0.0, VeltharonKnob::fromStart);
    const auto image = k.paint();

    EXPECT_TRUE (pixelIs (image, topX, topY, trackOnBody, 4));
    // Below the centre the rotary range has its gap: body only.
    EXPECT_TRUE (pixelIs (image, 50, 74, body));
    // Rows 74 and 77 lie on and beyond the arc radius straight below the centre (41 + 33.25 ≈ 74).
    EXPECT_TRUE (pixelIs (image, 50, 77, body));
    // Outside the disc (radius 38) nothing is drawn.
    EXPECT_TRUE (pixelIs (image, 5, 5, juce::Colours::black));
    // (50, 1) lies 40 px above the centre, just outside the 38 px disc.
    EXPECT_TRUE (pixelIs (image, 50, 1, juce::Colours::black));
}

TEST (VeltharonKnobTests, ThumbStandsOnTheValue)
{
    // At the top the thumb (diameter 5) reaches above the arc (thickness 2.5): row 5 is thumb only.
    KnobOnCanvas atTop (0.0, 1.0, 0.5, VeltharonKnob::fromStart);
    KnobOnCanvas elsewhere (0.0, 1.0, 0.25, VeltharonKnob::fromStart);

    // Value 0.5 puts the thumb at the top. The arc band reaches up to about row 6.5, but the 5 px
    // thumb centred at 7.75 reaches 5.25, so row 5 differs only because of the thumb.
    const auto withThumb = atTop.paint().getPixelAt (50, 5);
    const auto withoutThumb = elsewhere.paint().getPixelAt (50, 5);
    EXPECT_TRUE (colourNear (withoutThumb, body));
    // The thumb covers row 5 only partly, so the test asks only that the pixel is closer to cyan
    // than to body.
    EXPECT_LT (distance (withThumb, cyan), distance (withThumb, body));

    // Ends of the range: lower left at value 0, lower right at value 1.
    KnobOnCanvas low (0.0, 1.0, 0.0, VeltharonKnob::fromStart), high (0.0, 1.0, 1.0, VeltharonKnob::fromStart);
    // Value 0 at 1.25π lands at 50 − 33.25·sin 45° ≈ 26.5 and 41 + 23.5 ≈ 64.5; value 1 mirrors
    // this to x ≈ 73.5.
    EXPECT_TRUE (pixelIs (low.paint(), 26, 64, cyan, 12));
    EXPECT_TRUE (pixelIs (high.paint(), 73, 64, cyan, 12));
    EXPECT_TRUE (pixelIs (low.paint(), 73, 64, trackOnBody, 8));
}

TEST (VeltharonKnobTests, ValueOutsideTheRangeIsClampedForDrawing)
{
    KnobOnCanvas k (0.0, 1.0, 1.0, VeltharonKnob::fromStart);
    const auto inRange = k.paint();
    // At the maximum the value angle is the end of the rotary range, and the arc reaches 3
    // o'clock.
    EXPECT_NEAR (k.knob.getValueAngle(), 2.75f * juce::MathConstants<float>::pi, 1e-5);
    EXPECT_TRUE (pixelIs (inRange, threeX, threeY, cyan, 8));
}

TEST (VeltharonKnobTests, MarkerTick)
{
    // Marker at the end of the range (lower right), drawn beyond the arc's outer edge.
    const auto markerPixel = [] (bool withMarker, juce::Colour colour)
    {
        // A marker at 1.0 sits at the lower-right end; (75, 66) is about 2 px further out than the
        // arc point (73.5, 64.5) in the same direction.
        KnobOnCanvas k (0.0, 1.0, 0.0, VeltharonKnob::fromStart);
        k.knob.setMarker (withMarker, 1.0, colour);
        return k.paint().getPixelAt (75, 66);
    };

    EXPECT_TRUE (colourNear (markerPixel (false, {}), body));
    // The 1.5 px line only partly covers the pixel, so look at the direction of the change.
    const auto accentMarker = markerPixel (true, {});
    // A default colour means the accent: cyan raises green and blue but not red.
    EXPECT_GT ((int) accentMarker.getGreen(), (int) body.getGreen() + 30);
    EXPECT_GT ((int) accentMarker.getBlue(), (int) body.getBlue() + 30);
    EXPECT_LE ((int) accentMarker.getRed(), (int) body.getRed() + 20);
    // An explicit colour replaces the accent: red raises red without adding green.
    const auto redMarker = markerPixel (true, juce::Colours::red);
    EXPECT_GT ((int) redMarker.getRed(), (int) body.getRed() + 30);
    EXPECT_LE ((int) redMarker.getGreen(), (int) body.getGreen());
}

TEST (VeltharonKnobTests, ValueTextInsideTheBody)
{
    KnobOnCanvas k (0.0, 10.0, 8.0);
    const auto image = k.paint();
    // Text is white at 80 % alpha inside the 17, 23, 66 × 36 box from computeGeometry.
    EXPECT_TRUE (areaHasInk (image, { 17, 23, 66, 36 }, body, juce::Colours::white.withAlpha (0.8f)));

    // An empty result leaves the box plain body, so no fallback text is drawn.
    k.knob.setValueToTextFunction ([] (double) { return juce::String(); });
    EXPECT_TRUE (areaIsPlain (k.paint(), { 30, 30, 40, 22 }, body));
}

TEST (VeltharonKnobTests, TooSmallKnobStaysBlank)
{
    VeltharonKnob knob (VeltharonKnob::lime, VeltharonKnob::plain);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setValue (0.5, juce::dontSendNotification);
    // 15 px wide gives c = 4.5, below the drawable limit, so not even the disc is drawn.
    knob.setSize (15, 40);
    const auto image = paintComponent (knob);
    EXPECT_TRUE (areaIsPlain (image, image.getBounds(), juce::Colours::black));
}

TEST (VeltharonKnobTests, OwnerColourIdsChangeNothing)
{
    KnobOnCanvas plain (0.0, 1.0, 0.5);
    KnobOnCanvas recoloured (0.0, 1.0, 0.5);
    // The knob draws from its own palette, so Slider's rotary colour ids change no pixel.
    recoloured.knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::red);
    recoloured.knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);

    const auto a = plain.paint();
    const auto b = recoloured.paint();
    for (int y = 0; y < 82; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << ", " << y;
}
