#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// Rotary control that draws itself: body disc, track arc, value arc from an origin angle, thumb
// dot, optional marker tick and the value text. A double-click opens a small text field over
// the knob to type a value, in place of the slider's double-click reset.
class VeltharonKnob : public juce::Slider
{
public:
    enum Accent { lime = 0, orange = 1, cyan = 2, slate = 3, violet = 4, teal = 5, muted = 6 };
    enum ArcMode { automatic = 0, fromStart = 1, fromZero = 2 };
    enum ValueFormat
    {
        plain = 0,
        milliseconds = 1,
        percent = 2,
        decibels = 3,
        hertz = 4,
        twoDecimals = 5,
        noteDivision = 6,
        percentOfRange = 7,
        bipolarPercent = 8
    };

    static constexpr std::array<const char*, 9> noteDivisionNames {
        "1/1", "1/2", "1/4D", "1/4", "1/8D", "1/8", "1/8T", "1/16", "1/16T"
    };

    VeltharonKnob (int accent, int format);
    ~VeltharonKnob() override;

    void paint (juce::Graphics&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // An empty function restores the built-in format.
    void setValueToTextFunction (std::function<juce::String (double)> function);
    void setArcMode (int mode);
    void setCustomAccent (juce::Colour colour);
    void setMarker (bool shouldShow, double value, juce::Colour colour = juce::Colour());

    juce::String getValueText() const;
    juce::Colour getAccentColour() const;
    static juce::Colour paletteColour (int index);

    // Closes the value field; a second close does nothing.
    void finishValueEditing (bool commit);
    bool isEditingValue() const noexcept { return editing; }
    juce::TextEditor* getValueEditor() const noexcept { return valueEditor; }

    //==============================================================================
    // Pure pieces of the drawing and the value field, usable without a window.
    struct Geometry
    {
        float c = 0.0f;             // body radius; nothing is drawn below 5
        juce::Point<float> centre;
        float arcThickness = 0.0f;
        float arcRadius = 0.0f;
        float thumbDiameter = 0.0f;
        float textHeight = 0.0f;
        juce::Rectangle<int> textBox;

        bool isDrawable() const noexcept { return c >= 5.0f; }
    };

    static Geometry computeGeometry (juce::Rectangle<int> localBounds, float maxTextHeight);
    static juce::String formatValue (int format, double value, double minimum, double maximum);
    static juce::String valueEditorText (double value);
    static juce::Rectangle<int> valueEditorBounds (juce::Rectangle<int> knobBoundsInParent);

    // Angles of the arc origin (by the arc mode and the range) and of the value; the slider
    // only hands out its rotary parameters from a non-const call.
    float getArcOriginAngle();
    float getValueAngle();

    //==============================================================================
    // Hears presses anywhere in the application while the value field is open.
    struct GlobalClickListener : public juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent&) override;

        VeltharonKnob* owner = nullptr;
        juce::TextEditor* editor = nullptr;
    };

    GlobalClickListener& getGlobalClickListener() noexcept { return clickListener; }

private:
    float proportionToAngle (double value);
    void closeEditorOnDestruction();
    /** Marks the field closed and stops watching clicks elsewhere. */
    void stopEditing();

    int accent;
    int format;
    juce::Colour customAccent { 0x00000000 };
    int arcMode = automatic;
    float maxTextHeight = 13.0f;
    std::function<juce::String (double)> valueToText;
    bool hasMarker = false;
    double markerValue = 0.0;
    juce::Colour markerColour { 0x00000000 };

    bool editing = false;
    juce::TextEditor* valueEditor = nullptr;
    GlobalClickListener clickListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltharonKnob)
};
