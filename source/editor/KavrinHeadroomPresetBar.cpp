/*
 * Builds a row of five headroom preset buttons that write "headroom_db" and lights the one
 * matching the parameter's current value. The constructor styles and labels each button from
 * presetTexts and gives it a click handler that sets the parameter and then calls refresh at once,
 * so the clicked button lights without waiting for the editor's timer. resized lays the buttons
 * out through buttonBounds, and refresh compares the parameter with each presetValues entry
 * through matchesPreset.
 */
#include "editor/KavrinHeadroomPresetBar.h"

#include <cmath>

namespace
{
// Looked up on every click and refresh; when no such parameter exists, clicks change nothing and
// refresh reads fallbackHeadroomDb.
const juce::String headroomId { "headroom_db" };
} // namespace

KavrinHeadroomPresetBar::KavrinHeadroomPresetBar (juce::AudioProcessorValueTreeState& state)
    : apvts (state)
{
    for (auto& button : buttons)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff4a6070));
        button.setColour (juce::TextButton::textColourOnId, KavrinHeadroomPresetButton::activeColour);
        addAndMakeVisible (button);
    }

    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].setButtonText (presetTexts[i]);

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto value = presetValues[i];
        // Not a gesture: a preset click is a single jump, like a factory preset.
        buttons[i].onClick = [this, value]
        {
            if (auto* parameter = apvts.getParameter (headroomId))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            refresh();
        };
    }
}

// The buttons are members, so they go before the Component base, last one first.
KavrinHeadroomPresetBar::~KavrinHeadroomPresetBar() = default;

bool KavrinHeadroomPresetBar::matchesPreset (float headroomDb, float presetDb) noexcept
{
    // A 0.11 dB tolerance: a headroom of -11.9 lights the -12 preset (difference 0.1), while -11.8
    // (difference 0.2) does not.
    return std::abs (headroomDb - presetDb) < 0.11f;
}

juce::Rectangle<int> KavrinHeadroomPresetBar::buttonBounds (int index, int barWidth, int barHeight)
{
    // Example: a 203 px bar gives 40.6 px cells, so button 1 starts at 40 and is 40 wide, and
    // button 4 starts at 162 and takes the remaining 41 px.
    const auto cell = (float) barWidth / (float) numPresets;
    const auto x = (int) ((float) index * cell);
    const auto width = index == numPresets - 1 ? barWidth - x : (int) cell;
    return { x, 0, width, barHeight };
}

void KavrinHeadroomPresetBar::resized()
{
    for (int i = 0; i < numPresets; ++i)
        buttons[(size_t) i].setBounds (buttonBounds (i, getWidth(), getHeight()));
}

float KavrinHeadroomPresetBar::currentHeadroom() const
{
    if (auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (headroomId)))
        return parameter->get();

    return fallbackHeadroomDb;
}

void KavrinHeadroomPresetBar::refresh()
{
    const auto headroom = currentHeadroom();

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto lit = matchesPreset (headroom, presetValues[i]);
        if (lit != buttons[i].active)
        {
            buttons[i].active = lit;
            buttons[i].repaint();
        }
    }
}
