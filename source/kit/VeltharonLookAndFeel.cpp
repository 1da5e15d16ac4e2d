/*
 * Supplies the app's look for toggle buttons, popup menus, combo boxes and linear sliders. The
 * constructor seeds colour ids that the draw methods later read back through findColour. Small
 * static helpers compute toggle indicator and font sizes and the popup separator and item layouts
 * that the draw calls use. Toggle and combo outlines are inset by half a pixel so 1 px strokes
 * land on whole pixels. Toggle, combo box and slider drawing return early on a zero width or
 * height.
 */
#include "kit/VeltharonLookAndFeel.h"

#include "kit/VeltharonTheme.h"

namespace
{
const juce::Colour accentBlue { 0xff378add };
const juce::Colour lightText { 0xffeef4fb };
const juce::Colour mutedText { 0xff4a6070 };

juce::PathStrokeType roundedStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

VeltharonLookAndFeel::VeltharonLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, accentBlue);
    setColour (juce::Slider::trackColourId, juce::Colour (0xff18181c));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xff18181c));
    setColour (juce::ToggleButton::tickColourId, accentBlue);
    setColour (juce::ToggleButton::tickDisabledColourId, mutedText);
    // A fully transparent button colour, so text buttons get no fill of their own.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::textColourOffId, mutedText);
    setColour (juce::TextButton::textColourOnId, accentBlue);
    setColour (juce::ComboBox::backgroundColourId, VeltharonTheme::fieldBackground);
    setColour (juce::ComboBox::outlineColourId, VeltharonTheme::fieldOutline);
    setColour (juce::ComboBox::textColourId, lightText);
    setColour (juce::ComboBox::arrowColourId, accentBlue);
    setColour (juce::ComboBox::focusedOutlineColourId, accentBlue);
    setColour (juce::PopupMenu::backgroundColourId, VeltharonTheme::background);
    setColour (juce::PopupMenu::textColourId, lightText);
    setColour (juce::PopupMenu::headerTextColourId, mutedText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accentBlue.withAlpha (0.16f));
    setColour (juce::PopupMenu::highlightedTextColourId, accentBlue);
}

//==============================================================================
float VeltharonLookAndFeel::toggleIndicatorDiameter (float boxHeight)
{
    // 28 percent of the box height, kept between 5 and 8: a 20 px box gives 5.6, a 40 px box gives
    // 8.
    return juce::jlimit (5.0f, 8.0f, boxHeight * 0.28f);
}

float VeltharonLookAndFeel::toggleFontHeight (float buttonHeight)
{
    const auto x = buttonHeight * 0.44f;
    // 44 percent of the height, held between 10 and 12: 20 px gives 10, 25 px gives 11 and 30 px
    // gives 12.
    return x < 10.0f ? 10.0f : std::min (x, 12.0f);
}

juce::Font VeltharonLookAndFeel::getToggleButtonFont (juce::ToggleButton& button)
{
    return VeltharonTheme::sans (toggleFontHeight ((float) button.getHeight()));
}

void VeltharonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    const auto enabled = button.isEnabled();
    const auto on = button.getToggleState();
    const auto down = shouldDrawButtonAsDown;
    const auto hot = shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown;

    // The disabled tick colour also tints the frame and the outlined dot, so a disabled button
    // greys out.
    const auto tick = button.findColour (enabled ? juce::ToggleButton::tickColourId
                                                 : juce::ToggleButton::tickDisabledColourId);
    // Without an explicit text colour on the button, off-state text uses the muted colour.
    const auto textColour = button.isColourSpecified (juce::ToggleButton::textColourId)
                                ? button.findColour (juce::ToggleButton::textColourId)
                                : mutedText;

    const juce::Rectangle<float> r (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                    std::max (0.0f, bounds.getWidth() - 1.0f),
                                    std::max (0.0f, bounds.getHeight() - 1.0f));
    constexpr float corner = 4.0f;

    // On: a tinted fill, stronger while pressed, and a 1.4 px outline. Off: a fill only while
    // pressed, and an outline in the tick colour at 55 percent on hover.
    if (on)
    {
        g.setColour (tick.withAlpha (down ? 0.2f : 0.12f));
        g.fillRoundedRectangle (r, corner);
        g.setColour (tick);
        g.drawRoundedRectangle (r, corner, 1.4f);
    }
    else
    {
        if (down)
        {
            g.setColour (tick.withAlpha (0.2f));
            g.fillRoundedRectangle (r, corner);
        }
        g.setColour (hot ? tick.withAlpha (0.55f) : VeltharonTheme::idleOutline);
        g.drawRoundedRectangle (r, corner, 1.0f);
    }

    const auto d = toggleIndicatorDiameter (r.getHeight());
    // The dot sits 6 px in from the left edge of the frame.
    const auto cx = r.getX() + 6.0f + d / 2.0f;
    const auto cy = r.getCentreY();

    // A disabled button that is on shows the outlined dot like an off one, though its frame still
    // shows the on state.
    if (on && enabled)
    {
        {
            juce::Graphics::ScopedSaveState saved (g);
            juce::Path clip;
            clip.addRoundedRectangle (r, corner, corner);
            // The glow is clipped to the button's rounded shape so it cannot spill past the frame.
            g.reduceClipRegion (clip);

            // A radial fade reaching 2.2 dot diameters out from the dot centre.
            const auto e = 2.2f * d;
            g.setGradientFill (juce::ColourGradient (tick.withAlpha (0.38f), cx, cy,
                                                     tick.withAlpha (0.0f), cx, cy + e, true));
            g.fillEllipse (cx - e, cy - e, 2.0f * e, 2.0f * e);
        }
        g.setColour (tick);
        g.fillEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);
    }
    else
    {
        g.setColour (hot ? tick.withAlpha (0.45f) : VeltharonTheme::idleOutline);
        g.drawEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d, 1.2f);
    }

    const auto text = button.getButtonText();
    if (text.isEmpty())
        return;

    const auto left = cx + d / 2.0f + 7.0f;
    // Text starts 7 px past the dot and stops 5 px before the right edge; with 1 px or less left,
    // it is skipped.
    const auto width = r.getRight() - 5.0f - left;
    if (width <= 1.0f)
        return;

    g.setColour (on ? tick : (hot ? textColour.brighter (0.35f) : textColour));
    g.setFont (getToggleButtonFont (button));
    g.drawText (text, juce::Rectangle<float> (left, r.getY(), width, r.getHeight()),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void VeltharonLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (VeltharonTheme::background);
    g.setColour (accentBlue.withAlpha (0.3f));
    g.drawRect (0, 0, width, height, 1);
}

juce::Rectangle<float> VeltharonLookAndFeel::popupSeparatorLine (juce::Rectangle<int> area)
{
    // Inset 8 px on each side, 1 px tall, at the vertical middle: area {0, 0, 100, 9} gives {8,
    // 4.5, 84, 1}.
    return { (float) area.getX() + 8.0f,
             (float) area.getY() + (float) std::max (0, area.getHeight()) * 0.5f,
             (float) std::max (0, area.getWidth() - 16),
             1.0f };
}

VeltharonLookAndFeel::PopupItemLayout VeltharonLookAndFeel::popupItemLayout (juce::Rectangle<int> area, bool isTicked)
{
    // For area {0, 0, 120, 24}: highlight {3, 1, 114, 22} and text {15, 1, 90, 22}. A ticked item
    // gives text {18, 1, 87, 22} with a dot at {10, 9.5, 5, 5}. The submenu arrow is anchored at
    // (106, 12).
    const auto x = area.getX();
    const auto y = area.getY();
    const auto iw = std::max (0, area.getWidth() - 6);
    const auto ih = std::max (0, area.getHeight() - 2);

    PopupItemLayout layout;
    layout.highlight = juce::Rectangle<int> (x + 3, y + 1, iw, ih).toFloat();

    auto left = x + 15;
    auto width = std::max (0, iw - 24);
    if (isTicked)
    {
        layout.tickDot = { (float) x + 10.0f, (float) (y + 1 + ih / 2) - 2.5f, 5.0f, 5.0f };
        left = x + 18;
        width = std::max (0, width - 3);
    }

    layout.text = { left, y + 1, width, ih };
    layout.subMenuArrow = { (float) (x + 3 + iw - 11), (float) (y + 1 + ih / 2) };
    return layout;
}

void VeltharonLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                              bool hasSubMenu, const juce::String& text,
                                              const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        g.setColour (VeltharonTheme::fieldOutline);
        g.fillRect (popupSeparatorLine (area));
        return;
    }

    const auto layout = popupItemLayout (area, isTicked);

    juce::Colour colour;
    // Inactive items ignore highlighting and stay muted.
    if (! isActive)
    {
        colour = mutedText.withAlpha (0.6f);
    }
    else if (isHighlighted)
    {
        g.setColour (accentBlue.withAlpha (0.16f));
        g.fillRoundedRectangle (layout.highlight, 3.0f);
        colour = accentBlue;
    }
    else
    {
        colour = lightText;
    }

    // The tick dot, the text and the submenu arrow all share this colour.
    g.setColour (colour);

    if (isTicked)
        g.fillEllipse (layout.tickDot);

    g.setFont (VeltharonTheme::mono (12.0f));
    g.drawText (text, layout.text, juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        const auto ox = layout.subMenuArrow.x;
        const auto cy = layout.subMenuArrow.y;
        juce::Path arrow;
        // A right-pointing chevron whose point sits 1.8 px past the anchor.
        arrow.startNewSubPath (ox - 3.0f, cy - 3.0f);
        arrow.lineTo (ox + 1.8f, cy);
        arrow.lineTo (ox - 3.0f, cy + 3.0f);
        g.strokePath (arrow, roundedStroke (1.3f));
    }
}

juce::Font VeltharonLookAndFeel::getPopupMenuFont()
{
    return VeltharonTheme::mono (12.0f);
}

void VeltharonLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                      int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    // Measured in the same mono 12 font the items draw with. The 38 px added covers the 33 px the
    // item layout takes around the text on a ticked item.
    idealWidth = juce::roundToInt (juce::GlyphArrangement::getStringWidth (VeltharonTheme::mono (12.0f), text)) + 38;
    // Rows are at least 24 px tall.
    idealHeight = std::max (24, standardMenuItemHeight);
}

//==============================================================================
void VeltharonLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                         int, int, int, int, juce::ComboBox& box)
{
    if (width <= 0 || height <= 0)
        return;

    // Open covers both a showing popup and a pressed box; it drives the outline colour, the
    // outline width and the chevron direction.
    const auto open = box.isPopupActive() || isButtonDown;
    const auto hover = box.isMouseOver (true);

    const juce::Rectangle<float> r (0.5f, 0.5f, (float) std::max (0, width - 1), (float) std::max (0, height - 1));

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 4.0f);

    const auto focused = box.findColour (juce::ComboBox::focusedOutlineColourId);
    g.setColour (open ? focused : (hover ? focused.withAlpha (0.55f) : box.findColour (juce::ComboBox::outlineColourId)));
    g.drawRoundedRectangle (r, 4.0f, open ? 1.4f : 1.0f);

    const auto cx = r.getRight() - 13.0f;
    const auto cy = r.getY() + r.getHeight() / 2.0f;
    // The chevron points down while closed and flips up while open, centred 13 px in from the
    // right of the outline.
    const auto tip = open ? -2.34f : 2.34f;
    const auto wing = open ? 1.98f : -1.98f;

    juce::Path chevron;
    chevron.startNewSubPath (cx - 3.6f, cy + wing);
    chevron.lineTo (cx, cy + tip);
    chevron.lineTo (cx + 3.6f, cy + wing);

    g.setColour (open || hover ? box.findColour (juce::ComboBox::arrowColourId) : mutedText);
    g.strokePath (chevron, roundedStroke (1.6f));
}

juce::Font VeltharonLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return VeltharonTheme::mono (12.0f);
}

void VeltharonLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label is inset 9 px from the left, ends 15 px before the right edge and leaves 1 px
    // above and below.
    label.setBounds (9, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));
    label.setJustificationType (juce::Justification::centredLeft);
}

void VeltharonLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, float minSliderPos, float maxSliderPos,
                                             juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The base divides by the size; an unlaid-out slider must not reach it.
    if (width > 0 && height > 0)
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
}
