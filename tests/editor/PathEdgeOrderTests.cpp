// Reordered edges must fill exactly the pixels of the path they came from.

#include <gtest/gtest.h>

#include "editor/PathEdgeOrder.h"
#include "kit/KitTestSupport.h"

namespace
{
// A dense zig-zag as the waveform traces draw it (half a pixel apart), and a scribble of long
// chords as the Lissajous figure draws it.
juce::Path zigZag (int seed)
{
    juce::Random random (seed);
    juce::Path path;
    path.startNewSubPath (40.0f, 266.0f);
    // The 999 further points step x by 0.5 and end at x = 539.5, just inside the 540-pixel-wide
    // identity image. Each y falls anywhere in 0..532, so neighbouring edges are steep and cross
    // one another.
    for (int i = 1; i < 1000; ++i)
        path.lineTo (40.0f + (float) i * 0.5f, random.nextFloat() * 532.0f);
    return path;
}

juce::Path scribble (int seed)
{
    juce::Random random (seed);
    juce::Path path;
    path.startNewSubPath (270.0f, 266.0f);
    // Each point lands within 240 of the centre (270, 266) on both axes, so the chords cross most
    // of the image and overlap often.
    for (int i = 1; i < 1000; ++i)
        path.lineTo (270.0f + (random.nextFloat() * 2.0f - 1.0f) * 240.0f,
                     266.0f - (random.nextFloat() * 2.0f - 1.0f) * 240.0f);
    return path;
}

// A trace closed along the bottom, as the fills are; and a flat run with horizontal edges.
juce::Path closedTrace (int seed)
{
    auto path = zigZag (seed);
    // Running down to the bottom corners and closing turns the trace into one closed area with a
    // horizontal bottom edge.
    path.lineTo (540.0f, 532.0f);
    path.lineTo (40.0f, 532.0f);
    path.closeSubPath();
    return path;
}

juce::Path flatRuns()
{
    juce::Path path;
    path.startNewSubPath (40.0f, 532.0f);
    for (int i = 1; i < 200; ++i)
        path.lineTo (40.0f + (float) i * 2.5f, (i / 20) % 2 == 0 ? 532.0f : 266.0f);
    return path;
}

// Only a's size is walked, so both images must have the same dimensions; every test paints both at
// the placement's size.
bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

struct Placement
{
    const char* name;
    juce::AffineTransform transform;
    int imageWidth, imageHeight;
};

// Each image holds the transformed paths. The offset moves the 540 by 532 area to end at 790 by
// 652, inside 800 by 660, and scale 2 doubles both sides.
const Placement placements[] = {
    { "identity", {}, 540, 532 },
    { "editor offset", juce::AffineTransform::translation (250.0f, 120.0f), 800, 660 },
    { "scale 2", juce::AffineTransform::scale (2.0f), 1080, 1064 },
};

TEST (PathEdgeOrder, StrokeOutlinesFillTheSamePixelsAsThePlainStroke)
{
    // The edge array and both paths are reused across calls, so orderByLeftEnd is also exercised
    // with buffers that still hold the previous result.
    juce::Array<PathEdgeOrder::Edge> edges;
    juce::Path outline, ordered;

    for (const auto& placement : placements)
    {
        for (const auto& path : { zigZag (1), scribble (2), flatRuns() })
        {
            for (auto thickness : { 1.2f, 1.35f, 2.6f, 3.0f })
            {
                // A translucent colour turns any difference in coverage into a different blended
                // pixel, not only a missing one.
                const auto colour = juce::Colour (0xff378add).withAlpha (0.6f);
                const auto plain = kittest::paintInto (placement.imageWidth, placement.imageHeight,
                                                       [&] (juce::Graphics& g) {
                                                           g.addTransform (placement.transform);
                                                           g.setColour (colour);
                                                           g.strokePath (path, juce::PathStrokeType (thickness));
                                                       });
                const auto reordered = kittest::paintInto (
                    placement.imageWidth, placement.imageHeight, [&] (juce::Graphics& g) {
                        g.addTransform (placement.transform);
                        // The outline is built with the context's physical pixel scale, so it is
                        // flattened at the resolution that the scale 2 placement paints at.
                        juce::PathStrokeType (thickness).createStrokedPath (
                            outline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
                        PathEdgeOrder::orderByLeftEnd (outline, ordered, edges);
                        g.setColour (colour);
                        g.fillPath (ordered);
                    });

                EXPECT_TRUE (imagesEqual (plain, reordered)) << placement.name << ", thickness " << thickness;
            }
        }
    }
}

TEST (PathEdgeOrder, ClosedShapesFillTheSamePixels)
{
    juce::Array<PathEdgeOrder::Edge> edges;
    juce::Path ordered;
    // The shape is reordered once, and each version is then filled under every placement with a
    // vertical gradient, so pixel values also depend on y.
    const auto shape = closedTrace (3);
    PathEdgeOrder::orderByLeftEnd (shape, ordered, edges);

    for (const auto& placement : placements)
    {
        const auto fill = [&] (const juce::Path& p) {
            return kittest::paintInto (placement.imageWidth, placement.imageHeight, [&] (juce::Graphics& g) {
                g.addTransform (placement.transform);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff378add).withAlpha (0.18f), 40.0f, 0.0f,
                                                         juce::Colour (0x00000000), 40.0f, 532.0f, false));
                g.fillPath (p);
            });
        };
        EXPECT_TRUE (imagesEqual (fill (shape), fill (ordered))) << placement.name;
    }
}

TEST (PathEdgeOrder, EdgesComeOutByLeftEndWithHorizontalOnesLeftOut)
{
    juce::Path triangle;
    triangle.startNewSubPath (10.0f, 0.0f);
    triangle.lineTo (0.0f, 10.0f);    // left end 0
    triangle.lineTo (20.0f, 10.0f);   // horizontal
    triangle.closeSubPath();          // (20, 10) back to (10, 0): left end 10

    juce::Array<PathEdgeOrder::Edge> edges;
    juce::Path ordered;
    PathEdgeOrder::orderByLeftEnd (triangle, ordered, edges);

    // Three segments go in. The horizontal one is dropped, and the two that remain are ordered by
    // the smaller x of each, so 0 comes before 10.
    ASSERT_EQ (edges.size(), 2);
    EXPECT_FLOAT_EQ (edges[0].x1, 10.0f);
    EXPECT_FLOAT_EQ (edges[0].x2, 0.0f);    // directions kept
    EXPECT_FLOAT_EQ (edges[1].x1, 20.0f);
    EXPECT_FLOAT_EQ (edges[1].y2, 0.0f);
    // The winding rule must carry over, since the same edges can fill differently under the other
    // rule.
    EXPECT_EQ (ordered.isUsingNonZeroWinding(), triangle.isUsingNonZeroWinding());

    // An empty source must leave ordered empty, even though ordered still held the triangle from
    // the previous call.
    PathEdgeOrder::orderByLeftEnd ({}, ordered, edges);
    EXPECT_TRUE (ordered.isEmpty());
}
} // namespace
