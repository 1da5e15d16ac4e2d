#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/KavrinHeadroomPresetBar.h"
#include "editor/KavrinLogo.h"
#include "editor/KavrinPeakMeter.h"
#include "editor/KavrinWaveformDisplay.h"
#include "editor/LoudnessPanel.h"
#include "engine/KavrinAudioProcessor.h"
#include "kit/InfoBar.h"
#include "kit/PresetBar.h"
#include "kit/VeltharonClipButton.h"
#include "kit/VeltharonKnob.h"
#include "kit/VeltharonLookAndFeel.h"
#include "kit/VeltharonTabButton.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

/** The plug-in's fixed 1100 x 680 window: displays, controls, hover help in the information
    line, and a 30 Hz timer that moves the processor's published measurements onto the screen.

    Threads: everything runs on the message thread except parameterChanged, which the parameter
    tree may call from any thread (the host's audio or automation thread included); it only
    posts the tab update to the message thread. The timer runs only while the editor is showing
    and reads the processor's peaks, clip flags and transport time as single atomics. */
class KavrinAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer,
                                   public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit KavrinAudioProcessorEditor (KavrinAudioProcessor&);
    ~KavrinAudioProcessorEditor() override;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Lights the tab of the current "display_mode"; leaves the tabs alone when that parameter
        is missing or not a choice. */
    void updateTabs();

    /** Feeds the information line with the help text of the control under the pointer. */
    class HoverListener : public juce::MouseListener
    {
    public:
        explicit HoverListener (KavrinAudioProcessorEditor& editor) : owner (editor) {}

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

    private:
        KavrinAudioProcessorEditor& owner;

        JUCE_DECLARE_NON_COPYABLE (HoverListener)
    };

    HoverListener& getHoverListener() noexcept { return hoverListener; }

    //==============================================================================
    // Pure pieces of the layout, the texts and the colours, usable without a window.
    static constexpr int editorWidth = 1100;
    static constexpr int editorHeight = 680;
    static constexpr float disabledHoldAlpha = 0.35f;
    static constexpr float meterUpdateThresholdDb = 0.05f;

    /** Where the footer is redrawn on every tick. */
    static juce::Rectangle<int> footerBounds() noexcept { return { 0, 652, 1100, 28 }; }

    /** 20 log10 of the peak, with 1e-6 (-120 dBFS) as the floor. */
    static float peakToDb (float linearPeak) noexcept;

    /** A level as the numeric readout shows it, at least -99.9, one decimal. */
    static juce::String readoutText (float db);

    /** True when the meter should take the new level: a move of 0.05 dB or more, or NaN. */
    static bool meterShouldMove (float newDb, float shownDb) noexcept;

    /** "SR 48000 Hz    BUF 512    CH 2", the rate truncated. */
    static juce::String audioLineText (double sampleRate, int blockSize, int numInputChannels);

    /** mm:ss.mmm of the transport position; minutes are not wrapped. */
    static juce::String transportTimeText (double positionSeconds);

    static juce::String windowValueToText (double value);
    static juce::String holdValueToText (double value);
    static juce::String floorValueToText (double value);
    static juce::String ceilingValueToText (double value);
    static juce::String headroomValueToText (double value);
    static juce::String attackValueToText (double value);
    static juce::String releaseValueToText (double value);

    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    void updateTimer();
    void tabButtonOnClick (int tabIndex);
    void clipButtonOnClick();
    void resetButtonOnClick();
    void wireTabButton (VeltharonTabButton& tab, int tabIndex);
    void attachToggle (std::unique_ptr<juce::ToggleButton>& toggle,
                       std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment,
                       const juce::String& text, const juce::String& parameterID);
    void attachKnob (VeltharonKnob& knob,
                     std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                     const juce::String& parameterID, std::function<juce::String (double)> valueToText);
    void applyHoldKnobState (bool holdOn);
    void setLit (bool shouldBeLit);
    juce::AudioParameterChoice* getDisplayModeParameter() const;

    /** The 28 children in drawing order, each with its fixed rectangle and identifier. */
    struct ChildPlace
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
        const char* identifier;
    };
    std::array<ChildPlace, 28> childPlaces();

    //==============================================================================
    KavrinAudioProcessor& audioProcessor;
    VeltharonLookAndFeel lookAndFeel;

    KavrinLogo logo;
    veltharon::PresetBar presetBar;
    InfoBar infoBar;

    std::unique_ptr<VeltharonTabButton> tabWave, tabRms, tabPeak, tabLissa;
    std::unique_ptr<juce::ToggleButton> gridToggle, fillToggle, linkToggle, holdToggle;
    VeltharonClipButton clipButton { "CLIP" };
    juce::TextButton freezeButton { "FREEZE" };
    juce::TextButton resetButton { "RESET" };

    VeltharonKnob knobWindow { VeltharonKnob::cyan, VeltharonKnob::plain };
    VeltharonKnob knobHold { VeltharonKnob::cyan, VeltharonKnob::plain };
    VeltharonKnob knobFloor { VeltharonKnob::cyan, VeltharonKnob::plain };
    VeltharonKnob knobCeiling { VeltharonKnob::cyan, VeltharonKnob::plain };
    VeltharonKnob knobHeadroom { VeltharonKnob::cyan, VeltharonKnob::plain };
    VeltharonKnob knobAttack { VeltharonKnob::cyan, VeltharonKnob::plain };
    VeltharonKnob knobRelease { VeltharonKnob::cyan, VeltharonKnob::plain };

    std::unique_ptr<KavrinHeadroomPresetBar> headroomPresets;
    KavrinWaveformDisplay waveform;
    KavrinPeakMeter peakMeterL;
    KavrinPeakMeter peakMeterR;
    juce::Label peakValueL, peakValueR;
    LoudnessPanel loudnessPanel;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> windowAttachment, holdTimeAttachment,
        floorAttachment, ceilingAttachment, headroomAttachment, attackAttachment, releaseAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> gridAttachment, fillAttachment,
        linkAttachment, peakHoldAttachment;

    std::vector<std::pair<juce::Component*, juce::String>> hoverHelp;
    HoverListener hoverListener { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KavrinAudioProcessorEditor)
};
