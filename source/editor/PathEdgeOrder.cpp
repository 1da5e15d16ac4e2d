#include "editor/PathEdgeOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PathEdgeOrder
{
namespace
{
float leftEnd (const Edge& e) noexcept
{
    return std::min (e.x1, e.x2);
}
} // namespace

void orderByLeftEnd (const juce::Path& source, juce::Path& dest, Scratch& scratch)
{
    auto& edges = scratch.edges;
    edges.clearQuick();
    auto lowest = std::numeric_limits<float>::max();
    auto highest = std::numeric_limits<float>::lowest();

    for (juce::PathFlatteningIterator it (source); it.next();)
    {
        if (juce::exactlyEqual (it.y1, it.y2))
            continue;

        const Edge e { it.x1, it.y1, it.x2, it.y2 };
        edges.add (e);
        lowest = std::min (lowest, leftEnd (e));
        highest = std::max (highest, leftEnd (e));
    }

    // A counting sort by pixel column: the order within a column does not matter, and the
    // outline's two sides arrive as an ascending and a descending run, which a comparison sort
    // handles badly.
    auto& ordered = scratch.ordered;
    ordered.clearQuick();
    if (! edges.isEmpty())
    {
        const auto numColumns = juce::jlimit (1, 1 << 16, (int) (highest - lowest) + 2);
        const auto columnOf = [&] (const Edge& e) {
            return juce::jlimit (0, numColumns - 1, (int) (leftEnd (e) - lowest));
        };

        auto& starts = scratch.columnStarts;
        starts.clearQuick();
        starts.insertMultiple (0, 0, numColumns + 1);
        for (const auto& e : edges)
            ++starts.getReference (columnOf (e) + 1);
        for (int c = 1; c <= numColumns; ++c)
            starts.getReference (c) += starts.getReference (c - 1);

        ordered.resize (edges.size());
        for (const auto& e : edges)
            ordered.getReference (starts.getReference (columnOf (e))++) = e;
    }

    // Open sub-paths are not closed when filled, so each edge can stand alone.
    dest.clear();
    dest.preallocateSpace (6 * ordered.size());
    for (const auto& e : ordered)
    {
        dest.startNewSubPath (e.x1, e.y1);
        dest.lineTo (e.x2, e.y2);
    }
    dest.setUsingNonZeroWinding (source.isUsingNonZeroWinding());
}
} // namespace PathEdgeOrder
