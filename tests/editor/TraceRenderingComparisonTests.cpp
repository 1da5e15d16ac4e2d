// The display's own trace renderer against the framework's, both painting the same history. Two
// anti-aliasing rasterisers never agree on every edge pixel, so the paints are compared as a
// viewer sees them: the mean difference over the image, and the largest difference once both
// are softened by a 3x3 blur. Each view prints its figures; with KAVRIN_TRACE_COMPARE_DIR set,
// each view is also written as a PNG: own | framework | difference x 8.

#include <gtest/gtest.h>

#include "DisplaySignals.h"
#include "WaveformTestSupport.h"
#include "editor/KavrinWaveformDisplay.h"
#include "engine/LoudnessMeter.h"
#include "kit/VeltharonTheme.h"

#include <BinaryData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Rendering = KavrinWaveformDisplay::TraceRendering;
using displaysignals::Signal;

constexpr int displayWidth = 540;
constexpr int displayHeight = 532;
const juce::Rectangle<int> displayBounds { 0, 0, displayWidth, displayHeight };

// In 8-bit units.
constexpr double meanLimit = 2.0;
constexpr double blurredLimit = 16.0;

//==============================================================================
// Pixels as interleaved R, G, B values in 8-bit units; float so that blurred images are the same type.
struct Rgb
{
    int width = 0, height = 0;
    std::vector<float> values;

    float& at (int x, int y, int c) { return values[(size_t) ((y * width + x) * 3 + c)]; }
    float at (int x, int y, int c) const { return values[(size_t) ((y * width + x) * 3 + c)]; }
};

Rgb blankRgb (int width, int height, float value = 0.0f)
{
    return { width, height, std::vector<float> ((size_t) (width * height * 3), value) };
}

// The canvases are opaque, so the colours are what a viewer sees.
Rgb rgbOf (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    auto rgb = blankRgb (area.getWidth(), area.getHeight());

    for (int y = 0; y < rgb.height; ++y)
    {
        for (int x = 0; x < rgb.width; ++x)
        {
            const auto colour = data.getPixelColour (x, y);
            rgb.at (x, y, 0) = colour.getRed();
            rgb.at (x, y, 1) = colour.getGreen();
            rgb.at (x, y, 2) = colour.getBlue();
        }
    }
    return rgb;
}

std::array<double, 3> meanAbsoluteDifference (const Rgb& a, const Rgb& b)
{
    std::array<double, 3> sums {};
    for (size_t i = 0; i < a.values.size(); ++i)
        sums[i % 3] += std::abs ((double) a.values[i] - (double) b.values[i]);

    const auto numPixels = (double) juce::jmax (1, a.width * a.height);
    return { sums[0] / numPixels, sums[1] / numPixels, sums[2] / numPixels };
}

// Every 3x3 window, cut short at the edges, is a rectangle: the mean of its row means is its
// mean, so the blur runs as two one-dimensional passes.
Rgb boxBlur3x3 (const Rgb& image)
{
    const auto pass = [] (const Rgb& source, bool horizontal)
    {
        auto result = blankRgb (source.width, source.height);
        const auto length = horizontal ? source.width : source.height;

        for (int y = 0; y < source.height; ++y)
        {
            for (int x = 0; x < source.width; ++x)
            {
                const auto centre = horizontal ? x : y;
                const auto first = juce::jmax (0, centre - 1);
                const auto last = juce::jmin (length - 1, centre + 1);

                for (int c = 0; c < 3; ++c)
                {
                    float sum = 0.0f;
                    for (int i = first; i <= last; ++i)
                        sum += horizontal ? source.at (i, y, c) : source.at (x, i, c);
                    result.at (x, y, c) = sum / (float) (last - first + 1);
                }
            }
        }
        return result;
    };

    return pass (pass (image, true), false);
}

double largestChannelDifference (const Rgb& a, const Rgb& b)
{
    double largest = 0.0;
    for (size_t i = 0; i < a.values.size(); ++i)
        largest = std::max (largest, std::abs ((double) a.values[i] - (double) b.values[i]));
    return largest;
}

// How many pixels have each largest channel difference, 0 .. 255.
std::array<int64_t, 256> pixelDifferenceHistogram (const Rgb& a, const Rgb& b)
{
    std::array<int64_t, 256> histogram {};
    for (size_t i = 0; i < a.values.size(); i += 3)
    {
        float largest = 0.0f;
        for (size_t c = i; c < i + 3; ++c)
            largest = std::max (largest, std::abs (a.values[c] - b.values[c]));
        ++histogram[(size_t) juce::jlimit (0, 255, juce::roundToInt (largest))];
    }
    return histogram;
}

// Nearest rank: the smallest value that at least the fraction of all counts lie at or below.
int percentile (const std::array<int64_t, 256>& histogram, double fraction)
{
    int64_t total = 0;
    for (const auto count : histogram)
        total += count;

    const auto rank = (int64_t) std::ceil (fraction * (double) total);
    int64_t below = 0;
    for (int value = 0; value < 256; ++value)
    {
        below += histogram[(size_t) value];
        if (below >= rank && below > 0)
            return value;
    }
    return 0;
}

struct Figures
{
    std::array<double, 3> mean {};
    double blurredMax = 0.0;
    double pixelMax = 0.0;
    int pixelP999 = 0;
};

Figures compare (const Rgb& own, const Rgb& framework)
{
    return { meanAbsoluteDifference (own, framework),
             largestChannelDifference (boxBlur3x3 (own), boxBlur3x3 (framework)),
             largestChannelDifference (own, framework),
             percentile (pixelDifferenceHistogram (own, framework), 0.999) };
}

Figures worstOf (const Figures& a, const Figures& b)
{
    return { { std::max (a.mean[0], b.mean[0]), std::max (a.mean[1], b.mean[1]), std::max (a.mean[2], b.mean[2]) },
             std::max (a.blurredMax, b.blurredMax),
             std::max (a.pixelMax, b.pixelMax),
             std::max (a.pixelP999, b.pixelP999) };
}

std::string describe (const Figures& f)
{
    char text[160];
    std::snprintf (text, sizeof (text), "mean R/G/B %6.3f %6.3f %6.3f   blurred max %6.2f   pixel max %3.0f   p99.9 %3d",
                   f.mean[0], f.mean[1], f.mean[2], f.blurredMax, f.pixelMax, f.pixelP999);
    return text;
}

::testing::AssertionResult meetsLimits (const Figures& f)
{
    for (int c = 0; c < 3; ++c)
        if (f.mean[(size_t) c] > meanLimit)
            return ::testing::AssertionFailure() << "mean difference of channel " << "RGB"[c] << " above " << meanLimit;

    if (f.blurredMax > blurredLimit)
        return ::testing::AssertionFailure() << "blurred difference above " << blurredLimit;

    return ::testing::AssertionSuccess();
}

//==============================================================================
// Fed processors, one per signal, shared by every view of it and released before JUCE shuts down.

juce::AudioBuffer<float> generate (Signal signal, int numFrames)
{
    juce::AudioBuffer<float> buffer (2, numFrames);
    displaysignals::Generator generator (signal);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < numFrames; ++i)
        generator.next (left[i], right[i]);
    return buffer;
}

class FedProcessors : public ::testing::Environment
{
public:
    // 48 kHz in blocks of 64: 20000 blocks leave more history than the 16384 points that a 30 s
    // window reads.
    static KavrinAudioProcessor& of (Signal signal)
    {
        auto& processor = processors()[(size_t) signal];
        if (processor == nullptr)
        {
            constexpr int blockSize = displaysignals::blockSize, numBlocks = 20000;
            const auto samples = generate (signal, blockSize * numBlocks);

            processor = std::make_unique<KavrinAudioProcessor>();
            wavetest::setParameter (*processor, "hold_time_sec", 30.0f);
            wavetest::prepare (*processor, displaysignals::sampleRate, blockSize);
            wavetest::feed (*processor, numBlocks, [&samples] (int ch, int frame) { return samples.getSample (ch, frame); });
        }
        return *processor;
    }

    void TearDown() override
    {
        for (auto& processor : processors())
            processor.reset();
    }

private:
    static std::array<std::unique_ptr<KavrinAudioProcessor>, displaysignals::numSignals>& processors()
    {
        static std::array<std::unique_ptr<KavrinAudioProcessor>, displaysignals::numSignals> fed;
        return fed;
    }
};

[[maybe_unused]] auto* const fedProcessorsRelease = ::testing::AddGlobalTestEnvironment (new FedProcessors);

//==============================================================================
struct View
{
    Signal signal;
    int mode;   // "display_mode"
    float window;
    float scale;
    juce::Point<int> canvasSize { displayWidth, displayHeight };   // logical
    juce::Point<int> origin {};
    juce::Rectangle<int> clip = displayBounds;   // display coordinates
    juce::Rectangle<int> excluded {};            // left out of the clip, as an opaque component on top is
};

std::string number (float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// Names in a column, so that the printed figures line up.
std::string padded (std::string text)
{
    text.resize (std::max<size_t> (text.size() + 1, 42), ' ');
    return text;
}

std::string nameOf (const View& view)
{
    static const char* const modes[] = { "wave", "rms", "peak", "lissa" };
    std::string name = std::string ("trace-") + displaysignals::nameOf (view.signal) + "-" + modes[view.mode] + "-"
                     + number (view.window) + "s-x" + number (view.scale);

    if (view.origin != juce::Point<int>())
        name += "-at" + std::to_string (view.origin.x) + "-" + std::to_string (view.origin.y);

    if (view.clip != displayBounds)
        name += "-clip" + std::to_string (view.clip.getX()) + "-" + std::to_string (view.clip.getY()) + "-"
              + std::to_string (view.clip.getWidth()) + "x" + std::to_string (view.clip.getHeight());

    if (! view.excluded.isEmpty())
        name += "-without" + std::to_string (view.excluded.getX()) + "-" + std::to_string (view.excluded.getY()) + "-"
              + std::to_string (view.excluded.getWidth()) + "x" + std::to_string (view.excluded.getHeight());
    return name;
}

// A pattern no paint produces, so that anything drawn outside the clip shows.
juce::Image canvasFor (const View& view)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) view.canvasSize.x * view.scale),
                       juce::roundToInt ((float) view.canvasSize.y * view.scale), false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillCheckerBoard (image.getBounds().toFloat(), 7.0f, 5.0f, juce::Colour (0xff6a3d7c), juce::Colour (0xff2d7a48));
    return image;
}

// The device pixels that the clipped display may touch: every one the clip covers in part.
juce::Rectangle<int> physicalArea (const View& view, const juce::Image& canvas)
{
    return (view.clip + view.origin)
        .toFloat()
        .transformedBy (juce::AffineTransform::scale (view.scale))
        .getSmallestIntegerContainer()
        .getIntersection (canvas.getBounds());
}

juce::Image paintView (KavrinWaveformDisplay& display, const View& view, const juce::Image& canvas, Rendering rendering)
{
    auto image = canvas.createCopy();
    display.setTraceRendering (rendering);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (view.scale));
        g.setOrigin (view.origin);
        g.reduceClipRegion (view.clip);
        if (! view.excluded.isEmpty())
            g.excludeClipRegion (view.excluded);
        display.paintEntireComponent (g, true);
    }
    return image;
}

// Every pixel outside area, or inside hole, as it was.
::testing::AssertionResult untouchedOutside (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area,
                                             juce::Rectangle<int> hole = {})
{
    const juce::Image::BitmapData was (before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData is (after, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if ((! area.contains (x, y) || hole.contains (x, y)) && was.getPixelColour (x, y) != is.getPixelColour (x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") outside " << area.toString().toStdString()
                                                     << " changed from " << was.getPixelColour (x, y).toDisplayString (true)
                                                     << " to " << is.getPixelColour (x, y).toDisplayString (true);
    return ::testing::AssertionSuccess();
}

// own | framework | difference x 8, side by side.
void writeComparisonImage (const juce::File& file, const juce::Image& own, const juce::Image& framework)
{
    const auto w = own.getWidth(), h = own.getHeight();
    juce::Image sheet (juce::Image::ARGB, 3 * w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (sheet);
        g.drawImageAt (own, 0, 0);
        g.drawImageAt (framework, w, 0);
    }

    const juce::Image::BitmapData a (own, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (framework, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (sheet, juce::Image::BitmapData::readWrite);
    const auto amplified = [] (juce::uint8 x, juce::uint8 y) { return (juce::uint8) juce::jmin (255, 8 * std::abs ((int) x - (int) y)); };

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
            out.setPixelColour (2 * w + x, y, juce::Colour (amplified (p.getRed(), q.getRed()), amplified (p.getGreen(), q.getGreen()),
                                                            amplified (p.getBlue(), q.getBlue())));
        }
    }

    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (sheet, stream);
}

// Paints the view with both renderers, checks them and prints the figures.
Figures checkView (KavrinWaveformDisplay& display, const View& view)
{
    auto& processor = display.audioProcessor;
    wavetest::setParameter (processor, "display_mode", (float) view.mode);
    wavetest::setParameter (processor, "window_sec", view.window);

    const auto canvas = canvasFor (view);
    const auto own = paintView (display, view, canvas, Rendering::own);
    const auto framework = paintView (display, view, canvas, Rendering::framework);
    const auto area = physicalArea (view, canvas);
    const auto name = nameOf (view);
    // (Holes are only made at whole scales, where they cover whole device pixels.)
    const auto hole = view.excluded.isEmpty() ? juce::Rectangle<int>()
                                              : ((view.excluded + view.origin) * view.scale).getIntersection (area);

    EXPECT_TRUE (untouchedOutside (canvas, own, area, hole)) << name << ", own renderer";
    EXPECT_TRUE (untouchedOutside (canvas, framework, area, hole)) << name << ", framework renderer";

    const auto figures = compare (rgbOf (own, area), rgbOf (framework, area));
    EXPECT_TRUE (meetsLimits (figures)) << name << ": " << describe (figures);

    std::cout << padded (name) << describe (figures) << std::endl;

    const auto folder = juce::SystemStats::getEnvironmentVariable ("KAVRIN_TRACE_COMPARE_DIR", {});
    if (folder.isNotEmpty())
    {
        const juce::File directory (folder);
        directory.createDirectory();
        writeComparisonImage (directory.getChildFile (juce::String (name) + ".png"), own, framework);
    }

    return figures;
}

void printWorst (const std::string& what, const Figures& worst)
{
    std::cout << padded ("worst of " + what) << describe (worst) << std::endl;
}

void useEditorTypeface()
{
    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf,
                                     (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);
}
} // namespace

//==============================================================================
TEST (TraceRenderingMetrics, FiguresOfKnownDifferences)
{
    constexpr int w = 40, h = 50;   // 2000 pixels: the 99.9th percentile is the 1998th smallest

    struct Change
    {
        int x, y, channel;
        float delta;
    };

    struct Case
    {
        const char* what;
        std::vector<Change> changes;
        std::array<double, 3> mean;
        double blurredMax, pixelMax;
        int p999;
    };

    const auto column = [] (int x, int channel, float delta)
    {
        std::vector<Change> changes;
        for (int y = 0; y < h; ++y)
            changes.push_back ({ x, y, channel, delta });
        return changes;
    };

    const Case cases[] = {
        { "nothing", {}, { 0.0, 0.0, 0.0 }, 0.0, 0.0, 0 },
        { "one inner pixel", { { 20, 20, 0, 150.0f } }, { 0.075, 0.0, 0.0 }, 150.0 / 9.0, 150.0, 0 },
        { "one pixel on an edge", { { 20, 0, 1, 150.0f } }, { 0.0, 0.075, 0.0 }, 150.0 / 6.0, 150.0, 0 },
        { "one corner pixel", { { 39, 49, 2, 150.0f } }, { 0.0, 0.0, 0.075 }, 150.0 / 4.0, 150.0, 0 },
        { "one pixel darker", { { 20, 20, 0, -90.0f } }, { 0.045, 0.0, 0.0 }, 10.0, 90.0, 0 },
        { "two pixels stay under the percentile",
          { { 5, 5, 0, 40.0f }, { 30, 30, 2, 60.0f } }, { 0.02, 0.0, 0.03 }, 60.0 / 9.0, 60.0, 0 },
        { "three pixels reach it, at the smallest of them",
          { { 5, 5, 0, 40.0f }, { 30, 30, 2, 60.0f }, { 10, 40, 1, -50.0f } }, { 0.02, 0.025, 0.03 }, 60.0 / 9.0, 60.0, 40 },
        { "a pixel's largest channel counts, not their sum",
          { { 5, 5, 0, 40.0f }, { 5, 5, 1, 30.0f }, { 30, 30, 2, 60.0f }, { 10, 40, 1, 50.0f } },
          { 0.02, 0.04, 0.03 }, 60.0 / 9.0, 60.0, 40 },
        { "a sharp edge one pixel off", column (20, 1, -48.0f), { 0.0, 1.2, 0.0 }, 16.0, 48.0, 48 },
    };

    for (const auto& c : cases)
    {
        const auto reference = blankRgb (w, h, 100.0f);
        auto changed = reference;
        for (const auto& change : c.changes)
            changed.at (change.x, change.y, change.channel) += change.delta;

        const auto f = compare (changed, reference);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR (f.mean[(size_t) channel], c.mean[(size_t) channel], 1e-9) << c.what << ", channel " << channel;
        EXPECT_NEAR (f.blurredMax, c.blurredMax, 1e-4) << c.what;
        EXPECT_EQ (f.pixelMax, c.pixelMax) << c.what;
        EXPECT_EQ (f.pixelP999, c.p999) << c.what;
    }

    // The pixels are read from the area asked for.
    juce::Image image (juce::Image::ARGB, 8, 6, true, juce::SoftwareImageType());
    image.setPixelAt (5, 4, juce::Colour (0xff0a141e));
    const auto rgb = rgbOf (image, { 3, 2, 4, 3 });
    EXPECT_EQ (rgb.width, 4);
    EXPECT_EQ (rgb.height, 3);
    EXPECT_EQ (rgb.at (2, 2, 0), 10.0f);
    EXPECT_EQ (rgb.at (2, 2, 1), 20.0f);
    EXPECT_EQ (rgb.at (2, 2, 2), 30.0f);
}

//==============================================================================
class TraceRenderingComparison : public ::testing::TestWithParam<Signal>
{
protected:
    static void SetUpTestSuite() { useEditorTypeface(); }
};

// The views of each signal: every mode in each window at each scale. The noise programmes and
// the bursts are what the display mostly shows; the rest is material whose traces overlap
// themselves in ways they do not: lone transients (an up and a down stroke within a pixel), one
// line retraced (mono, anti-phase, one channel silent), a trace along the picture's edge, test
// tones, and a figure drawn over itself exactly (a stereo tone in quadrature, as a goniometer
// is checked with).
struct SignalViews
{
    Signal signal;
    std::vector<float> windows, scales;
};

const SignalViews comparedViews[] = {
    { Signal::fullScaleNoise, { 0.5f, 2.0f, 2.6f, 30.0f }, { 1.0f, 2.0f } },
    { Signal::loudProgramme, { 0.5f, 2.0f, 2.6f, 30.0f }, { 1.0f, 2.0f } },
    { Signal::quietProgramme, { 0.5f, 2.0f, 2.6f, 30.0f }, { 1.0f, 2.0f } },
    { Signal::toneBursts, { 0.5f, 2.0f, 2.6f, 30.0f }, { 1.0f, 2.0f } },
    { Signal::clicks, { 0.5f, 2.0f, 30.0f }, { 1.0f, 1.25f, 2.0f, 3.0f } },
    { Signal::clicksOverNoise, { 0.5f, 2.0f, 30.0f }, { 1.0f, 1.25f, 2.0f, 3.0f } },
    { Signal::mono, { 0.5f, 2.0f, 30.0f }, { 1.0f, 1.25f, 2.0f, 3.0f } },
    { Signal::antiPhase, { 0.5f, 2.0f, 30.0f }, { 1.0f, 1.25f, 2.0f, 3.0f } },
    { Signal::oneSided, { 0.5f, 2.0f, 30.0f }, { 1.0f, 1.25f, 2.0f, 3.0f } },
    { Signal::fullScaleDc, { 0.5f, 2.0f, 30.0f }, { 1.0f, 1.25f, 2.0f, 3.0f } },
    { Signal::sine, { 0.5f, 2.0f, 30.0f }, { 1.0f, 1.25f, 1.5f, 2.0f, 3.0f } },
    { Signal::quadrature, { 2.0f, 30.0f }, { 1.0f, 1.5f, 2.0f } },
};

TEST_P (TraceRenderingComparison, OwnRendererLooksLikeTheFrameworksInEveryView)
{
    const auto& views = *std::find_if (std::begin (comparedViews), std::end (comparedViews),
                                       [] (const SignalViews& v) { return v.signal == GetParam(); });
    KavrinWaveformDisplay display (FedProcessors::of (views.signal));
    display.setBounds (displayBounds);

    Figures worst;
    for (int mode = 0; mode < 4; ++mode)
        for (const auto window : views.windows)
            for (const auto scale : views.scales)
                worst = worstOf (worst, checkView (display, { views.signal, mode, window, scale }));

    printWorst (displaysignals::nameOf (views.signal), worst);
}

INSTANTIATE_TEST_SUITE_P (TraceRenderingSignals, TraceRenderingComparison,
                          ::testing::ValuesIn ([] {
                              std::vector<Signal> signals;
                              for (const auto& views : comparedViews)
                                  signals.push_back (views.signal);
                              return signals;
                          }()),
                          [] (const ::testing::TestParamInfo<Signal>& signal) {
                              // Letters only, as test names take them.
                              auto name = std::string (displaysignals::nameOf (signal.param));
                              name.erase (std::remove (name.begin(), name.end(), '-'), name.end());
                              return name;
                          });

//==============================================================================
// Where the editor puts the display, at scales whose device pixels do not line up with its
// units, and under clips smaller than the display; full-scale noise over 30 s is the densest
// trace.
class TraceRenderingPlacement : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { useEditorTypeface(); }

    static Figures checkModes (std::initializer_list<View> placements)
    {
        KavrinWaveformDisplay display (FedProcessors::of (Signal::fullScaleNoise));
        display.setBounds (displayBounds);

        Figures worst;
        for (const auto mode : { 0, 3 })
        {
            for (auto view : placements)
            {
                view.mode = mode;
                worst = worstOf (worst, checkView (display, view));
            }
        }
        return worst;
    }

    static View noise (float scale, juce::Point<int> canvasSize, juce::Point<int> origin, juce::Rectangle<int> clip,
                       juce::Rectangle<int> excluded = {})
    {
        return { Signal::fullScaleNoise, 0, 30.0f, scale, canvasSize, origin, clip, excluded };
    }

    const juce::Point<int> editorSize { 1100, 680 };
    const juce::Point<int> alone { displayWidth, displayHeight };
};

TEST_F (TraceRenderingPlacement, OwnRendererMatchesAtFractionalScalesAndWhereTheEditorPutsTheDisplay)
{
    const auto worst = checkModes ({
        noise (1.5f, alone, {}, displayBounds),
        noise (1.0f, editorSize, { 250, 120 }, displayBounds),
        noise (1.5f, editorSize, { 250, 120 }, displayBounds),
        noise (1.5f, editorSize, { 251, 121 }, displayBounds),   // device pixels straddle the display's edges
    });
    printWorst ("placements", worst);
}

TEST_F (TraceRenderingPlacement, BothRenderersLeaveEverythingOutsideASmallerClipAlone)
{
    const juce::Rectangle<int> clip { 100, 50, 200, 300 };
    const auto worst = checkModes ({
        noise (1.0f, alone, {}, clip),
        noise (1.5f, editorSize, { 251, 121 }, clip),
    });
    printWorst ("clips", worst);
}

// An opaque component over part of the display leaves a clip of several rectangles, which the
// own renderer draws through rather than into.
TEST_F (TraceRenderingPlacement, BothRenderersLeaveAComponentOnTopAlone)
{
    const juce::Rectangle<int> button { 380, 20, 140, 60 };
    const auto worst = checkModes ({
        noise (1.0f, editorSize, { 250, 120 }, displayBounds, button),
        noise (2.0f, alone, {}, displayBounds, button),
        noise (1.0f, alone, {}, { 100, 50, 200, 300 }, { 150, 100, 40, 500 }),
    });
    printWorst ("holes", worst);
}

//==============================================================================
// The loud programme stands for a mastered track: about -9 LUFS with sample peaks just under
// full scale.
TEST (TraceRenderingLoudProgramme, IsAboutMinusNineLufsWithSamplePeaksJustUnderFullScale)
{
    const auto seconds = 20;
    const auto samples = generate (Signal::loudProgramme, seconds * (int) displaysignals::sampleRate);

    LoudnessMeter meter;
    meter.prepare (displaysignals::sampleRate, 2);
    constexpr int blockSize = 64;
    for (int start = 0; start < samples.getNumSamples(); start += blockSize)
    {
        const float* channels[] = { samples.getReadPointer (0, start), samples.getReadPointer (1, start) };
        meter.process (channels, 2, juce::jmin (blockSize, samples.getNumSamples() - start));
    }

    const auto integrated = meter.integratedLufs.load();
    const auto peakDb = juce::Decibels::gainToDecibels (samples.getMagnitude (0, samples.getNumSamples()), -200.0f);
    std::cout << "loud programme: integrated " << integrated << " LUFS, sample peak " << peakDb << " dBFS" << std::endl;

    EXPECT_GE (integrated, -10.0f);
    EXPECT_LE (integrated, -8.0f);
    EXPECT_GE (peakDb, -1.0f);
    EXPECT_LE (peakDb, 0.0f);
}
