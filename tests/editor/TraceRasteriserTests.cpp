// The rasteriser against an exact reference (the winding number integrated over each pixel), against
// the framework's own fills, and against hostile input and reuse.

#include <gtest/gtest.h>

#include "editor/TraceRasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <tuple>
#include <vector>

// Allocations counted per thread; the array and nothrow forms come through these. Not inlined, so
// the compiler does not pair the malloc behind new with free in the callers and warn.
namespace
{
thread_local std::size_t allocationsOnThisThread = 0;
}

[[gnu::noinline]] void* operator new (std::size_t size)
{
    ++allocationsOnThisThread;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
using Polygon = std::vector<juce::Point<double>>;
using Shape = std::vector<Polygon>;

Polygon rect (double x0, double y0, double x1, double y1) { return { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } }; }

Polygon reversed (Polygon p) { return { p.rbegin(), p.rend() }; }

juce::Path pathOf (const Shape& shape, bool closed = true)
{
    juce::Path path;
    for (const auto& polygon : shape)
    {
        path.startNewSubPath ((float) polygon[0].x, (float) polygon[0].y);
        for (size_t i = 1; i < polygon.size(); ++i)
            path.lineTo ((float) polygon[i].x, (float) polygon[i].y);
        if (closed)
            path.closeSubPath();
    }
    return path;
}

// Clipping a closed polygon to a half-plane keeps its winding number inside and makes it zero
// outside, even where the polygon crosses itself; so the clipped signed area is the integral.
Polygon clipped (const Polygon& in, bool alongX, double bound, bool keepAbove)
{
    Polygon out;
    const auto value = [alongX] (juce::Point<double> p) { return alongX ? p.x : p.y; };
    const auto inside = [&] (juce::Point<double> p) { return keepAbove ? value (p) >= bound : value (p) <= bound; };
    for (size_t i = 0; i < in.size(); ++i)
    {
        const auto a = in[i], b = in[(i + 1) % in.size()];
        if (inside (a))
            out.push_back (a);
        if (inside (a) != inside (b))
            out.push_back (a + (b - a) * ((bound - value (a)) / (value (b) - value (a))));
    }
    return out;
}

double windingIntegral (const Shape& shape, double x0, double y0, double x1, double y1)
{
    double total = 0.0;
    for (const auto& polygon : shape)
    {
        const auto p = clipped (clipped (clipped (clipped (polygon, true, x0, true), true, x1, false), false, y0, true), false, y1, false);
        for (size_t i = 0; i < p.size(); ++i)
            total += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    }
    return 0.5 * total;
}

// Each of `across` cells of the pixel limited to full coverage, averaged.
double referenceCoverage (const Shape& shape, int x, int y, int across)
{
    double sum = 0.0;
    for (int j = 0; j < across; ++j)
    {
        const auto left = x + (double) j / across, right = x + (double) (j + 1) / across;
        sum += std::min (1.0, std::abs (windingIntegral (shape, left, y, right, y + 1.0)) * across);
    }
    return sum / across;
}

// The framework fills at coverage level L (of 255) with alpha L * 255 / 256, or 255 at full level,
// and the rasteriser is meant to look the same; so the area is compared through that.
int alphaForCoverage (double coverage)
{
    const auto level = (int) (coverage * 255.0 + 0.5);
    return level >= 255 ? 255 : (int) std::lround (level * 255.0 / 256.0);
}

const juce::PixelARGB white (255, 255, 255, 255);
const juce::PixelARGB transparent (0, 0, 0, 0);
const juce::PixelARGB sentinel (200, 10, 20, 30);   // shows a pixel that composite did not write

struct Pixels
{
    int width = 0, height = 0;
    std::vector<juce::PixelARGB> p;
    juce::PixelARGB at (int x, int y) const { return p[(size_t) (y * width + x)]; }
};

std::string describe (juce::PixelARGB c)
{
    return juce::String::formatted ("argb(%d,%d,%d,%d)", c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue()).toStdString();
}

bool same (juce::PixelARGB a, juce::PixelARGB b) { return a.getNativeARGB() == b.getNativeARGB(); }

juce::Image compositeImage (TraceRasteriser& r, int width, int height, juce::PixelARGB fill = transparent)
{
    juce::Image image (juce::Image::ARGB, std::max (1, width), std::max (1, height), false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)) = fill;
        r.composite (data);
    }
    return image;
}

Pixels pixelsOf (const juce::Image& image)
{
    Pixels out { image.getWidth(), image.getHeight(), {} };
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.p.push_back (*reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y)));
    return out;
}

Pixels composited (TraceRasteriser& r) { return pixelsOf (compositeImage (r, r.getWidth(), r.getHeight())); }

// The first pixel the check rejects, described; one message rather than thousands.
template <typename Check>
std::string firstFailure (const Pixels& pixels, Check&& check)
{
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (const std::string why = check (x, y, pixels.at (x, y)); ! why.empty())
                return "(" + std::to_string (x) + ", " + std::to_string (y) + ") " + describe (pixels.at (x, y)) + ": " + why;
    return {};
}

std::string firstDifference (const Pixels& a, const Pixels& b)
{
    return firstFailure (a, [&] (int x, int y, juce::PixelARGB c) { return same (c, b.at (x, y)) ? "" : "expected " + describe (b.at (x, y)); });
}

// White shapes must show the reference coverage, in every channel, everywhere in the picture.
std::string firstCoverageError (const Pixels& pixels, const Shape& shape, int across)
{
    return firstFailure (pixels, [&] (int x, int y, juce::PixelARGB c) -> std::string {
        const auto coverage = referenceCoverage (shape, x, y, across);
        const auto expected = alphaForCoverage (coverage);
        if (std::abs (c.getAlpha() - expected) > 1 || c.getRed() != c.getAlpha() || c.getGreen() != c.getAlpha()
            || c.getBlue() != c.getAlpha() || (coverage < 1.0e-9 && ! same (c, transparent)))
            return "coverage " + std::to_string (coverage) + ", expected alpha " + std::to_string (expected);
        return {};
    });
}

// A white layer on its own; what it draws must lie within the covered bounds.
Pixels paint (const juce::Path& path, int across = 1)
{
    TraceRasteriser r;
    r.begin (32, 24);
    r.addLayer (path, {}, white, across);
    const auto covered = r.getCoveredBounds();
    const auto pixels = composited (r);
    EXPECT_EQ (firstFailure (pixels, [&] (int x, int y, juce::PixelARGB c) {
                   return covered.contains (x, y) || same (c, transparent) ? "" : "outside the covered bounds";
               }),
               "");
    return pixels;
}

// A trace as the display draws it: a dense zig-zag, half a pixel apart.
juce::Path zigZag (int seed, float x0, float x1, float yTop, float yBottom)
{
    juce::Random random (seed);
    juce::Path path;
    path.startNewSubPath (x0, yTop + random.nextFloat() * (yBottom - yTop));
    for (auto x = x0 + 0.5f; x <= x1; x += 0.5f)
        path.lineTo (x, yTop + random.nextFloat() * (yBottom - yTop));
    return path;
}

juce::Path strokeOutline (const juce::Path& path, float thickness)
{
    juce::Path outline;
    juce::PathStrokeType (thickness).createStrokedPath (outline, path);
    return outline;
}

//==============================================================================
TEST (TraceRasteriser, CoverageIsTheAreaUnderTheWindingNumberAtAnyCellCount)
{
    const std::pair<const char*, Shape> cases[] = {
        { "fractional rectangle", { rect (2.25, 3.5, 7.5, 9.75) } },
        { "thin reversed rectangle", { reversed (rect (10.1, 0.3, 29.9, 1.7)) } },
        { "half-pixel diagonal", { { { 4, 4 }, { 14, 4 }, { 4, 14 } } } },
        { "slanted triangle", { { { 3.3, 2.7 }, { 29.1, 8.2 }, { 11.6, 21.4 } } } },
        { "above and left", { rect (-5.5, -3.25, 6.75, 4.5), { { -40, -30 }, { 12.2, 5.1 }, { -3, 12.6 } } } },
        { "below the bottom", { { { 20.25, 15.5 }, { 30.5, 15.5 }, { 26.1, 40 } } } },
        { "beyond the right", { { { 25.5, 2.2 }, { 45, 9.9 }, { 27.3, 13.4 } } } },
        { "overlap counts once", { rect (3.5, 2.25, 18.5, 12.75), rect (9.75, 7.5, 26.25, 20.5) } },
        { "opposite overlap is a hole", { rect (3.5, 2.25, 18.5, 12.75), reversed (rect (9.75, 7.5, 26.25, 20.5)) } },
        { "huge", { rect (-1.0e7, -1.0e7, 1.0e7, 10.5), { { -1.0e7, 14 }, { 1.0e7, 23 }, { 3, 1.0e7 } } } },
        { "huge slopes", { { { 5.5, -1.0e7 }, { 9.5, 1.0e7 }, { 20.5, 17.25 } } } },
        { "far spike", { { { 2, -1.0e9 }, { 30, 15.3 }, { 4, 20.6 } } } },
        // Edges that cross a row by a hair, long and short: their slope is far beyond an integer.
        { "hairs across rows", { { { 1.3, 5.9999995 }, { 30.7, 6.0000005 }, { 30.7, 9.5 }, { 1.3, 9.5 } },
                                 { { 3.2, 13.9999995 }, { 3.9, 14.0000005 }, { 3.5, 18.25 } } } },
    };

    for (const auto& [name, shape] : cases)
        for (const auto across : { 1, 2, 4, 8 })
        {
            SCOPED_TRACE (std::string (name) + ", across " + std::to_string (across));
            EXPECT_EQ (firstCoverageError (paint (pathOf (shape), across), shape, across), "");
        }
}

TEST (TraceRasteriser, CellsAcrossFollowTheFrameworkOnSelfOverlappingStrokes)
{
    constexpr int width = 64, height = 32;

    for (const auto thickness : { 1.5f, 2.6f })
    {
        const auto outline = strokeOutline (zigZag (7, 4.0f, 58.0f, 6.0f, 26.0f), thickness);
        juce::Image reference (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            juce::Graphics g (reference);
            g.fillAll (juce::Colours::black);
            g.setColour (juce::Colours::white);
            g.fillPath (outline);
        }
        const auto expected = pixelsOf (reference);

        // Own minus the framework's level, over the pixels either touches.
        const auto meanDifference = [&] (int across) {
            TraceRasteriser r;
            r.begin (width, height);
            r.addLayer (outline, {}, white, across);
            const auto own = composited (r);
            double sum = 0.0;
            int touched = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (const auto o = own.at (x, y).getAlpha(), e = expected.at (x, y).getRed(); o != 0 || e != 0)
                        sum += o - e, ++touched;
            return sum / std::max (1, touched);
        };

        // The framework limits the winding at every point along a row; eight cells a pixel come
        // within a level of it (half a level is rounding, where the framework truncates), while one
        // cell a pixel counts thin overlaps as full and brightens the whole trace by several levels.
        const auto fine = meanDifference (8), coarse = meanDifference (1);
        EXPECT_LT (std::abs (fine), 1.5) << "thickness " << thickness;
        EXPECT_GT (coarse, fine + 2.0) << "thickness " << thickness;
    }
}

// Outlines that overlap themselves within a pixel however far apart their points are.
struct OverlapCase
{
    const char* name;
    juce::Path outline;
    bool sloped;   // edges of many copies cross a row together: only the framework's own points follow them
};

std::vector<OverlapCase> selfOverlappingOutlines()
{
    // A lone transient: up and back down, a third of a pixel apart, over a flat line.
    const auto transientAt = [] (float x) {
        juce::Path spike;
        spike.startNewSubPath (2.0f, 28.0f);
        spike.lineTo (x, 28.0f);
        spike.lineTo (x + 0.33f, 3.0f);
        spike.lineTo (x + 0.66f, 28.0f);
        spike.lineTo (60.0f, 28.0f);
        return spike;
    };
    const auto spike = transientAt (20.2f);

    // The same at the last pixel of a strip of eight, whose strokes reach into the next strip's
    // first pixel, where they overlap too but never come to more than one.
    const auto spikeAcrossStrips = transientAt (23.4f);

    // One line traced back and forth, as a mono signal draws it in a goniometer, and one drawn
    // straight down, as one silent channel does.
    juce::Path diagonal, vertical;
    juce::Random random (3);
    diagonal.startNewSubPath (30.0f, 16.0f);
    vertical.startNewSubPath (40.3f, 16.0f);
    for (int i = 0; i < 40; ++i)
    {
        const auto t = random.nextFloat() * 26.0f - 13.0f;
        diagonal.lineTo (30.0f + t, 16.0f - t);
        vertical.lineTo (40.3f, 16.0f + t);
    }

    // Copies of a bar a third of a pixel wide.
    juce::Path bars;
    for (int i = 0; i < 4; ++i)
        bars.addRectangle (50.4f, 4.0f, 0.3f, 22.0f);

    return { { "a transient", strokeOutline (spike, 1.2f), false },
             { "a transient where two strips meet", strokeOutline (spikeAcrossStrips, 1.2f), false },
             { "a retraced diagonal, thin", strokeOutline (diagonal, 1.35f), true },
             { "a retraced diagonal, wide", strokeOutline (diagonal, 3.0f), true },
             { "a retraced vertical line", strokeOutline (vertical, 1.35f), false },
             { "stacked narrow bars", bars, false } };
}

juce::Image frameworkFill (const juce::Path& path, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.fillPath (path);
    return image;
}

// The largest difference of level between the own coverage (alpha of white) and the framework's
// (white over black).
int largestLevelDifference (const Pixels& own, const Pixels& framework)
{
    int largest = 0;
    for (int y = 0; y < own.height; ++y)
        for (int x = 0; x < own.width; ++x)
            largest = std::max (largest, std::abs (own.at (x, y).getAlpha() - framework.at (x, y).getRed()));
    return largest;
}

// Where the outline overlaps itself within a cell, a cell counts the overlap twice; a strip with
// such a cell is worked again in the finest cells the layer takes, and comes within an eighth of
// a pixel of the framework, which limits the winding at every point along a row. (Where many
// copies of a sloped edge cross a row together, the framework's points at its sub-rows decide
// how far the edge reaches; that takes a figure layer, below.)
TEST (TraceRasteriser, AStripWhoseOutlineOverlapsItselfIsSplitFinerAsTheFrameworkLimitsIt)
{
    constexpr int width = 64, height = 32;

    for (const auto& c : selfOverlappingOutlines())
    {
        if (c.sloped)
            continue;

        SCOPED_TRACE (c.name);
        const auto framework = pixelsOf (frameworkFill (c.outline, width, height));
        const auto paintWith = [&] (int finest) {
            TraceRasteriser r;
            r.begin (width, height);
            r.addLayer (c.outline, {}, white, 1, finest);
            return largestLevelDifference (composited (r), framework);
        };

        const auto refined = paintWith (TraceRasteriser::maxAcross), coarse = paintWith (1);
        EXPECT_LE (refined, 255 / TraceRasteriser::maxAcross + 2);
        EXPECT_GE (coarse, refined + 16);
    }
}

// A figure layer works out the framework's own points and limits them in eighths of a pixel.
TEST (TraceRasteriser, FigureLayersComeWithinAnEighthOfAPixelOfTheFrameworkOnRetracedLines)
{
    constexpr int width = 64, height = 32;

    for (const auto& c : selfOverlappingOutlines())
    {
        SCOPED_TRACE (c.name);
        TraceRasteriser r;
        r.begin (width, height);
        r.addFigureLayer (c.outline, {}, white);
        EXPECT_LE (largestLevelDifference (composited (r), pixelsOf (frameworkFill (c.outline, width, height))),
                   255 / TraceRasteriser::figureCellsAcross + 2);
    }
}

// A figure layer works out pixel by pixel only where its points fall; between them each row keeps
// the level it has, full inside a shape and nothing outside it, and strips where a row draws
// nothing are passed over. Shapes far apart in the same rows, wide interiors and holes, and
// points more than 64 pixels apart.
TEST (TraceRasteriser, FigureLayersKeepTheLevelBetweenTheirPoints)
{
    constexpr int width = 200, height = 48;
    // Two ellipses as polygons (the framework flattens curves its own way), the inner one the
    // other way round.
    juce::Path ring, apart, frame;
    for (const auto& [radiusX, radiusY, turn] : { std::tuple { 85.0f, 20.0f, 1.0f }, std::tuple { 60.0f, 10.0f, -1.0f } })
    {
        for (int i = 0; i < 90; ++i)
        {
            const auto angle = turn * juce::MathConstants<float>::twoPi * (float) i / 90.0f;
            const juce::Point<float> p { 95.3f + radiusX * std::cos (angle), 24.2f + radiusY * std::sin (angle) };
            if (i == 0)
                ring.startNewSubPath (p);
            else
                ring.lineTo (p);
        }
        ring.closeSubPath();
    }
    apart.addRectangle (3.4f, 10.2f, 5.0f, 20.0f);
    apart.addRectangle (150.6f, 14.9f, 6.0f, 24.0f);
    apart.addTriangle (199.5f, 2.0f, 195.0f, 40.0f, 203.0f, 44.0f);
    frame.addRectangle (20.5f, 5.5f, 160.0f, 30.0f);
    frame.addRectangle (60.25f, 15.5f, 40.0f, 10.0f);   // drawn over: winding two inside it

    for (const auto& [name, shape] : { std::pair<const char*, juce::Path> { "ring", strokeOutline (ring, 3.0f) },
                                       { "shapes apart", apart },
                                       { "a frame over a frame", strokeOutline (frame, 3.0f) } })
    {
        SCOPED_TRACE (name);
        TraceRasteriser r;
        r.begin (width, height);
        r.addFigureLayer (shape, {}, white);
        EXPECT_LE (largestLevelDifference (composited (r), pixelsOf (frameworkFill (shape, width, height))),
                   255 / TraceRasteriser::figureCellsAcross + 2);
    }

    // Filled, not only stroked: the rows between the edges are full, the hole empty.
    TraceRasteriser r;
    r.begin (width, height);
    r.addFigureLayer (ring, {}, white);
    const auto pixels = composited (r);
    EXPECT_EQ (pixels.at (20, 24).getAlpha(), 255);
    EXPECT_EQ (pixels.at (95, 8).getAlpha(), 255);
    EXPECT_EQ (pixels.at (95, 24).getAlpha(), 0);
    EXPECT_EQ (pixels.at (5, 24).getAlpha(), 0);
    EXPECT_LE (largestLevelDifference (pixels, pixelsOf (frameworkFill (ring, width, height))),
               255 / TraceRasteriser::figureCellsAcross + 2);
}

//==============================================================================
TEST (TraceRasteriser, NothingIsDrawnBelowOrBesideAShape)
{
    constexpr int width = 96, height = 64;
    juce::Path closedTrace = zigZag (3, -5.0f, 110.0f, -6.0f, 20.0f);
    closedTrace.lineTo (110.0f, 22.0f);
    closedTrace.lineTo (-5.0f, 22.0f);
    juce::Path ellipse, curves, sliver;
    ellipse.addEllipse (30.0f, -10.0f, 25.0f, 28.0f);
    curves.startNewSubPath (60.3f, 4.1f);
    curves.quadraticTo (90.0f, -8.0f, 84.7f, 18.2f);
    curves.cubicTo (70.0f, 25.0f, 65.0f, 2.0f, 61.1f, 21.3f);
    sliver.addRectangle (12.37f, 3.1f, 0.01f, 17.6f);
    sliver.addTriangle (20.6f, 9.2f, 21.4f, 9.9f, 20.9f, 10.3f);

    const std::pair<const char*, juce::Path> shapes[] = {
        { "closed trace", closedTrace }, { "trace outline", strokeOutline (zigZag (4, -3.0f, 100.0f, -4.0f, 20.0f), 1.5f) },
        { "ellipse", ellipse },          { "curves", curves },
        { "slivers", sliver },
    };
    const std::pair<const char*, juce::AffineTransform> placements[] = {
        { "identity", {} },
        { "scale 1.5", juce::AffineTransform::scale (1.5f).translated (0.37f, 0.71f) },
        { "scale 2", juce::AffineTransform::scale (2.0f).translated (0.25f, 0.6f) },
    };

    for (const auto& [name, path] : shapes)
        for (const auto& [placement, transform] : placements)
            for (const auto across : { 1, 8 })
            {
                TraceRasteriser r;
                r.begin (width, height);
                r.addLayer (path, transform, juce::PixelARGB (160, 20, 90, 160), across);
                const auto covered = r.getCoveredBounds();
                const auto reach = path.getBoundsTransformed (transform).getSmallestIntegerContainer();
                const auto pixels = pixelsOf (compositeImage (r, width, height, sentinel));

                EXPECT_EQ (firstFailure (pixels, [&] (int x, int y, juce::PixelARGB c) -> std::string {
                               if (same (c, sentinel))
                                   return covered.contains (x, y) ? "not written within the covered bounds" : "";
                               if (! reach.contains (x, y) && ! same (c, transparent))
                                   return "outside the shape";
                               if (! covered.contains (x, y) && ! same (c, transparent))
                                   return "outside the covered bounds";
                               return {};
                           }),
                           "")
                    << name << ", " << placement << ", across " << across;
            }
}

//==============================================================================
TEST (TraceRasteriser, LayersBlendInOrderAsTheFrameworkFills)
{
    constexpr int width = 40, height = 30;
    juce::Path first, second;
    // Axis-aligned edges at quarter pixels, which the framework resolves exactly too: any
    // difference is the blending, not the edges.
    first.addRectangle (3.25f, 2.5f, 24.5f, 17.75f);
    first.addRectangle (30.75f, 1.25f, 6.5f, 26.5f);
    second.addRectangle (12.5f, 8.75f, 24.75f, 18.75f);
    const auto firstColour = juce::Colour (0xb0e04020), secondColour = juce::Colour (0x7020a0f0);
    const auto background = juce::Colour (0xff303840);

    TraceRasteriser r;
    r.begin (width, height);
    r.addLayer (first, {}, firstColour.getPixelARGB());
    r.addLayer (second, {}, secondColour.getPixelARGB(), 4);
    const auto layers = compositeImage (r, width, height);

    const auto onBackground = [&] (auto&& draw) {
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (background);
        draw (g);
        return pixelsOf (image);
    };
    const auto own = onBackground ([&] (juce::Graphics& g) { g.drawImageAt (layers, 0, 0); });
    const auto expected = onBackground ([&] (juce::Graphics& g) {
        g.setColour (firstColour);
        g.fillPath (first);
        g.setColour (secondColour);
        g.fillPath (second);
    });

    // The framework truncates at every step of its two fills (up to a level each time), the
    // rasteriser rounds once; where both layers are partial that adds up to three levels.
    EXPECT_EQ (firstFailure (own, [&] (int x, int y, juce::PixelARGB c) -> std::string {
                   const auto e = expected.at (x, y);
                   const auto near = [] (int a, int b) { return std::abs (a - b) <= 3; };
                   return near (c.getRed(), e.getRed()) && near (c.getGreen(), e.getGreen()) && near (c.getBlue(), e.getBlue())
                              ? ""
                              : "expected " + describe (e);
               }),
               "");
}

// Blended straight into an image, the layers look as the framework's fills do there, whatever the
// image holds and whether it has alpha; pixels no layer reaches stay exactly as they were.
TEST (TraceRasteriser, LayersBlendedIntoAnImageLookAsTheFrameworkFillsThere)
{
    constexpr int width = 40, height = 30;
    juce::Path first, second;
    first.addRectangle (3.25f, 2.5f, 24.5f, 17.75f);
    second.addRectangle (12.5f, 8.75f, 20.75f, 14.75f);
    const auto firstColour = juce::Colour (0xb0e04020), secondColour = juce::Colour (0xff20a0f0);

    struct Case
    {
        juce::Image::PixelFormat format;
        juce::Colour background;
    };
    for (const auto& c : { Case { juce::Image::ARGB, juce::Colour (0xff303840) }, Case { juce::Image::ARGB, juce::Colour (0x60405060) },
                           Case { juce::Image::RGB, juce::Colour (0xff303840) } })
    {
        const auto what = std::string (c.format == juce::Image::RGB ? "RGB" : "ARGB") + " over "
                        + c.background.toDisplayString (true).toStdString();
        const auto background = [&] {
            juce::Image image (c.format, width, height, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.setColour (c.background);
            g.fillRect (image.getBounds());
            g.setColour (juce::Colours::white);
            g.drawLine (0.0f, 29.5f, 40.0f, 0.5f, 3.0f);   // something that is not one colour
            return image;
        };

        auto own = background();
        TraceRasteriser r;
        r.begin (width, height);
        r.addLayer (first, {}, firstColour.getPixelARGB());
        r.addLayer (second, {}, secondColour.getPixelARGB(), 2);
        const auto covered = r.getCoveredBounds();
        {
            const juce::Image::BitmapData data (own, juce::Image::BitmapData::readWrite);
            EXPECT_TRUE (r.compositeOver (data)) << what;
        }

        auto expected = background();
        {
            juce::Graphics g (expected);
            g.setColour (firstColour);
            g.fillPath (first);
            g.setColour (secondColour);
            g.fillPath (second);
        }

        const auto before = pixelsOf (background().convertedToFormat (juce::Image::ARGB));
        const auto mine = pixelsOf (own.convertedToFormat (juce::Image::ARGB));
        const auto theirs = pixelsOf (expected.convertedToFormat (juce::Image::ARGB));
        EXPECT_EQ (firstFailure (mine, [&] (int x, int y, juce::PixelARGB p) -> std::string {
                       if (! covered.contains (x, y) || ! first.getBounds().getUnion (second.getBounds()).expanded (1.0f).contains ((float) x, (float) y))
                           return same (p, before.at (x, y)) ? "" : "changed outside the layers, was " + describe (before.at (x, y));
                       const auto e = theirs.at (x, y);
                       const auto near = [] (int a, int b) { return std::abs (a - b) <= 3; };
                       return near (p.getAlpha(), e.getAlpha()) && near (p.getRed(), e.getRed()) && near (p.getGreen(), e.getGreen())
                                      && near (p.getBlue(), e.getBlue())
                                  ? ""
                                  : "expected " + describe (e);
                   }),
                   "")
            << what;
    }
}

// An image it cannot blend into is left alone, and the layers are still there to draw elsewhere.
TEST (TraceRasteriser, AnImageWithoutColourIsLeftAlone)
{
    juce::Path square;
    square.addRectangle (2.0f, 2.0f, 6.0f, 6.0f);
    TraceRasteriser r;
    r.begin (10, 10);
    r.addLayer (square, {}, white);

    juce::Image mask (juce::Image::SingleChannel, 10, 10, true, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);
        EXPECT_FALSE (r.compositeOver (data));
    }
    EXPECT_EQ (mask.getPixelAt (4, 4).getAlpha(), 0);
    EXPECT_TRUE (same (composited (r).at (4, 4), white));
}

// More layers than bits in a word, on rows apart: each keeps to its own pixels.
TEST (TraceRasteriser, ManyLayersKeepToTheirOwnPixels)
{
    const juce::PixelARGB blue (255, 0, 0, 255), red (255, 255, 0, 0);
    juce::Path top, low;
    top.addRectangle (1.0f, 2.0f, 5.0f, 4.0f);
    low.addRectangle (1.0f, 15.0f, 5.0f, 5.0f);

    for (const auto numLayers : { 8, 32, 40 })
    {
        TraceRasteriser r;
        r.begin (16, 24);
        for (int l = 1; l < numLayers; ++l)
            r.addLayer (top, {}, blue);
        r.addLayer (low, {}, red);
        EXPECT_EQ (firstFailure (composited (r), [&] (int x, int y, juce::PixelARGB c) {
                       const auto expected = x < 1 || x >= 6 ? transparent : y >= 2 && y < 6 ? blue : y >= 15 && y < 20 ? red : transparent;
                       return same (c, expected) ? "" : "expected " + describe (expected);
                   }),
                   "")
            << numLayers << " layers";
    }
}

TEST (TraceRasteriser, RowColoursColourTheirRows)
{
    constexpr int width = 20, height = 16;
    std::vector<juce::PixelARGB> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back (y % 2 == 0 ? juce::PixelARGB (255, (juce::uint8) (y * 15), 200, (juce::uint8) (255 - y * 15))
                                   : juce::PixelARGB (128, 100, (juce::uint8) (y * 8), 30));

    TraceRasteriser r;
    r.begin (width, height);
    juce::Path path;
    path.addRectangle (3.0f, 2.0f, 14.0f, 11.0f);
    r.addLayer (path, {}, rows.data(), 2);
    EXPECT_EQ (firstFailure (composited (r), [&] (int x, int y, juce::PixelARGB c) -> std::string {
                   const auto inside = x >= 3 && x < 17 && y >= 2 && y < 13;
                   return same (c, inside ? rows[(size_t) y] : transparent) ? "" : "wrong colour";
               }),
               "");
}

//==============================================================================
// Two different pictures: many edges, several layers, row colours, shapes past every side.
void drawScene (TraceRasteriser& r, int scene, int width, int height)
{
    const auto w = (float) width, h = (float) height;
    std::vector<juce::PixelARGB> rows ((size_t) height, juce::PixelARGB (220, 200, 40, 90));
    r.begin (width, height);
    // A figure first in both, so the second reuses what the first's figure kept.
    if (scene == 0)
    {
        r.addFigureLayer (strokeOutline (zigZag (9, 1.0f, w - 1.0f, 2.0f, h - 2.0f), 3.0f), {}, juce::PixelARGB (200, 30, 200, 60));
        auto fill = zigZag (11, -4.0f, w + 4.0f, -3.0f, h + 3.0f);
        fill.lineTo (w + 4.0f, h * 0.5f);
        fill.lineTo (-4.0f, h * 0.5f);
        r.addLayer (fill, {}, rows.data(), 1);
        r.addLayer (strokeOutline (zigZag (12, 2.0f, w - 2.0f, 1.0f, h - 1.0f), 2.6f), {}, white, 8);
        juce::Path blob;
        blob.addEllipse (w * 0.6f, -5.0f, w * 0.5f, h + 10.0f);
        r.addLayer (blob, juce::AffineTransform::scale (1.25f), juce::PixelARGB (90, 0, 40, 90), 4);
    }
    else
    {
        juce::Path frame;   // (empty strips inside it, where the first figure drew)
        frame.addRectangle (2.5f, h * 0.55f, w - 6.0f, h * 0.35f);
        r.addFigureLayer (strokeOutline (frame, 1.35f), {}, juce::PixelARGB (255, 40, 255, 90));
        juce::Path small;
        small.addTriangle (3.3f, 2.1f, w * 0.4f, h * 0.3f, 5.7f, h * 0.45f);
        r.addLayer (small, {}, juce::PixelARGB (255, 250, 120, 0), 2);
        juce::Path round;
        round.addEllipse (w * 0.5f, h * 0.5f, w * 0.3f, h * 0.4f);
        r.addLayer (round, {}, juce::PixelARGB (128, 64, 64, 128));
    }
}

Pixels freshScene (int scene, int width, int height)
{
    TraceRasteriser r;
    drawScene (r, scene, width, height);
    return composited (r);
}

TEST (TraceRasteriser, APictureShowsNothingOfTheOneBefore)
{
    const auto expected = freshScene (1, 64, 48);

    TraceRasteriser afterComposite;
    drawScene (afterComposite, 0, 64, 48);
    composited (afterComposite);
    drawScene (afterComposite, 1, 64, 48);
    EXPECT_EQ (firstDifference (composited (afterComposite), expected), "") << "after a composited picture";

    TraceRasteriser afterAbandoned;
    drawScene (afterAbandoned, 0, 64, 48);
    drawScene (afterAbandoned, 1, 64, 48);
    EXPECT_EQ (firstDifference (composited (afterAbandoned), expected), "") << "after a picture never composited";

    for (const auto& [first, second] : { std::pair { 64, 40 }, std::pair { 40, 64 }, std::pair { 200, 64 } })
    {
        TraceRasteriser r;
        drawScene (r, 0, first, first);
        composited (r);
        drawScene (r, 1, second, second - 7);
        EXPECT_EQ (firstDifference (composited (r), freshScene (1, second, second - 7)), "") << first << " then " << second;
    }
}

//==============================================================================
TEST (TraceRasteriser, HostileInputDrawsWhatIsValidAndNoMore)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto square = Shape { rect (4.5, 4.25, 20.5, 18.75) };

    // Sub-paths of non-finite points next to a valid one.
    auto withBadSubPaths = pathOf (square);
    withBadSubPaths.addTriangle (nan, 3.0f, 10.0f, nan, 7.0f, 9.0f);
    withBadSubPaths.addTriangle (inf, 3.0f, -inf, 20.0f, 7.0f, inf);
    EXPECT_EQ (firstCoverageError (paint (withBadSubPaths), square, 1), "") << "non-finite sub-paths";

    // A non-finite vertex inside an outline: nothing beyond the outline closed without it (its
    // two edges left out would leave the columns under the remaining edge open below).
    const auto triangle = Shape { { { 4, 4 }, { 20, 10 }, { 8, 18 } } };
    EXPECT_EQ (firstFailure (paint (pathOf ({ { { 4, 4 }, { 20, 10 }, { nan, inf }, { 8, 18 } } }, false)), [&] (int x, int y, juce::PixelARGB c) {
                   return c.getAlpha() > alphaForCoverage (referenceCoverage (triangle, x, y, 1)) + 1 ? "beyond the outline" : "";
               }),
               "");

    EXPECT_EQ (firstFailure (paint ({}), [] (int, int, juce::PixelARGB c) { return same (c, transparent) ? "" : "drawn"; }), "")
        << "empty path";

    // An open sub-path is closed, also where the next one starts.
    const auto twoTriangles = Shape { { { 3.2, 2.6 }, { 28.4, 7.1 }, { 9.9, 20.3 } }, { { 22, 12 }, { 30, 22.5 }, { 21, 23 } } };
    EXPECT_EQ (firstCoverageError (paint (pathOf (twoTriangles, false)), twoTriangles, 1), "") << "open sub-paths";

    // Lines after a close go on from the sub-path's start and are closed in turn.
    juce::Path afterClose;
    afterClose.startNewSubPath (3.5f, 2.25f);
    afterClose.lineTo (20.75f, 4.5f);
    afterClose.lineTo (9.25f, 11.5f);
    afterClose.closeSubPath();
    afterClose.lineTo (28.5f, 14.25f);
    afterClose.lineTo (12.5f, 21.75f);
    const auto afterCloseShape = Shape { { { 3.5, 2.25 }, { 20.75, 4.5 }, { 9.25, 11.5 } }, { { 3.5, 2.25 }, { 28.5, 14.25 }, { 12.5, 21.75 } } };
    EXPECT_EQ (firstCoverageError (paint (afterClose), afterCloseShape, 1), "") << "lines after a close";

    // An edge from a corner 1e30 away still spans every column it crosses, at the slope it has there.
    const auto farCorner = pathOf ({ { { 4, 6.5 }, { 1.0e30, 6.5 }, { 1.0e30, 1.0e30 } } });
    const auto farCornerHere = Shape { { { 4, 6.5 }, { 100, 6.5 }, { 100, 102.5 } } };
    for (const auto across : { 1, 8 })
        EXPECT_EQ (firstCoverageError (paint (farCorner, across), farCornerHere, across), "") << "far corner, across " << across;

    // Six hundred turns around the middle: winding six hundred, still full, never wrapped.
    Polygon spiral;
    for (int k = 0; k < 6000; ++k)
    {
        const auto angle = juce::MathConstants<double>::twoPi * k / 10.0, radius = 6.0 + 3.0 * k / 6000.0;
        spiral.push_back ({ 16.3 + radius * std::cos (angle), 12.2 + radius * std::sin (angle) });
    }
    EXPECT_EQ (firstCoverageError (paint (pathOf ({ spiral })), { spiral }, 1), "") << "spiral";

    for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { 0, 5 }, std::pair { 5, 0 }, std::pair { -3, -3 } })
    {
        TraceRasteriser r;
        r.begin (w, h);
        r.addLayer (pathOf (square), {}, white, 8);
        EXPECT_TRUE (r.getCoveredBounds().isEmpty());
        EXPECT_TRUE (same (pixelsOf (compositeImage (r, 1, 1, sentinel)).at (0, 0), sentinel)) << w << " x " << h;
    }
}

//==============================================================================
TEST (TraceRasteriser, ARepeatedPictureAllocatesNothing)
{
    constexpr int width = 300, height = 200;
    auto fill = zigZag (21, 0.0f, (float) width, 10.0f, (float) height - 10.0f);
    fill.lineTo ((float) width, (float) height * 0.5f);
    fill.lineTo (0.0f, (float) height * 0.5f);
    const auto outline = strokeOutline (zigZag (22, 0.0f, (float) width, 10.0f, (float) height - 10.0f), 2.6f);
    juce::Path ellipse;
    ellipse.addEllipse (50.0f, 30.0f, 120.0f, 90.0f);
    const std::vector<juce::PixelARGB> rows ((size_t) height, juce::PixelARGB (200, 100, 150, 50));
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    TraceRasteriser r;
    const auto picture = [&] (bool full) {
        r.begin (width, height);
        r.addLayer (fill, {}, rows.data(), 1);
        r.addLayer (full ? outline : ellipse, juce::AffineTransform::translation (0.3f, 0.6f), white, 8);
        if (full)
        {
            r.addLayer (ellipse, {}, juce::PixelARGB (128, 0, 64, 128), 2);
            r.addFigureLayer (outline, juce::AffineTransform::translation (0.7f, 0.2f), white);
        }
        r.composite (data);
    };

    picture (true);
    const auto before = allocationsOnThisThread;
    picture (true);
    picture (false);
    picture (true);
    EXPECT_EQ (allocationsOnThisThread - before, 0u);
}
} // namespace
