/*
 * Paints the scrolling display: a stereo waveform, a level history on a dB grid, or an X-Y figure,
 * chosen by "display_mode". Each paint rereads the display parameters through readSettings, pulls
 * a history sized from sample rate, block size and window into member arrays, and picks the
 * indices to draw with decimationIndices for the plot width. Grid, VU reference, 0 dBFS line and
 * hold lines go straight to the Graphics; traces go through the traces renderer between begin and
 * end; grid labels and legends come last so they sit above the traces.
 */
#include "editor/KavrinWaveformDisplay.h"

#include "editor/WaveformGeometry.h"
#include "engine/ParameterReader.h"
#include "kit/VeltharonTheme.h"

#include <algorithm>
#include <array>

using namespace WaveformGeometry;

namespace
{
const juce::Colour leftColour { 0xff378add };
const juce::Colour rightColour { 0xff5ba8e0 };
const juce::Colour leftHoldColour { 0xffff5555 };
const juce::Colour rightHoldColour { 0xffff8888 };
const juce::Colour vuColour { 0xffc8922a };

struct GridLevel
{
    float db;
    const char* text;
    bool isZero;
};

// Only levels inside floor..ceiling are drawn; the 0 dB entry gets a brighter, thicker line and a
// brighter label.
constexpr std::array<GridLevel, 7> gridLevels { { { -60.0f, "-60", false },
                                                  { -36.0f, "-36", false },
                                                  { -18.0f, "-18", false },
                                                  { -12.0f, "-12", false },
                                                  { -6.0f, "-6", false },
                                                  { 0.0f, "0", true },
                                                  { 6.0f, "+6", false } } };

// Defaults equal the fallbacks in readSettings. Modes 1 and 2 are level modes, 3 draws the X-Y
// figure, and any other value draws the waveform.
struct Settings
{
    int mode = 1;
    float window = 2.0f;
    bool showGrid = true, showFill = true, showPeakHold = true;
    float headroom = -18.0f, floorDb = -60.0f, ceilingDb = 6.0f;

    bool isLevelMode() const noexcept { return mode == 1 || mode == 2; }
};

Settings readSettings (const juce::AudioProcessorValueTreeState& state)
{
    Settings s;
    s.mode = kavrin::readChoiceParameter (state, "display_mode", 1);
    s.window = kavrin::readFloatParameter (state, "window_sec", 2.0f);
    s.showGrid = kavrin::readBoolParameter (state, "show_grid", true);
    s.showFill = kavrin::readBoolParameter (state, "show_fill", true);
    s.showPeakHold = kavrin::readBoolParameter (state, "show_peak_hold", true);
    s.headroom = kavrin::readFloatParameter (state, "headroom_db", -18.0f);
    s.floorDb = kavrin::readFloatParameter (state, "floor_db", -60.0f);
    s.ceilingDb = kavrin::readFloatParameter (state, "ceil_db", 6.0f);
    return s;
}

void drawHorizontalLine (juce::Graphics& g, float y, float width, float thickness)
{
    g.drawLine (plotLeft, y, width, y, thickness);
}

void drawGridLines (juce::Graphics& g, const Settings& s, float w, float h)
{
    for (const auto& level : gridLevels)
    {
        if (level.db < s.floorDb || level.db > s.ceilingDb)
            continue;

        g.setColour (leftColour.withAlpha (level.isZero ? 0.48f : 0.16f));
        drawHorizontalLine (g, dbToY (level.db, s.floorDb, s.ceilingDb, h), w, level.isZero ? 1.35f : 1.0f);
    }
}

void drawVuZeroLine (juce::Graphics& g, const Settings& s, float w, float h)
{
    // The dashed line sits at the headroom, so with -18 the "VU 0" mark lies at -18 dBFS on the
    // scale; the right-hand label shows that value.
    const auto y = dbToY (s.headroom, s.floorDb, s.ceilingDb, h);
    const float dashes[] = { 6.0f, 4.0f };
    g.setColour (vuColour.withAlpha (0.9f));
    g.drawDashedLine ({ plotLeft, y, w, y }, dashes, 2, 1.5f);

    const auto top = vuLabelTop (y, h);
    g.setFont (VeltharonTheme::mono (12.0f));
    g.setColour (vuColour);
    g.drawText ("VU 0", juce::Rectangle<int> (42, top, 100, vuLabelHeight), juce::Justification::centredLeft, false);
    g.drawText (headroomText (s.headroom), juce::Rectangle<int> ((int) w - 125, top, 118, vuLabelHeight),
                juce::Justification::centredRight, false);
}

void drawPeakHoldLines (juce::Graphics& g, const Settings& s, float holdL, float holdR, float w, float h)
{
    // holdDb converts the processor's linear holds; the left label is right-aligned in one column
    // and the right label left-aligned in the next, so both can share a height without
    // overlapping.
    const auto dbL = holdDb (holdL);
    const auto dbR = holdDb (holdR);
    const auto yL = dbToY (dbL, s.floorDb, s.ceilingDb, h);
    const auto yR = dbToY (dbR, s.floorDb, s.ceilingDb, h);

    g.setColour (leftHoldColour.withAlpha (0.92f));
    drawHorizontalLine (g, yL, w, 1.25f);
    g.setColour (rightHoldColour.withAlpha (0.92f));
    drawHorizontalLine (g, yR, w, 1.25f);

    g.setFont (VeltharonTheme::mono (10.0f));
    g.setColour (leftHoldColour);
    g.drawText (leftHoldText (dbL), juce::Rectangle<int> ((int) w - 156, labelTop (yL, h), 74, labelHeight),
                juce::Justification::centredRight, false);
    g.setColour (rightHoldColour);
    g.drawText (rightHoldText (dbR), juce::Rectangle<int> ((int) w - 78, labelTop (yR, h), 76, labelHeight),
                juce::Justification::centredLeft, false);
}

void drawGridLabels (juce::Graphics& g, const Settings& s, float h)
{
    g.setFont (VeltharonTheme::mono (10.0f));
    for (const auto& level : gridLevels)
    {
        if (level.db < s.floorDb || level.db > s.ceilingDb)
            continue;

        const auto top = labelTop (dbToY (level.db, s.floorDb, s.ceilingDb, h), h);
        g.setColour (juce::Colour (level.isZero ? 0xff7b9db8 : 0xff4d6478));
        g.drawText (level.text, juce::Rectangle<int> (-3, top, 43, labelHeight), juce::Justification::centredRight,
                    false);
    }
}

void drawLegends (juce::Graphics& g, const Settings& s, float h)
{
    const auto bottom = (int) h - 18;
    g.setFont (VeltharonTheme::mono (10.0f));
    g.setColour (leftColour);
    g.drawText ("L", juce::Rectangle<int> (44, bottom, 12, 14), juce::Justification::centredLeft, true);
    g.setColour (rightColour);
    g.drawText ("R", juce::Rectangle<int> (58, bottom, 12, 14), juce::Justification::centredLeft, true);

    // The small bars beside L and R stand for the hold lines and appear only when those are drawn:
    // level mode with peak hold on.
    if (s.isLevelMode() && s.showPeakHold)
    {
        g.setColour (leftHoldColour.withAlpha (0.92f));
        g.fillRoundedRectangle (43.0f, h - 18.0f, 8.0f, 2.0f, 1.0f);
        g.setColour (rightHoldColour.withAlpha (0.92f));
        g.fillRoundedRectangle (57.0f, h - 18.0f, 8.0f, 2.0f, 1.0f);
    }
}

// The first point starts a subpath, so each trace is one connected line.
void addWavePoint (juce::Path& path, bool first, float x, float value, float h)
{
    const auto y = sampleToY (value, h);
    if (first)
        path.startNewSubPath (x, y);
    else
        path.lineTo (x, y);
}

// Level values go through levelToDb and the grid's floor..ceiling mapping, so a point at a grid
// level lies on that line.
void addLevelPoint (juce::Path& path, bool first, float x, float value, const Settings& s, float h)
{
    const auto y = dbToY (levelToDb (value), s.floorDb, s.ceilingDb, h);
    if (first)
        path.startNewSubPath (x, y);
    else
        path.lineTo (x, y);
}

} // namespace

KavrinWaveformDisplay::KavrinWaveformDisplay (KavrinAudioProcessor& processor)
    : audioProcessor (processor)
{
    setOpaque (true);
}

KavrinWaveformDisplay::~KavrinWaveformDisplay() = default;

// The trace closed along the bottom of the plot; built into reused storage rather than copied.
void KavrinWaveformDisplay::fillUnder (const juce::Path& trace, int numPoints, juce::Colour colour, float w, float h)
{
    fillPath.clear();
    // Three elements per point, a marker and two coordinates, with three spare points for the
    // corners and the close.
    fillPath.preallocateSpace (3 * (numPoints + 3));
    fillPath.addPath (trace);
    fillPath.lineTo (w, h);
    fillPath.lineTo (plotLeft, h);
    fillPath.closeSubPath();
    // The fill fades from the colour at the top of the plot to transparent at the bottom, wherever
    // the trace lies.
    traces.fill (fillPath, juce::ColourGradient (colour, plotLeft, 0.0f, juce::Colour (0x00000000), plotLeft, h, false));
}

// The background is the same opaque gradient in every paint. Where the component lies on whole
// device pixels of the framework's software renderer, the framework fills it once into a kept
// picture of those pixels, which later paints copy; anywhere else it is filled as such.
void KavrinWaveformDisplay::fillBackground (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const juce::ColourGradient gradient (juce::Colour (0xff101216), 0.0f, 0.0f, juce::Colour (0xff0a0a0b), 0.0f, h,
                                         false);

    const auto transform = TraceRenderer::deviceTransformOf (g);
    const auto device = transform.has_value() ? getLocalBounds().toFloat().transformedBy (*transform)
                                              : juce::Rectangle<float>();
    // Example: bounds 0,0,400,200 at scale 1.5 with offset 10,20 map to 10,20,600,300 and qualify;
    // an offset of 10.5 would not.
    const auto pixels = device.getSmallestIntegerContainer();
    const auto aligned = transform.has_value() && TraceRenderer::isScaleAndTranslation (*transform) && ! pixels.isEmpty()
                      && device.toNearestInt().toFloat() == device;

    if (! aligned)
    {
        g.setGradientFill (gradient);
        g.fillRect (getLocalBounds());
        return;
    }

    // Kept in the device's own format, so that it is copied row by row.
    const auto format = TraceRenderer::deviceFormatOf (g).value_or (juce::Image::RGB) == juce::Image::ARGB ? juce::Image::ARGB
                                                                                                            : juce::Image::RGB;
    // Rebuilt only when missing or when the transform, pixel size or format changed; otherwise the
    // earlier fill is reused.
    if (background.isNull() || backgroundTransform != *transform || background.getBounds() != pixels.withZeroOrigin()
        || background.getFormat() != format)
    {
        background = juce::Image (format, pixels.getWidth(), pixels.getHeight(), true, juce::SoftwareImageType());
        backgroundTransform = *transform;
        juce::Graphics bg (background);
        // Shifting by the pixel origin puts the gradient into the picture's 0-based pixels as it
        // would land on the device.
        bg.addTransform (transform->translated ((float) -pixels.getX(), (float) -pixels.getY()));
        bg.setGradientFill (gradient);
        bg.fillRect (getLocalBounds());
    }

    if (TraceRenderer::copyToDevice (g, background, pixels.getPosition()))
        return;

    // When the direct copy fails, drawing through the inverse transform undoes the context's own,
    // so each picture pixel meets one device pixel; low resampling keeps it unsmoothed, and the
    // opaque colour gives full opacity.
    juce::Graphics::ScopedSaveState state (g);
    g.setColour (juce::Colours::black);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (background, juce::AffineTransform::translation ((float) pixels.getX(), (float) pixels.getY())
                                            .followedBy (transform->inverted()));
}

void KavrinWaveformDisplay::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    fillBackground (g);

    const auto s = readSettings (audioProcessor.apvts);
    const auto levelMode = s.isLevelMode();

    // The history arrays are members, so their storage carries over between paints.
    audioProcessor.getDisplayHistory (maxPoints (audioProcessor.getSampleRate(), audioProcessor.getBlockSize(), s.window),
                                      historyLeft, historyRight);
    // Only the length both channels share is used.
    const auto n = std::min (historyLeft.size(), historyRight.size());

    if (levelMode)
    {
        if (s.showGrid)
            drawGridLines (g, s, w, h);

        drawVuZeroLine (g, s, w, h);

        g.setColour (juce::Colours::white.withAlpha (0.35f));
        drawHorizontalLine (g, dbToY (0.0f, s.floorDb, s.ceilingDb, h), w, 1.0f);

        if (s.showPeakHold)
            drawPeakHoldLines (g, s, audioProcessor.peakHoldDisplayL.load (std::memory_order_relaxed),
                               audioProcessor.peakHoldDisplayR.load (std::memory_order_relaxed), w, h);
    }

    if (n >= 2)
    {
        // The third argument is true when traceRendering selects the framework; end must follow
        // before paint returns.
        traces.begin (g, getLocalBounds(), traceRendering == TraceRendering::framework);
        const auto plotW = plotWidth (w);
        decimationIndices (n, plotW, drawnIndices);
        const auto numDrawn = drawnIndices.size();
        const auto* left = historyLeft.getRawDataPointer();
        const auto* right = historyRight.getRawDataPointer();

        if (s.mode == 3)
        {
            // Scaled to 42% of the smaller side around the centre: left samples move right, right
            // samples move up, so a sample of 1 lands 0.42 * min(w, h) away.
            const auto r = std::min (w, h) * 0.42f;
            leftPath.clear();
            leftPath.preallocateSpace (3 * numDrawn);
            for (int k = 0; k < drawnIndices.size(); ++k)
            {
                const auto i = drawnIndices.getUnchecked (k);
                const juce::Point<float> p { w / 2.0f + r * left[i], h / 2.0f - r * right[i] };
                if (k == 0)
                    leftPath.startNewSubPath (p);
                else
                    leftPath.lineTo (p);
            }

            // A wide faint stroke under a thin bright one gives a glow; each channel below gets
            // the same pair.
            traces.stroke (leftPath, 3.0f, leftColour.withAlpha (0.2f), TraceRenderer::Shape::figure);
            traces.stroke (leftPath, 1.35f, leftColour.withAlpha (0.95f), TraceRenderer::Shape::figure);
        }
        else
        {
            leftPath.clear();
            rightPath.clear();
            leftPath.preallocateSpace (3 * numDrawn);
            rightPath.preallocateSpace (3 * numDrawn);
            // Maps index 0 to plotLeft and n - 1 to plotLeft + plotW.
            const auto lastIndex = (float) std::max (n - 1, 1);

            for (int k = 0; k < drawnIndices.size(); ++k)
            {
                const auto i = drawnIndices.getUnchecked (k);
                // Reversed: i = 0 at the left edge takes element n - 1, and i = n - 1 at the right
                // edge takes element 0.
                const auto j = n - 1 - i;
                const auto x = plotLeft + (float) i * plotW / lastIndex;

                if (levelMode)
                {
                    addLevelPoint (leftPath, k == 0, x, left[j], s, h);
                    addLevelPoint (rightPath, k == 0, x, right[j], s, h);
                }
                else
                {
                    addWavePoint (leftPath, k == 0, x, left[j], h);
                    addWavePoint (rightPath, k == 0, x, right[j], h);
                }
            }

            // Fills go in before the strokes so the lines stay on top.
            if (s.showFill)
            {
                fillUnder (leftPath, numDrawn, leftColour.withAlpha (0.18f), w, h);
                fillUnder (rightPath, numDrawn, rightColour.withAlpha (0.14f), w, h);
            }

            traces.stroke (leftPath, 2.6f, leftColour.withAlpha (0.22f));
            traces.stroke (leftPath, 1.2f, leftColour.withAlpha (0.95f));
            traces.stroke (rightPath, 2.6f, rightColour.withAlpha (0.2f));
            traces.stroke (rightPath, 1.2f, rightColour.withAlpha (0.9f));
        }

        traces.end();
    }

    if (levelMode && s.showGrid)
        drawGridLabels (g, s, h);

    drawLegends (g, s, h);
}
