/*
 * Copies the flattened, non-horizontal straight edges of a path into a second path, one open
 * two-point sub-path per edge, sorted by each edge's leftmost x and keeping the source's winding
 * rule.
 */
#include "editor/PathEdgeOrder.h"

#include <algorithm>

namespace PathEdgeOrder
{
void orderByLeftEnd (const juce::Path& source, juce::Path& dest, juce::Array<Edge>& edges)
{
    edges.clearQuick();
    for (juce::PathFlatteningIterator it (source); it.next();)
        if (! juce::exactlyEqual (it.y1, it.y2))
            edges.add ({ it.x1, it.y1, it.x2, it.y2 });

    // The key is the smaller x, since an edge keeps its own direction and may run right to left.
    std::sort (edges.begin(), edges.end(),
               [] (const Edge& a, const Edge& b) { return std::min (a.x1, a.x2) < std::min (b.x1, b.x2); });

    // Open sub-paths are not closed when filled, so each edge can stand alone.
    dest.clear();
    dest.preallocateSpace (6 * edges.size());
    for (const auto& e : edges)
    {
        dest.startNewSubPath (e.x1, e.y1);
        dest.lineTo (e.x2, e.y2);
    }
    dest.setUsingNonZeroWinding (source.isUsingNonZeroWinding());
}
} // namespace PathEdgeOrder
