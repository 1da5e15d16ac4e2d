#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/PathEdgeOrder.h"
#include "editor/TraceRasteriser.h"

#include <optional>
#include <vector>

/** Draws the waveform display's trace fills and strokes, in the order given, between begin and
    end.

    On the framework's software renderer (what an editor paints with here) under a translation
    and a positive scale, the layers go to the display's own rasteriser: they are composited in
    device pixels of the clipped area, straight into the context's image where its clip there is
    one rectangle, else into one picture that is blended onto the context in one go. Fill colours
    come from the framework's own gradient table, and the stroke outlines from
    juce::PathStrokeType, so only the anti-aliasing arithmetic differs. On any other context, or
    when the framework is asked for as the reference, each layer is drawn by the framework.

    Threads: message thread (the display's paint). Storage is reused from paint to paint. */
class TraceRenderer
{
public:
    TraceRenderer();
    ~TraceRenderer();

    /** Starts the layers of one paint; bounds are the component's, which the layers never leave. */
    void begin (juce::Graphics& g, juce::Rectangle<int> bounds, bool useFramework);

    /** A path filled with a gradient between two points on one vertical line. */
    void fill (const juce::Path& path, const juce::ColourGradient& gradient);

    /** What a stroked path is: a trace runs left to right, a figure goes anywhere and crosses
        itself. */
    enum class Shape
    {
        trace,
        figure
    };

    /** A plain stroke of the path: mitred joints, butt ends. */
    void stroke (const juce::Path& path, float thickness, juce::Colour colour, Shape shape = Shape::trace);

    /** Draws what the own rasteriser collected; nothing to do for the framework. */
    void end();

    /** The transform from user space to device pixels of the framework's software renderer, or
        nothing for any other context. */
    static std::optional<juce::AffineTransform> deviceTransformOf (juce::Graphics& g);

    /** Copies an image pixel for pixel into the device pixels of the framework's software
        renderer, its top left at deviceOrigin, within the context's clip. Returns false, copying
        nothing, for any other context, a clip that is not a list of rectangles, or an image whose
        pixel format differs from the device's. */
    static bool copyToDevice (juce::Graphics& g, const juce::Image& image, juce::Point<int> deviceOrigin);

    /** The pixel format of the software renderer's image, or nothing for any other context. */
    static std::optional<juce::Image::PixelFormat> deviceFormatOf (juce::Graphics& g);

    /** True for a finite transform that only scales up the right way and moves: what the own
        rasteriser works in. */
    static bool isScaleAndTranslation (const juce::AffineTransform& t) noexcept;

private:
    bool verticalGradientRows (const juce::ColourGradient& gradient);
    void composite();

    juce::Graphics* graphics = nullptr;
    bool own = false;
    juce::AffineTransform deviceTransform, toPicture;
    juce::Rectangle<int> area;
    TraceRasteriser rasteriser;
    juce::Image picture;
    juce::Image target;   // the context's own image, when the layers go straight into it
    juce::Path strokeOutline, orderedEdges;
    PathEdgeOrder::Scratch edgeScratch;
    std::vector<juce::PixelARGB> gradientTable, rowColours;

    JUCE_DECLARE_NON_COPYABLE (TraceRenderer)
};
