// The waveform display's path rasteriser: layers of random paths (lines, curves, stroke outlines,
// huge, non-finite and degenerate coordinates, stacked copies), scales and offsets, composited
// into a clipped part of an image as the display does. Nothing outside the picture changes, and
// when blending over what is there nothing outside the bounds the layers may cover; an ARGB
// result stays premultiplied; and the same picture drawn again comes out the same, since the
// display reuses one rasteriser for every picture.
//
// Input: a header (the clip in a 300 x 200 canvas, its format, how to composite, the canvas's
// pattern, the layer count), then per layer its kind (with the finest cells across), cells across,
// colours, transform and path.
// Reads past the end give zero, so any bytes are an input.

#include "FuzzSupport.h"

#include "editor/TraceRasteriser.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

using namespace kavrin::fuzz;

namespace
{
constexpr int canvasWidth = 300, canvasHeight = 200, maxLayers = 6;
constexpr int maxElements = 256, maxStrokePoints = 64, maxCopies = 64;

// Work per input, in edges (a curve counts as the sixteen lines it becomes), so each stays fast.
constexpr int workLimit = 2048;

class Reader
{
public:
    Reader (const uint8_t* d, size_t n) : data (d), size (n) {}

    uint8_t byte() noexcept { return position < size ? data[position++] : 0; }
    int word() noexcept { const int low = byte(); return low | (byte() << 8); }
    int signedByte() noexcept { return (int) byte() - 128; }

    float rawFloat() noexcept
    {
        const auto bits = (uint32_t) word() | ((uint32_t) word() << 16);
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

private:
    const uint8_t* data;
    size_t size, position = 0;
};

float stepped (float v, int ulps) noexcept
{
    const auto towards = ulps > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    for (int i = 0; i < std::abs (ulps); ++i)
        v = std::nextafter (v, towards);
    return v;
}

// Mostly in and around the picture; otherwise on a pixel edge or a hair either side of one, the
// last value again or a hair from it (edges that are nearly or exactly level or upright), far
// off, not a number, or tiny.
float coordinate (Reader& in, float& last)
{
    static constexpr float farOff[] { 1.0e7f, -1.0e7f, 16777217.0f, 1.0e15f, -1.0e15f, 1.0e30f, -1.0e30f,
                                      3.0e38f, -3.0e38f, FLT_MAX, -FLT_MAX };
    static constexpr float tiny[] { 0.0f, -0.0f, FLT_MIN, -FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN,
                                    FLT_MIN / 2.0f, FLT_EPSILON };
    const auto inf = std::numeric_limits<float>::infinity();
    const float nonFinite[] { std::numeric_limits<float>::quiet_NaN(), inf, -inf };

    auto v = 0.0f;
    switch (in.byte() % 12)
    {
        case 0: case 1: case 2: case 3: v = (float) in.word() / 128.0f - 64.0f; break;
        case 4: v = (float) (in.word() % 1024 - 256) * 0.5f; break;
        case 5: v = last; break;
        case 6: v = stepped (last, in.signedByte()); break;
        case 7: v = farOff[in.byte() % std::size (farOff)]; break;
        case 8: v = nonFinite[in.byte() % std::size (nonFinite)]; break;
        case 9: v = tiny[in.byte() % std::size (tiny)]; break;
        case 10: v = in.rawFloat(); break;
        default: { const auto edge = (float) in.signedByte(); v = stepped (edge, in.signedByte() % 3); break; }
    }
    last = v;
    return v;
}

struct LastPoint
{
    float x = 0, y = 0;
};

juce::Point<float> point (Reader& in, LastPoint& last)
{
    const auto x = coordinate (in, last.x);
    return { x, coordinate (in, last.y) };
}

// The display's scales are 1 to 3, whole or not.
float scale (uint8_t b) noexcept
{
    static constexpr float steps[] { 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f };
    return b < 192 ? steps[b % std::size (steps)] : 1.0f + (float) (b - 192) * (2.0f / 63.0f);
}

float offset (Reader& in)
{
    static constexpr float farOff[] { 1.0e4f, -1.0e4f, 1.0e6f, -1.0e6f, 1.0e9f, -1.0e9f, 1.0e15f, -1.0e15f,
                                      1.0e30f, -1.0e30f, 3.0e38f, -3.0e38f, FLT_MAX, -FLT_MAX };
    switch (in.byte() % 4)
    {
        case 0: case 1: return (float) (in.word() - 32768) / 64.0f;
        case 2: return (float) in.signedByte();
        default: return farOff[in.byte() % std::size (farOff)];
    }
}

int workOf (const juce::Path& path)
{
    int work = 0;
    for (juce::Path::Iterator it (path); it.next();)
    {
        using Type = juce::Path::Iterator::PathElementType;
        work += it.elementType == Type::quadraticTo || it.elementType == Type::cubicTo ? 16 : 1;
    }
    return work;
}

juce::Path elements (Reader& in, int work)
{
    juce::Path path;
    LastPoint last;
    const auto count = in.word() % (maxElements + 1);
    for (int i = 0; i < count && work < workLimit; ++i)
    {
        switch (in.byte() % 5)
        {
            case 0: path.startNewSubPath (point (in, last)); ++work; break;
            case 1: path.lineTo (point (in, last)); ++work; break;
            case 2:
            {
                const auto p1 = point (in, last);
                path.quadraticTo (p1, point (in, last));
                work += 16;
                break;
            }
            case 3:
            {
                const auto p1 = point (in, last);
                const auto p2 = point (in, last);
                path.cubicTo (p1, p2, point (in, last));
                work += 16;
                break;
            }
            default: path.closeSubPath(); ++work; break;
        }
    }
    return path;
}

// The outline of a polyline, as the display strokes a trace: finite points, not far off.
juce::Path strokeOutline (Reader& in, float accuracy)
{
    juce::Path line;
    LastPoint last;
    const auto count = in.byte() % (maxStrokePoints + 1);
    for (int i = 0, drawn = 0; i < count; ++i)
    {
        const auto p = point (in, last);
        if (! (std::isfinite (p.x) && std::isfinite (p.y)))
            continue;
        const juce::Point<float> q (std::clamp (p.x, -1.0e5f, 1.0e5f), std::clamp (p.y, -1.0e5f, 1.0e5f));
        if (drawn++ == 0)
            line.startNewSubPath (q);
        else
            line.lineTo (q);
    }

    const auto thickness = 0.25f + (float) in.byte() / 32.0f;
    const auto joints = (juce::PathStrokeType::JointStyle) (in.byte() % 3);
    const auto ends = (juce::PathStrokeType::EndCapStyle) (in.byte() % 3);
    juce::Path outline;
    juce::PathStrokeType (thickness, joints, ends).createStrokedPath (outline, line, {}, accuracy);
    return outline;
}

struct Layer
{
    enum class Kind
    {
        oneColour,
        rowColours,
        figure
    };

    Kind kind = Kind::oneColour;
    bool compositeFirst = false;   // what came before is composited first, as before a fill the framework draws
    int cellsAcross = 1, finestCellsAcross = 1;
    juce::PixelARGB colour;
    std::vector<juce::PixelARGB> rowColours;
    juce::AffineTransform transform;
    juce::Path path;
};

struct Case
{
    juce::Rectangle<int> clip;   // the picture, in the canvas
    juce::Image::PixelFormat format = juce::Image::ARGB;
    bool overTransparent = false;
    int pattern = 0;
    std::vector<Layer> layers;
};

juce::Colour colour (Reader& in)
{
    const auto a = in.byte(), r = in.byte(), g = in.byte(), b = in.byte();
    return juce::Colour (r, g, b, a);
}

Case decode (Reader& in)
{
    Case c;
    const auto x = in.word() % canvasWidth, y = in.word() % canvasHeight;
    c.clip = { x, y, in.word() % (canvasWidth - x + 1), in.word() % (canvasHeight - y + 1) };

    const auto mode = in.byte();
    c.format = (mode & 1) != 0 ? juce::Image::RGB : juce::Image::ARGB;
    c.overTransparent = c.format == juce::Image::ARGB && (mode & 2) != 0;
    c.pattern = in.byte() % 4;

    const auto numLayers = in.byte() % (maxLayers + 1);
    int work = 0;
    for (int l = 0; l < numLayers; ++l)
    {
        Layer layer;
        const auto kind = in.byte();
        layer.kind = (kind & 3) == 1   ? Layer::Kind::rowColours
                     : (kind & 3) == 2 ? Layer::Kind::figure
                                       : Layer::Kind::oneColour;
        layer.compositeFirst = (kind & 0x80) != 0;
        layer.cellsAcross = in.signedByte();
        layer.finestCellsAcross = ((kind >> 2) & 15) - 2;   // any, odd or not a count at all

        const auto first = colour (in);
        layer.colour = first.getPixelARGB();
        if (layer.kind == Layer::Kind::rowColours)
        {
            const auto last = colour (in);
            const auto rows = c.clip.getHeight();
            layer.rowColours.resize ((size_t) std::max (rows, 1));
            for (int r = 0; r < rows; ++r)
            {
                const auto along = (float) r / (float) std::max (rows - 1, 1);
                layer.rowColours[(size_t) r] = first.interpolatedWith (last, along).getPixelARGB();
            }
        }

        const auto sx = scale (in.byte());
        const auto sy = (kind & 0x40) != 0 ? scale (in.byte()) : sx;
        const auto tx = offset (in);
        layer.transform = juce::AffineTransform::scale (sx, sy).translated (tx, offset (in));

        const auto shape = in.byte();
        const auto base = shape % 2 == 0 ? elements (in, work) : strokeOutline (in, sx);
        const auto baseWork = std::max (workOf (base), 1);
        const auto copies = std::min (1 + in.byte() % maxCopies, std::max (1, (workLimit - work) / baseWork));
        const auto dx = (float) in.signedByte() / 16.0f, dy = (float) in.signedByte() / 16.0f;

        layer.path = base;
        for (int i = 1; i < copies; ++i)
            layer.path.addPath (base, juce::AffineTransform::translation (dx * (float) i, dy * (float) i));

        work += workOf (layer.path);
        if (work > 2 * workLimit)
            layer.path.clear();   // a stroke outline past the limit
        c.layers.push_back (std::move (layer));
    }
    return c;
}

// The images are made once and reused: allocating them for every input would cost more than
// drawing into them. Per format: the four patterns, the canvas drawn into and drawn into again,
// and what a canvas held before a composite.
enum ImageUse
{
    patternImages = 0,
    canvasImage = 4,
    canvasAgainImage = 5,
    beforeImage = 6,
    numImages = 7
};

juce::Image& image (juce::Image::PixelFormat format, int which)
{
    static juce::Image images[2][numImages];
    auto& slot = images[format == juce::Image::RGB ? 1 : 0][which];
    if (slot.isNull())
        slot = juce::Image (format, canvasWidth, canvasHeight, false, juce::SoftwareImageType());
    return slot;
}

// The canvas before drawing: noise of every alpha, opaque noise, transparent, or one colour at
// half alpha; ARGB pixels premultiplied.
const juce::Image& pattern (juce::Image::PixelFormat format, int kind)
{
    static bool made[2][4] {};
    auto& result = image (format, patternImages + kind);
    auto& isMade = made[format == juce::Image::RGB ? 1 : 0][kind];
    if (isMade)
        return result;

    const juce::Image::BitmapData data (result, juce::Image::BitmapData::writeOnly);
    uint32_t state = 0x9e3779b9u;
    for (int y = 0; y < canvasHeight; ++y)
    {
        for (int x = 0; x < canvasWidth; ++x)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const uint32_t alphas[] { state >> 24, 255, 0, 128 };
            const auto alpha = format == juce::Image::RGB ? 255u : alphas[kind];
            const auto channel = [&] (int shift) {
                return (uint8_t) ((kind == 3 ? 77u : (state >> shift) & 255) * alpha / 255);
            };
            const auto r = channel (0), g = channel (8), b = channel (16);

            if (format == juce::Image::RGB)
                reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y))->setARGB (255, r, g, b);
            else
                reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))->setARGB ((uint8_t) alpha, r, g, b);
        }
    }
    isMade = true;
    return result;
}

void copyPixels (const juce::Image& from, juce::Image& to)
{
    const juce::Image::BitmapData source (from, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest (to, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < canvasHeight; ++y)
        std::memcpy (dest.getLinePointer (y), source.getLinePointer (y), (size_t) (canvasWidth * source.pixelStride));
}

// Whether every pixel outside area is the same in both.
bool sameOutside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData one (a, juce::Image::BitmapData::readOnly), other (b, juce::Image::BitmapData::readOnly);
    const auto left = (size_t) (area.getX() * one.pixelStride), right = (size_t) (area.getRight() * one.pixelStride);
    const auto end = (size_t) (canvasWidth * one.pixelStride);
    for (int y = 0; y < canvasHeight; ++y)
    {
        const auto* p = one.getLinePointer (y);
        const auto* q = other.getLinePointer (y);
        const auto same = y < area.getY() || y >= area.getBottom()
                              ? std::memcmp (p, q, end) == 0
                              : std::memcmp (p, q, left) == 0 && std::memcmp (p + right, q + right, end - right) == 0;
        if (! same)
            return false;
    }
    return true;
}

bool isPremultiplied (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int over = 0;   // negative once a channel exceeds its alpha
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto* pixels = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto& p = pixels[x];
            const auto alpha = (int) p.getAlpha();
            over |= (alpha - p.getRed()) | (alpha - p.getGreen()) | (alpha - p.getBlue());
        }
    }
    return over >= 0;
}

void composite (TraceRasteriser& rasteriser, const Case& c, juce::Image& canvas)
{
    const auto covered = rasteriser.getCoveredBounds() + c.clip.getPosition();
    auto& before = image (c.format, beforeImage);
    copyPixels (canvas, before);

    {
        // An empty picture still needs somewhere to go.
        const juce::Image::BitmapData data (canvas, c.clip.getX(), c.clip.getY(), std::max (c.clip.getWidth(), 1),
                                            std::max (c.clip.getHeight(), 1), juce::Image::BitmapData::readWrite);
        if (c.overTransparent)
            rasteriser.composite (data);
        else
            require (rasteriser.compositeOver (data), "blending over an ARGB or RGB image is done");
    }

    require (sameOutside (canvas, before, c.clip), "nothing outside the picture changes");
    require (c.overTransparent || sameOutside (canvas, before, covered),
             "blending over changes nothing outside the covered bounds");
    require (c.format != juce::Image::ARGB || isPremultiplied (canvas, c.clip), "an ARGB result is premultiplied");
}

void draw (TraceRasteriser& rasteriser, const Case& c, juce::Image& canvas)
{
    copyPixels (pattern (c.format, c.pattern), canvas);

    const auto w = c.clip.getWidth(), h = c.clip.getHeight();
    rasteriser.begin (w, h);
    for (const auto& layer : c.layers)
    {
        if (layer.compositeFirst)
        {
            composite (rasteriser, c, canvas);
            rasteriser.begin (w, h);
        }

        switch (layer.kind)
        {
            case Layer::Kind::oneColour:
                rasteriser.addLayer (layer.path, layer.transform, layer.colour, layer.cellsAcross, layer.finestCellsAcross);
                break;
            case Layer::Kind::rowColours:
                rasteriser.addLayer (layer.path, layer.transform, layer.rowColours.data(), layer.cellsAcross,
                                     layer.finestCellsAcross);
                break;
            case Layer::Kind::figure:
                rasteriser.addFigureLayer (layer.path, layer.transform, layer.colour);
                break;
        }
    }
    composite (rasteriser, c, canvas);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // One for the whole run, as the display keeps one for every picture it draws.
    static TraceRasteriser rasteriser;

    Reader in (data, size);
    const auto c = decode (in);

    auto& first = image (c.format, canvasImage);
    auto& second = image (c.format, canvasAgainImage);
    draw (rasteriser, c, first);
    draw (rasteriser, c, second);
    require (sameOutside (first, second, {}), "the same picture drawn again comes out the same");
    return 0;
}
