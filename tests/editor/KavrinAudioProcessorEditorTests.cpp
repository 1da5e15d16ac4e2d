/*
 * Tests the whole Kavrin editor: its fixed 1100 x 680 layout of 28 children, control texts and
 * value formatting, the hover help line, the hold knob's enabled state, the timer tick, the clip
 * lamp, freeze, the footer, the tabs' link to display_mode, when the timer runs, and heap use over
 * repeated openings. Most tests open an editor with OpenEditor and call editor.timerCallback()
 * directly instead of waiting for the timer. Results are read from children looked up by component
 * ID, or from painted images compared pixel by pixel. Tests that depend on updates posted to the
 * message thread call pumpMessages before checking.
 */
#include "editor/KavrinAudioProcessorEditor.h"

#include "editor/EditorTestSupport.h"
#include "kit/KitTestSupport.h"
#include "kit/VeltharonTheme.h"

#include <cstring>
#include <malloc.h>
#include <new>
#include <thread>

using namespace kittest;
using namespace editortest;

namespace
{
using Editor = KavrinAudioProcessorEditor;

// Colours the editor paints with. The pixel and ink checks below compare rendered areas against
// these exact values, so they must change whenever the theme's palette does.
const juce::Colour band { 0xff10161e };
const juce::Colour hairline { 0xff1e2a40 };
const juce::Colour captionGrey { 0xff8a8890 };
const juce::Colour lightText { 0xffeef4fb };
const juce::Colour mutedText { 0xff4a6070 };
const juce::Colour leftColour { 0xff378add };
const juce::Colour rightColour { 0xff5ba8e0 };

// One expected child of the editor: its component ID and its bounds in editor coordinates.
struct Place
{
    const char* id;
    juce::Rectangle<int> bounds;
};

// Drawing order and fixed rectangles of the 28 children.
const Place places[] = {
    { "logo", { 0, 0, 260, 44 } },
    { "presetBar", { 260, 0, 840, 44 } },
    { "infoBar", { 0, 44, 1100, 36 } },
    { "tabWave", { 258, 86, 64, 28 } },
    { "tabRms", { 326, 86, 64, 28 } },
    { "tabPeak", { 394, 86, 64, 28 } },
    { "tabLissa", { 462, 86, 64, 28 } },
    { "gridToggle", { 536, 86, 64, 28 } },
    { "fillToggle", { 628, 86, 64, 28 } },
    { "linkToggle", { 720, 86, 64, 28 } },
    { "holdToggle", { 812, 86, 64, 28 } },
    { "clipButton", { 890, 86, 64, 28 } },
    { "freezeButton", { 960, 86, 64, 28 } },
    { "resetButton", { 1030, 86, 62, 28 } },
    { "knobWindow", { 15, 158, 100, 82 } },
    { "knobHold", { 135, 158, 100, 82 } },
    { "knobFloor", { 15, 280, 100, 82 } },
    { "knobCeiling", { 135, 280, 100, 82 } },
    { "knobHeadroom", { 75, 432, 100, 82 } },
    { "knobAttack", { 15, 554, 100, 82 } },
    { "knobRelease", { 135, 554, 100, 82 } },
    { "headroomPresets", { 15, 384, 220, 26 } },
    { "waveform", { 250, 120, 540, 532 } },
    { "peakMeterL", { 802, 160, 24, 440 } },
    { "peakMeterR", { 834, 160, 24, 440 } },
    { "peakValueL", { 794, 606, 40, 18 } },
    { "peakValueR", { 832, 606, 40, 18 } },
    { "loudnessPanel", { 870, 120, 230, 532 } },
};

// Child i must carry places[i]'s ID and bounds, so this pins both the drawing order (child index)
// and the position of each child. SCOPED_TRACE names the child that failed.
void expectLayout (Editor& editor)
{
    // A fatal assert here stops the loop from reading past the editor's last child when the count
    // is wrong.
    ASSERT_EQ (editor.getNumChildComponents(), (int) std::size (places));
    for (int i = 0; i < (int) std::size (places); ++i)
    {
        SCOPED_TRACE (places[i].id);
        const auto* c = editor.getChildComponent (i);
        EXPECT_EQ (c->getComponentID(), juce::String (places[i].id));
        EXPECT_EQ (c->getBounds(), places[i].bounds);
    }
}
} // namespace

//==============================================================================
TEST (KavrinAudioProcessorEditorTests, ChildrenInDrawingOrderAtTheirRectanglesWithTheirIdentifiers)
{
    // The editor must come up at its full fixed size, with the layout already in place after
    // construction.
    OpenEditor open;
    EXPECT_EQ (open.editor->getWidth(), 1100);
    EXPECT_EQ (open.editor->getHeight(), 680);
    expectLayout (*open.editor);
}

// setBoundsConstrained goes through the editor's constraints, so asking for 800 x 500 must leave
// the size at 1100 x 680 and the children where they were.
TEST (KavrinAudioProcessorEditorTests, SizeIsFixed)
{
    OpenEditor open;
    auto& editor = *open.editor;
    EXPECT_FALSE (editor.isResizable());

    // What the wrapper does when a host drags the window, and what a corner resizer would do.
    editor.setBoundsConstrained ({ 0, 0, 800, 500 });
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 680);
    expectLayout (editor);
}

// The freeze button latches on click while reset stays momentary. The clip lamp starts unlit, both
// readouts start empty, and the meter starts at its -120 dB floor until the first tick.
TEST (KavrinAudioProcessorEditorTests, ControlsShowTheirTexts)
{
    OpenEditor open;
    auto& editor = *open.editor;

    const std::pair<const char*, const char*> buttonTexts[] = {
        { "tabWave", "WAVE" }, { "tabRms", "RMS" },         { "tabPeak", "PEAK" },           { "tabLissa", "LISSA" },
        { "gridToggle", "GRID" }, { "fillToggle", "FILL" }, { "linkToggle", "LINK" },        { "holdToggle", "HOLD" },
        { "clipButton", "CLIP" }, { "freezeButton", "FREEZE" }, { "resetButton", "RESET" },
    };
    for (const auto& [id, text] : buttonTexts)
        EXPECT_EQ (child<juce::Button> (editor, id).getButtonText(), juce::String (text)) << id;

    EXPECT_TRUE (child<juce::Button> (editor, "freezeButton").getClickingTogglesState());
    EXPECT_FALSE (child<juce::Button> (editor, "resetButton").getClickingTogglesState());
    EXPECT_FALSE (child<VeltharonClipButton> (editor, "clipButton").lit);
    EXPECT_TRUE (child<juce::Label> (editor, "peakValueL").getText().isEmpty());
    EXPECT_TRUE (child<juce::Label> (editor, "peakValueR").getText().isEmpty());
    EXPECT_EQ (child<KavrinPeakMeter> (editor, "peakMeterL").levelDb, -120.0f);
    // The meter declares itself opaque.
    EXPECT_TRUE (child<KavrinPeakMeter> (editor, "peakMeterR").isOpaque());
}

//==============================================================================
TEST (KavrinAudioProcessorEditorTests, KnobValueTexts)
{
    // One row per check: knob ID, parameter ID, plain value to set, and the text the knob must
    // then show.
    struct Case
    {
        const char* knob;
        const char* parameter;
        float value;
        const char* text;
    };
    // The ceiling is listed twice so that +6 shows its plus sign and 0 shows none.
    const Case cases[] = {
        { "knobWindow", "window_sec", 2.0f, "2.0 s" },
        { "knobHold", "hold_time_sec", 2.0f, "2.0 s" },
        { "knobFloor", "floor_db", -60.0f, "-60 dB" },
        { "knobCeiling", "ceil_db", 6.0f, "+6 dB" },
        { "knobCeiling", "ceil_db", 0.0f, "0 dB" },
        { "knobHeadroom", "headroom_db", -18.0f, "-18.0 dB" },
        { "knobAttack", "attack_ms", 300.0f, "300 ms" },
        { "knobRelease", "release_ms", 300.0f, "300 ms" },
    };

    OpenEditor open;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knob + juce::String (" ") + juce::String (c.value));
        // The knob's text must follow the parameter straight away, with no tick and no message
        // pump in between.
        setPlain (open.processor, c.parameter, c.value);
        EXPECT_EQ (child<VeltharonKnob> (*open.editor, c.knob).getValueText(), juce::String (c.text));
    }
}

// The formatters are static, so they are tested without an editor.
TEST (KavrinAudioProcessorEditorTests, ValueTextRules)
{
    // Whole texts round half away from zero; the ceiling's plus sign looks at the value itself.
    EXPECT_EQ (Editor::floorValueToText (-59.5), "-60 dB");
    EXPECT_EQ (Editor::attackValueToText (2.5), "3 ms");
    // 0.3 rounds to 0, but the value is positive, so the plus sign stays. -0.3 also rounds to 0
    // and shows no sign at all.
    EXPECT_EQ (Editor::ceilingValueToText (0.3), "+0 dB");
    EXPECT_EQ (Editor::ceilingValueToText (-0.3), "0 dB");
    // The headroom shows one decimal, so -14.04 becomes -14.0.
    EXPECT_EQ (Editor::headroomValueToText (-14.04), "-14.0 dB");
    EXPECT_EQ (Editor::windowValueToText (0.5), "0.5 s");
}

// For the floor, ceiling and headroom knobs, the value arc must start at the rotary start angle,
// wherever the range's zero lies.
TEST (KavrinAudioProcessorEditorTests, RangeAndHeadroomArcsStartAtTheStart)
{
    OpenEditor open;
    for (const auto* id : { "knobFloor", "knobCeiling", "knobHeadroom" })
    {
        auto& knob = child<VeltharonKnob> (*open.editor, id);
        EXPECT_FLOAT_EQ (knob.getArcOriginAngle(), knob.getRotaryParameters().startAngleRadians) << id;
    }

    // The window knob keeps the automatic origin, which is also its start (no negative range).
    auto& window = child<VeltharonKnob> (*open.editor, "knobWindow");
    EXPECT_FLOAT_EQ (window.getArcOriginAngle(), window.getRotaryParameters().startAngleRadians);
}

//==============================================================================
TEST (KavrinAudioProcessorEditorTests, HoverShowsEachControlsText)
{
    OpenEditor open;
    auto& editor = *open.editor;

    // Every control of the row table, in its order; the first rows of the layout are not in it.
    juce::StringArray ids;
    // Rows are hovered one after another without a mouse exit in between, so each hover must
    // replace the previous text.
    for (const auto& row : editorHelpTable)
    {
        SCOPED_TRACE (row.componentId);
        ids.add (row.componentId);
        hoverOver (editor, child (editor, row.componentId));
        // pickHelpText chooses between the row's two language texts, so this check holds whichever
        // language is active.
        EXPECT_EQ (shownHelp (editor), pickHelpText (row.japanese, row.english));
    }
    // The joined string pins both which controls are in the table and their order. Adding,
    // removing or reordering a row means updating this literal.
    EXPECT_EQ (ids.joinIntoString (" "),
               "tabWave tabRms tabPeak tabLissa gridToggle fillToggle linkToggle holdToggle clipButton "
               "freezeButton resetButton knobWindow knobHold knobFloor knobCeiling knobHeadroom headroomPresets "
               "knobAttack knobRelease waveform peakMeterL peakMeterR");

    // The literal English text is checked only when English is the active language.
    if (helpTextsAreEnglish())
    {
        hoverOver (editor, child (editor, "knobHeadroom"));
        EXPECT_EQ (shownHelp (editor), "The reference level treated as VU 0. Shown as a gold dashed line in the "
                                       "waveform area.");
    }

    // Both meters carry the same text.
    hoverOver (editor, child (editor, "peakMeterR"));
    const auto right = shownHelp (editor);
    hoverOver (editor, child (editor, "peakMeterL"));
    EXPECT_EQ (shownHelp (editor), right);
    EXPECT_TRUE (right.isNotEmpty());
}

// Checks that help for nested parts is found by walking up to the nearest ancestor that has an
// entry.
TEST (KavrinAudioProcessorEditorTests, HoverOverNestedComponentsFindsTheirAncestorsEntry)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& panel = child<LoudnessPanel> (editor, "loudnessPanel");
    // The loudness panel reports its own (component, text) pairs, and exactly seven of them.
    const auto panelEntries = panel.getHelpEntries();
    ASSERT_EQ (panelEntries.size(), 7u);

    for (const auto& [component, text] : panelEntries)
    {
        SCOPED_TRACE (component->getName() + " " + text);
        // isParentOf holds for descendants at any depth, so an entry may sit deeper than a direct
        // child.
        EXPECT_TRUE (panel.isParentOf (component));
        hoverOver (editor, *component);
        EXPECT_EQ (shownHelp (editor), text);
        EXPECT_TRUE (text.isNotEmpty());

        // The combo box's own label, for one, lies inside the entry's component.
        for (auto* inner : component->getChildren())
        {
            hoverOver (editor, *inner);
            EXPECT_EQ (shownHelp (editor), text);
        }
    }

    // Each preset button finds the row's entry; the first match is the row itself.
    auto& presets = child (editor, "headroomPresets");
    hoverOver (editor, presets);
    const auto rowText = shownHelp (editor);
    EXPECT_TRUE (rowText.isNotEmpty());
    // The preset bar has five buttons. None has its own entry, so each one finds the row's text.
    ASSERT_EQ (presets.getNumChildComponents(), 5);
    for (auto* button : presets.getChildren())
    {
        // Hovering another knob first changes the line, so a stale row text cannot pass for a
        // correct one.
        hoverOver (editor, child (editor, "knobWindow"));
        hoverOver (editor, *button);
        EXPECT_EQ (shownHelp (editor), rowText);
    }
}

// Checks that parts with no help text leave the line empty when hovered.
TEST (KavrinAudioProcessorEditorTests, HoverOverUnexplainedPartsLeavesTheLineEmpty)
{
    OpenEditor open;
    auto& editor = *open.editor;

    // Besides these, each child of the preset bar must also stay silent.
    std::vector<juce::Component*> silent { &child (editor, "logo"), &child (editor, "presetBar"),
                                           &child (editor, "infoBar"), &child (editor, "peakValueL"),
                                           &child (editor, "peakValueR"), &child (editor, "loudnessPanel") };
    for (auto* inner : child (editor, "presetBar").getChildren())
        silent.push_back (inner);

    for (auto* component : silent)
    {
        SCOPED_TRACE (component->getComponentID() + "/" + component->getName());
        // Each round first fills the line with the floor knob's text. That way, an empty line
        // afterwards shows the text was cleared, not that it was never set.
        hoverOver (editor, child (editor, "knobFloor"));
        ASSERT_TRUE (shownHelp (editor).isNotEmpty());
        // The editor exposes its hover listener, so mouseExit can be sent directly; leaving an
        // explained control must clear the line.
        editor.getHoverListener().mouseExit (mouseEventOn (child (editor, "knobFloor")));
        EXPECT_TRUE (shownHelp (editor).isEmpty());

        hoverOver (editor, child (editor, "knobFloor"));
        // Moving straight from an explained control onto a silent part must also clear the line.
        hoverOver (editor, *component);
        EXPECT_TRUE (shownHelp (editor).isEmpty());
    }
}

//==============================================================================
TEST (KavrinAudioProcessorEditorTests, HoldKnobFollowsTheHoldSwitch)
{
    // The lambda sets parameters before the editor is built, so the editor starts with the hold
    // switch off.
    OpenEditor open ([] (KavrinAudioProcessor& p) { setPlain (p, "show_peak_hold", 0.0f); });
    auto& editor = *open.editor;
    auto& knob = child (editor, "knobHold");
    // The caption is the 18 px strip directly above knobHold (158 - 18 = 140). Its colour shows
    // whether the knob is live.
    const juce::Rectangle<int> caption { 135, 140, 100, 18 };

    EXPECT_FALSE (knob.isEnabled());
    // Alpha may come back quantised, so the tolerance is one 8-bit step around 0.35.
    EXPECT_NEAR (knob.getAlpha(), 0.35f, 1.0f / 255.0f);
    auto image = paintComponent (editor);
    EXPECT_TRUE (areaHasInk (image, caption, band, mutedText));
    // Only the hold caption dims. The neighbouring WINDOW caption keeps the light text colour.
    EXPECT_TRUE (areaHasInk (image, { 15, 140, 100, 18 }, band, lightText)) << "WINDOW stays light";

    setPlain (open.processor, "show_peak_hold", 1.0f);
    // The probe is attached after the initial paint, so it records only the repaints caused by the
    // following tick.
    auto& probe = RepaintProbe::attachTo (editor);
    // The tick enables the knob, restores full alpha, and repaints the whole editor, because the
    // caption is drawn by the editor itself.
    editor.timerCallback();
    EXPECT_TRUE (knob.isEnabled());
    EXPECT_FLOAT_EQ (knob.getAlpha(), 1.0f);
    EXPECT_TRUE (probe.wholeEditor (editor)) << "the caption changes colour";
    EXPECT_TRUE (areaHasInk (paintComponent (editor), caption, band, lightText));

    setPlain (open.processor, "show_peak_hold", 0.0f);
    editor.timerCallback();
    EXPECT_FALSE (knob.isEnabled());
    EXPECT_NEAR (knob.getAlpha(), 0.35f, 1.0f / 255.0f);
}

TEST (KavrinAudioProcessorEditorTests, HoldKnobOnAtConstructionIsEnabledAndOpaque)
{
    // When the switch is already on at construction, the knob must be live with no tick needed.
    OpenEditor open ([] (KavrinAudioProcessor& p) { setPlain (p, "show_peak_hold", 1.0f); });
    auto& knob = child (*open.editor, "knobHold");
    EXPECT_TRUE (knob.isEnabled());
    EXPECT_FLOAT_EQ (knob.getAlpha(), 1.0f);
}

//==============================================================================
TEST (KavrinAudioProcessorEditorTests, TickShowsPeaksInReadoutsAndMeters)
{
    // Fields: the linear peak stored into both channel atomics, the expected readout text, the
    // expected text colour for L and R, and the expected meter level in dB.
    struct Case
    {
        float peak;
        const char* text;
        juce::uint32 colourLeft, colourRight;
        float meterDb;
    };
    // Worked values: 0.5 gives 20 * log10(0.5) = -6.0206 dB, shown "-6.0"; 0.6 gives -4.437, shown
    // "-4.4"; 2.0 gives "6.0" with no plus sign; silence shows "-99.9" with the meter at -120. At
    // -12 dB each side keeps its own channel colour, while the louder cases share one colour on
    // both sides.
    const Case cases[] = {
        { 0.0f, "-99.9", 0xff378add, 0xff5ba8e0, -120.0f },
        { 1.0f, "0.0", 0xffe84b3d, 0xffe84b3d, 0.0f },
        { 0.5f, "-6.0", 0xffe8c03d, 0xffe8c03d, -6.0206f },
        { 0.6f, "-4.4", 0xffe88a3d, 0xffe88a3d, -4.437f },
        { 0.25f, "-12.0", 0xff378add, 0xff5ba8e0, -12.0412f },
        { 2.0f, "6.0", 0xffe84b3d, 0xffe84b3d, 6.0206f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        // A fresh editor per case starts the meter at -120, so the repaint check sees only this
        // case's tick.
        OpenEditor open;
        auto& editor = *open.editor;
        open.processor.peakSinceLastReadL.store (c.peak);
        open.processor.peakSinceLastReadR.store (c.peak);
        auto& probe = RepaintProbe::attachTo (editor);
        editor.timerCallback();

        for (const auto& [side, colour] : { std::pair ("L", c.colourLeft), std::pair ("R", c.colourRight) })
        {
            auto& label = child<juce::Label> (editor, juce::String ("peakValue") + side);
            auto& meter = child<KavrinPeakMeter> (editor, juce::String ("peakMeter") + side);
            EXPECT_EQ (label.getText(), juce::String (c.text));
            EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (colour));
            EXPECT_NEAR (meter.levelDb, c.meterDb, 1e-3);
            // A peak of zero leaves the meter at -120, so its area must not be repainted. Any
            // other case moves it and must repaint it.
            EXPECT_EQ (probe.touched (meter.getBounds()), c.peak > 0.0f) << "meter repainted only when it moved";
        }

        // The tick takes the peak: both atomics must read zero afterwards, so each peak is shown
        // once.
        EXPECT_EQ (open.processor.peakSinceLastReadL.load(), 0.0f) << "the peak is taken";
        EXPECT_EQ (open.processor.peakSinceLastReadR.load(), 0.0f);
    }
}

TEST (KavrinAudioProcessorEditorTests, MeterMovesOnlyBy005DbOrMoreButTheReadoutAlways)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& meter = child<KavrinPeakMeter> (editor, "peakMeterL");
    auto& label = child<juce::Label> (editor, "peakValueL");

    const auto tickWithDb = [&] (float db) {
        // Converts the dB value back to a linear gain, using -200 dB as the floor.
        open.processor.peakSinceLastReadL.store (juce::Decibels::decibelsToGain (db, -200.0f));
        editor.timerCallback();
    };

    tickWithDb (-20.0f);
    EXPECT_NEAR (meter.levelDb, -20.0f, 1e-4);
    // The probe is attached after the first move to -20, so only the following ticks are recorded.
    auto& probe = RepaintProbe::attachTo (editor);

    // -19.96 is 0.04 dB from the shown level, below the 0.05 dB threshold. The meter and its area
    // stay untouched, yet the readout still updates; it rounds to "-20.0".
    tickWithDb (-19.96f);
    EXPECT_NEAR (meter.levelDb, -20.0f, 1e-4) << "0.04 dB is below the threshold";
    EXPECT_FALSE (probe.touched (meter.getBounds()));
    EXPECT_EQ (label.getText(), "-20.0");

    tickWithDb (-19.90f);
    EXPECT_NEAR (meter.levelDb, -19.90f, 1e-3) << "0.10 dB from the shown level moves it";
    EXPECT_TRUE (probe.touched (meter.getBounds()));
    EXPECT_EQ (label.getText(), "-19.9");

    // A NaN first argument always counts as a move. 0.06 dB apart moves and 0.04 dB does not.
    EXPECT_TRUE (Editor::meterShouldMove (std::numeric_limits<float>::quiet_NaN(), -20.0f));
    EXPECT_TRUE (Editor::meterShouldMove (-20.06f, -20.0f));
    EXPECT_FALSE (Editor::meterShouldMove (-20.04f, -20.0f));
}

TEST (KavrinAudioProcessorEditorTests, PeaksFromTheAudioThreadAreNeverLostBetweenTicks)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& label = child<juce::Label> (editor, "peakValueL");
    // The processor needs a sample rate and block size before processConstant can run blocks
    // through it.
    open.processor.prepareToPlay (48000.0, 512);

    // Several blocks between two ticks: the loudest one counts, wherever it came.
    processConstant (open.processor, 0.5f);
    // The quieter block after the 0.5 block must not lower the pending peak, so the tick shows
    // -6.0.
    processConstant (open.processor, 0.1f);
    editor.timerCallback();
    EXPECT_EQ (label.getText(), "-6.0");
    editor.timerCallback();
    EXPECT_EQ (label.getText(), "-99.9") << "a tick without audio reads silence";

    // The audio thread keeps raising while the editor ticks: every block's peak shows up.
    std::atomic<bool> done { false };
    float highestShown = -200.0f;
    // raiseAtomicMax only ever raises the stored value. The single 0.9 must therefore survive the
    // 0.01 writes that follow it, until a tick takes it.
    std::thread audio ([&] {
        for (int i = 0; i < 2000; ++i)
            KavrinAudioProcessor::raiseAtomicMax (open.processor.peakSinceLastReadL, i == 1000 ? 0.9f : 0.01f);
        done = true;
    });
    while (! done)
    {
        editor.timerCallback();
        // Keeps the loudest reading seen on any tick. The readout text parses back to dB.
        highestShown = std::max (highestShown, label.getText().getFloatValue());
    }
    audio.join();
    // One last tick after join catches whatever the thread raised after the loop's final tick.
    editor.timerCallback();
    highestShown = std::max (highestShown, label.getText().getFloatValue());
    // 20 * log10(0.9) = -0.915 dB, shown as "-0.9". Seeing it proves the 0.9 block was neither
    // overwritten nor dropped between a read and its reset.
    EXPECT_FLOAT_EQ (highestShown, -0.9f);
}

// Checks that the lamp latches once lit: only its own click or RESET turns it off.
TEST (KavrinAudioProcessorEditorTests, ClipLampLightsOnATickAndOnlyClipOrResetPutItOut)
{
    KavrinAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // The processor's clip flags are set before any editor exists.
    processConstant (processor, 1.5f); // clipped before the window opened

    // No OpenEditor here, because the clip must happen before the editor is constructed.
    auto editor = std::make_unique<Editor> (processor);
    auto& lamp = child<VeltharonClipButton> (*editor, "clipButton");
    // Construction does not read the flags; the first tick does.
    EXPECT_FALSE (lamp.lit);
    editor->timerCallback();
    EXPECT_TRUE (lamp.lit);

    // Clearing the processor's flags does not turn off a lamp that is already lit.
    processor.clearClip(); // the flags alone do not put the lamp out
    editor->timerCallback();
    EXPECT_TRUE (lamp.lit);

    // Clicking the lamp turns it off and clears the processor's clip flag. The next tick then
    // finds nothing to light it again.
    lamp.onClick();
    EXPECT_FALSE (lamp.lit);
    EXPECT_FALSE (processor.clipL.load());
    editor->timerCallback();
    EXPECT_FALSE (lamp.lit);

    // A magnitude above 1 counts as a clip whatever its sign.
    processConstant (processor, -1.2f);
    editor->timerCallback();
    EXPECT_TRUE (lamp.lit) << "lights again after a later clip";

    // RESET turns off the lamp, clears both clip flags, and also asks the processor to reset its
    // hold.
    child<juce::Button> (*editor, "resetButton").onClick();
    EXPECT_FALSE (lamp.lit);
    EXPECT_FALSE (processor.clipL.load());
    EXPECT_FALSE (processor.clipR.load());
    EXPECT_TRUE (processor.holdResetRequested.load());
    editor->timerCallback();
    EXPECT_FALSE (lamp.lit);
}

// Checks that freezing stops only the waveform's repaint, while the footer, meter and readout keep
// updating.
TEST (KavrinAudioProcessorEditorTests, FreezeStopsOnlyTheWaveformRepaint)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& waveform = child (editor, "waveform");
    auto& freeze = child<juce::Button> (editor, "freezeButton");

    // Running, frozen, then running again proves that unfreezing brings the waveform repaint back.
    for (const auto frozen : { false, true, false })
    {
        SCOPED_TRACE (frozen ? "frozen" : "running");
        freeze.setToggleState (frozen, juce::dontSendNotification);
        // The stored peak alternates (0.7, 0.3, 0.7), so the meter moves on every pass and must be
        // repainted each time.
        open.processor.peakSinceLastReadL.store (frozen ? 0.3f : 0.7f);
        auto& probe = RepaintProbe::attachTo (editor);
        editor.timerCallback();

        // The waveform area is repainted on a tick only while freeze is off.
        EXPECT_EQ (probe.touched (waveform.getBounds()), ! frozen);
        EXPECT_TRUE (probe.covers (Editor::footerBounds()));
        EXPECT_TRUE (probe.touched (child (editor, "peakMeterL").getBounds()));
        EXPECT_TRUE (probe.touched (child (editor, "peakValueL").getBounds()));
        // A tick never falls back to repainting the whole editor.
        EXPECT_FALSE (probe.wholeEditor (editor));
    }
}

//==============================================================================
TEST (KavrinAudioProcessorEditorTests, TransportTimeText)
{
    // Minutes are not capped: 6000 s shows as "100:00.000". 59.9996 rounds up to 60.000 and
    // carries into the minutes. A negative time gets a leading minus, and NaN shows as zero.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "00:00.000" },       { 59.9996, "01:00.000" },    { 61.2345, "01:01.235" },
        { 6000.0, "100:00.000" },   { 0.0004, "00:00.000" },     { 3599.999, "59:59.999" },
        { -1.5, "-00:01.500" },     { 1.0e12, "35791:23.647" },  { std::nan (""), "00:00.000" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (Editor::transportTimeText (seconds), juce::String (text)) << seconds;
}

TEST (KavrinAudioProcessorEditorTests, AudioLineText)
{
    // The sample rate is truncated, not rounded (44099.9 becomes 44099). Fields are separated by
    // four spaces.
    EXPECT_EQ (Editor::audioLineText (44099.9, 512, 2), "SR 44099 Hz    BUF 512    CH 2");
    EXPECT_EQ (Editor::audioLineText (0.0, 0, 1), "SR 0 Hz    BUF 0    CH 1");
    EXPECT_EQ (Editor::audioLineText (192000.0, 64, 1), "SR 192000 Hz    BUF 64    CH 1");
}

// Checks that the footer draws the processor's actual bus layout, rate, block size and position.
TEST (KavrinAudioProcessorEditorTests, FooterShowsTheProcessorsSettingsAndTime)
{
    KavrinAudioProcessor processor;
    auto layout = processor.getBusesLayout();
    // Both buses are set to mono, so the footer must read CH 1.
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.setRateAndBufferSizeDetails (44099.9, 256);
    processor.positionSeconds.store (61.2345);

    Editor editor (processor);
    // The footer's texts come from the paint that follows construction; no tick is involved.
    const auto image = paintComponent (editor);

    // The footer band with its hairline and one text, as the footer draws it.
    const auto footerText = [] (const char* text, int width, juce::Justification justification) {
        return paintInto (width, 28, [&] (juce::Graphics& g) {
            g.fillAll (band);
            g.setColour (hairline);
            g.fillRect (0, 0, width, 1);
            g.setFont (VeltharonTheme::mono (11.0f));
            g.setColour (captionGrey);
            g.drawText (text, 0, 0, width, 28, justification, true);
        });
    };
    // The audio line sits at x 20 in the 28 px footer strip starting at y 652 (680 - 28). The time
    // is right-aligned in a 100 px box ending at x 1080.
    EXPECT_TRUE (imagesMatch (image.getClippedImage ({ 20, 652, 400, 28 }),
                              footerText ("SR 44099 Hz    BUF 256    CH 1", 400, juce::Justification::centredLeft), 1));
    EXPECT_TRUE (imagesMatch (image.getClippedImage ({ 980, 652, 100, 28 }),
                              footerText ("01:01.235", 100, juce::Justification::centredRight), 1));
}

//==============================================================================
TEST (KavrinAudioProcessorEditorTests, BandsHairlinesAndCaptions)
{
    // Checks the painted bands, hairlines and captions at fixed pixel positions.
    OpenEditor open;
    const auto image = paintComponent (*open.editor);

    // Each pair checks a pixel of band fill inside a region and a pixel of hairline on its top
    // edge. The regions are the tab row (line at y 80, just under the info bar), the left column
    // and the meter area (line at y 120), and the footer (line at y 652).
    EXPECT_TRUE (pixelIs (image, 530, 100, band, 0));
    EXPECT_TRUE (pixelIs (image, 530, 80, hairline, 0));
    EXPECT_TRUE (pixelIs (image, 200, 130, band, 0));
    EXPECT_TRUE (pixelIs (image, 200, 120, hairline, 0));
    EXPECT_TRUE (pixelIs (image, 795, 140, band, 0));
    EXPECT_TRUE (pixelIs (image, 795, 120, hairline, 0));
    EXPECT_TRUE (pixelIs (image, 600, 665, band, 0));
    EXPECT_TRUE (pixelIs (image, 600, 652, hairline, 0));

    // Section captions are drawn in grey ink inside these areas.
    for (const auto& area : { juce::Rectangle<int> (15, 124, 60, 16), { 15, 246, 60, 16 }, { 15, 366, 80, 16 },
                              { 15, 518, 90, 16 }, { 15, 92, 70, 16 }, { 790, 124, 40, 16 } })
        EXPECT_TRUE (areaHasInk (image, area, band, captionGrey)) << area.toString();

    for (const auto& place : places)
    {
        if (juce::String (place.id).startsWith ("knob"))
        {
            // Each knob's caption is the 18 px strip directly above it. For knobWindow at y 158,
            // that is y 140 to 158.
            const auto caption = place.bounds.withY (place.bounds.getY() - 18).withHeight (18);
            EXPECT_TRUE (areaHasInk (image, caption, band, lightText)) << place.id;
        }
    }
}

//==============================================================================
TEST (KavrinAudioProcessorEditorTests, TabsFollowClicksWithAChangeGesture)
{
    // Checks that clicking a tab sets display_mode with a complete gesture and lights that tab.
    OpenEditor open;
    auto& editor = *open.editor;
    auto* mode = open.processor.apvts.getParameter ("display_mode");
    // GestureRecorder logs the begin, value and end events sent for this parameter.
    GestureRecorder gestures (*mode);

    const char* const tabs[] = { "tabWave", "tabRms", "tabPeak", "tabLissa" };
    EXPECT_TRUE (tabStates (editor) == std::vector<bool> ({ false, true, false, false })) << "default RMS";

    // The order 3, 0, 2, 1 makes every click change the value and lights and unlights every tab at
    // least once.
    for (int i : { 3, 0, 2, 1 })
    {
        SCOPED_TRACE (tabs[i]);
        gestures.events.clear();
        // The click sets the choice index and the tab states at once, with no message pump needed.
        child<juce::Button> (editor, tabs[i]).onClick();
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (mode)->getIndex(), i);
        EXPECT_EQ (gestures.events, (std::vector<std::string> { "begin", "value", "end" }));
        std::vector<bool> expected (4, false);
        expected[(size_t) i] = true;
        EXPECT_EQ (tabStates (editor), expected);

        // pumpMessages runs the posted update that the parameter change queued. It must leave the
        // states the click already set.
        pumpMessages(); // the posted update agrees
        EXPECT_EQ (tabStates (editor), expected);
    }
}

// Checks that the tabs follow display_mode when it is changed from another thread or by loading a
// preset.
TEST (KavrinAudioProcessorEditorTests, TabsFollowTheHostFromAnotherThreadAndPresets)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto* mode = open.processor.apvts.getParameter ("display_mode");

    // The change comes from a non-message thread, so the tabs update only once the posted message
    // is pumped.
    std::thread host ([mode] { mode->setValueNotifyingHost (mode->convertTo0to1 (2.0f)); });
    host.join();
    pumpMessages();
    EXPECT_EQ (tabStates (editor), (std::vector<bool> { false, false, true, false }));

    open.processor.presetManager.loadPreset (6); // "STEREO IMAGE", LISSA
    pumpMessages();
    EXPECT_EQ (tabStates (editor), (std::vector<bool> { false, false, false, true }));

    open.processor.presetManager.loadPreset (5); // "WAVEFORM", WAVE
    pumpMessages();
    EXPECT_EQ (tabStates (editor), (std::vector<bool> { true, false, false, false }));
}

// Checks that a tab update posted for a destroyed editor is ignored.
TEST (KavrinAudioProcessorEditorTests, PostedTabUpdateAfterTheEditorIsGoneDoesNothing)
{
    KavrinAudioProcessor processor;
    auto* mode = processor.apvts.getParameter ("display_mode");
    {
        Editor editor (processor);
        // This change from another thread posts an update. The editor is destroyed before that
        // update is pumped.
        std::thread host ([mode] { mode->setValueNotifyingHost (mode->convertTo0to1 (3.0f)); });
        host.join();
        mode->setValueNotifyingHost (mode->convertTo0to1 (0.0f));
    }
    // Pumping after the editor is gone must not reach it.
    pumpMessages();

    Editor reopened (processor);
    // The new editor reads the current value (0, WAVE) at construction, not the stale 3 from the
    // thread.
    EXPECT_EQ (tabStates (reopened), (std::vector<bool> { true, false, false, false }));
}

//==============================================================================
TEST (KavrinAudioProcessorEditorTests, TimerRunsExactlyWhileShowing)
{
    // Checks that the timer runs, at 33 ms, only while the editor is actually showing.
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    // Makes X errors non-fatal before the editor goes onto the desktop.
    keepXErrorsNonFatal();

    OpenEditor open;
    auto& editor = *open.editor;
    EXPECT_FALSE (editor.isTimerRunning());

    editor.addToDesktop (0);
    editor.setVisible (true);
    EXPECT_TRUE (editor.isShowing());
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 33);

    editor.setVisible (false);
    EXPECT_FALSE (editor.isTimerRunning());
    editor.setVisible (true);
    EXPECT_TRUE (editor.isTimerRunning());

    editor.removeFromDesktop();

    // Inside a host's window: attaching and detaching decide.
    juce::Component window;
    window.setSize (1100, 680);
    window.setVisible (true);
    window.addToDesktop (0);
    // Hidden before attaching, so attaching alone must not start the timer.
    editor.setVisible (false);
    window.addChildComponent (editor);
    EXPECT_FALSE (editor.isTimerRunning()) << "attached but hidden";
    editor.setVisible (true);
    EXPECT_TRUE (editor.isTimerRunning());
    // Detaching a visible editor stops the timer; adding it back visible starts it again.
    window.removeChildComponent (&editor);
    EXPECT_FALSE (editor.isTimerRunning()) << "detached";
    window.addAndMakeVisible (editor);
    EXPECT_TRUE (editor.isTimerRunning());
    window.removeChildComponent (&editor);
}

TEST (KavrinAudioProcessorEditorTests, ReopenedEditorIsTheSame)
{
    // Checks that two editors built in turn over the same processor look and behave identically.
    KavrinAudioProcessor processor;
    // Hold off and LISSA are set before either editor exists, so both editors start from the same
    // non-default state.
    setPlain (processor, "show_peak_hold", 0.0f);
    setPlain (processor, "display_mode", 3.0f);

    // Builds an editor, hovers each child, and records per child: ID, bounds, name, enabled flag,
    // alpha, help text, and for buttons their text and toggle state. It returns these lines along
    // with a full paint.
    const auto describe = [&processor] {
        Editor editor (processor);
        juce::StringArray lines;
        for (auto* c : editor.getChildren())
        {
            hoverOver (editor, *c);
            lines.add (c->getComponentID() + " " + c->getBounds().toString() + " " + c->getName() + " "
                       + juce::String ((int) c->isEnabled()) + " " + juce::String (c->getAlpha()) + " "
                       + shownHelp (editor));
            if (auto* b = dynamic_cast<juce::Button*> (c))
                lines.add (b->getButtonText() + juce::String ((int) b->getToggleState()));
        }
        return std::pair (lines, paintComponent (editor));
    };

    const auto first = describe();
    const auto second = describe();
    EXPECT_EQ (first.first, second.first);
    // Tolerance 0: the second editor must paint exactly the same pixels as the first.
    EXPECT_TRUE (imagesMatch (first.second, second.second, 0));
}

// Checks that opening and closing the editor many times leaves no heap growth and no stray
// listeners.
TEST (KavrinAudioProcessorEditorTests, OpeningAndClosingAHundredTimesLeavesNothingBehind)
{
    KavrinAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The editors live in storage that is wiped after each one is gone: a listener left on the
    // parameter tree would be called through a zeroed object by the parameter change below.
    alignas (Editor) static std::byte storage[sizeof (Editor)];
    const auto openAndClose = [&] {
        // Placement new into the static storage, so every editor occupies the same bytes.
        auto* editor = new (storage) Editor (processor);
        editor->setVisible (true);
        processConstant (processor, 0.5f);
        editor->timerCallback();
        hoverOver (*editor, child (*editor, "knobWindow"));
        (void) paintComponent (*editor);
        // Visible, but never added to the desktop, so the editor is not showing and its timer must
        // not be running.
        EXPECT_FALSE (editor->isTimerRunning());
        editor->~Editor();
        // Zeroing the storage after destruction makes any listener left pointing at the editor hit
        // zeroed memory.
        std::memset (storage, 0, sizeof (storage));
    };

    // The framework's bounded glyph and font caches fill over the first few dozen editors (each
    // brings new typefaces); after that the heap must stay flat.
    for (int i = 0; i < 100; ++i)
        openAndClose();
    pumpMessages();
    // mallinfo2().uordblks is glibc's count of heap bytes currently allocated, measured only after
    // the caches have warmed.
    const auto before = mallinfo2().uordblks;

    for (int i = 0; i < 100; ++i)
        openAndClose();
    pumpMessages();
    const auto after = mallinfo2().uordblks;

    // A parameter change after all editors are gone would reach any listener still registered.
    auto* mode = processor.apvts.getParameter ("display_mode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (2.0f));
    pumpMessages();

    // One editor holds two typefaces of over a megabyte; 10 kB left behind per opening would
    // already show.
    const auto grownBytes = (long long) after - (long long) before;
    EXPECT_LT (grownBytes, 1024 * 1024) << "heap grew by " << grownBytes << " bytes";
}
