#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

#include "editor/KavrinHeadroomPresetButton.h"

// Five buttons that set "headroom_db" to a preset value. The one matching the current value is
// lit by refresh, which the editor's timer calls; message thread only.
class KavrinHeadroomPresetBar : public juce::Component
{
public:
    explicit KavrinHeadroomPresetBar (juce::AudioProcessorValueTreeState& state);
    ~KavrinHeadroomPresetBar() override;

    void resized() override;

    // Lights the button whose value matches "headroom_db"; repaints only buttons that change.
    void refresh();

    static constexpr int numPresets = 5;
    static constexpr std::array<float, numPresets> presetValues { -18.0f, -14.0f, -12.0f, -9.0f, -6.0f };
    static constexpr std::array<const char*, numPresets> presetTexts { "-18", "-14", "-12", "-9", "-6" };

    // Headroom read when the parameter is missing or not a float parameter.
    static constexpr float fallbackHeadroomDb = -18.0f;

    // Whether a headroom value lights the preset of presetDb (within 0.11 dB).
    static bool matchesPreset (float headroomDb, float presetDb) noexcept;

    // Place of button index in a bar of the given size; the last one ends at the right edge.
    static juce::Rectangle<int> buttonBounds (int index, int barWidth, int barHeight);

    std::array<KavrinHeadroomPresetButton, numPresets> buttons;

private:
    float currentHeadroom() const;

    juce::AudioProcessorValueTreeState& apvts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KavrinHeadroomPresetBar)
};
