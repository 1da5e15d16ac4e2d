#include "editor/TraceRenderer.h"

#include <cmath>
#include <cstring>

namespace
{
// The software renderer keeps its transform, clip and image in protected state. A pointer to that
// member, formed in a class derived from the renderer, reaches them without touching anything
// else; the class is never instantiated.
struct SoftwareRendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;

    static SavedState* of (juce::Graphics& g)
    {
        auto* context = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        return context != nullptr ? &*(context->*(&SoftwareRendererState::stack)) : nullptr;
    }
};

using SavedState = SoftwareRendererState::SavedState;

// The rectangles of the context's clip, or nothing where the clip is not a list of rectangles.
const juce::RectangleList<int>* clipRectanglesOf (const SavedState& state)
{
    const auto* region = dynamic_cast<const SavedState::RectangleListRegionType*> (state.clip.get());
    return region != nullptr ? &region->clip : nullptr;
}

// The one rectangle of the context's clip within area, if its clip there is exactly that.
std::optional<juce::Rectangle<int>> singleClipRectangle (const SavedState& state, juce::Rectangle<int> area)
{
    const auto* rectangles = clipRectanglesOf (state);
    if (rectangles == nullptr)
        return std::nullopt;

    std::optional<juce::Rectangle<int>> found;
    for (const auto& r : *rectangles)
    {
        const auto part = r.getIntersection (area);
        if (part.isEmpty())
            continue;
        if (found.has_value())
            return std::nullopt;
        found = part;
    }
    return found;
}
} // namespace

bool TraceRenderer::isScaleAndTranslation (const juce::AffineTransform& t) noexcept
{
    return juce::exactlyEqual (t.mat01, 0.0f) && juce::exactlyEqual (t.mat10, 0.0f) && t.mat00 > 0.0f
        && t.mat11 > 0.0f && std::isfinite (t.mat00) && std::isfinite (t.mat11) && std::isfinite (t.mat02)
        && std::isfinite (t.mat12);
}

namespace
{
struct Cells
{
    int across, finest;
};

// How finely the rasteriser splits a pixel for a trace's stroke. A stroke outline overlaps itself
// where the trace turns back, and a zig-zag's overlapping strokes lie side by side: there, cells
// narrower than the zig-zag's segments are apart count the overlap once (a third of that for a
// thin stroke; a wide one, drawn faint, does with half again, and with four cells at most:
// closer than that, every pixel of it lies under several of its strokes). A zig-zag is split
// that finely throughout. A trace that mostly wanders, or turns back only now and then (a level
// over time, a lone transient), starts coarser (two cells where it climbs steeply, the corners
// of a rise, else one), and the rasteriser splits the pixels that finely only where the outline
// turns out to overlap itself there; a faint wide stroke at most in two.
Cells strokeCells (const juce::Path& path, float scale, float thickness)
{
    double across = 0.0, down = 0.0;
    int segments = 0, turns = 0;
    juce::Point<float> previous;
    float previousRise = 0.0f;
    for (juce::Path::Iterator it (path); it.next();)
    {
        const juce::Point<float> p (it.x1, it.y1);
        if (it.elementType == juce::Path::Iterator::lineTo)
        {
            const auto rise = p.y - previous.y;
            across += std::abs (p.x - previous.x);
            down += std::abs (rise);
            // Back the way it came, both ways further than the stroke is wide.
            if (rise * previousRise < 0.0f && std::min (std::abs (rise), std::abs (previousRise)) > thickness)
                ++turns;
            previousRise = rise;
            ++segments;
        }
        previous = p;
    }

    const auto spacing = std::max (across * (double) scale / std::max (segments, 1), 0.01);   // device pixels
    const auto wide = thickness >= 2.0f;
    const auto cellsPerSpacing = wide ? 1.9 : 3.0;
    const auto most = wide ? TraceRasteriser::maxAcross / 2 : TraceRasteriser::maxAcross;
    // (Where neighbouring segments lie closer than the stroke is wide, their outlines overlap: two
    // cells at least.)
    const auto fewest = spacing < (double) thickness ? 2 : 1;
    const auto finest = juce::jlimit (fewest, most, juce::nextPowerOfTwo ((int) std::ceil (cellsPerSpacing / spacing)));

    if (segments == 0 || turns * 8 < segments)
    {
        const auto start = down > 2.0 * (double) thickness * segments ? 2 : 1;
        return { start, std::max (start, wide ? std::min (finest, 2) : finest) };
    }

    return { finest, finest };
}

} // namespace

TraceRenderer::TraceRenderer() = default;
TraceRenderer::~TraceRenderer() = default;

std::optional<juce::AffineTransform> TraceRenderer::deviceTransformOf (juce::Graphics& g)
{
    if (const auto* state = SoftwareRendererState::of (g))
        return state->transform.getTransform();
    return std::nullopt;
}

bool TraceRenderer::copyToDevice (juce::Graphics& g, const juce::Image& image, juce::Point<int> deviceOrigin)
{
    auto* state = SoftwareRendererState::of (g);
    if (state == nullptr || ! image.isValid() || ! state->image.isValid() || state->image.getFormat() != image.getFormat())
        return false;

    const auto* rectangles = clipRectanglesOf (*state);
    if (rectangles == nullptr)
        return false;

    const auto placed = image.getBounds() + deviceOrigin;
    const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
    for (const auto& r : *rectangles)
    {
        const auto part = r.getIntersection (placed).getIntersection (state->image.getBounds());
        if (part.isEmpty())
            continue;

        const juce::Image::BitmapData to (state->image, part.getX(), part.getY(), part.getWidth(), part.getHeight(),
                                          juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < part.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getPixelPointer (part.getX() - deviceOrigin.x, part.getY() - deviceOrigin.y + y),
                         (size_t) (part.getWidth() * from.pixelStride));
    }
    return true;
}

std::optional<juce::Image::PixelFormat> TraceRenderer::deviceFormatOf (juce::Graphics& g)
{
    if (const auto* state = SoftwareRendererState::of (g); state != nullptr && state->image.isValid())
        return state->image.getFormat();
    return std::nullopt;
}

void TraceRenderer::begin (juce::Graphics& g, juce::Rectangle<int> bounds, bool useFramework)
{
    graphics = &g;
    own = false;

    if (useFramework)
        return;

    const auto* software = SoftwareRendererState::of (g);
    if (software == nullptr)
        return;

    const auto& state = *software;
    const auto transform = state.transform.getTransform();
    if (! isScaleAndTranslation (transform))
        return;

    deviceTransform = transform;
    const auto clip = g.getClipBounds().getIntersection (bounds);
    area = clip.toFloat().transformedBy (deviceTransform).getSmallestIntegerContainer();
    if (clip.isEmpty())
        area = {};

    // Where the device clip is one rectangle of a writable image, the layers are blended straight
    // into it, which spares a picture and its blending; elsewhere the picture is drawn through the
    // clip.
    target = {};
    const auto devicePixels = bounds.toFloat().transformedBy (deviceTransform).getSmallestIntegerContainer()
                                  .getIntersection (state.image.getBounds());
    if (state.image.isValid() && (state.image.getFormat() == juce::Image::ARGB || state.image.getFormat() == juce::Image::RGB))
        if (const auto single = singleClipRectangle (state, devicePixels))
        {
            area = *single;
            target = state.image;
        }

    toPicture = deviceTransform.translated ((float) -area.getX(), (float) -area.getY());
    rasteriser.begin (area.getWidth(), area.getHeight());
    own = true;
}

// The colour of every picture row in a vertical linear gradient, worked out as the framework's
// software renderer does it (its lookup table, its pixel-centre offset and its fixed-point index),
// so a fill has exactly the framework's colours.
bool TraceRenderer::verticalGradientRows (const juce::ColourGradient& gradient)
{
    const auto t = deviceTransform.translated (-0.5f, -0.5f);
    auto p1 = gradient.point1, p2 = gradient.point2;
    auto p3 = juce::Line<float> (p2, p1).getPointAlongLine (0.0f, 100.0f);
    p1.applyTransform (t);
    p2.applyTransform (t);

    if (! t.isOnlyTranslation())
    {
        p3.applyTransform (t);
        p2 = juce::RenderingHelpers::closestPointOnInfiniteLine ({ p2, p3 }, p1);
    }

    if (std::abs (p1.x - p2.x) >= 0.001f || std::abs (p1.y - p2.y) < 0.001f || gradient.getNumColours() < 2)
        return false;

    const auto numEntries = juce::jlimit (1, juce::jmax (1, (gradient.getNumColours() - 1) << 8),
                                          3 * (int) p1.getDistanceFrom (p2));
    gradientTable.resize ((size_t) numEntries);
    gradient.createLookupTable (gradientTable.data(), numEntries);

    constexpr int scaleBits = 12;
    const auto last = numEntries - 1;
    const auto scale = juce::roundToInt ((double) ((int64_t) last << scaleBits) / (double) (p2.y - p1.y));
    const auto start = juce::roundToInt (p1.y * (float) scale);

    rowColours.resize ((size_t) area.getHeight());
    for (int i = 0; i < area.getHeight(); ++i)
    {
        const auto y = area.getY() + i;
        rowColours[(size_t) i] = gradientTable[(size_t) juce::jlimit (0, last, (y * scale - start) >> scaleBits)];
    }

    return true;
}

void TraceRenderer::fill (const juce::Path& path, const juce::ColourGradient& gradient)
{
    if (own && verticalGradientRows (gradient))
    {
        rasteriser.addLayer (path, toPicture, rowColours.data());
        return;
    }

    // Anything else is drawn by the framework, after what came before it.
    composite();
    graphics->setGradientFill (gradient);
    graphics->fillPath (path);
}

void TraceRenderer::stroke (const juce::Path& path, float thickness, juce::Colour colour, Shape shape)
{
    if (path.isEmpty() || graphics->isClipEmpty())
        return;

    juce::PathStrokeType (thickness).createStrokedPath (strokeOutline, path, {},
                                                        graphics->getInternalContext().getPhysicalPixelScaleFactor());

    if (own)
    {
        // A figure's stroke crosses itself anywhere and may lie over itself exactly, once or many
        // times (a tone draws the same chords again and again; mono material goes back along one
        // line): only the framework's own points show how far its edges reach and where the gaps
        // between its crossings are, so every figure stroke is filled the framework's way.
        if (shape == Shape::figure)
            rasteriser.addFigureLayer (strokeOutline, toPicture, colour.getPixelARGB());
        else
        {
            const auto cells = strokeCells (path, std::sqrt (std::abs (deviceTransform.getDeterminant())), thickness);
            rasteriser.addLayer (strokeOutline, toPicture, colour.getPixelARGB(), cells.across, cells.finest);
        }
        return;
    }

    // The framework's renderer sorts each scanline's crossings; a stroke outline handed over
    // edge by edge from the left fills the same pixels much sooner.
    graphics->setColour (colour);
    PathEdgeOrder::orderByLeftEnd (strokeOutline, orderedEdges, edgeScratch);
    graphics->fillPath (orderedEdges);
}

void TraceRenderer::composite()
{
    if (! own || area.isEmpty())
        return;

    const auto covered = rasteriser.getCoveredBounds();
    if (! covered.isEmpty() && target.isValid())
    {
        const juce::Image::BitmapData data (target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                            juce::Image::BitmapData::readWrite);
        const auto drawn = rasteriser.compositeOver (data);
        jassertquiet (drawn);
    }
    else if (! covered.isEmpty())
    {
        if (picture.getWidth() != area.getWidth() || picture.getHeight() != area.getHeight())
            picture = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());

        {
            const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);
            rasteriser.composite (data);
        }

        // Pixel for pixel onto the device: the user-space transform that undoes the context's.
        const auto origin = area.getPosition() + covered.getPosition();
        juce::Graphics::ScopedSaveState state (*graphics);
        graphics->setColour (juce::Colours::black);
        graphics->setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        graphics->drawImageTransformed (picture.getClippedImage (covered),
                                        juce::AffineTransform::translation ((float) origin.x, (float) origin.y)
                                            .followedBy (deviceTransform.inverted()));
    }

    rasteriser.begin (area.getWidth(), area.getHeight());
}

void TraceRenderer::end()
{
    composite();
    own = false;
    target = {};
    graphics = nullptr;
}
