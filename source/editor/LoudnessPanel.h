#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class KavrinAudioProcessor;

/** The editor's loudness column: the publishing target, integrated loudness with its distance
    from the target, momentary and short-term loudness with bars and maxima, loudness range,
    true-peak maximum, measured time and the PAUSE button.

    Message thread only. refreshFromProcessor() copies the meter's results into a cache once per
    editor tick and repaints only when one of them changed; paint() reads nothing but the cache.
    The panel sits at a fixed place in the editor and lays its children out at fixed places.
*/
class LoudnessPanel : public juce::Component
{
public:
    /** Loudness target and true-peak limit of one "loudness_target" choice. */
    struct TargetLevel
    {
        float loudnessLufs;
        float truePeakLimitDb;
    };

    /** By "loudness_target" index: OFF, -14 LUFS, -23 LUFS. Index 0 (and below) is no target. */
    static constexpr std::array<TargetLevel, 3> targetLevels { { { 0.0f, 0.0f },
                                                                 { -14.0f, -1.0f },
                                                                 { -23.0f, -1.0f } } };

    /** The panel's place in the editor. */
    static constexpr int originX = 870, originY = 120;

    /** The five cards in editor coordinates: integrated, momentary, short-term, loudness range,
        true peak. The hover areas lie on the same rectangles in panel coordinates. */
    static const std::array<juce::Rectangle<int>, 5> cardAreas;

    /** A hover-help entry: the control (not owned) and its text. */
    using HelpEntry = std::pair<juce::Component*, juce::String>;

    /** One explanation in both languages, NUL-terminated UTF-8. */
    struct HelpText
    {
        const char* english;
        const char* japanese;
    };

    /** Texts of the target box, the five cards and the PAUSE button, in that order. */
    static const std::array<HelpText, 7> helpTexts;

    explicit LoudnessPanel (KavrinAudioProcessor& processor);
    ~LoudnessPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Copies the meter's results and the target choice; repaints only if any of them changed. */
    void refreshFromProcessor();

    /** The target box, the five cards and the PAUSE button with their texts in the module's
        help language, in that order. */
    std::vector<HelpEntry> getHelpEntries();

    //==============================================================================
    // Pure pieces of the drawing, usable without a window.

    /** True when the index chooses a target (1 or 2). */
    static bool hasTarget (int targetIndex) noexcept;

    /** "---" for an undefined (infinite) value, else the value with one decimal. */
    static juce::String valueText (float value);

    /** The line under the integrated value: "--- LU vs -14" before a value exists, else the
        signed difference such as "+1.0 LU vs -14". */
    static juce::String differenceText (float integratedLufs, float targetLufs);

    /** Green within 1 LU of the target (inclusive), orange above, pale blue below, grey while
        there is no integrated value. */
    static juce::Colour differenceColour (float integratedLufs, float targetLufs);

    /** x of a loudness on a bar that spans -59 to -5 LUFS from left over width. */
    static float barPosition (float lufs, float left, float width) noexcept;

    /** True when a defined true-peak maximum lies above the limit of the target (0 dBTP with
        no target). */
    static bool isTruePeakOver (float truePeakMaxDb, int targetIndex) noexcept;

    /** "MEASURED 00:59", and from an hour on "MEASURED 1:02:05". Negative counts read as 0. */
    static juce::String measuredTimeText (int seconds);

private:
    void drawMeterRow (juce::Graphics&, juce::Rectangle<int> card, const juce::String& name,
                       float value, float maximum) const;

    KavrinAudioProcessor& audioProcessor;
    juce::ComboBox targetBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> targetAttachment;
    juce::TextButton pauseButton { "PAUSE" };
    juce::Component integratedArea, momentaryArea, shortTermArea, lraArea, truePeakArea;

    float cachedMomentary = -1000.0f;
    float cachedShortTerm = -1000.0f;
    float cachedIntegrated = -1000.0f;
    float cachedLra = -1000.0f;
    float cachedMomentaryMax = -1000.0f;
    float cachedShortTermMax = -1000.0f;
    float cachedTruePeakMax = -1000.0f;
    int cachedSeconds = -1;
    bool cachedRunning = true;
    int cachedTargetIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessPanel)
};
