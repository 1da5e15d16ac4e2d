#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <vector>

/** Fills paths with anti-aliasing into layers and composites the layers, in order, into a
    premultiplied ARGB picture or over what an image already holds: the waveform display's fills
    and strokes, at a cost that follows the pixels covered rather than the number of edge
    crossings per scanline.

    How: a layer's coverage of a cell is the integral of the path's winding number over the cell,
    taken by magnitude and limited to one (the nonzero rule). The winding number is counted along
    vertical rays, so an edge adds to each column of cells it crosses a ramp of that column's
    integrals, which is written as a handful of second differences; two running sums down the
    column give the integrals back. An edge thus costs one step per column it crosses, however
    tall it is, and a zig-zag of near-vertical lines, which is what the traces are, is cheap. The
    sums are fixed point, so a closed outline brings each column back to exactly zero below it.

    A stroke outline overlaps itself, and a cell that is partly inside twice and partly outside
    would count as full; so a layer may be split finer than the pixel: several cells across each
    pixel, each limited to one, averaged into the pixel's coverage. (Across, because the
    framework's renderer resolves each pixel row exactly along x and integrates it down, and
    this is meant to look the same.) A layer may start coarser than it can go: the pixels of a
    strip in which some cell's integral comes to more than one, so that the outline overlaps
    itself there, are worked again in the layer's finest cells, with their neighbours. Where the
    finest cells are at most twice the first, a strip after one that overlapped itself starts in
    them.

    A path that crosses itself in every direction (a Lissajous figure's stroke) is done the
    other way round instead: row by row, each edge marking where it crosses the row as the
    framework's renderer marks it, so that the thin gaps between its crossings show as they do
    there, and an outline that lies over itself, however often, reaches exactly as far as there;
    a pixel's cells add up the marks to their left. Only the pixels that some mark falls in are
    worked cell by cell; between them a row keeps one level, and the composite passes over the
    strips of a row where the figure draws nothing, so a sparse figure costs what its marks do.

    The picture is worked in strips eight pixels wide, left to right, so the cells of a strip
    stay in the cache and each strip's running sums go eight pixels at a time, one layer at a
    time down the rows it touches there; then each row blends all layers at once. Below the last
    row an edge touches, a layer's coverage stays as it is, and a row that every layer there
    covers fully or not at all is one colour, worked out once for the whole row.

    Threads: one thread at a time (the display's paint on the message thread). Storage grows to
    the largest picture, layer count and path seen and is then reused. */
class TraceRasteriser
{
public:
    /** Most cells across one pixel (1, 2, 4 or 8; others round down to one of these). */
    static constexpr int maxAcross = 8;

    /** Cells across a pixel for a figure. */
    static constexpr int figureCellsAcross = 8;

    /** Pixels per strip. */
    static constexpr int stripWidth = 8;

    TraceRasteriser();
    ~TraceRasteriser();

    /** Starts a picture of width x height pixels with no layers. */
    void begin (int width, int height);

    /** Adds a layer: the path mapped by transform into picture pixels, filled by the nonzero rule
        in one premultiplied colour. Sub-paths are closed; curves are flattened. Each pixel is
        split into cellsAcross cells, and into finestCellsAcross (if more) where the outline turns
        out to overlap itself within a cell. */
    void addLayer (const juce::Path& path, const juce::AffineTransform& transform, juce::PixelARGB colour,
                   int cellsAcross = 1, int finestCellsAcross = 1);

    /** As above with one colour per picture row (height entries, copied). */
    void addLayer (const juce::Path& path, const juce::AffineTransform& transform,
                   const juce::PixelARGB* rowColours, int cellsAcross = 1, int finestCellsAcross = 1);

    /** Adds a layer of a path that crosses itself in every direction, such as a stroke that may
        go anywhere: filled row by row with the framework's own arithmetic for where an edge
        crosses a row, its coverage taken in figureCellsAcross cells across each pixel. */
    void addFigureLayer (const juce::Path& path, const juce::AffineTransform& transform, juce::PixelARGB colour);

    /** Composites the layers over transparent pixels into dest, which must be ARGB and at least
        width x height: every pixel within getCoveredBounds() is written, those that no layer
        reaches transparent; pixels outside it may or may not be. The layers are used up. */
    void composite (const juce::Image::BitmapData& dest);

    /** Composites the layers over what dest already holds, which must be at least width x height;
        only pixels within getCoveredBounds() change. Returns false, drawing nothing and keeping the
        layers, unless dest is ARGB or RGB. The layers are used up. */
    bool compositeOver (const juce::Image::BitmapData& dest);

    /** The pixels the layers may cover (empty with nothing to draw). */
    juce::Rectangle<int> getCoveredBounds() const;

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    struct Layer;

private:
    Layer& nextLayer (int cellsAcross, int finestCellsAcross);
    void addPath (Layer& layer, const juce::Path& path, const juce::AffineTransform& transform);
    void compositeInto (const juce::Image::BitmapData& dest, bool over);

    int width = 0, height = 0, numStrips = 0;
    std::vector<std::unique_ptr<Layer>> layers;
    std::vector<Layer*> used;
    std::vector<uint32_t> rowMasks;          // per row: the layers whose one colour is kept
    std::vector<float> rowFills;             // and that colour, as blended strip rows
    std::vector<uint32_t> figureRowCells;    // a figure's windings in a block of rows, wrapping
    std::vector<uint64_t> figureTouched;     // and the pixels its points touch there, a bit each
    int numLayers = 0;

    JUCE_DECLARE_NON_COPYABLE (TraceRasteriser)
};
