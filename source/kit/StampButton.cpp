/*
 * Paints the preset bar's stamp buttons. coloursFor picks an accent and text pair from the stamp
 * kind and enabled state. paintButton then layers a vertical gradient face, a thin accent band
 * from bandBounds along the top edge, an outline and the centred label. Pressing swaps the
 * gradient ends and thins the band by one pixel.
 */
#include "kit/PresetBar.h"

#include "kit/VeltharonTheme.h"

namespace veltharon
{
PresetBar::StampButton::StampButton (const juce::String& stampText, int stampKind)
    : juce::Button ({}),
      text (stampText),
      kind (stampKind)
{
}

PresetBar::StampButton::Colours PresetBar::StampButton::coloursFor (int stampKind, bool enabled)
{
    const juce::Colour muted (0xff4a6070), light (0xffeef4fb);

    // Disabled save and remove stamps fall back to the muted pair. The yes stamp keeps the danger
    // colour whether enabled or not, and any other kind ignores the enabled flag.
    switch (stampKind)
    {
        case save:
            return enabled ? Colours { juce::Colour (0xff378add), light } : Colours { muted, muted };
        case remove:
            return enabled ? Colours { juce::Colour (0xffe8c03d), juce::Colour (0xffe8c03d) } : Colours { muted, muted };
        case yes:
            return { dangerColour(), dangerColour() };
        default:
            return { muted, light };
    }
}

juce::Rectangle<float> PresetBar::StampButton::bandBounds (juce::Rectangle<float> bounds, bool down)
{
    const auto thickness = down ? 2.0f : 3.0f;
    // The band is inset 1 px on each side and capped by the height: a 40 by 20 button gives {1, 0,
    // 38, 3}, or {1, 0, 38, 2} while pressed.
    return { bounds.getX() + 1.0f, bounds.getY(), std::max (0.0f, bounds.getWidth() - 2.0f),
             std::min (bounds.getHeight(), thickness) };
}

void PresetBar::StampButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto enabled = isEnabled();
    const auto colours = coloursFor (kind, enabled);
    const auto bounds = getLocalBounds().toFloat();

    // Pressed, the face is lit from below.
    const auto top = down ? stampFaceBottom() : stampFaceTop();
    const auto bottom = down ? stampFaceTop() : stampFaceBottom();
    g.setGradientFill (juce::ColourGradient (top, bounds.getX(), bounds.getY(), bottom, bounds.getX(),
                                             bounds.getBottom(), false));
    g.fillRoundedRectangle (bounds, 2.5f);

    g.setColour (colours.accent.withAlpha (highlighted ? 1.0f : 0.85f));
    g.fillRect (bandBounds (bounds, down));

    g.setColour (juce::Colour (0xff378add).withAlpha (enabled ? 0.65f : 0.3f));
    // Offset by half a pixel so the 1 px stroke lands on whole pixels.
    g.drawRoundedRectangle ({ bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (0.0f, bounds.getWidth() - 1.0f),
                              std::max (0.0f, bounds.getHeight() - 1.0f) },
                            2.5f, 1.0f);

    g.setColour (colours.text);
    g.setFont (VeltharonTheme::bold (13.0f));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
} // namespace veltharon
