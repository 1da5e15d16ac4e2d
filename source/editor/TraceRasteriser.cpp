#include "editor/TraceRasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

// The sweep is most of the work and runs many cells at once; where the compiler can, it is also
// built for AVX2 and picked when the processor has it. Not under Address- or ThreadSanitizer: they
// instrument the resolver that picks the clone, which the loader runs before they are set up.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && ! defined(__SANITIZE_ADDRESS__) \
    && ! defined(__SANITIZE_THREAD__)
 #define KAVRIN_WIDE_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define KAVRIN_WIDE_VECTORS
#endif

namespace
{
// Fixed point: a cell's width, and a cell's full coverage, is 2^20. A winding integral stays
// below 2^31, that is below 2048 windings on one cell; the traces have about a thousand segments
// at most (more wrap around: defined, but that cell is drawn wrong). Running sums are unsigned so
// that they may wrap on the way; only the final value of a cell's integral is read.
constexpr int fractionBits = 20;
constexpr int32_t one = 1 << fractionBits;
constexpr int64_t oneWide = one;
constexpr int stripPixels = TraceRasteriser::stripWidth;
constexpr int figureCells = TraceRasteriser::figureCellsAcross;
// A figure's points lie on 256 steps a pixel, 32 to a cell; a point's place within its cell is
// kept as a fraction of 256.
constexpr int figureCellBits = 3;
constexpr int figureCellShift = 8 - figureCellBits;
constexpr int figureCellSteps = 1 << figureCellShift;
constexpr int figureFractionShift = 8 - figureCellShift;
static_assert (figureCells == 1 << figureCellBits);

// Far outside any picture, and small enough that 256 times it is a whole number in range.
constexpr double rowCoordinateLimit = 1.0e15;

// Straight pieces per curve; the traces have no curves.
constexpr int curvePieces = 16;

// How far to shift for a count of cells across a pixel (1, 2, 4 or 8).
constexpr int bitsOf (int cellsAcross) noexcept
{
    return cellsAcross == 1 ? 0 : cellsAcross == 2 ? 1 : cellsAcross == 4 ? 2 : 3;
}

int32_t toFixed (double v) noexcept
{
    return (int32_t) juce::roundToInt (v * (double) one);
}

struct Edge
{
    int64_t x0, x1;          // fixed-point cell columns, x0 < x1
    double y0, slope;        // cell rows at x0, and per cell column
    double yLow, yHigh;
    int32_t direction;
    int firstStrip, lastStrip;
};

// A counting sort by a small key (0 to numKeys - 1): order lists the items' indices key by key,
// each key's in the items' own order, and start[k] is where key k's run begins (numKeys + 1
// entries). next is scratch.
template <typename Items, typename KeyOf>
void orderByKey (const Items& items, int numKeys, KeyOf&& keyOf, std::vector<int>& start, std::vector<int>& order,
                 std::vector<int>& next)
{
    start.assign ((size_t) numKeys + 1, 0);
    for (const auto& item : items)
        ++start[(size_t) keyOf (item) + 1];
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];

    order.resize (items.size());
    next.assign (start.begin(), start.end() - 1);
    for (int i = 0; i < (int) items.size(); ++i)
        order[(size_t) next[(size_t) keyOf (items[(size_t) i])]++] = i;
}
} // namespace

struct TraceRasteriser::Layer
{
    // The edges are kept in cells of `across` to a pixel. A strip is worked in `stripAcross`
    // cells to a pixel: `across`, or `finest` where the outline overlaps itself there.
    int across = 1, lanes = stripPixels, laneBits = 3, finest = 1, rows = 0;
    int stripAcross = 1, stripLanes = stripPixels;

    std::vector<Edge> edges;
    std::vector<int> order, stripStart, active;
    float left = 0, right = 0, top = 0, bottom = 0;   // pixels the edges reach

    // The current strip's second differences of each cell's winding integral, [row][lane]; all
    // zero outside composite, which clears every cell it has written.
    std::vector<int32_t> deltas;
    int firstRow = 0, endRow = 0;

    // The colour as the blend takes it (alpha over 256, red, green, blue), one for the layer or one
    // per row.
    std::vector<float> colours;
    int colourStride = 0;
    void setColours (const juce::PixelARGB* c, int count);
    const float* colourAt (int row) const noexcept { return colours.data() + (size_t) row * (size_t) colourStride; }

    // Rows in the current strip: the first and last written, and the end of what may be covered.
    // Past the last row written a column's integral stays as it is.
    int lastRow = 0;
    std::vector<float> strengths;   // the current strip's pixel strengths, [row][pixel]
    std::vector<float> kept;        // and as they were before a strip is worked again
    unsigned carry = 0;             // the next strip's first pixel is to be worked again
    bool overlapped = false;        // the outline overlapped itself in the last strip
    float tail[stripPixels] {};     // the strength that stays
    bool tailIsFull = false;

    void addClippedEdge (double x0, double y0, double x1, double y1, int pictureWidth);
    void addEdge (double x0, double y0, double x1, double y1, int pictureWidth);
    void sortByStrip (int stripCount);
    void depositStrip (int strip, int pictureWidth, int cellsAcross, unsigned pixels = 0xffu);
    void depositEdge (const Edge& e, int strip, int pictureWidth, unsigned pixels);
    void depositSpan (const Edge& e, int strip, int64_t from, int64_t to);
    void touch (int first, int end) noexcept
    {
        firstRow = std::min (firstRow, first);
        lastRow = std::max (lastRow, std::min (end, rows) - 1);
        endRow = std::max (endRow, std::min (end, rows));
    }

    void addPiece (int32_t* column, int stride, double top, double bottom, int32_t w);

    // Pieces within the strip's rows, gathered to be worked out eight at a time.
    struct Pieces
    {
        static constexpr int capacity = 64;
        float top[capacity], bottom[capacity];
        int32_t width[capacity], lane[capacity];
        int count = 0;
    };
    Pieces pieces;
    void depositGathered();

    // A figure is filled row by row instead, the way the framework's renderer does it: each edge
    // becomes points along every row it crosses, each with the part of the row it spans; a
    // pixel's cells add up the points to their left, and the coverage is taken per cell.
    struct RowEdge
    {
        double startX, multiplier;
        int64_t y1, y2, startY, stepSize;
        int32_t direction;
        bool small;   // every point's y and x stay well within what a double holds exactly
    };

    bool byRows = false;
    std::vector<RowEdge> rowEdges;
    std::vector<int> rowOrder, rowStart, rowNext;
    std::vector<RowEdge> activeRowEdges;
    std::vector<uint8_t> levels;   // [strip][row][pixel in the strip], 0 to 255, in the rows the edges reach
    // Per strip: which rows have a level above zero there ([strip][row]), and the first and last
    // of them (none: first > last).
    std::vector<uint8_t> stripRows;
    std::vector<int> stripFirstRow, stripLastRow;
    int stripRowsHeight = 0;   // the picture height stripRows was last marked for
    const uint8_t* stripDrawn = nullptr;   // the current strip's rows
    const uint8_t* stripLevels = nullptr;  // and their levels

    void addRowEdge (float x1, float y1, float x2, float y2, int pictureWidth, int pictureHeight);
    // rowCells and touched are scratch that every call leaves clear, so figure layers share them.
    void renderRows (int pictureWidth, int pictureHeight, std::vector<uint32_t>& rowCells, std::vector<uint64_t>& touched);
};

namespace
{
// The eight pixels of a strip side by side. A strip row of a layer holds its cells as `across`
// groups of eight, group j holding the j-th cell of every pixel, so a pixel's cells add up
// lane by lane.
struct Lanes
{
    float f[stripPixels];
};

#if defined(__GNUC__)
// The wide build passes a vector of eight lanes in a register and the plain build in memory, so a
// call from one to the other would disagree on where it is. Helpers therefore take and give their
// vectors by reference only (never by value, which -Wpsabi would report), and are forced inline
// besides, in every build.
 #define KAVRIN_ALWAYS_INLINE inline __attribute__ ((always_inline))
 #define KAVRIN_INLINE_LAMBDA __attribute__ ((always_inline))
using Floats = float __attribute__ ((vector_size (stripPixels * sizeof (float))));
using Ints = int32_t __attribute__ ((vector_size (stripPixels * sizeof (int32_t))));
using Uints = uint32_t __attribute__ ((vector_size (stripPixels * sizeof (uint32_t))));

template <typename Vector, typename Scalar>
KAVRIN_ALWAYS_INLINE void load (Vector& v, const Scalar* p) noexcept
{
    std::memcpy (&v, p, sizeof (v));
}

template <typename Vector, typename Scalar>
KAVRIN_ALWAYS_INLINE void store (Scalar* p, const Vector& v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

// A running sum's magnitude (as a signed number, negated unsigned so that a sum that wrapped
// past the range stays defined), and that at most `most`.
KAVRIN_ALWAYS_INLINE void magnitudeOf (const Uints& sum, Uints& magnitude) noexcept
{
    magnitude = (Ints) sum < 0 ? -sum : sum;
}

KAVRIN_ALWAYS_INLINE void magnitudeAtMost (const Uints& sum, const Uints& most, Uints& magnitude) noexcept
{
    Uints positive;
    magnitudeOf (sum, positive);
    magnitude = positive < most ? positive : most;
}

// A pixel's strength in a layer: its coverage as the framework's level of 255 for a fill, where
// full coverage draws the colour as it is (a level of 256), over 256.
KAVRIN_ALWAYS_INLINE void strengthOf (const Floats& coverage, float toLevel, Floats& strength) noexcept
{
    auto level = __builtin_convertvector (coverage * toLevel + 0.5f, Ints);
    level -= level > 254;   // true is -1
    strength = __builtin_convertvector (level, Floats) * (1.0f / 256.0f);
}

// The same for a strip row of a figure's levels (numPixels of them), which are already out of 255.
KAVRIN_ALWAYS_INLINE void strengthOfLevels (const uint8_t* levels, int numPixels, Floats& strength) noexcept
{
    using Bytes = uint8_t __attribute__ ((vector_size (stripPixels)));
    Bytes bytes {};
    if (numPixels == stripPixels)
        std::memcpy (&bytes, levels, sizeof (bytes));
    else
        std::memcpy (&bytes, levels, (size_t) numPixels);
    auto level = __builtin_convertvector (bytes, Ints);
    level -= level > 254;   // true is -1
    strength = __builtin_convertvector (level, Floats) * (1.0f / 256.0f);
}

// One layer's cells down the strip, from its first row written to its last: the running sums
// (held in registers for the whole sweep), each cell's coverage (the magnitude of its integral,
// at most one), and each pixel's strength, stored per row for the blend. The cells are left
// clear. With Detect, gives the pixels (a bit each) where some cell's integral came to more than
// one: the outline overlaps itself there.
template <int Across, bool Detect>
KAVRIN_ALWAYS_INLINE void sweepLayer (TraceRasteriser::Layer& layer, float* strengths, unsigned& overlapping) noexcept
{
    const auto full = Uints {} + (uint32_t) one;
    const auto overFull = Uints {} + (uint32_t) (one + (one >> 8));   // beyond any rounding
    const auto toLevel = 255.0f / ((float) one * (float) Across);
    Uints slope[(size_t) Across], integral[(size_t) Across];
    for (int j = 0; j < Across; ++j)
        slope[j] = integral[j] = Uints {};

    Uints over {};
    for (int y = layer.firstRow; y <= layer.lastRow; ++y)
    {
        auto* deltas = layer.deltas.data() + (size_t) y * (size_t) layer.stripLanes;
        Uints total {};
        for (int j = 0; j < Across; ++j)
        {
            Uints d;
            load (d, deltas + j * stripPixels);
            store (deltas + j * stripPixels, Ints {});
            slope[j] += d;
            integral[j] += slope[j];
            Uints magnitude;
            if constexpr (Detect)
            {
                magnitudeOf (integral[j], magnitude);
                over |= (Uints) (magnitude > overFull);
                magnitude = magnitude < full ? magnitude : full;
            }
            else
            {
                magnitudeAtMost (integral[j], full, magnitude);
            }
            total += magnitude;
        }
        Floats strength;
        strengthOf (__builtin_convertvector (total, Floats), toLevel, strength);
        store (strengths + (size_t) y * stripPixels, strength);
    }

    overlapping = 0;
    if constexpr (Detect)
        for (int p = 0; p < stripPixels; ++p)
            overlapping |= over[p] != 0 ? 1u << p : 0u;
}

// Blends one layer into the strip row, as the framework blends a fill: a layer of alpha a at
// strength k lets 1 - a k of what lies beneath show through.
KAVRIN_ALWAYS_INLINE void blendRow (const Floats& strength, const float* c, Floats& red, Floats& green,
                                    Floats& blue, Floats& through) noexcept
{
    const auto keep = 1.0f - c[0] * strength;
    red = red * keep + c[1] * strength;
    green = green * keep + c[2] * strength;
    blue = blue * keep + c[3] * strength;
    through *= keep;
}
#else
 #define KAVRIN_INLINE_LAMBDA
using Floats = Lanes;

inline void strengthOf (const Floats& coverage, float toLevel, Floats& strength) noexcept
{
    for (int p = 0; p < stripPixels; ++p)
    {
        auto level = (int) (coverage.f[p] * toLevel + 0.5f);
        level += level > 254 ? 1 : 0;
        strength.f[p] = (float) level * (1.0f / 256.0f);
    }
}

inline void strengthOfLevels (const uint8_t* levels, int numPixels, Floats& strength) noexcept
{
    Floats coverage {};
    for (int i = 0; i < numPixels; ++i)
        coverage.f[i] = (float) levels[i];
    strengthOf (coverage, 1.0f, strength);
}

template <int Across, bool Detect>
inline void sweepLayer (TraceRasteriser::Layer& layer, float* strengths, unsigned& overlapping) noexcept
{
    const auto toLevel = 255.0f / ((float) one * (float) Across);
    uint32_t slope[(size_t) (stripPixels * Across)] {}, integral[(size_t) (stripPixels * Across)] {};
    overlapping = 0;
    for (int y = layer.firstRow; y <= layer.lastRow; ++y)
    {
        auto* deltas = layer.deltas.data() + (size_t) y * (size_t) layer.stripLanes;
        Floats coverage {};
        for (int i = 0; i < stripPixels * Across; ++i)
        {
            slope[i] += (uint32_t) deltas[i];
            deltas[i] = 0;
            integral[i] += slope[i];
            const auto value = integral[i];
            const auto magnitude = (int32_t) value < 0 ? 0u - value : value;
            if (Detect && magnitude > (uint32_t) (one + (one >> 8)))
                overlapping |= 1u << (i % stripPixels);
            coverage.f[i % stripPixels] += (float) std::min (magnitude, (uint32_t) one);
        }
        Floats k;
        strengthOf (coverage, toLevel, k);
        std::memcpy (strengths + (size_t) y * stripPixels, k.f, sizeof (k));
    }
}

inline void blendRow (const Floats& strength, const float* c, Floats& red, Floats& green, Floats& blue,
                      Floats& through) noexcept
{
    for (int p = 0; p < stripPixels; ++p)
    {
        const auto k = strength.f[p];
        const auto keep = 1.0f - c[0] * k;
        red.f[p] = red.f[p] * keep + c[1] * k;
        green.f[p] = green.f[p] * keep + c[2] * k;
        blue.f[p] = blue.f[p] * keep + c[3] * k;
        through.f[p] *= keep;
    }
}
#endif

#if defined(__GNUC__)
// Eight premultiplied ARGB words from channel values at least zero, each taken to a whole number
// toward zero: alpha at most 255, each colour at most alpha. (Shifted unsigned: alpha reaches the
// sign bit.)
KAVRIN_ALWAYS_INLINE void packPixels (const Floats& alpha, const Floats& red, const Floats& green, const Floats& blue,
                                      Uints& argb) noexcept
{
    auto a = __builtin_convertvector (alpha, Ints);
    a = a < 255 ? a : Ints {} + 255;
    const auto r = __builtin_convertvector (red, Ints), g = __builtin_convertvector (green, Ints),
               b = __builtin_convertvector (blue, Ints);
    argb = ((Uints) a << 24) | ((Uints) (r < a ? r : a) << 16) | ((Uints) (g < a ? g : a) << 8) | (Uints) (b < a ? b : a);
}
#endif

// The eight pixels of a strip row, premultiplied, as the picture stores them.
#if defined(__GNUC__)
KAVRIN_ALWAYS_INLINE
#else
inline
#endif
void storePixels (juce::PixelARGB* pixels, int numPixels, const Floats& red, const Floats& green,
                         const Floats& blue, const Floats& through) noexcept
{
    uint32_t packed[stripPixels];
#if defined(__GNUC__)
    Uints argb;
    packPixels (256.0f * (1.0f - through) + 0.5f, red + 0.5f, green + 0.5f, blue + 0.5f, argb);
    store (packed, argb);
#else
    for (int i = 0; i < stripPixels; ++i)
    {
        const auto alpha = std::min (255, (int) (256.0f * (1.0f - through.f[i]) + 0.5f));
        packed[i] = ((uint32_t) alpha << 24) | ((uint32_t) std::min (alpha, (int) (red.f[i] + 0.5f)) << 16)
                  | ((uint32_t) std::min (alpha, (int) (green.f[i] + 0.5f)) << 8) | (uint32_t) std::min (alpha, (int) (blue.f[i] + 0.5f));
    }
#endif
   #if JUCE_ANDROID
    for (int i = 0; i < numPixels; ++i)
        pixels[i].setARGB ((juce::uint8) (packed[i] >> 24), (juce::uint8) (packed[i] >> 16), (juce::uint8) (packed[i] >> 8),
                           (juce::uint8) packed[i]);
   #else
    // Elsewhere a PixelARGB is its 32-bit value with alpha in the top byte.
    static_assert (sizeof (juce::PixelARGB) == sizeof (uint32_t));
    if (numPixels == stripPixels)
        std::memcpy (pixels, packed, sizeof (packed));
    else
        std::memcpy (pixels, packed, (size_t) numPixels * sizeof (uint32_t));
   #endif
}

// What a composite writes to: a picture of its own, or what is already in an ARGB or RGB image.
enum class Target
{
    picture,
    overARGB,
    overRGB
};

// The eight pixels of a strip row blended over what dest holds there, as the framework blends a
// premultiplied picture: what lies beneath keeps the share `through` of itself.
#if defined(__GNUC__)
KAVRIN_ALWAYS_INLINE
#else
inline
#endif
void blendPixelsOver (void* pixels, int numPixels, Target target, const Floats& red,
                      const Floats& green, const Floats& blue, const Floats& through) noexcept
{
    Lanes r, g, b, t;
    std::memcpy (r.f, &red, sizeof (r));
    std::memcpy (g.f, &green, sizeof (g));
    std::memcpy (b.f, &blue, sizeof (b));
    std::memcpy (t.f, &through, sizeof (t));
    // Truncated, as the framework's blending truncates.
    const auto toByte = [] (float v) { return (uint32_t) std::min (255.0f, v); };

    if (target == Target::overRGB)
    {
        auto* rgb = static_cast<juce::PixelRGB*> (pixels);
        for (int i = 0; i < numPixels; ++i)
            rgb[i].setARGB (255, (juce::uint8) toByte (r.f[i] + (float) rgb[i].getRed() * t.f[i]),
                            (juce::uint8) toByte (g.f[i] + (float) rgb[i].getGreen() * t.f[i]),
                            (juce::uint8) toByte (b.f[i] + (float) rgb[i].getBlue() * t.f[i]));
        return;
    }

    auto* argb = static_cast<juce::PixelARGB*> (pixels);
#if defined(__GNUC__) && ! JUCE_ANDROID
    // A PixelARGB is its 32-bit value with alpha in the top byte.
    // (A whole strip is read and written in one go; a partial one through a copy.)
    const auto whole = numPixels == stripPixels;
    uint32_t packed[stripPixels] {};
    if (! whole)
        std::memcpy (packed, argb, (size_t) numPixels * sizeof (uint32_t));
    auto* words = static_cast<uint32_t*> (pixels);
    Uints beneath;
    load (beneath, whole ? words : packed);
    const auto byte = [&beneath] (int shift, Floats& channel) KAVRIN_INLINE_LAMBDA {
        channel = __builtin_convertvector ((Ints) ((beneath >> shift) & 255), Floats);
    };
    Floats alphaBeneath, redBeneath, greenBeneath, blueBeneath;
    byte (24, alphaBeneath);
    byte (16, redBeneath);
    byte (8, greenBeneath);
    byte (0, blueBeneath);
    Uints result;
    packPixels (256.0f * (1.0f - through) + alphaBeneath * through, red + redBeneath * through,
                green + greenBeneath * through, blue + blueBeneath * through, result);
    if (whole)
    {
        store (words, result);
    }
    else
    {
        store (packed, result);
        std::memcpy (argb, packed, (size_t) numPixels * sizeof (uint32_t));
    }
    juce::ignoreUnused (r, g, b, t);
#else
    for (int i = 0; i < numPixels; ++i)
    {
        const auto alpha = toByte (256.0f * (1.0f - t.f[i]) + (float) argb[i].getAlpha() * t.f[i]);
        const auto channel = [&] (float source, juce::uint8 beneath) {
            return (juce::uint8) std::min (alpha, toByte (source + (float) beneath * t.f[i]));
        };
        argb[i].setARGB ((juce::uint8) alpha, channel (r.f[i], argb[i].getRed()), channel (g.f[i], argb[i].getGreen()),
                         channel (b.f[i], argb[i].getBlue()));
    }
#endif
}

// Works the pixels of a strip in `pixels` (a bit each) again in the layer's finest cells, the rest
// as they are: only the edges over those pixels are deposited, and the strip is swept.
template <typename Sweep>
KAVRIN_ALWAYS_INLINE void refineStrip (TraceRasteriser::Layer& layer, int strip, int width, unsigned pixels, Sweep& sweep)
{
    const auto first = layer.firstRow, last = layer.lastRow, end = layer.endRow;
    layer.depositStrip (strip, width, layer.finest, pixels);

    // The finer cells reach rows within the coarse ones. Above them those pixels are empty either
    // way; below them they stay as in their last row.
    const auto fineFirst = layer.firstRow, fineLast = layer.lastRow;
    if (fineFirst <= fineLast)
    {
        auto* strengths = layer.strengths.data();
        auto* kept = layer.kept.data();
        std::memcpy (kept + (size_t) fineFirst * stripPixels, strengths + (size_t) fineFirst * stripPixels,
                     (size_t) (fineLast - fineFirst + 1) * stripPixels * sizeof (float));
        sweep (false);

        bool coarse[stripPixels];
        for (int p = 0; p < stripPixels; ++p)
            coarse[p] = (pixels >> p & 1u) == 0;
        for (int y = fineFirst; y <= last; ++y)
        {
            auto* row = strengths + (size_t) y * stripPixels;
            const auto* from = y <= fineLast ? kept + (size_t) y * stripPixels : row;
            const auto* fine = strengths + (size_t) std::min (y, fineLast) * stripPixels;
            for (int p = 0; p < stripPixels; ++p)
                row[p] = coarse[p] ? from[p] : fine[p];
        }
    }

    layer.firstRow = first;
    layer.lastRow = last;
    layer.endRow = end;
}

// Whether a strip row of a figure's levels (numPixels of them) is all zero: a row of a block
// worked out beside a point often is, and costs nothing to blend.
inline bool levelsAreClear (const uint8_t* levels, int numPixels) noexcept
{
    uint64_t bytes = 0;
    static_assert (sizeof (bytes) == stripPixels);
    if (numPixels == stripPixels)
        std::memcpy (&bytes, levels, sizeof (bytes));
    else
        for (int i = 0; i < numPixels; ++i)
            bytes |= levels[i];
    return bytes == 0;
}

// Composites one strip: every layer's coverage row by row, blended in order over transparent
// pixels or over what dest holds. Below the last row a layer writes to, its coverage stays as it
// is; where every layer there covers all of the strip or none of it, the row is one colour,
// worked out once per row and kept for the next strip.
KAVRIN_WIDE_VECTORS
void compositeStrip (TraceRasteriser::Layer* const* layers, int numLayers, int strip, int width, int firstY, int endY,
                     const juce::Image::BitmapData& dest, Target target, uint32_t* rowMasks,
                     float* rowFills)
{
    const auto over = target != Target::picture;
    const auto write = [&] (void* pixels, int count, const Floats& red, const Floats& green, const Floats& blue,
                            const Floats& through) KAVRIN_INLINE_LAMBDA {
        if (over)
            blendPixelsOver (pixels, count, target, red, green, blue, through);
        else
            storePixels (static_cast<juce::PixelARGB*> (pixels), count, red, green, blue, through);
    };

    const auto x = strip * stripPixels;
    const auto numPixels = std::min (stripPixels, width - x);
    int rowTop = endY, rowBottom = firstY;

    // Each layer's cells first, down the strip; then the rows, all layers at once.
    for (int l = 0; l < numLayers; ++l)
    {
        auto& layer = *layers[l];
        layer.tailIsFull = false;
        if (! layer.byRows && layer.firstRow <= layer.lastRow)
        {
            auto* strengths = layer.strengths.data();
            const auto sweep = [&] (bool detect) KAVRIN_INLINE_LAMBDA {
                unsigned overlapping = 0;
                switch (layer.stripAcross)
                {
                    case 1: detect ? sweepLayer<1, true> (layer, strengths, overlapping)
                                   : sweepLayer<1, false> (layer, strengths, overlapping); break;
                    case 2: detect ? sweepLayer<2, true> (layer, strengths, overlapping)
                                   : sweepLayer<2, false> (layer, strengths, overlapping); break;
                    case 4: detect ? sweepLayer<4, true> (layer, strengths, overlapping)
                                   : sweepLayer<4, false> (layer, strengths, overlapping); break;
                    default: detect ? sweepLayer<8, true> (layer, strengths, overlapping)
                                    : sweepLayer<8, false> (layer, strengths, overlapping); break;
                }
                return overlapping;
            };

            // Where the outline overlaps itself within a cell, the cell would count it twice; and a
            // cell beside it, partly inside twice and partly outside, would too, though its integral
            // stays within one. Those pixels and their neighbours are worked again in the finest
            // cells the layer takes. (The pixel left of a strip is drawn already; the first pixel
            // of the next strip is taken along instead.) A layer that may go finer looks for
            // overlap even where it starts in its finest cells, to know how the next strip starts.
            const auto overlapping = sweep (layer.across < layer.finest);
            layer.overlapped = overlapping != 0;
            if (layer.stripAcross < layer.finest)
            {
                const auto again = ((overlapping << 1) | overlapping | (overlapping >> 1) | layer.carry) & 0xffu;
                layer.carry = (overlapping >> (stripPixels - 1)) & 1u;
                if (again != 0)
                    refineStrip (layer, strip, width, again, sweep);
            }
            else
            {
                layer.carry = 0;
            }

            // Below its last row the layer stays as it is: nothing more, or the same strength.
            std::memcpy (layer.tail, strengths + (size_t) layer.lastRow * stripPixels, sizeof (layer.tail));
            if (std::all_of (layer.tail, layer.tail + stripPixels, [] (float k) { return k <= 0.0f; }))
                layer.endRow = std::min (layer.endRow, layer.lastRow + 1);
            layer.tailIsFull = std::all_of (layer.tail, layer.tail + stripPixels, [] (float k) { return k >= 1.0f; });
        }

        rowTop = std::min (rowTop, layer.firstRow);
        rowBottom = std::max (rowBottom, layer.endRow);
    }

    Lanes unity;
    std::fill (unity.f, unity.f + stripPixels, 1.0f);

    // One colour for a row when every layer there is past its last row, full or gone. Which
    // layers those are changes only where some layer starts, ends or passes its last row.
    const auto fullLayersAt = [layers, numLayers] (int y) {
        uint32_t full = numLayers < 31 ? 1u << 31 : 0u;
        for (int l = 0; l < numLayers && full != 0; ++l)
        {
            const auto& layer = *layers[l];
            if (y < layer.firstRow || y >= layer.endRow)
                continue;
            full = ! layer.byRows && y > layer.lastRow && layer.tailIsFull ? full | (1u << l) : 0;
        }
        return full;
    };
    const auto nextChange = [layers, numLayers] (int y) {
        auto next = std::numeric_limits<int>::max();
        for (int l = 0; l < numLayers; ++l)
            for (const auto row : { layers[l]->firstRow, layers[l]->lastRow + 1, layers[l]->endRow })
                if (row > y)
                    next = std::min (next, row);
        return next;
    };
    // Whether only figures may draw in a row: they say row by row where they draw in a strip.
    const auto onlyFiguresAt = [layers, numLayers] (int y) {
        for (int l = 0; l < numLayers; ++l)
            if (! layers[l]->byRows && y >= layers[l]->firstRow && y < layers[l]->endRow)
                return false;
        return true;
    };
    // The first row from y on, before end, where a figure draws in the strip.
    const auto nextFigureRow = [layers, numLayers] (int y, int end) {
        for (int l = 0; l < numLayers; ++l)
        {
            const auto& layer = *layers[l];
            const auto from = std::max (y, layer.firstRow), to = std::min (end, layer.endRow);
            if (layer.byRows && from < to)
                if (const auto* found = std::memchr (layer.stripDrawn + from, 1, (size_t) (to - from)))
                    end = (int) (static_cast<const uint8_t*> (found) - layer.stripDrawn);
        }
        return end;
    };
    uint32_t fullLayers = 0;
    auto onlyFigures = false;
    auto changeRow = std::numeric_limits<int>::min();

    // Over what dest holds, a row nothing draws in is left alone, so only the layers' rows are
    // visited.
    for (int y = over ? rowTop : std::min (firstY, rowTop); y < (over ? rowBottom : std::max (endY, rowBottom)); ++y)
    {
        auto* pixels = dest.getPixelPointer (x, y);

        if (y < rowTop || y >= rowBottom)
        {
            if (! over)
                std::memset (pixels, 0, (size_t) numPixels * sizeof (juce::PixelARGB));
            continue;
        }

        if (y >= changeRow)
        {
            // (Where only figures may draw, the rows they leave alone are passed over below.)
            onlyFigures = onlyFiguresAt (y);
            fullLayers = onlyFigures ? 0 : fullLayersAt (y);
            changeRow = nextChange (y);
        }

        if (fullLayers != 0)
        {
            auto* fill = rowFills + (size_t) y * 4 * stripPixels;
            if (rowMasks[y] != fullLayers)
            {
                Floats red {}, green {}, blue {}, through {};
                std::memcpy (&through, &unity, sizeof (through));
                Floats full;
                std::memcpy (&full, &unity, sizeof (full));

                for (int l = 0; l < numLayers; ++l)
                    if ((fullLayers & (1u << l)) != 0)
                        blendRow (full, layers[l]->colourAt (y),
                                  red, green, blue, through);

                std::memcpy (fill + 0 * stripPixels, &red, sizeof (Lanes));
                std::memcpy (fill + 1 * stripPixels, &green, sizeof (Lanes));
                std::memcpy (fill + 2 * stripPixels, &blue, sizeof (Lanes));
                std::memcpy (fill + 3 * stripPixels, &through, sizeof (Lanes));
                rowMasks[y] = fullLayers;
            }

            Floats red, green, blue, through;
            std::memcpy (&red, fill + 0 * stripPixels, sizeof (Lanes));
            std::memcpy (&green, fill + 1 * stripPixels, sizeof (Lanes));
            std::memcpy (&blue, fill + 2 * stripPixels, sizeof (Lanes));
            std::memcpy (&through, fill + 3 * stripPixels, sizeof (Lanes));
            write (pixels, numPixels, red, green, blue, through);
            continue;
        }

        Floats red {}, green {}, blue {}, through {};
        std::memcpy (&through, &unity, sizeof (through));
        auto drawn = false;

        for (int l = 0; l < numLayers; ++l)
        {
            auto& layer = *layers[l];
            if (y < layer.firstRow || y >= layer.endRow
                || (layer.byRows && (layer.stripDrawn[y] == 0 || levelsAreClear (layer.stripLevels + (size_t) y * stripPixels, numPixels))))
                continue;

            drawn = true;
            Floats strength;
            if (layer.byRows)
            {
                strengthOfLevels (layer.stripLevels + (size_t) y * stripPixels, numPixels, strength);
            }
            else if (y > layer.lastRow)
            {
                std::memcpy (&strength, layer.tail, sizeof (strength));
            }
            else
            {
                std::memcpy (&strength, layer.strengths.data() + (size_t) y * stripPixels, sizeof (strength));
            }

            blendRow (strength, layer.colourAt (y), red, green, blue, through);
        }

        // A row no layer draws in stays as it is, or transparent; where only figures may draw, so
        // do the rows after it up to the next where one does.
        if (drawn)
        {
            write (pixels, numPixels, red, green, blue, through);
            continue;
        }

        const auto next = onlyFigures ? nextFigureRow (y + 1, std::min (changeRow, rowBottom)) : y + 1;
        for (; y < next; ++y)
            if (! over)
                std::memset (dest.getPixelPointer (x, y), 0, (size_t) numPixels * sizeof (juce::PixelARGB));
        y = next - 1;
    }
}
} // namespace

TraceRasteriser::TraceRasteriser() = default;
TraceRasteriser::~TraceRasteriser() = default;

void TraceRasteriser::begin (int newWidth, int newHeight)
{
    width = std::max (0, newWidth);
    height = std::max (0, newHeight);
    numStrips = (width + stripPixels - 1) / stripPixels;
    numLayers = 0;
}

TraceRasteriser::Layer& TraceRasteriser::nextLayer (int cellsAcross, int finestCellsAcross)
{
    if (numLayers == (int) layers.size())
        layers.push_back (std::make_unique<Layer>());

    auto& layer = *layers[(size_t) numLayers++];

    // Across: a power of two up to eight, so the cells of a pixel never straddle a strip.
    const auto powerOfTwoUpTo = [] (int n) {
        auto p = 1;
        while (p * 2 <= std::min (n, maxAcross))
            p *= 2;
        return p;
    };
    layer.across = powerOfTwoUpTo (cellsAcross);
    layer.finest = std::max (layer.across, powerOfTwoUpTo (finestCellsAcross));

    layer.lanes = stripPixels * layer.across;
    layer.laneBits = bitsOf (stripPixels) + bitsOf (layer.across);
    layer.rows = height;
    const auto cells = (size_t) layer.rows * (size_t) (stripPixels * layer.finest);
    if (layer.deltas.size() < cells)
        layer.deltas.resize (cells, 0);
    if (layer.strengths.size() < (size_t) layer.rows * stripPixels)
    {
        layer.strengths.resize ((size_t) layer.rows * stripPixels);
        layer.kept.resize ((size_t) layer.rows * stripPixels);
    }
    layer.carry = 0;
    layer.overlapped = false;

    layer.edges.clear();
    layer.rowEdges.clear();
    layer.byRows = false;
    layer.left = layer.top = std::numeric_limits<float>::max();
    layer.right = layer.bottom = std::numeric_limits<float>::lowest();
    return layer;
}

void TraceRasteriser::Layer::setColours (const juce::PixelARGB* c, int count)
{
    colours.resize ((size_t) std::max (count, 1) * 4);
    for (int i = 0; i < count; ++i)
    {
        colours[(size_t) i * 4 + 0] = (float) c[i].getAlpha() * (1.0f / 256.0f);
        colours[(size_t) i * 4 + 1] = (float) c[i].getRed();
        colours[(size_t) i * 4 + 2] = (float) c[i].getGreen();
        colours[(size_t) i * 4 + 3] = (float) c[i].getBlue();
    }
    colourStride = count > 1 ? 4 : 0;
}

void TraceRasteriser::addLayer (const juce::Path& path, const juce::AffineTransform& transform, juce::PixelARGB colour,
                                int cellsAcross, int finestCellsAcross)
{
    auto& layer = nextLayer (cellsAcross, finestCellsAcross);
    layer.setColours (&colour, 1);
    addPath (layer, path, transform);
}

void TraceRasteriser::addLayer (const juce::Path& path, const juce::AffineTransform& transform,
                                const juce::PixelARGB* rowColours, int cellsAcross, int finestCellsAcross)
{
    auto& layer = nextLayer (cellsAcross, finestCellsAcross);
    layer.setColours (rowColours, height);
    addPath (layer, path, transform);
}

void TraceRasteriser::addFigureLayer (const juce::Path& path, const juce::AffineTransform& transform,
                                      juce::PixelARGB colour)
{
    auto& layer = nextLayer (1, 1);   // its cells are its own
    layer.byRows = true;
    layer.setColours (&colour, 1);
    addPath (layer, path, transform);
}

void TraceRasteriser::addPath (Layer& layer, const juce::Path& path, const juce::AffineTransform& transform)
{
    if (width == 0 || height == 0)
        return;

    // Column edges are kept in cells; row edges in pixels, their points go to cells as they land.
    const auto toCells = layer.byRows ? transform : transform.scaled ((float) layer.across, 1.0f);
    juce::Point<float> start, current;
    bool open = false, started = false;

    const auto mapped = [&toCells] (float x, float y) { return juce::Point<float> (x, y).transformedBy (toCells); };
    const auto addEdge = [&] (juce::Point<float> a, juce::Point<float> b) {
        if (layer.byRows)
            layer.addRowEdge (a.x, a.y, b.x, b.y, width, height);
        else
            layer.addClippedEdge (a.x, a.y, b.x, b.y, width);
    };
    // A point that is not a number is left out; the outline goes on from the one before it and
    // stays closed. Lines after a close go on from the sub-path's start, and are closed in turn.
    const auto lineTo = [&] (juce::Point<float> p) {
        if (! (std::isfinite (p.x) && std::isfinite (p.y)))
            return;
        open = true;
        if (! started)
        {
            start = current = p;
            started = true;
            return;
        }
        addEdge (current, p);
        current = p;
    };
    const auto close = [&] {
        if (open && started && current != start)
            addEdge (current, start);
        current = start;
        open = false;
    };

    for (juce::Path::Iterator it (path); it.next();)
    {
        using Type = juce::Path::Iterator::PathElementType;
        switch (it.elementType)
        {
            case Type::startNewSubPath:
                close();
                started = false;
                open = true;
                lineTo (mapped (it.x1, it.y1));
                break;

            case Type::lineTo:
                lineTo (mapped (it.x1, it.y1));
                break;

            case Type::quadraticTo:
            {
                const auto p0 = current, p1 = mapped (it.x1, it.y1), p2 = mapped (it.x2, it.y2);
                for (int i = 1; i <= curvePieces; ++i)
                {
                    const auto t = (float) i / (float) curvePieces, u = 1.0f - t;
                    lineTo (p0 * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t));
                }
                break;
            }

            case Type::cubicTo:
            {
                const auto p0 = current, p1 = mapped (it.x1, it.y1), p2 = mapped (it.x2, it.y2),
                           p3 = mapped (it.x3, it.y3);
                for (int i = 1; i <= curvePieces; ++i)
                {
                    const auto t = (float) i / (float) curvePieces, u = 1.0f - t;
                    lineTo (p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t));
                }
                break;
            }

            case Type::closePath:
                close();
                break;
        }
    }

    close();
}

// Only what lies over the picture's columns counts, and above or below it only how far across an
// edge goes: an edge is cut where it leaves the columns, and its parts far above or below are
// laid flat just outside the picture. The slope over the picture is kept, and the numbers stay
// small. Where nothing is cut, the end points are passed on as they are, so that neighbours
// still meet exactly; where an edge leaves the columns, it is cut exactly at their limit, so that
// it still spans every column it crosses.
void TraceRasteriser::Layer::addClippedEdge (double x0, double y0, double x1, double y1, int pictureWidth)
{
    const auto xMin = -1.0, xMax = (double) pictureWidth * across + 1.0;
    const auto yMin = -2.0, yMax = (double) rows + 2.0;

    if ((x0 < xMin && x1 < xMin) || (x0 > xMax && x1 > xMax))
        return;

    // Most edges lie within those limits and need no cut.
    if (x0 >= xMin && x0 <= xMax && x1 >= xMin && x1 <= xMax && y0 >= yMin && y0 <= yMax && y1 >= yMin && y1 <= yMax)
    {
        addEdge (x0, y0, x1, y1, pictureWidth);
        return;
    }

    // Where the edge is at x, from its nearer end: a far end (say 1e30 across) would swamp the
    // other in any sum of the two.
    const auto yAt = [=] (double x) {
        return std::abs (x - x0) <= std::abs (x - x1) ? y0 + (y1 - y0) * ((x - x0) / (x1 - x0))
                                                      : y1 + (y0 - y1) * ((x - x1) / (x0 - x1));
    };
    const auto cut0 = std::clamp (x0, xMin, xMax), cut1 = std::clamp (x1, xMin, xMax);
    const auto cutY0 = juce::exactlyEqual (cut0, x0) ? y0 : yAt (cut0),
               cutY1 = juce::exactlyEqual (cut1, x1) ? y1 : yAt (cut1);
    x0 = cut0;
    y0 = cutY0;
    x1 = cut1;
    y1 = cutY1;

    const auto at = [&] (double t, double& x, double& y) {
        if (t <= 0.0) { x = x0; y = y0; }
        else if (t >= 1.0) { x = x1; y = y1; }
        else { x = x0 + (x1 - x0) * t; y = y0 + (y1 - y0) * t; }
    };

    // Where the edge crosses the levels just above and below the picture.
    double cuts[4] = { 0.0, 0.0, 0.0, 1.0 };
    int numCuts = 1;
    for (const auto level : { yMin, yMax })
    {
        if ((y0 - level) * (y1 - level) < 0.0)
        {
            const auto t = (level - y0) / (y1 - y0);
            if (t > 0.0 && t < 1.0)
                cuts[numCuts++] = t;
        }
    }
    cuts[numCuts++] = 1.0;
    if (numCuts == 4 && cuts[1] > cuts[2])
        std::swap (cuts[1], cuts[2]);

    for (int i = 0; i + 1 < numCuts; ++i)
    {
        double ax, ay, bx, by;
        at (cuts[i], ax, ay);
        at (cuts[i + 1], bx, by);
        addEdge (ax, std::clamp (ay, yMin, yMax), bx, std::clamp (by, yMin, yMax), pictureWidth);
    }
}

// The x coordinates are rounded to fixed point before anything else, so the two edges that meet
// at a corner agree on it to the last bit, and the widths of a closed outline's pieces in any
// column sum to exactly zero.
void TraceRasteriser::Layer::addEdge (double x0, double y0, double x1, double y1, int pictureWidth)
{
    auto fx0 = (int64_t) (x0 * (double) one);
    auto fx1 = (int64_t) (x1 * (double) one);
    if (fx0 == fx1)
        return;   // a vertical edge crosses no vertical ray

    int32_t direction = 1;
    if (fx0 > fx1)
    {
        std::swap (fx0, fx1);
        std::swap (x0, x1);
        std::swap (y0, y1);
        direction = -1;
    }

    const auto limit = (int64_t) pictureWidth * across * oneWide;
    if (fx1 <= 0 || fx0 >= limit)
        return;

    Edge e;
    e.x0 = fx0;
    e.x1 = fx1;
    e.slope = (y1 - y0) / (x1 - x0);
    e.y0 = y0 + ((double) fx0 / (double) one - x0) * e.slope;
    e.yLow = std::min (y0, y1);
    e.yHigh = std::max (y0, y1);
    e.direction = direction;
    e.firstStrip = (int) (std::max<int64_t> (fx0, 0) >> (fractionBits + laneBits));
    e.lastStrip = (int) ((std::min (fx1, limit) - 1) >> (fractionBits + laneBits));
    edges.push_back (e);

    left = std::min (left, (float) (std::max<int64_t> (fx0, 0) >> fractionBits) / (float) across);
    right = std::max (right, (float) ((std::min (fx1, limit) >> fractionBits) + 1) / (float) across);
    top = std::min (top, (float) e.yLow);
    bottom = std::max (bottom, (float) e.yHigh);
}

// Counting sort of the edges by the strip they start in.
void TraceRasteriser::Layer::sortByStrip (int stripCount)
{
    orderByKey (edges, stripCount, [] (const Edge& e) { return e.firstStrip; }, stripStart, order, active);
    active.clear();
}

namespace
{
#if defined(__GNUC__)
KAVRIN_ALWAYS_INLINE void roundHalfAway (const Floats& v, Ints& rounded) noexcept
{
    rounded = __builtin_convertvector (v + (v < 0.0f ? -0.5f : 0.5f), Ints);
}

// Eight pieces in their cell columns (lanes of the strip), as addPiece works out one: each
// piece's share of the rows it touches, added to the strip's second differences. A piece of no
// width adds nothing. The rows touched must lie within the strip. Branchless: each piece as the
// same six additions, for pieces whose row counts follow no pattern (gathered pieces, a figure's
// edges); otherwise each piece only what its row count needs, for runs where most lanes are empty
// or every piece is alike.
template <bool Branchless>
KAVRIN_ALWAYS_INLINE void depositEight (int32_t* deltas, int lanes, const Floats& top, const Floats& bottom,
                                        const Ints& w, const Ints& lane) noexcept
{
    const auto r0 = __builtin_convertvector (top, Ints);
    const auto r1 = __builtin_convertvector (bottom, Ints);
    const auto rows = r1 - r0;
    const auto wf = __builtin_convertvector (w, Floats);
    const auto rowTop = __builtin_convertvector (r0, Floats);
    const auto rowBottom = __builtin_convertvector (r1, Floats);
    const Floats zero {};

    // Every lane computes every share, but each share is converted to an integer only from the
    // lanes that use it (zero elsewhere), where it is bounded by the piece's width: a piece
    // that crosses a row by a hair has a slope far beyond an integer.
    // One row: the piece's share of it, then the whole width.
    Ints oneRow;
    roundHalfAway (rows == 0 ? wf * (rowTop + 1.0f - 0.5f * (top + bottom)) : zero, oneRow);
    // More rows: the first and last rows' shares, and the even step between (for a piece over
    // three rows or more, whose slope is below its width).
    const auto span = bottom - top;
    const auto s = rows > 0 ? wf / (span > 1.0e-9f ? span : Floats {} + 1.0e-9f) : zero;
    const auto sBetween = rows > 1 ? s : zero;
    const auto t0 = rowTop + 1.0f - top, t1 = bottom - rowBottom;
    Ints a0, lastShare, a1, step;
    roundHalfAway (s * t0 * t0 * 0.5f, a0);
    roundHalfAway (s * t1 * t1 * 0.5f, lastShare);
    roundHalfAway (sBetween * (t0 + 0.5f), a1);
    roundHalfAway (sBetween, step);
    const auto aLast = w - lastShare;
    const auto beforeLast = a1 + step * (rows - 2);

    if constexpr (Branchless)
    {
        // Three additions in a piece's first rows and three from its last row on (a piece
        // within one row adds nothing to the latter; where the two sets meet they add up).
        const Ints within = rows == 0, single = rows == 1, longer = rows >= 3;
        const auto firstStep = a1 - a0;
        const auto previous = longer ? step : firstStep;
        const auto lastStep = aLast - beforeLast;
        const Ints f0 = within ? oneRow : a0;
        const Ints f1 = within ? w - 2 * oneRow : (single ? -2 * a0 : a1 - 2 * a0);
        const Ints f2 = within ? oneRow - w : (longer ? step - firstStep : Ints {});
        const Ints g0 = within ? Ints {} : (single ? aLast : lastStep - previous);
        const Ints g1 = within ? Ints {} : (single ? w - 2 * aLast + a0 : w - aLast - lastStep);
        const Ints g2 = within ? Ints {} : aLast - w;

        // Only the lanes with a piece: a piece of no width may lie anywhere. (A lane is read
        // apart from the shift: GCC 12's sanitizer misreads a lane read within a shifted value.)
        const Ints hasWidth = w != 0;
        unsigned withWidth = 0;
        for (int p = 0; p < stripPixels; ++p)
            if (hasWidth[p] != 0)
                withWidth |= 1u << p;

        for (; withWidth != 0; withWidth &= withWidth - 1)
        {
            const auto p = __builtin_ctz (withWidth);
            auto* d = deltas + (size_t) r0[p] * (size_t) lanes + (size_t) lane[p];
            const auto add = [d, lanes] (int row, int32_t v) { d[row * lanes] = (int32_t) ((uint32_t) d[row * lanes] + (uint32_t) v); };
            add (0, f0[p]);
            add (1, f1[p]);
            add (2, f2[p]);
            add (rows[p], g0[p]);
            add (rows[p] + 1, g1[p]);
            add (rows[p] + 2, g2[p]);
        }
        return;
    }

    for (int p = 0; p < stripPixels; ++p)
    {
        if (w[p] == 0)
            continue;

        auto* d = deltas + (size_t) r0[p] * (size_t) lanes + (size_t) lane[p];
        const auto add = [d, lanes] (int row, int32_t v) { d[row * lanes] = (int32_t) ((uint32_t) d[row * lanes] + (uint32_t) v); };

        if (rows[p] == 0)
        {
            add (0, oneRow[p]);
            add (1, w[p] - 2 * oneRow[p]);
            add (2, oneRow[p] - w[p]);
        }
        else if (rows[p] == 1)
        {
            add (0, a0[p]);
            add (1, aLast[p] - 2 * a0[p]);
            add (2, w[p] - 2 * aLast[p] + a0[p]);
            add (3, aLast[p] - w[p]);
        }
        else
        {
            add (0, a0[p]);
            add (1, a1[p] - 2 * a0[p]);
            auto previous = a1[p] - a0[p];
            if (rows[p] >= 3)
            {
                add (2, step[p] - previous);
                previous = step[p];
            }
            add (rows[p], aLast[p] - beforeLast[p] - previous);
            previous = aLast[p] - beforeLast[p];
            add (rows[p] + 1, w[p] - aLast[p] - previous);
            add (rows[p] + 2, aLast[p] - w[p]);
        }
    }
}

// The pieces a layer has gathered in its strip, eight at a time.
KAVRIN_WIDE_VECTORS
void depositPieces (TraceRasteriser::Layer& layer)
{
    auto& pieces = layer.pieces;
    while (pieces.count % stripPixels != 0)
    {
        pieces.top[pieces.count] = pieces.bottom[pieces.count] = 0.0f;
        pieces.width[pieces.count] = pieces.lane[pieces.count] = 0;
        ++pieces.count;
    }

    for (int i = 0; i < pieces.count; i += stripPixels)
    {
        Floats top, bottom;
        Ints width, lane;
        load (top, pieces.top + i);
        load (bottom, pieces.bottom + i);
        load (width, pieces.width + i);
        load (lane, pieces.lane + i);
        depositEight<true> (layer.deltas.data(), layer.stripLanes, top, bottom, width, lane);
    }
    pieces.count = 0;
}

// An edge across several cells of one strip, eight cells at a time: the cells that are the j-th
// of each pixel lie side by side. The shares are worked out for eight pieces at once, as addPiece
// does for one, and then added to the rows each piece touches.
KAVRIN_WIDE_VECTORS
void depositRun (TraceRasteriser::Layer& layer, int32_t* deltas, const Edge& e, int64_t from, int64_t to,
                 int64_t stripLeft, double yFrom)
{
    const auto lanes = layer.stripLanes, across = layer.stripAcross;
    const auto relFrom = (int32_t) (from - stripLeft), relTo = (int32_t) (to - stripLeft);
    const auto perUnit = (float) (e.slope / (double) one);
    const auto start = (float) yFrom, yLow = (float) e.yLow, yHigh = (float) e.yHigh;
    const Ints pixel { 0, 1, 2, 3, 4, 5, 6, 7 };
    // Eight cells, cellBase + k * cellStride, held in the lanes laneBase + k * laneStride. (No
    // vector crosses into the lambda: a vector argument would not survive the call between this
    // function's wide build and the lambda's plain one.)
    const auto group = [&] (auto branchless, int cellBase, int cellStride, int laneBase, int laneStride) KAVRIN_INLINE_LAMBDA
    {
        const auto cellLeft = (pixel * cellStride + cellBase) * one;
        const auto xa = cellLeft > relFrom ? cellLeft : Ints {} + relFrom;
        const auto cellRight = cellLeft + one;
        const auto xb = cellRight < relTo ? cellRight : Ints {} + relTo;
        auto width = xb - xa;
        width = width > 0 ? width : Ints {};

        Ints none = width == 0;
        if (! (none[0] == 0 || none[1] == 0 || none[2] == 0 || none[3] == 0 || none[4] == 0 || none[5] == 0 || none[6] == 0 || none[7] == 0))
            return;

        auto ya = start + __builtin_convertvector (xa - relFrom, Floats) * perUnit;
        auto yb = start + __builtin_convertvector (xb - relFrom, Floats) * perUnit;
        ya = ya < yLow ? yLow : (ya > yHigh ? yHigh : ya);
        yb = yb < yLow ? yLow : (yb > yHigh ? yHigh : yb);
        depositEight<decltype (branchless)::value> (deltas, lanes, ya < yb ? ya : yb, ya < yb ? yb : ya,
                                                    width * e.direction, pixel * laneStride + laneBase);
    };

    if (across == stripPixels)
    {
        // Eight cells to a pixel: the cells of one pixel at a time, so that a steep edge, which
        // crosses few pixels, costs one group per pixel.
        for (int p = (int) (relFrom >> fractionBits) / across; p <= (int) ((relTo - 1) >> fractionBits) / across; ++p)
            group (std::false_type {}, p * across, 1, p, stripPixels);
    }
    else if (across == 1)
    {
        // One cell to a pixel: eight pixels, where an edge at any slope (a wide figure's) spans
        // any number of rows.
        group (std::true_type {}, 0, 1, 0, 1);
    }
    else
    {
        for (int j = 0; j < across; ++j)
            group (std::false_type {}, j, across, j * stripPixels, 1);
    }
}
#endif
} // namespace

void TraceRasteriser::Layer::depositGathered()
{
#if defined(__GNUC__)
    if (pieces.count > 0)
        depositPieces (*this);
#endif
}

// The strip's active edges in cellsAcross cells a pixel (a power of two from `across` on), over
// the strip's pixels in `pixels` (a bit each).
void TraceRasteriser::Layer::depositStrip (int strip, int pictureWidth, int cellsAcross, unsigned pixels)
{
    stripAcross = cellsAcross;
    stripLanes = stripPixels * stripAcross;
    firstRow = rows;
    lastRow = -1;
    endRow = 0;

    for (const auto i : active)
        depositEdge (edges[(size_t) i], strip, pictureWidth, pixels);

    depositGathered();
}

// Splits an edge at the cell columns it crosses within one strip, over the pixels in `pixels`.
void TraceRasteriser::Layer::depositEdge (const Edge& stored, int strip, int pictureWidth, unsigned pixels)
{
    // In finer cells the edge's columns scale exactly, and its slope per column with them.
    Edge scaled;
    if (stripAcross > across)
    {
        const auto times = (int64_t) (stripAcross / across);
        scaled = stored;
        scaled.x0 *= times;
        scaled.x1 *= times;
        scaled.slope /= (double) times;
    }
    const auto& e = stripAcross > across ? scaled : stored;

    const auto stripLeft = (int64_t) strip * stripLanes * oneWide;
    const auto from = std::max ({ e.x0, stripLeft, (int64_t) 0 });
    const auto to = std::min ({ e.x1, stripLeft + stripLanes * oneWide, (int64_t) pictureWidth * stripAcross * oneWide });
    if (from >= to)
        return;

    if (pixels == 0xffu)
    {
        depositSpan (e, strip, from, to);
        return;
    }

    // Each run of those pixels on its own.
    const auto pixelBits = fractionBits + bitsOf (stripAcross);
    const auto pixelWidth = (int64_t) 1 << pixelBits;
    const auto reached = (int) ((from - stripLeft) >> pixelBits), reachedEnd = (int) ((to - stripLeft - 1) >> pixelBits);
    pixels &= (2u << reachedEnd) - (1u << reached);
    for (int firstPixel = reached; pixels >> firstPixel != 0;)
    {
        if ((pixels >> firstPixel & 1u) == 0)
        {
            ++firstPixel;
            continue;
        }

        auto endPixel = firstPixel + 1;
        while (endPixel < stripPixels && (pixels >> endPixel & 1u) != 0)
            ++endPixel;
        const auto spanFrom = std::max (from, stripLeft + firstPixel * pixelWidth);
        const auto spanTo = std::min (to, stripLeft + endPixel * pixelWidth);
        if (spanFrom < spanTo)
            depositSpan (e, strip, spanFrom, spanTo);
        firstPixel = endPixel;
    }
}

// The part of an edge (in the strip's cells) from `from` to `to`, within one strip.
void TraceRasteriser::Layer::depositSpan (const Edge& e, int strip, int64_t from, int64_t to)
{
    const auto cellLanes = stripLanes, cellsAcross = stripAcross;
    const auto stripLeft = (int64_t) strip * cellLanes * oneWide;
    const auto yAt = [&e] (int64_t fx) {
        return std::clamp (e.y0 + (double) (fx - e.x0) * (1.0 / (double) one) * e.slope, e.yLow, e.yHigh);
    };

    const auto yFrom = yAt (from), yTo = yAt (to);
    const auto low = std::min (yFrom, yTo), high = std::max (yFrom, yTo);
    if (high >= 0.0 && low < (double) rows)
        touch ((int) std::max (low, 0.0), (int) std::min (high, (double) rows) + 4);

#if defined(__GNUC__)
    // Eight cells at a time pays where the edge crosses several of them.
    if (to - from >= 4 * oneWide && low >= 0.0 && high < (double) (rows - 4))
    {
        depositRun (*this, deltas.data(), e, from, to, stripLeft, yFrom);
        return;
    }
#endif

    const auto acrossMask = cellsAcross - 1;
    const auto pixelShift = bitsOf (cellsAcross);
    const auto firstColumn = (int) (from >> fractionBits), lastColumn = (int) ((to - 1) >> fractionBits);
    const auto stripColumn = strip * cellLanes;
    auto xa = from;
    auto ya = yFrom;
#if defined(__GNUC__)
    const auto gather = low >= 0.0 && high < (double) (rows - 4);
#endif

    for (int column = firstColumn; column <= lastColumn; ++column)
    {
        const auto xb = std::min (to, (int64_t) (column + 1) * oneWide);
        const auto yb = yAt (xb);
        const auto w = (int32_t) (xb - xa) * e.direction;
        const auto cell = column - stripColumn;
        const auto lane = (cell & acrossMask) * stripPixels + (cell >> pixelShift);
#if defined(__GNUC__)
        if (gather)
        {
            pieces.top[pieces.count] = (float) std::min (ya, yb);
            pieces.bottom[pieces.count] = (float) std::max (ya, yb);
            pieces.width[pieces.count] = w;
            pieces.lane[pieces.count] = lane;
            if (++pieces.count == Pieces::capacity)
                depositPieces (*this);
            xa = xb;
            ya = yb;
            continue;
        }
#endif
        addPiece (deltas.data() + lane, cellLanes, std::min (ya, yb), std::max (ya, yb), w);

        xa = xb;
        ya = yb;
    }
}

// One edge's piece in one cell column: as y runs down, the part of the column's width that lies
// below the piece grows linearly from 0 at its top to w at its bottom. A cell's share is the
// integral of that over the cell's row; the second differences of the shares go into the strip.
void TraceRasteriser::Layer::addPiece (int32_t* column, int stride, double pieceTop, double pieceBottom, int32_t w)
{
    if (w == 0)
        return;

    // Below the picture: never drawn, but the column above it does not return to zero.
    if (pieceTop >= rows)
    {
        endRow = rows;
        return;
    }

    const auto add = [&] (int row, int32_t value) {
        if (row < rows)
            column[(size_t) row * (size_t) stride] = (int32_t) ((uint32_t) column[(size_t) row * (size_t) stride] + (uint32_t) value);
    };
    // Entirely above the picture: the whole width lies below it from the first row on.
    const auto stepAtTop = [&] (int32_t v) {
        add (0, v);
        add (1, -v);
        touch (0, 2);
    };

    if (pieceBottom <= 0.0)
    {
        stepAtTop (w);
        return;
    }

    if (pieceTop < 0.0)
    {
        const auto above = (int32_t) juce::roundToInt ((double) w * -pieceTop / (pieceBottom - pieceTop));
        stepAtTop (above);
        w -= above;
        pieceTop = 0.0;
    }

    // The rows from the picture's bottom on are never shown: keep the ramp's slope, drop its tail.
    const auto lastShown = (double) rows + 1.0;
    if (pieceBottom > lastShown)
    {
        w = (int32_t) juce::roundToInt ((double) w * (lastShown - pieceTop) / (pieceBottom - pieceTop));
        pieceBottom = lastShown;
    }

    const auto r0 = (int) pieceTop, r1 = (int) pieceBottom;

    if (r0 == r1)
    {
        const auto a0 = toFixed ((double) w / (double) one * ((double) r0 + 1.0 - 0.5 * (pieceTop + pieceBottom)));
        add (r0, a0);
        add (r0 + 1, w - 2 * a0);
        add (r0 + 2, a0 - w);
        touch (r0, r0 + 3);
        return;
    }

    const auto s = (double) w / (double) one / (pieceBottom - pieceTop);
    const auto t0 = (double) r0 + 1.0 - pieceTop;
    const auto t1 = pieceBottom - (double) r1;
    const auto a0 = toFixed (s * t0 * t0 * 0.5);
    const auto aLast = w - toFixed (s * t1 * t1 * 0.5);

    if (r1 == r0 + 1)
    {
        add (r0, a0);
        add (r0 + 1, aLast - 2 * a0);
        add (r0 + 2, w - 2 * aLast + a0);
        add (r0 + 3, aLast - w);
        touch (r0, r0 + 4);
        return;
    }

    // The rows in between take equal steps; the last row's share is worked out afresh, so the
    // rounding of the step never carries past the piece.
    const auto a1 = toFixed (s * (t0 + 0.5));
    const auto step = toFixed (s);
    const auto aBeforeLast = a1 + step * (r1 - r0 - 2);

    add (r0, a0);
    add (r0 + 1, a1 - 2 * a0);
    auto previous = a1 - a0;
    if (r1 - 1 >= r0 + 2)
    {
        add (r0 + 2, step - previous);
        previous = step;
    }
    add (r1, aLast - aBeforeLast - previous);
    previous = aLast - aBeforeLast;
    add (r1 + 1, w - aLast - previous);
    add (r1 + 2, aLast - w);
    touch (r0, r1 + 3);
}

// The framework's own arithmetic: y to 1/256 of a row, a point per part of a row no more than
// about a pixel wide, its x where the edge is halfway down that part.
void TraceRasteriser::Layer::addRowEdge (float x1, float y1, float x2, float y2, int pictureWidth, int pictureHeight)
{
    if (! (std::isfinite (x1) && std::isfinite (y1) && std::isfinite (x2) && std::isfinite (y2)))
        return;

    const auto limit = (float) rowCoordinateLimit;
    x1 = std::clamp (x1, -limit, limit);
    x2 = std::clamp (x2, -limit, limit);
    y1 = std::clamp (y1, -limit, limit);
    y2 = std::clamp (y2, -limit, limit);

    const auto scaled = [] (float y) { return (int64_t) (y * 256.0f + (y >= 0 ? 0.5f : -0.5f)); };
    auto yTop = scaled (y1), yBottom = scaled (y2);
    if (yTop == yBottom)
        return;

    RowEdge e;
    e.startY = yTop;
    e.direction = -1;
    if (yTop > yBottom)
    {
        std::swap (yTop, yBottom);
        e.direction = 1;
    }

    e.y1 = std::max<int64_t> (yTop, 0);
    e.y2 = std::min<int64_t> (yBottom, (int64_t) pictureHeight * 256);
    if (e.y1 >= e.y2)
        return;

    e.startX = 256.0f * x1;
    e.multiplier = (x2 - x1) / (y2 - y1);
    // Limited before it becomes an integer; from 255 on the step is one anyway.
    e.stepSize = juce::jlimit (1, 256, 256 / (1 + (int) std::min (std::abs (e.multiplier), 256.0)));

    // Then the points can be worked out in doubles, several at a time, to the same result.
    const auto exactLimit = 0x1p50;
    const auto yReach = std::abs ((double) e.startY) + (double) pictureHeight * 256.0 + 256.0;
    e.small = yReach < exactLimit && std::abs (e.startX) + std::abs (e.multiplier) * yReach < exactLimit
              && pictureWidth < (1 << 22);
    rowEdges.push_back (e);

    left = std::clamp (std::min ({ left, x1, x2 }), 0.0f, (float) pictureWidth);
    right = std::min ((float) pictureWidth, std::max ({ right, x1 + 1.0f, x2 + 1.0f }));
    right = std::max (right, left);
    top = std::min (top, (float) e.y1 / 256.0f);
    bottom = std::max (bottom, (float) e.y2 / 256.0f);
}

namespace
{
// Rows are worked a block at a time: each edge lays down its points in all the block's rows in
// one go, and the block's levels come out together, with the cells of the block's rows side by
// side ([cell][row]) so that one vector holds a cell of every row.
constexpr int blockRows = 8;
constexpr uint32_t fullRow = 255u << 8;   // the most a cell's winding counts for

using RowEdge = TraceRasteriser::Layer::RowEdge;

struct RowBlock
{
    uint32_t* cells;   // [cell * blockRows + row in the block]
    uint64_t* touched;   // the pixels whose cells a point was laid in, a bit each
    int top;          // the block's first row
    int64_t rightLimit;

    // Marks the pixels of the cells first to last (and those between).
    void touch (int first, int last) noexcept
    {
        const auto from = first >> figureCellBits, to = last >> figureCellBits;
        const auto fromWord = from >> 6, toWord = to >> 6;
        const auto head = ~(uint64_t) 0 << (from & 63), tail = ~(uint64_t) 0 >> (63 - (to & 63));
        if (fromWord == toWord)
        {
            touched[fromWord] |= head & tail;
            return;
        }

        touched[fromWord] |= head;
        for (auto word = fromWord + 1; word < toWord; ++word)
            touched[word] = ~(uint64_t) 0;
        touched[toWord] |= tail;
    }
};

// One point, the framework's way, whatever the edge.
inline void addPoint (RowBlock& block, const RowEdge& e, int64_t y, int64_t step) noexcept
{
    // Limited before it becomes an integer: a steep edge's x may lie far beyond any.
    const auto x = std::clamp (e.startX + e.multiplier * (double) ((y + (step >> 1)) - e.startY), 0.0,
                               (double) block.rightLimit);
    const auto cellX = (int64_t) x * figureCells;
    const auto cell = (int) (cellX >> 8);
    const auto fraction = (int32_t) (cellX & 255);
    const auto weight = e.direction * (int32_t) step;
    auto* row = block.cells + ((y >> 8) - block.top);
    row[cell * blockRows] += (uint32_t) (weight * (256 - fraction));
    row[(cell + 1) * blockRows] += (uint32_t) (weight * fraction);
    block.touch (cell, cell + 1);
}

#if defined(__GNUC__)
static_assert (sizeof (Ints) == blockRows * sizeof (int32_t));
// Doubles go four at a time, as many as the widest registers here hold.
using Doubles = double __attribute__ ((vector_size (4 * sizeof (double))));
using HalfInts = int32_t __attribute__ ((vector_size (4 * sizeof (int32_t))));

// As addPoint, with the clamp done before the conversion, which comes to the same for a small edge.
KAVRIN_ALWAYS_INLINE HalfInts pointX (const RowEdge& e, const Doubles& fromStart, const Doubles& rightLimit) noexcept
{
    const auto x = e.startX + e.multiplier * fromStart;
    const Doubles zero {};
    const auto aboveZero = x > zero ? x : zero;
    return __builtin_convertvector (aboveZero < rightLimit ? aboveZero : rightLimit, HalfInts);
}

// The eight lanes as doubles, four and four, each plus offset.
KAVRIN_ALWAYS_INLINE void halves (const Ints& v, double offset, Doubles& low, Doubles& high) noexcept
{
    low = offset + __builtin_convertvector (__builtin_shufflevector (v, v, 0, 1, 2, 3), Doubles);
    high = offset + __builtin_convertvector (__builtin_shufflevector (v, v, 4, 5, 6, 7), Doubles);
}

// Points side by side, given how far each lies below the edge's start (in two halves) and its
// weight; those from first to end are laid down.
KAVRIN_ALWAYS_INLINE void addPoints (RowBlock& block, const RowEdge& e, const Doubles& fromStartLow, const Doubles& fromStartHigh,
                                     const Ints& weight, const Ints& row, int first, int end) noexcept
{
    const auto rightLimit = Doubles {} + (double) block.rightLimit;
    const auto pixelX = __builtin_shufflevector (pointX (e, fromStartLow, rightLimit), pointX (e, fromStartHigh, rightLimit),
                                                 0, 1, 2, 3, 4, 5, 6, 7);
    const auto cell = pixelX >> figureCellShift;
    const auto high = weight * ((pixelX & (figureCellSteps - 1)) << figureFractionShift);

    const auto index = cell * blockRows + row;
    const auto lows = (Uints) (weight * 256 - high);
    for (int i = first; i < end; ++i)
    {
        block.cells[index[i]] += lows[i];
        block.cells[index[i] + blockRows] += (uint32_t) high[i];
    }

    // The points of an edge lie in order along it.
    const auto firstCell = index[first] / blockRows, lastCell = index[end - 1] / blockRows;
    const auto leftCell = std::min (firstCell, lastCell), rightCell = std::max (firstCell, lastCell);
    block.touch (leftCell, rightCell + 1);   // (a point reaches the next cell too)
}

KAVRIN_ALWAYS_INLINE void laneNumbers (Ints& lanes) noexcept
{
    lanes = Ints {};
    for (int i = 0; i < blockRows; ++i)
        lanes[i] = i;
}

// The points of a small edge from y to end, within one row: parts stepSize apart, the last one cut
// at end; eight parts side by side.
KAVRIN_ALWAYS_INLINE void addRowParts (RowBlock& block, const RowEdge& e, int64_t y, int64_t end) noexcept
{
    const auto rowStart = y & ~(int64_t) 255;
    const auto from = (int32_t) (y - rowStart), to = (int32_t) (end - rowStart);
    const auto stepSize = (int32_t) e.stepSize;
    const auto toRow = (double) (rowStart - e.startY);
    const auto row = Ints {} + ((int) (y >> 8) - block.top);
    Ints lanes;
    laneNumbers (lanes);

    for (auto part = from; part < to; part += stepSize * blockRows)
    {
        const auto top = part + lanes * stepSize;
        const auto rest = to - top;
        const auto step = rest < stepSize ? rest : stepSize;
        const auto middle = top + (step >> 1);
        Doubles low, high;
        halves (middle, toRow, low, high);
        addPoints (block, e, low, high, step * e.direction, row, 0, std::min (blockRows, (to - part + stepSize - 1) / stepSize));
    }
}

// The points of a small edge in the block's rows firstRow to endRow, which it spans whole: each
// row has its parts at the same places, so the rows go side by side, a part at a time. An edge
// with many parts a row and few rows goes row by row instead.
KAVRIN_ALWAYS_INLINE void addWholeRows (RowBlock& block, const RowEdge& e, int firstRow, int endRow) noexcept
{
    const auto stepSize = (int32_t) e.stepSize;
    const auto parts = (256 + stepSize - 1) / stepSize;
    if (parts > (endRow - firstRow) * ((parts + blockRows - 1) / blockRows))
    {
        for (auto row = firstRow; row < endRow; ++row)
        {
            const auto y = (int64_t) (block.top + row) * 256;
            addRowParts (block, e, y, y + 256);
        }
        return;
    }

    Ints lanes;
    laneNumbers (lanes);
    Doubles rowsLow, rowsHigh;
    halves (lanes * 256, (double) ((int64_t) block.top * 256 - e.startY), rowsLow, rowsHigh);

    for (int32_t top = 0; top < 256; top += stepSize)
    {
        const auto step = std::min (stepSize, 256 - top);
        const auto middle = (double) (top + (step >> 1));
        addPoints (block, e, rowsLow + middle, rowsHigh + middle, Ints {} + step * e.direction, lanes, firstRow, endRow);
    }
}
#endif

// Lays down the points of the active edges within the block, moves them on to its end and drops
// those that end in it.
KAVRIN_WIDE_VECTORS
void addBlockPoints (RowBlock& block, RowEdge* edges, size_t& numEdges)
{
    const auto blockBottom = (int64_t) (block.top + blockRows) * 256;

    for (size_t i = 0; i < numEdges;)
    {
        auto& e = edges[i];
        const auto yEnd = std::min (e.y2, blockBottom);
        auto y = e.y1;

#if defined(__GNUC__)
        if (e.small)
        {
            if ((y & 255) != 0)
            {
                const auto rowEnd = std::min ((y | 255) + 1, yEnd);
                addRowParts (block, e, y, rowEnd);
                y = rowEnd;
            }

            const auto firstRow = (int) (y >> 8) - block.top, endRow = (int) (yEnd >> 8) - block.top;
            if (firstRow < endRow)
            {
                addWholeRows (block, e, firstRow, endRow);
                y = (int64_t) (block.top + endRow) * 256;
            }

            if (y < yEnd)
                addRowParts (block, e, y, yEnd);
        }
        else
#endif
        {
            // Within one row the parts are stepSize apart, the last one cut at the row's end.
            while (y < yEnd)
            {
                const auto rowEnd = std::min ((y | 255) + 1, yEnd);
                for (; y < rowEnd;)
                {
                    const auto step = std::min (e.stepSize, rowEnd - y);
                    addPoint (block, e, y, step);
                    y += step;
                }
            }
        }

        e.y1 = yEnd;

        if (e.y1 >= e.y2)
            e = edges[--numEdges];
        else
            ++i;
    }
}

int lowestBit (uint64_t bits) noexcept   // bits not zero
{
#if defined(__GNUC__)
    return __builtin_ctzll (bits);
#else
    auto lowest = 0;
    while ((bits >> lowest & 1u) == 0)
        ++lowest;
    return lowest;
#endif
}

int highestBit (uint64_t bits) noexcept   // bits not zero
{
#if defined(__GNUC__)
    return 63 - __builtin_clzll (bits);
#else
    auto highest = 63;
    while ((bits >> highest & 1u) == 0)
        --highest;
    return highest;
#endif
}

// The cells that may hold points, from the first of the first pixel touched to the last of the
// last; lowCell above highCell with none.
struct CellSpan
{
    int lowCell = std::numeric_limits<int>::max(), highCell = -1;
};

CellSpan touchedCells (const uint64_t* touched, int numWords) noexcept
{
    CellSpan span;
    for (int word = 0; word < numWords; ++word)
        if (touched[word] != 0)
        {
            span.lowCell = ((word << 6) + lowestBit (touched[word])) * figureCells;
            break;
        }
    for (int word = numWords; --word >= 0;)
        if (touched[word] != 0)
        {
            span.highCell = ((word << 6) + highestBit (touched[word]) + 1) * figureCells - 1;
            break;
        }
    return span;
}

// The first pixel from `from` on, before `to`, whose cells may hold points, or with `holding`
// false, the first whose cells hold none. `to` if there is none.
int nextPixelWhere (const uint64_t* touched, int from, int to, bool holding) noexcept
{
    for (auto word = from >> 6; word << 6 < to; ++word)
    {
        auto bits = touched[word];
        if (! holding)
            bits = ~bits;
        if (word == from >> 6)
            bits &= ~(uint64_t) 0 << (from & 63);
        if (bits != 0)
            return std::min (to, (word << 6) + lowestBit (bits));
    }
    return to;
}

// Which rows of each strip a figure draws in ([strip][row], of a picture `height` rows tall), and
// each strip's first and last such row.
struct StripRows
{
    uint8_t* rows;
    int height;
    int* first;
    int* last;

    // Pixels from to end in the rows top to top + count.
    void mark (int from, int end, int top, int count) noexcept
    {
        for (auto strip = from / stripPixels; strip * stripPixels < end; ++strip)
        {
            // (A block's rows in one store: a call to fill a handful of bytes costs more.)
            auto* marks = rows + (size_t) strip * (size_t) height + (size_t) top;
            if (count == blockRows)
            {
                const auto ones = 0x0101010101010101ull;
                static_assert (sizeof (ones) == blockRows);
                std::memcpy (marks, &ones, sizeof (ones));
            }
            else
            {
                for (int i = 0; i < count; ++i)
                    marks[i] = 1;
            }
            first[strip] = std::min (first[strip], top);
            last[strip] = std::max (last[strip], top + count - 1);
        }
    }
};

// A figure's levels strip by strip: the eight pixels of a strip row side by side and a strip's rows
// one after another, so that a block's rows of a strip share a cache line, and the composite reads
// a strip as one run.
struct StripLevels
{
    uint8_t* levels;
    int height;

    uint8_t* at (int pixel, int row) const noexcept   // pixel and row not negative
    {
        return levels + ((size_t) ((unsigned) pixel / stripPixels) * (size_t) height + (size_t) row) * stripPixels
             + (size_t) ((unsigned) pixel % stripPixels);
    }

    // The pixels begin to end, which lie in one strip, of numRows rows from top: each row's level
    // (as eight bytes) merged into what the strip rows hold.
    void fillPart (int begin, int end, int top, int numRows, const uint64_t* rowLevels) const noexcept
    {
        if (begin >= end)
            return;

        const auto offset = (int) ((unsigned) begin % stripPixels);
        const auto mask = firstPixels (offset + end - begin) & ~firstPixels (offset);
        auto* pixels = at (begin - offset, top);
        for (int r = 0; r < numRows; ++r)
        {
            uint64_t held;
            std::memcpy (&held, pixels + r * stripPixels, sizeof (held));
            held = (held & ~mask) | (rowLevels[r] & mask);
            std::memcpy (pixels + r * stripPixels, &held, sizeof (held));
        }
    }

    // One level for the whole strips from begin to end (both on a strip's edge) of a row.
    void fillStrips (int begin, int end, int row, uint8_t level) const noexcept
    {
        static_assert (sizeof (uint64_t) == stripPixels);
        const auto eight = (uint64_t) level * 0x0101010101010101ull;
        for (; begin < end; begin += stripPixels)
            std::memcpy (at (begin, row), &eight, sizeof (eight));
    }

    // A strip row's bytes with the first n (0 to 8) set.
    static uint64_t firstPixels (int n) noexcept
    {
        static constexpr uint8_t ones[2 * stripPixels] { 255, 255, 255, 255, 255, 255, 255, 255 };
        uint64_t mask;
        std::memcpy (&mask, ones + stripPixels - n, sizeof (mask));
        return mask;
    }
};

// The levels of a block's rows from its cells, which are left clear, as are the touched bits: a
// cell's winding is the sum of the points to its left, limited to a full row, and a pixel's level
// the mean of its cells'. Only the cells lowCell to highCell hold points, and only in the pixels
// touched: elsewhere the winding stays as it is, so those pixels take one level per row. The
// block's rows start at picture row top; the strips of the pixels worked out, and those of the
// pixels whose row keeps a level above zero, are marked drawn in those rows.
KAVRIN_WIDE_VECTORS
void blockLevels (uint32_t* cells, uint64_t* touched, int lowCell, int highCell, int firstPixel, int endPixel, int width,
                  int top, int numRows, const StripLevels& out, StripRows& drawn)
{
    const auto from = std::clamp (lowCell / figureCells, firstPixel, endPixel);
    const auto to = std::clamp (highCell / figureCells + 1, from, endPixel);
    uint32_t ends[blockRows];

#if defined(__GNUC__)
    // A cell's winding counts by its magnitude, at most a full row.
    const auto full = Uints {} + fullRow;
    Uints running {};
    for (int c = lowCell; c < from * figureCells; ++c)
    {
        Uints d;
        load (d, cells + c * blockRows);
        running += d;
        store (cells + c * blockRows, Uints {});
    }
    const auto levelsNow = [&running, &full, &ends] () KAVRIN_INLINE_LAMBDA {
        Uints last;
        magnitudeAtMost (running, full, last);
        store (ends, (last + 128) >> 8);
    };
    const auto sweepPixel = [&] (int p) KAVRIN_INLINE_LAMBDA {
        auto* cell = cells + p * figureCells * blockRows;
        Uints sum {};
        for (int j = 0; j < figureCells; ++j)
        {
            Uints d, limited;
            load (d, cell + j * blockRows);
            running += d;
            store (cell + j * blockRows, Uints {});
            magnitudeAtMost (running, full, limited);
            sum += limited;
        }

        const auto level = ((sum >> figureCellBits) + 128) >> 8;
        auto* column = out.at (p, top);
        for (int r = 0; r < numRows; ++r)
            column[r * stripPixels] = (uint8_t) level[r];
    };
#else
    const auto limited = [] (uint32_t winding) { return std::min ((int32_t) winding < 0 ? 0u - winding : winding, fullRow); };
    uint32_t running[blockRows] {};
    for (int r = 0; r < numRows; ++r)
        for (int c = lowCell; c < from * figureCells; ++c)
        {
            running[r] += cells[c * blockRows + r];
            cells[c * blockRows + r] = 0;
        }
    const auto levelsNow = [&running, &ends, &limited] {
        for (int r = 0; r < blockRows; ++r)
            ends[r] = (limited (running[r]) + 128) >> 8;
    };
    const auto sweepPixel = [&] (int p) {
        auto* column = out.at (p, top);
        for (int r = 0; r < numRows; ++r)
        {
            uint32_t sum = 0;
            for (int j = 0; j < figureCells; ++j)
            {
                auto& cell = cells[(p * figureCells + j) * blockRows + r];
                running[r] += cell;
                cell = 0;
                sum += limited (running[r]);
            }
            column[r * stripPixels] = (uint8_t) ((sum / figureCells + 128) >> 8);
        }
    };
#endif

    // Runs of pixels whose cells hold no point take each row's level as it stands; the runs
    // between them are swept cell by cell.
    // (Those pixels are marked drawn in every row of the block.) A row that keeps no level draws
    // nothing in the strips wholly within such a run, which are never read: only its first and
    // last strip, which it may share, are written, in all rows at once.
    uint64_t rowLevels[blockRows];
    const auto keepLevels = [&] (int begin, int end) {
        if (begin >= end)
            return;

        const auto firstStripEnd = std::min (end, (begin / stripPixels + 1) * stripPixels);
        const auto lastStripStart = std::max (firstStripEnd, (end - 1) / stripPixels * stripPixels);
        for (int r = 0; r < numRows; ++r)
            rowLevels[r] = (uint64_t) ends[r] * 0x0101010101010101ull;
        out.fillPart (begin, firstStripEnd, top, numRows, rowLevels);
        out.fillPart (lastStripStart, end, top, numRows, rowLevels);

        for (int r = 0; r < numRows; ++r)
            if (ends[r] != 0)
            {
                out.fillStrips (firstStripEnd, lastStripStart, top + r, (uint8_t) ends[r]);
                drawn.mark (begin, end, top + r, 1);
            }
    };

    levelsNow();
    for (auto p = from; p < to;)
    {
        const auto swept = nextPixelWhere (touched, p, to, true);
        keepLevels (p, swept);

        const auto sweptEnd = nextPixelWhere (touched, swept, to, false);
        if (swept < sweptEnd)
            drawn.mark (swept, sweptEnd, top, numRows);
        for (p = swept; p < sweptEnd; ++p)
            sweepPixel (p);
        levelsNow();
    }
    keepLevels (to, endPixel);

    for (int c = std::max (to * figureCells, lowCell); c <= highCell; ++c)
        std::fill (cells + c * blockRows, cells + (c + 1) * blockRows, 0);
    if (lowCell <= highCell)
        std::fill (touched + (lowCell >> (figureCellBits + 6)), touched + (highCell >> (figureCellBits + 6)) + 1, 0);

    // Beside those pixels, the composite reads only what shares a strip with them.
    const auto stripStart = from / stripPixels * stripPixels;
    const auto stripEnd = std::min (width, (endPixel + stripPixels - 1) / stripPixels * stripPixels);
    const uint64_t none[blockRows] {};
    out.fillPart (stripStart, from, top, numRows, none);
    out.fillPart (endPixel, stripEnd, top, numRows, none);
}
} // namespace

void TraceRasteriser::Layer::renderRows (int pictureWidth, int pictureHeight, std::vector<uint32_t>& rowCells,
                                        std::vector<uint64_t>& touched)
{
    // A figure wholly beside the picture draws nothing in it, even where the arithmetic above,
    // on far-off points, would put some of its crossings there.
    const auto numStrips = (pictureWidth + stripPixels - 1) / stripPixels;

    // Only the rows marked last time are cleared, while the picture stays the same size: a sparse
    // figure marks few.
    if (stripRowsHeight == pictureHeight && stripFirstRow.size() == (size_t) numStrips)
    {
        for (size_t strip = 0; strip < stripFirstRow.size(); ++strip)
            if (stripFirstRow[strip] <= stripLastRow[strip])
                std::fill (stripRows.begin() + (std::ptrdiff_t) (strip * (size_t) pictureHeight) + stripFirstRow[strip],
                           stripRows.begin() + (std::ptrdiff_t) (strip * (size_t) pictureHeight) + stripLastRow[strip] + 1, 0);
    }
    else
    {
        std::fill (stripRows.begin(), stripRows.end(), 0);
        if (stripRows.size() < (size_t) numStrips * (size_t) pictureHeight)
            stripRows.resize ((size_t) numStrips * (size_t) pictureHeight);
        stripRowsHeight = pictureHeight;
    }

    stripFirstRow.assign ((size_t) numStrips, pictureHeight);
    stripLastRow.assign ((size_t) numStrips, -1);
    if (rowEdges.empty() || ! (left < right))
        return;

    if (levels.size() < (size_t) numStrips * (size_t) pictureHeight * stripPixels)
        levels.resize ((size_t) numStrips * (size_t) pictureHeight * stripPixels);

    const auto numCells = pictureWidth * figureCells;
    // Every block leaves the cells and the touched bits clear, so they are cleared only when
    // their size changes.
    if (rowCells.size() != ((size_t) numCells + 2) * blockRows)
        rowCells.assign (((size_t) numCells + 2) * blockRows, 0);
    if (touched.size() != (size_t) pictureWidth / 64 + 2)
        touched.assign ((size_t) pictureWidth / 64 + 2, 0);
    StripRows drawn { stripRows.data(), pictureHeight, stripFirstRow.data(), stripLastRow.data() };

    // By first row; the rows end with the last edge.
    orderByKey (rowEdges, pictureHeight, [] (const RowEdge& e) { return (int) (e.y1 >> 8); }, rowStart, rowOrder, rowNext);
    int64_t lowestEnd = 0;
    for (const auto& e : rowEdges)
        lowestEnd = std::max (lowestEnd, e.y2);
    activeRowEdges.clear();

    const auto levelTop = (int) (rowEdges[(size_t) rowOrder.front()].y1 >> 8);
    const auto levelBottom = (int) ((lowestEnd + 255) >> 8);
    const auto firstPixel = std::clamp ((int) left, 0, pictureWidth);
    const auto endPixel = std::clamp ((int) std::ceil (right) + 1, firstPixel, pictureWidth);
    const auto rightLimit = (int64_t) pictureWidth * 256 - 1;

    for (int blockTop = levelTop; blockTop < levelBottom; blockTop += blockRows)
    {
        const auto blockEnd = std::min (blockTop + blockRows, levelBottom);
        for (auto i = rowStart[(size_t) blockTop]; i < rowStart[(size_t) blockEnd]; ++i)
            activeRowEdges.push_back (rowEdges[(size_t) rowOrder[(size_t) i]]);

        RowBlock block { rowCells.data(), touched.data(), blockTop, rightLimit };
        auto numActive = activeRowEdges.size();
        addBlockPoints (block, activeRowEdges.data(), numActive);
        activeRowEdges.resize (numActive);

        auto cells = touchedCells (touched.data(), (int) touched.size());
        cells.highCell = std::min (cells.highCell, numCells + 1);   // the last a point reaches
        blockLevels (rowCells.data(), touched.data(), cells.lowCell, cells.highCell, firstPixel, endPixel, pictureWidth,
                     blockTop, blockEnd - blockTop, StripLevels { levels.data(), pictureHeight }, drawn);
    }
}

void TraceRasteriser::composite (const juce::Image::BitmapData& dest)
{
    jassert (dest.pixelFormat == juce::Image::ARGB);
    compositeInto (dest, false);
}

bool TraceRasteriser::compositeOver (const juce::Image::BitmapData& dest)
{
    if (dest.pixelFormat != juce::Image::ARGB && dest.pixelFormat != juce::Image::RGB)
        return false;

    compositeInto (dest, true);
    return true;
}

void TraceRasteriser::compositeInto (const juce::Image::BitmapData& dest, bool over)
{
    jassert (dest.width >= width && dest.height >= height);
    const auto target = ! over ? Target::picture : dest.pixelFormat == juce::Image::RGB ? Target::overRGB : Target::overARGB;

    used.clear();
    for (int l = 0; l < numLayers; ++l)
    {
        auto& layer = *layers[(size_t) l];
        if (layer.byRows)
            layer.renderRows (width, height, figureRowCells, figureTouched);
        layer.sortByStrip (numStrips);
        used.push_back (&layer);
    }

    const auto bounds = getCoveredBounds();
    if (bounds.isEmpty())
    {
        numLayers = 0;
        return;
    }

    rowMasks.assign ((size_t) height, 0u);
    rowFills.resize ((size_t) height * 4 * stripPixels);

    for (int strip = bounds.getX() / stripPixels; strip <= (bounds.getRight() - 1) / stripPixels; ++strip)
    {
        for (auto* layer : used)
        {
            if (layer->byRows)
            {
                // Only the rows with a level above zero in this strip.
                layer->firstRow = layer->stripFirstRow[(size_t) strip];
                layer->lastRow = layer->stripLastRow[(size_t) strip];
                layer->endRow = layer->lastRow + 1;
                const auto drawsHere = layer->firstRow <= layer->lastRow;
                layer->stripDrawn = drawsHere ? layer->stripRows.data() + (size_t) strip * (size_t) height : nullptr;
                layer->stripLevels = drawsHere ? layer->levels.data() + (size_t) strip * (size_t) height * stripPixels : nullptr;
                continue;
            }

            for (auto i = layer->stripStart[(size_t) strip]; i < layer->stripStart[(size_t) strip + 1]; ++i)
                layer->active.push_back (layer->order[(size_t) i]);

            // Where the finest cells are at most twice as many as the first, a strip after one in which
            // the outline overlapped itself goes straight to them: the next strip mostly does too.
            const auto direct = layer->overlapped && layer->finest <= 2 * layer->across;
            layer->depositStrip (strip, width, direct ? layer->finest : layer->across);
        }

        compositeStrip (used.data(), (int) used.size(), strip, width, bounds.getY(), bounds.getBottom(), dest,
                        target, rowMasks.data(), rowFills.data());

        // Edges that end in this strip are done with (after compositing, which may deposit the
        // strip again in finer cells).
        for (auto* layer : used)
        {
            auto& active = layer->active;
            active.erase (std::remove_if (active.begin(), active.end(),
                                          [layer, strip] (int i) { return layer->edges[(size_t) i].lastStrip <= strip; }),
                          active.end());
        }
    }

    numLayers = 0;
}

juce::Rectangle<int> TraceRasteriser::getCoveredBounds() const
{
    auto area = juce::Rectangle<float>();

    for (int l = 0; l < numLayers; ++l)
    {
        const auto& layer = *layers[(size_t) l];
        if (layer.left < layer.right && layer.top <= layer.bottom)
        {
            const auto reach = juce::Rectangle<float>::leftTopRightBottom (layer.left, layer.top, layer.right,
                                                                           std::max (layer.bottom, layer.top + 1.0f));
            area = area.isEmpty() ? reach : area.getUnion (reach);
        }
    }

    if (area.isEmpty())
        return {};

    // A piece writes up to two rows below itself.
    return area.getSmallestIntegerContainer().withTrimmedTop (-1).withTrimmedBottom (-3).expanded (1, 0).getIntersection ({ 0, 0, width, height });
}
