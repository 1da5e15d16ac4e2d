#pragma once

#include <juce_graphics/juce_graphics.h>

// The software renderer fills a path through a table of edge crossings per scanline and sorts
// each scanline's crossings. A stroke outline runs along one side of a line and back along the
// other, which hands the sort hundreds of crossings per scanline in its worst order. The same
// edges, unchanged and in their own directions, handed over by their left ends give the same
// table (crossings on one spot are summed whatever their order), almost ready sorted.
namespace PathEdgeOrder
{
struct Edge
{
    float x1, y1, x2, y2;
};

/** Writes the edges of source, a path of straight lines (as a plain stroke outline is), into
    dest, one open sub-path per edge, ordered by the edge's leftmost x. Horizontal edges, which
    cross no scanline, are left out. Filling dest paints the same pixels as filling source,
    under any transform. (Curves would be flattened here without the fill's transform.)
    edges is scratch storage, kept by the caller so that nothing is allocated once it has grown. */
void orderByLeftEnd (const juce::Path& source, juce::Path& dest, juce::Array<Edge>& edges);
} // namespace PathEdgeOrder
