/*
 * Shows a status dot and a piece of help text chosen by priority. Each setter stores its state and
 * calls refreshText to pick the text. Inactive text comes first, then hover text, then the status
 * callback's text for the current key, then default text. paint draws the dot and fits that text
 * into at most four lines. The bar and its children take no mouse clicks, so presses reach the
 * components beneath.
 */
#include "kit/InfoBar.h"

#include <cmath>

namespace
{
template <typename Function, typename... Args>
juce::String callOrEmpty (const Function& function, Args&&... args)
{
    // Calls the callback only when it is set, so an unset std::function yields an empty string
    // instead of throwing std::bad_function_call.
    return function ? function (std::forward<Args> (args)...) : juce::String();
}
} // namespace

InfoBar::InfoBar (Callbacks c)
    : callbacks (std::move (c))
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

void InfoBar::setHoverText (const juce::String& text)
{
    // Unchanged text returns early, so repeated hover updates with the same string cause no
    // recomputation or repaint.
    if (text == hoverText)
        return;

    hoverText = text;
    refreshText();
    repaint();
}

void InfoBar::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

void InfoBar::setStatusKey (const juce::String& key)
{
    if (key == statusKey)
        return;

    statusKey = key;
    refreshText();
    repaint();
}

void InfoBar::setActive (bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;

    active = shouldBeActive;
    refreshText();
    repaint();
}

void InfoBar::refreshText()
{
    // An inactive bar shows the inactive text even while hover text is set.
    if (! active)
    {
        shownText = callOrEmpty (callbacks.inactiveText);
        return;
    }

    if (hoverText.isNotEmpty())
    {
        shownText = hoverText;
        return;
    }

    if (statusKey.isNotEmpty())
    {
        const auto status = callOrEmpty (callbacks.statusText, statusKey);
        // An empty status for the key falls through to the default text, just as an empty key
        // does.
        if (status.isNotEmpty())
        {
            shownText = status;
            return;
        }
    }

    shownText = callOrEmpty (callbacks.defaultText);
}

juce::Rectangle<float> InfoBar::dotBounds (juce::Rectangle<int> localBounds)
{
    // A 6 x 6 dot at x = 11, centred vertically: a height of 30 puts its top at 15 - 3 = 12.
    return { 11.0f, (float) localBounds.getHeight() * 0.5f - 3.0f, 6.0f, 6.0f };
}

juce::Rectangle<int> InfoBar::textBounds (juce::Rectangle<int> localBounds)
{
    const auto b = localBounds.toFloat();
    // Worked example for bounds (0, 0, 200, 40): the inset area is (14, 4, 172, 32) and the text
    // starts 18 px further right, giving (32, 4, 154, 32). The clamps keep widths at zero, never
    // negative, for tiny bounds.
    const juce::Rectangle<float> a (b.getX() + 14.0f, b.getY() + 4.0f,
                                    std::max (0.0f, b.getWidth() - 28.0f), std::max (0.0f, b.getHeight() - 8.0f));
    return { juce::roundToInt (a.getX() + 18.0f), juce::roundToInt (a.getY()),
             juce::roundToInt (std::max (0.0f, a.getWidth() - 18.0f)), juce::roundToInt (a.getHeight()) };
}

void InfoBar::paint (juce::Graphics& g)
{
    // Lazily fills the text if nothing has set it yet; while the callbacks keep returning empty
    // strings, this runs on every paint.
    if (shownText.isEmpty())
        refreshText();

    const auto bounds = getLocalBounds();

    // When inactive, both the dot and the text use the muted colour, dimmed by different alphas.
    g.setColour (active ? activeColour : mutedColour.withMultipliedAlpha (0.55f));
    g.fillEllipse (dotBounds (bounds));

    g.setColour (active ? mutedColour : mutedColour.withMultipliedAlpha (0.65f));
    g.setFont (font);
    g.drawFittedText (shownText, textBounds (bounds), juce::Justification::centredLeft, 4, 0.0f);
}
