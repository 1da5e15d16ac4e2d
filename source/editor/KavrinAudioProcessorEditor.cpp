/*
 * Builds the editor's children in the constructor and places them from one fixed table,
 * childPlaces, which gives each child both its bounds and its component ID; hover help is then
 * matched to children through those IDs. A 30 Hz timer, running only while the editor is showing,
 * polls the processor's atomics: it takes and clears the peaks since the last tick, lights the
 * CLIP lamp, refreshes the loudness panel and repaints the waveform unless frozen. The
 * display_mode parameter and the four tabs stay in step both ways: clicking a tab sets the
 * parameter, and a parameter change from any thread posts a tab update to the message thread.
 * Static helpers turn levels, times and knob values into text.
 */
#include "editor/KavrinAudioProcessorEditor.h"

#include "editor/EditorHelpTable.h"
#include "editor/PickHelpText.h"
#include "kit/VeltharonTheme.h"
#include "kit/VeltharonToggleButton.h"

#include <BinaryData.h>

#include <cmath>
#include <limits>

namespace
{
const juce::Colour accentBlue { 0xff378add };
const juce::Colour lightText { 0xffeef4fb };
// Used for the off text of FREEZE and RESET and for the caption of a disabled knob.
const juce::Colour mutedText { 0xff4a6070 };
const juce::Colour captionText { 0xff8a8890 };

// One digit after the point, so 2 gives "2.0" and 0.5 gives "0.5".
juce::String decimalText (double value) { return juce::String (value, 1); }

// Example: 2.5 gives "3" and -2.5 gives "-3"; -0.4 rounds to -0.0, which casts to 0 and so shows
// "0" with no sign.
juce::String wholeText (double value)
{
    // Half away from zero, as std::round does; the knob ranges are far inside int.
    return juce::String (static_cast<juce::int64> (std::round (value)));
}
} // namespace

//==============================================================================
KavrinAudioProcessorEditor::KavrinAudioProcessorEditor (KavrinAudioProcessor& processorToShow)
    : juce::AudioProcessorEditor (processorToShow),
      audioProcessor (processorToShow),
      presetBar (processorToShow.presetManager),
      infoBar (InfoBar::Callbacks { [] (const juce::String&) { return juce::String(); },
                                    [] { return juce::String(); },
                                    [] { return juce::String(); } }),
      waveform (processorToShow),
      peakMeterL (0),
      peakMeterR (1),
      loudnessPanel (processorToShow)
{
    // -120 dB is the lowest value peakToDb returns (20 * log10 of 1e-6), so a silent first tick
    // differs by 0 dB and leaves the meter alone.
    for (auto* meter : { &peakMeterL, &peakMeterR })
    {
        meter->levelDb = -120.0f;
        meter->setOpaque (true);
    }

    // Every editor makes its typefaces anew, so a reopened window never draws with stale ones.
    VeltharonTheme::setSansTypeface (BinaryData::NotoSansJPSubset_ttf,
                                     static_cast<size_t> (BinaryData::NotoSansJPSubset_ttfSize));
    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf,
                                     static_cast<size_t> (BinaryData::JetBrainsMonoRegular_ttfSize));

    // Set before any child is added, so every child draws with it from the start; the destructor
    // clears it again.
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (logo);
    addAndMakeVisible (presetBar);

    infoBar.setFont (VeltharonTheme::sans (13.5f));
    addAndMakeVisible (infoBar);

    // The tab indices 0 to 3 given below are the display_mode choice indices that updateTabs
    // compares against.
    tabWave = std::make_unique<VeltharonTabButton> ("WAVE");
    tabRms = std::make_unique<VeltharonTabButton> ("RMS");
    tabPeak = std::make_unique<VeltharonTabButton> ("PEAK");
    tabLissa = std::make_unique<VeltharonTabButton> ("LISSA");
    wireTabButton (*tabWave, 0);
    wireTabButton (*tabRms, 1);
    wireTabButton (*tabPeak, 2);
    wireTabButton (*tabLissa, 3);
    // Shows the parameter's current mode before anything is clicked.
    updateTabs();

    // These create the toggle objects; they must exist before childPlaces takes their pointers and
    // before applyHoldKnobState reads holdToggle.
    attachToggle (gridToggle, gridAttachment, "GRID", "show_grid");
    attachToggle (fillToggle, fillAttachment, "FILL", "show_fill");
    attachToggle (linkToggle, linkAttachment, "LINK", "stereo_link");
    attachToggle (holdToggle, peakHoldAttachment, "HOLD", "show_peak_hold");

    clipButton.onClick = [this] { clipButtonOnClick(); };
    addAndMakeVisible (clipButton);

    // FREEZE has no handler: the timer reads its state.
    freezeButton.setClickingTogglesState (true);
    freezeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    freezeButton.setColour (juce::TextButton::textColourOffId, mutedText);
    freezeButton.setColour (juce::TextButton::textColourOnId, accentBlue);
    addAndMakeVisible (freezeButton);

    resetButton.setClickingTogglesState (false);
    resetButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    resetButton.setColour (juce::TextButton::textColourOffId, mutedText);
    resetButton.onClick = [this] { resetButtonOnClick(); };
    addAndMakeVisible (resetButton);

    // Each knob gets its parameter attachment and then the function that formats its value text.
    attachKnob (knobWindow, windowAttachment, "window_sec", windowValueToText);
    attachKnob (knobHold, holdTimeAttachment, "hold_time_sec", holdValueToText);
    attachKnob (knobFloor, floorAttachment, "floor_db", floorValueToText);
    attachKnob (knobCeiling, ceilingAttachment, "ceil_db", ceilingValueToText);
    attachKnob (knobHeadroom, headroomAttachment, "headroom_db", headroomValueToText);
    attachKnob (knobAttack, attackAttachment, "attack_ms", attackValueToText);
    attachKnob (knobRelease, releaseAttachment, "release_ms", releaseValueToText);
    // These three knobs draw their arc from the start of the range.
    for (auto* knob : { &knobFloor, &knobCeiling, &knobHeadroom })
        knob->setArcMode (VeltharonKnob::fromStart);

    // Made here, before childPlaces is read below; until then its pointer in that table is null.
    headroomPresets = std::make_unique<KavrinHeadroomPresetBar> (audioProcessor.apvts);
    addAndMakeVisible (*headroomPresets);
    addAndMakeVisible (waveform);
    addAndMakeVisible (peakMeterL);
    addAndMakeVisible (peakMeterR);

    for (auto* label : { &peakValueL, &peakValueR })
    {
        label->setFont (VeltharonTheme::mono (11.0f));
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    addAndMakeVisible (loudnessPanel);

    // Must follow the creation of every child, since childPlaces dereferences each pointer here,
    // and must precede the help lookup, which finds children by these IDs.
    for (const auto& place : childPlaces())
        place.component->setComponentID (place.identifier);

    // A row whose ID matches no direct child is skipped; the table order decides which text wins
    // in mouseEnter, since the first match is taken.
    for (const auto& row : editorHelpTable)
        if (auto* component = findChildWithID (row.componentId))
            hoverHelp.emplace_back (component, pickHelpText (row.japanese, row.english));

    // Appended after the editor's rows, so an editor row that also matches takes precedence.
    for (const auto& entry : loudnessPanel.getHelpEntries())
        hoverHelp.push_back (entry);

    // The true flag also delivers events from nested components, so hovering a part inside a child
    // still reaches the listener, which then matches it with isParentOf.
    for (auto* child : getChildren())
        child->addMouseListener (&hoverListener, true);

    // Removed again in the destructor, before the editor goes away.
    audioProcessor.apvts.addParameterListener ("display_mode", this);

    // Matches the hold knob to the HOLD toggle now; the timer keeps them matched afterwards.
    applyHoldKnobState (holdToggle->getToggleState());

    setSize (editorWidth, editorHeight);
    setResizable (false, false);
    // Equal limits also hold the size when the host or the wrapper asks for another one.
    setResizeLimits (editorWidth, editorHeight, editorWidth, editorHeight);
}

KavrinAudioProcessorEditor::~KavrinAudioProcessorEditor()
{
    // Stops new display_mode callbacks; any already posted are guarded by the SafePointer in
    // parameterChanged.
    audioProcessor.apvts.removeParameterListener ("display_mode", this);

    // The hover listener goes before the children that know it.
    for (auto* child : getChildren())
        child->removeMouseListener (&hoverListener);

    // Cleared before the lookAndFeel member is destroyed, so no component is left pointing at it.
    setLookAndFeel (nullptr);
}

//==============================================================================
void KavrinAudioProcessorEditor::wireTabButton (VeltharonTabButton& tab, int tabIndex)
{
    addAndMakeVisible (tab);
    // The index is captured by value, so each tab always reports its own mode.
    tab.onClick = [this, tabIndex] { tabButtonOnClick (tabIndex); };
}

void KavrinAudioProcessorEditor::attachToggle (
    std::unique_ptr<juce::ToggleButton>& toggle,
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment,
    const juce::String& text, const juce::String& parameterID)
{
    // Stored through a ToggleButton pointer; the attachment below then sets its state from the
    // parameter.
    toggle = std::make_unique<VeltharonToggleButton>();
    toggle->setButtonText (text);
    addAndMakeVisible (*toggle);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.apvts,
                                                                                         parameterID, *toggle);
}

void KavrinAudioProcessorEditor::attachKnob (
    VeltharonKnob& knob, std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
    const juce::String& parameterID, std::function<juce::String (double)> valueToText)
{
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff1e2a40));
    addAndMakeVisible (knob);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.apvts,
                                                                                         parameterID, knob);
    knob.setValueToTextFunction (std::move (valueToText));
}

// Built afresh on every call, so the unique_ptr entries show whatever those members hold right now
// (null before they are made). Example of the fixed grid: the tabs are 64 wide at a 68 pixel step,
// from 258 to 462.
std::array<KavrinAudioProcessorEditor::ChildPlace, 28> KavrinAudioProcessorEditor::childPlaces()
{
    return { {
        { &logo, { 0, 0, 260, 44 }, "logo" },
        { &presetBar, { 260, 0, 840, 44 }, "presetBar" },
        { &infoBar, { 0, 44, 1100, 36 }, "infoBar" },
        { tabWave.get(), { 258, 86, 64, 28 }, "tabWave" },
        { tabRms.get(), { 326, 86, 64, 28 }, "tabRms" },
        { tabPeak.get(), { 394, 86, 64, 28 }, "tabPeak" },
        { tabLissa.get(), { 462, 86, 64, 28 }, "tabLissa" },
        { gridToggle.get(), { 536, 86, 64, 28 }, "gridToggle" },
        { fillToggle.get(), { 628, 86, 64, 28 }, "fillToggle" },
        { linkToggle.get(), { 720, 86, 64, 28 }, "linkToggle" },
        { holdToggle.get(), { 812, 86, 64, 28 }, "holdToggle" },
        { &clipButton, { 890, 86, 64, 28 }, "clipButton" },
        { &freezeButton, { 960, 86, 64, 28 }, "freezeButton" },
        { &resetButton, { 1030, 86, 62, 28 }, "resetButton" },
        { &knobWindow, { 15, 158, 100, 82 }, "knobWindow" },
        { &knobHold, { 135, 158, 100, 82 }, "knobHold" },
        { &knobFloor, { 15, 280, 100, 82 }, "knobFloor" },
        { &knobCeiling, { 135, 280, 100, 82 }, "knobCeiling" },
        { &knobHeadroom, { 75, 432, 100, 82 }, "knobHeadroom" },
        { &knobAttack, { 15, 554, 100, 82 }, "knobAttack" },
        { &knobRelease, { 135, 554, 100, 82 }, "knobRelease" },
        { headroomPresets.get(), { 15, 384, 220, 26 }, "headroomPresets" },
        { &waveform, { 250, 120, 540, 532 }, "waveform" },
        { &peakMeterL, { 802, 160, 24, 440 }, "peakMeterL" },
        { &peakMeterR, { 834, 160, 24, 440 }, "peakMeterR" },
        { &peakValueL, { 794, 606, 40, 18 }, "peakValueL" },
        { &peakValueR, { 832, 606, 40, 18 }, "peakValueR" },
        { &loudnessPanel, { 870, 120, 230, 532 }, "loudnessPanel" },
    } };
}

void KavrinAudioProcessorEditor::resized()
{
    // Null entries are skipped; the bounds are fixed pixels, since the size limits keep the editor
    // at one size.
    for (const auto& place : childPlaces())
        if (place.component != nullptr)
            place.component->setBounds (place.bounds);
}

//==============================================================================
void KavrinAudioProcessorEditor::HoverListener::mouseEnter (const juce::MouseEvent& event)
{
    // The first entry whose component is the hovered one or any ancestor of it wins.
    for (const auto& [component, text] : owner.hoverHelp)
    {
        if (component == event.eventComponent || component->isParentOf (event.eventComponent))
        {
            owner.infoBar.setHoverText (text);
            return;
        }
    }

    // Hovering a component that has no help clears the text rather than leaving the previous one.
    owner.infoBar.setHoverText ({});
}

void KavrinAudioProcessorEditor::HoverListener::mouseExit (const juce::MouseEvent&)
{
    owner.infoBar.setHoverText ({});
}

//==============================================================================
void KavrinAudioProcessorEditor::visibilityChanged() { updateTimer(); }

// Showing can also change when the editor is put into or taken out of a window, not only when its
// visibility flag changes.
void KavrinAudioProcessorEditor::parentHierarchyChanged() { updateTimer(); }

void KavrinAudioProcessorEditor::updateTimer()
{
    // Polling stops while hidden, so the processor's peaks are not taken and cleared when nothing
    // shows them.
    if (isShowing())
        startTimerHz (30);
    else
        stopTimer();
}

void KavrinAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (VeltharonTheme::background);

    // Each entry is x, y, width, height: the strip under the info bar, the knob column, the meter
    // column and the footer.
    static constexpr std::array<std::array<int, 4>, 4> bands { {
        { 0, 80, 1100, 40 }, { 0, 120, 250, 532 }, { 790, 120, 80, 532 }, { 0, 652, 1100, 28 } } };

    g.setColour (juce::Colour (0xff10161e));
    for (const auto& b : bands)
        g.fillRect (b[0], b[1], b[2], b[3]);

    g.setColour (juce::Colour (0xff1e2a40));
    // A one pixel line along the top edge of each band.
    for (const auto& b : bands)
        g.fillRect (b[0], b[1], b[2], 1);

    g.setFont (VeltharonTheme::mono (10.5f));
    g.setColour (captionText);
    g.drawText ("TIME", 15, 124, 220, 16, juce::Justification::centredLeft, true);
    g.drawText ("RANGE", 15, 246, 220, 16, juce::Justification::centredLeft, true);
    g.drawText ("HEADROOM", 15, 366, 220, 16, juce::Justification::centredLeft, true);
    g.drawText ("BALLISTICS", 15, 518, 220, 16, juce::Justification::centredLeft, true);
    g.drawText ("DISPLAY", 15, 92, 220, 16, juce::Justification::centredLeft, true);
    g.drawText ("PEAK", 790, 124, 80, 16, juce::Justification::centredLeft, true);

    g.setFont (VeltharonTheme::sans (11.0f));
    // Each caption sits in the 18 pixels above its knob and dims when the knob is disabled, as the
    // hold knob is while HOLD is off.
    const std::pair<const VeltharonKnob*, const char*> knobCaptions[] = {
        { &knobWindow, "WINDOW" }, { &knobHold, "HOLD" },    { &knobFloor, "FLOOR" },     { &knobCeiling, "CEILING" },
        { &knobHeadroom, "VU 0" }, { &knobAttack, "ATTACK" }, { &knobRelease, "RELEASE" },
    };
    for (const auto& [knob, caption] : knobCaptions)
    {
        g.setColour (knob->isEnabled() ? lightText : mutedText);
        g.drawText (caption, knob->getX(), knob->getY() - 18, knob->getWidth(), 18,
                    juce::Justification::centredTop, true);
    }

    g.setFont (VeltharonTheme::mono (11.0f));
    g.setColour (captionText);
    g.drawText (audioLineText (audioProcessor.getSampleRate(), audioProcessor.getBlockSize(),
                               audioProcessor.getTotalNumInputChannels()),
                20, 652, 400, 28, juce::Justification::centredLeft, true);
    // The transport position is a relaxed atomic load, so the footer may lag the audio thread by a
    // tick.
    g.drawText (transportTimeText (audioProcessor.positionSeconds.load (std::memory_order_relaxed)),
                980, 652, 100, 28, juce::Justification::centredRight, true);
}

//==============================================================================
void KavrinAudioProcessorEditor::timerCallback()
{
    const auto holdOn = holdToggle->getToggleState();
    // The whole editor is repainted because the hold knob's caption colour changes with it.
    if (holdOn != knobHold.isEnabled())
    {
        applyHoldKnobState (holdOn);
        repaint();
    }

    headroomPresets->refresh();

    // exchange reads and clears at once, so each tick shows the peak since the previous tick; a
    // tick with no audio gives 0, which reads as -120 dB.
    const auto dbL = peakToDb (audioProcessor.peakSinceLastReadL.exchange (0.0f));
    const auto dbR = peakToDb (audioProcessor.peakSinceLastReadR.exchange (0.0f));

    for (auto [meter, db] : { std::pair (&peakMeterL, dbL), std::pair (&peakMeterR, dbR) })
    {
        // A change below the threshold leaves the meter unrepainted; because the test is written
        // as not-less-than, a NaN difference also counts as moving.
        if (meterShouldMove (db, meter->levelDb))
        {
            meter->levelDb = db;
            meter->repaint();
        }
    }

    peakValueL.setColour (juce::Label::textColourId, KavrinPeakMeter::levelColour (dbL, 0));
    peakValueR.setColour (juce::Label::textColourId, KavrinPeakMeter::levelColour (dbR, 1));
    // readoutText floors the value, so -120 dB shows as "-99.9".
    peakValueL.setText (readoutText (dbL), juce::dontSendNotification);
    peakValueR.setText (readoutText (dbR), juce::dontSendNotification);

    // Only CLIP and RESET put the lamp out again.
    if ((audioProcessor.clipL.load (std::memory_order_relaxed) || audioProcessor.clipR.load (std::memory_order_relaxed))
        && ! clipButton.lit)
        setLit (true);

    loudnessPanel.refreshFromProcessor();

    // While frozen the waveform keeps its last picture.
    if (! freezeButton.getToggleState())
        waveform.repaint();

    // Only the footer is repainted each tick, for the transport time.
    repaint (footerBounds());
}

void KavrinAudioProcessorEditor::applyHoldKnobState (bool holdOn)
{
    knobHold.setEnabled (holdOn);
    knobHold.setAlpha (holdOn ? 1.0f : disabledHoldAlpha);
}

void KavrinAudioProcessorEditor::setLit (bool shouldBeLit)
{
    clipButton.lit = shouldBeLit;
    clipButton.repaint();
}

//==============================================================================
juce::AudioParameterChoice* KavrinAudioProcessorEditor::getDisplayModeParameter() const
{
    // Null when the parameter is missing or is not a choice; both callers check for it.
    return dynamic_cast<juce::AudioParameterChoice*> (audioProcessor.apvts.getParameter ("display_mode"));
}

void KavrinAudioProcessorEditor::updateTabs()
{
    auto* mode = getDisplayModeParameter();
    if (mode == nullptr)
        return;

    const auto index = mode->getIndex();
    tabWave->setToggleState (index == 0, juce::dontSendNotification);
    tabRms->setToggleState (index == 1, juce::dontSendNotification);
    tabPeak->setToggleState (index == 2, juce::dontSendNotification);
    tabLissa->setToggleState (index == 3, juce::dontSendNotification);
}

void KavrinAudioProcessorEditor::tabButtonOnClick (int tabIndex)
{
    if (auto* mode = getDisplayModeParameter())
    {
        mode->beginChangeGesture();
        // Maps the tab index to its normalised value, wrapped in a gesture so the host records one
        // change.
        mode->setValueNotifyingHost (mode->convertTo0to1 (static_cast<float> (tabIndex)));
        mode->endChangeGesture();
    }

    // Updates at once; the posted update from parameterChanged then finds the tabs already right.
    updateTabs();
}

void KavrinAudioProcessorEditor::clipButtonOnClick()
{
    // The processor's flags are cleared first, so the next tick does not light the lamp again from
    // stale flags.
    audioProcessor.clearClip();
    setLit (false);
}

void KavrinAudioProcessorEditor::resetButtonOnClick()
{
    audioProcessor.resetAll();
    setLit (false);
}

void KavrinAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID != "display_mode")
        return;

    // Any thread may call this; the tabs are only touched on the message thread, and only while
    // this editor still exists.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<KavrinAudioProcessorEditor> (this)] {
        // The editor may have been deleted before the posted call runs; then nothing is done.
        if (safeThis != nullptr)
            safeThis->updateTabs();
    });
}

//==============================================================================
float KavrinAudioProcessorEditor::peakToDb (float linearPeak) noexcept
{
    // The floor of 1e-6 keeps log10 finite: 1.0 gives 0 dB, while 0, negatives and NaN all give
    // -120 dB, as std::max returns its first argument when the comparison with NaN is false.
    return 20.0f * std::log10 (std::max (1.0e-6f, linearPeak));
}

juce::String KavrinAudioProcessorEditor::readoutText (float db)
{
    return juce::String (std::max (db, -99.9f), 1);
}

bool KavrinAudioProcessorEditor::meterShouldMove (float newDb, float shownDb) noexcept
{
    // Example, with the threshold as t: a change from -20 to -20 plus a little under t leaves the
    // meter alone, and a change of t or more moves it.
    return ! (std::abs (newDb - shownDb) < meterUpdateThresholdDb);
}

juce::String KavrinAudioProcessorEditor::audioLineText (double sampleRate, int blockSize, int numInputChannels)
{
    // The clamp keeps the cast to int64 defined; a NaN or infinite rate shows as 0, and 44100.7 is
    // truncated to 44100.
    const auto rate = std::isfinite (sampleRate)
                        ? static_cast<juce::int64> (juce::jlimit (-1.0e15, 1.0e15, sampleRate))
                        : juce::int64 { 0 };
    return "SR " + juce::String (rate) + " Hz    BUF " + juce::String (blockSize) + "    CH "
         + juce::String (numInputChannels);
}

juce::String KavrinAudioProcessorEditor::transportTimeText (double positionSeconds)
{
    // A host's pre-roll gives negative times: the sign goes in front of the whole time rather
    // than into every field. Times beyond int milliseconds (24 days) stop at the largest.
    const auto negative = positionSeconds < 0.0;
    const auto magnitude = std::isfinite (positionSeconds) ? std::abs (positionSeconds) : 0.0;
    const auto limit = static_cast<double> (std::numeric_limits<int>::max());
    // Adding 0.5 rounds to the nearest millisecond: 75.25 s gives 75250 ms, shown as "01:15.250".
    // Minutes do not wrap, so 3600 s shows "60:00.000".
    const auto ms = static_cast<int> (std::min (magnitude * 1000.0 + 0.5, limit));
    // A tiny negative time such as -0.0004 s rounds to 0 ms and shows unsigned, never as
    // "-00:00.000".
    if (negative && ms == 0)
        return juce::String::formatted ("%02d:%02d.%03d", 0, 0, 0);

    return (negative ? "-" : "") + juce::String::formatted ("%02d:%02d.%03d", ms / 60000, (ms / 1000) % 60, ms % 1000);
}

juce::String KavrinAudioProcessorEditor::windowValueToText (double value) { return decimalText (value) + " s"; }

juce::String KavrinAudioProcessorEditor::holdValueToText (double value) { return decimalText (value) + " s"; }

juce::String KavrinAudioProcessorEditor::floorValueToText (double value) { return wholeText (value) + " dB"; }

juce::String KavrinAudioProcessorEditor::ceilingValueToText (double value)
{
    // The plus sign goes only on positive values: 6 gives "+6 dB", and -0.4 gives "0 dB".
    return (value > 0.0 ? "+" : "") + wholeText (value) + " dB";
}

juce::String KavrinAudioProcessorEditor::headroomValueToText (double value) { return decimalText (value) + " dB"; }

juce::String KavrinAudioProcessorEditor::attackValueToText (double value) { return wholeText (value) + " ms"; }

juce::String KavrinAudioProcessorEditor::releaseValueToText (double value) { return wholeText (value) + " ms"; }
