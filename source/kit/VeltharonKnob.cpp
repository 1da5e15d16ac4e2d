/*
 * Implements a rotary slider that paints itself and lets the value be typed in. paint takes its
 * sizes from computeGeometry, maps values to angles through proportionToAngle over the sweep set
 * in the constructor, and writes the text from getValueText, which prefers a caller-set function
 * over formatValue. A double-click creates a text editor in the parent. Its Return, Escape and
 * focus-loss callbacks and a desktop-wide click listener all route to finishValueEditing, which
 * closes the field once and deletes it on a later message. The destructor instead closes a field
 * still open at once.
 */
#include "kit/VeltharonKnob.h"

#include "kit/VeltharonTheme.h"

#include <cmath>
#include <memory>
#include <utility>

namespace
{
// Rotary angles run clockwise from twelve o'clock, so the sweep starts at the lower left and runs
// 270 degrees clockwise through the top to the lower right.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;
// Subtracted before cos and sin to turn a clockwise-from-top rotary angle into the angle from the
// x axis that those functions expect.
constexpr float quarterTurn = juce::MathConstants<float>::halfPi;

const juce::Colour bodyColour { 0xff1e1e28 };
const juce::Colour trackColour { 0xff28283a };

// Without the embedded mono face there is no 10 px floor, so small knobs keep small text.
juce::Font valueFont (float height)
{
    if (VeltharonTheme::monoTypeface() != nullptr)
        return VeltharonTheme::mono (height);

    return juce::Font (juce::FontOptions (height));
}

juce::String roundedInteger (double v)
{
    // std::round sends halves away from zero, so 2.5 shows 3 and -2.5 shows -3.
    return juce::String ((juce::int64) std::round (v));
}

// Integer when within 0.05 of one, else one decimal: 2.96 shows 3, 2.94 shows 2.9.
juce::String integerOrOneDecimal (double v)
{
    const auto r = std::round (v);
    return std::abs (v - r) < 0.05 ? roundedInteger (v) : juce::String (v, 1);
}

struct ValueEditorCommit
{
    // A safe pointer turns a callback that fires after the knob is gone into a no-op.
    juce::Component::SafePointer<VeltharonKnob> knob;
    void operator()() const
    {
        if (knob != nullptr)
            knob->finishValueEditing (true);
    }
};

struct ValueEditorCancel
{
    juce::Component::SafePointer<VeltharonKnob> knob;
    void operator()() const
    {
        if (knob != nullptr)
            knob->finishValueEditing (false);
    }
};

// Shared ownership so that a message dropped at shutdown still deletes the field.
struct DeleteEditorLater
{
    std::shared_ptr<juce::TextEditor> editor;
    void operator()() { editor.reset(); }
};

void clearCallbacks (juce::TextEditor& editor)
{
    // Called before the field is removed, so its focus loss or a late key press no longer reaches
    // the knob.
    editor.onReturnKey = nullptr;
    editor.onEscapeKey = nullptr;
    editor.onFocusLost = nullptr;
}
} // namespace

VeltharonKnob::VeltharonKnob (int accentIndex, int valueFormat)
    : accent (accentIndex), format (valueFormat)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // No built-in text box is used; paint writes the value itself.
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRotaryParameters (startAngle, endAngle, true);
}

VeltharonKnob::~VeltharonKnob()
{
    closeEditorOnDestruction();
}

//==============================================================================
void VeltharonKnob::setValueToTextFunction (std::function<juce::String (double)> function)
{
    valueToText = std::move (function);
    repaint();
}

void VeltharonKnob::setArcMode (int mode)
{
    arcMode = mode;
    repaint();
}

void VeltharonKnob::setCustomAccent (juce::Colour colour)
{
    customAccent = colour;
    repaint();
}

void VeltharonKnob::setMarker (bool shouldShow, double value, juce::Colour colour)
{
    hasMarker = shouldShow;
    markerValue = value;
    markerColour = colour;
    repaint();
}

juce::Colour VeltharonKnob::paletteColour (int index)
{
    static constexpr std::array<juce::uint32, 7> palette {
        0xffc5f536, 0xfff5a623, 0xff36d6e7, 0xff94a3b8, 0xffa78bfa, 0xff2dd4bf, 0xff4a6070
    };
    // Seven entries in Accent order; an index outside 0 to 6 falls back to the first entry.
    return juce::Colour (juce::isPositiveAndBelow (index, (int) palette.size()) ? palette[(size_t) index] : palette[0]);
}

juce::Colour VeltharonKnob::getAccentColour() const
{
    // customAccent starts fully transparent, so the palette entry is used until a colour with
    // nonzero alpha is set.
    return customAccent.getAlpha() != 0 ? customAccent : paletteColour (accent);
}

//==============================================================================
juce::String VeltharonKnob::formatValue (int valueFormat, double v, double minimum, double maximum)
{
    switch (valueFormat)
    {
        case plain:
            return integerOrOneDecimal (v);
        case milliseconds:
            return roundedInteger (v) + " ms";
        case percent:
            return roundedInteger (v) + " %";
        case decibels:
            // Only positive values get a plus: 6 shows "+6.0 dB", 0 shows "0.0 dB".
            return (v > 0.0 ? "+" : "") + juce::String (v, 1) + " dB";
        case hertz:
            // Integers from 10 Hz upward, two decimals below: 440 shows "440 Hz", 2.5 shows "2.50
            // Hz".
            return (v >= 10.0 ? roundedInteger (v) : juce::String (v, 2)) + " Hz";
        case twoDecimals:
            return juce::String (v, 2);
        case noteDivision:
        {
            // Rounded, then clamped into the table: 3.4 picks "1/4", 12 picks "1/16T" and -1 picks
            // "1/1".
            const auto index = juce::jlimit (0.0, (double) noteDivisionNames.size() - 1.0, std::round (v));
            return noteDivisionNames[(size_t) index];
        }
        case percentOfRange:
        {
            const auto span = maximum - minimum;
            // Shows the position in the range, not the value: over 20 to 220, 70 gives "25%". An
            // empty range shows "0%".
            const auto q = span > 1e-9 ? std::round ((v - minimum) / span * 100.0) : 0.0;
            return juce::String ((juce::int64) q) + "%";
        }
        case bipolarPercent:
        {
            // Each side scales to its own end: over -12 to 24, 6 gives "+25%" and -6 gives "-50%".
            // Zero, or a side with no extent, shows "0%".
            auto q = 0.0;
            if (v >= 0.0 && maximum > 1e-9)
                q = v / maximum * 100.0;
            else if (v < 0.0 && minimum < -1e-9)
                q = v / std::abs (minimum) * 100.0;

            const auto n = (juce::int64) std::round (q);
            return (n > 0 ? "+" : "") + juce::String (n) + "%";
        }
        default:
            return juce::String (v, 1);
    }
}

juce::String VeltharonKnob::getValueText() const
{
    const auto v = getValue();
    // A caller-set function replaces the whole built-in format.
    if (valueToText)
        return valueToText (v);

    return formatValue (format, v, getMinimum(), getMaximum());
}

//==============================================================================
VeltharonKnob::Geometry VeltharonKnob::computeGeometry (juce::Rectangle<int> localBounds, float maxTextHeight)
{
    Geometry g;
    const auto w = (float) localBounds.getWidth();
    const auto h = (float) localBounds.getHeight();
    // c is half the shorter side less 3 px. A 40 by 40 knob gets c = 17, arc thickness 1.87, arc
    // radius about 12.57, thumb about 4.11, text height about 10.54 and a 29 by 16 text box at (5,
    // 12).
    g.c = std::min (w, h) * 0.5f - 3.0f;
    g.centre = { (float) localBounds.getX() + w * 0.5f, (float) localBounds.getY() + h * 0.5f };
    g.arcThickness = juce::jlimit (1.5f, 2.5f, 0.11f * g.c);
    g.arcRadius = std::max (g.c - 3.5f - g.arcThickness / 2.0f, 4.0f);
    g.thumbDiameter = juce::jlimit (3.0f, 5.0f, 2.2f * g.arcThickness);

    const auto s = 0.62f * g.c;
    // Text never goes below 10 px, even when 0.62 c is smaller; above that it is capped at
    // maxTextHeight.
    g.textHeight = s < 10.0f ? 10.0f : std::min (s, maxTextHeight);

    const auto boxWidth = (int) (1.75f * g.c);
    const auto boxHeight = (int) (0.95f * g.c);
    g.textBox = { (int) (g.centre.x - (float) boxWidth / 2.0f), (int) (g.centre.y - (float) boxHeight / 2.0f),
                  boxWidth, boxHeight };
    return g;
}

float VeltharonKnob::proportionToAngle (double value)
{
    const auto rotary = getRotaryParameters();
    // The value is clamped to the range first, then mapped through the slider's proportion, so any
    // skew carries into the angle. On 0 to 100 with no skew, 50 gives 2 pi, the top.
    const auto p = (float) valueToProportionOfLength (juce::jlimit (getMinimum(), getMaximum(), value));
    return rotary.startAngleRadians + p * (rotary.endAngleRadians - rotary.startAngleRadians);
}

float VeltharonKnob::getValueAngle()
{
    return proportionToAngle (getValue());
}

float VeltharonKnob::getArcOriginAngle()
{
    // Zero outside the range maps to the nearer end; clamping first gives the same angle
    // without asking the range for a proportion it cannot have.
    const auto fromZeroAngle = [this] { return proportionToAngle (0.0); };

    switch (arcMode)
    {
        case fromZero:
            return fromZeroAngle();
        case automatic:
            // In automatic mode, a range reaching below zero draws from zero; otherwise the arc
            // starts at the start of the sweep.
            return getMinimum() < 0.0 ? fromZeroAngle() : getRotaryParameters().startAngleRadians;
        default:
            return getRotaryParameters().startAngleRadians;
    }
}

void VeltharonKnob::paint (juce::Graphics& g)
{
    const auto geo = computeGeometry (getLocalBounds(), maxTextHeight);
    // Below a body radius of 5, nothing is drawn.
    if (! geo.isDrawable())
        return;

    const auto cx = geo.centre.x;
    const auto cy = geo.centre.y;
    const auto c = geo.c;
    const auto b = geo.arcThickness;
    const auto d = geo.arcRadius;
    const auto rotary = getRotaryParameters();
    const auto a = getValueAngle();
    const auto accentColour = getAccentColour();
    const juce::PathStrokeType stroke (b, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (bodyColour);
    g.fillEllipse (cx - c, cy - c, 2.0f * c, 2.0f * c);
    g.setColour (trackColour.withMultipliedAlpha (0.95f));
    g.drawEllipse (cx - c, cy - c, 2.0f * c, 2.0f * c, 1.0f);

    juce::Path track;
    track.addCentredArc (cx, cy, d, d, 0.0f, rotary.startAngleRadians, rotary.endAngleRadians, true);
    g.setColour (trackColour.withMultipliedAlpha (0.9f));
    g.strokePath (track, stroke);

    const auto o = getArcOriginAngle();
    juce::Path valueArc;
    // The ends are ordered so the arc grows either way from the origin; a negative value on a
    // bipolar range fills back from zero.
    valueArc.addCentredArc (cx, cy, d, d, 0.0f, std::min (a, o), std::max (a, o), true);
    g.setColour (accentColour);
    g.strokePath (valueArc, stroke);

    const auto thumb = geo.thumbDiameter;
    g.fillEllipse (cx + d * std::cos (a - quarterTurn) - thumb / 2.0f,
                   cy + d * std::sin (a - quarterTurn) - thumb / 2.0f, thumb, thumb);

    if (hasMarker)
    {
        const auto m = proportionToAngle (markerValue) - quarterTurn;
        // The tick crosses the track, reaching 1.1 arc thicknesses inside and outside its radius.
        const auto inner = d - 1.1f * b;
        const auto outer = d + 1.1f * b;
        g.setColour ((markerColour.getAlpha() != 0 ? markerColour : accentColour).withAlpha (0.55f));
        g.drawLine (cx + inner * std::cos (m), cy + inner * std::sin (m),
                    cx + outer * std::cos (m), cy + outer * std::sin (m), std::max (0.6f * b, 1.0f));
    }

    g.setFont (valueFont (geo.textHeight));
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    // One line, squeezed down to 60 percent width before it is cut.
    g.drawFittedText (getValueText(), geo.textBox, juce::Justification::centred, 1, 0.6f);
}

//==============================================================================
juce::String VeltharonKnob::valueEditorText (double value)
{
    return integerOrOneDecimal (value);
}

juce::Rectangle<int> VeltharonKnob::valueEditorBounds (juce::Rectangle<int> knob)
{
    const auto width = std::max (54, knob.getWidth());
    // At least 54 wide and 20 tall, centred on the knob in the parent's coordinates: a knob at
    // {100, 50, 40, 40} gets {93, 60, 54, 20}.
    return { knob.getX() + knob.getWidth() / 2 - width / 2, knob.getY() + knob.getHeight() / 2 - 10, width, 20 };
}

void VeltharonKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* parent = getParentComponent();
    // Replaces the slider's double-click handling. Nothing happens while a field is already open,
    // on a disabled knob or on a knob with no parent.
    if (editing || ! isEnabled() || parent == nullptr)
        return;

    editing = true;
    // Held through the raw pointer until finishValueEditing hands it to a deferred delete or
    // closeEditorOnDestruction deletes it.
    valueEditor = new juce::TextEditor (juce::String(), 0);
    auto& field = *valueEditor;

    field.setText (valueEditorText (getValue()), juce::dontSendNotification);
    field.selectAll();
    field.setFont (valueFont (12.0f));
    field.setJustification (juce::Justification::centred);
    field.setColour (juce::TextEditor::backgroundColourId, bodyColour);
    field.setColour (juce::TextEditor::textColourId, juce::Colours::white.withAlpha (0.9f));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff3a3a50));
    field.setColour (juce::TextEditor::focusedOutlineColourId, getAccentColour());
    field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff3a3a50));
    // A text editor's font and colour apply to text added afterwards; the value already in the
    // field must show in them too.
    field.applyFontToAllText (field.getFont());
    field.applyColourToAllText (field.findColour (juce::TextEditor::textColourId));
    // The field goes into the parent, not the knob, so its bounds come from getBounds and it may
    // be wider than the knob.
    field.setBounds (valueEditorBounds (getBounds()));

    parent->addAndMakeVisible (field);
    if (field.isShowing())
        field.grabKeyboardFocus();

    // Watches presses anywhere, so a click outside the field commits it.
    clickListener.owner = this;
    clickListener.editor = valueEditor;
    juce::Desktop::getInstance().addGlobalMouseListener (&clickListener);

    // Return and focus loss commit, Escape cancels; each checks that the knob still exists.
    field.onReturnKey = ValueEditorCommit { this };
    field.onFocusLost = ValueEditorCommit { this };
    field.onEscapeKey = ValueEditorCancel { this };
}

void VeltharonKnob::GlobalClickListener::mouseDown (const juce::MouseEvent& event)
{
    if (owner == nullptr || editor == nullptr)
        return;

    auto* target = event.eventComponent;
    // Presses on the field or on anything inside it are ignored.
    if (target == editor || editor->isParentOf (target))
        return;

    owner->finishValueEditing (true);
}

void VeltharonKnob::finishValueEditing (bool commit)
{
    if (! editing)
        return;

    stopEditing();

    // Taking the pointer out makes a repeat call find null and stop here.
    auto* field = std::exchange (valueEditor, nullptr);
    if (field == nullptr)
        return;

    // Cleared first, so the focus loss of the removal below cannot re-enter this close.
    clearCallbacks (*field);

    if (commit)
    {
        // Text with no leading number parses as 0 and is then clamped: on a 20 to 200 range, "abc"
        // sets 20.
        const auto typed = field->getText().getDoubleValue();
        // With async notification, listeners run after this close has finished.
        setValue (juce::jlimit (getMinimum(), getMaximum(), typed), juce::sendNotificationAsync);
    }

    if (auto* parent = field->getParentComponent())
        parent->removeChildComponent (field);

    // This may run inside the field's own key callback, so the field dies a message later.
    juce::MessageManager::callAsync (DeleteEditorLater { std::shared_ptr<juce::TextEditor> (field) });
}

void VeltharonKnob::stopEditing()
{
    editing = false;
    // The listener's pointers are cleared too, so a press already under way returns early.
    juce::Desktop::getInstance().removeGlobalMouseListener (&clickListener);
    clickListener.owner = nullptr;
    clickListener.editor = nullptr;
}

void VeltharonKnob::closeEditorOnDestruction()
{
    if (! editing)
        return;

    stopEditing();

    // A field left open must not outlive its knob as an orphan in the parent.
    std::unique_ptr<juce::TextEditor> field (std::exchange (valueEditor, nullptr));
    if (field == nullptr)
        return;

    // Cleared so the focus loss caused by the removal cannot call into the knob being destroyed.
    clearCallbacks (*field);
    if (auto* parent = field->getParentComponent())
        parent->removeChildComponent (field.get());
}
