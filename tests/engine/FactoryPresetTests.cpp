// Factory presets.

#include "PresetTestSupport.h"

#include <vector>

using kavrin::test::PresetTestBase;

namespace
{
// One factory preset as expected plain values, in mapOf's field order; booleans are written as 0
// or 1, and mode and target are compared with the preset's fields cast to float.
struct Row
{
    const char* name;
    float mode, window, floor, ceil, headroom, grid, fill, hold, link, attack, release, holdTime, target;
};

// The factory table, as plain parameter values.
const std::vector<Row> expectedRows {
    { "DEFAULT",            1, 2,   -60, 6, -18, 1, 1, 1, 0, 300, 300, 2, 0 },
    { "STREAMING -14 LUFS", 1, 4,   -40, 3, -14, 1, 1, 1, 0, 300, 300, 2, 1 },
    { "BROADCAST -23 LUFS", 1, 10,  -60, 0, -23, 1, 1, 1, 0, 300, 300, 2, 2 },
    { "PEAK WATCH",         2, 2,   -40, 3, -6,  1, 1, 1, 0, 300, 150, 3, 0 },
    { "VU -18 dBFS",        1, 4,   -60, 6, -18, 1, 1, 0, 1, 300, 300, 2, 0 },
    { "WAVEFORM",           0, 1,   -60, 6, -18, 1, 0, 0, 0, 300, 300, 2, 0 },
    { "STEREO IMAGE",       3, 0.5, -60, 6, -18, 1, 0, 0, 0, 300, 300, 2, 0 },
};

// Builds the map that getFactoryPresetValues(i) must equal, keyed by parameter ID.
kavrin::ParameterValueMap mapOf (const Row& r)
{
    return { { "display_mode", r.mode },       { "window_sec", r.window },   { "floor_db", r.floor },
             { "ceil_db", r.ceil },            { "headroom_db", r.headroom }, { "show_grid", r.grid },
             { "show_fill", r.fill },          { "show_peak_hold", r.hold }, { "stereo_link", r.link },
             { "attack_ms", r.attack },        { "release_ms", r.release },  { "hold_time_sec", r.holdTime },
             { "loudness_target", r.target } };
}

// The thirteen IDs in alphabetical order, the order the tests expect both for map iteration and
// for the host's change notifications.
const std::vector<juce::String> mapOrder { "attack_ms",     "ceil_db",        "display_mode",   "floor_db",   "headroom_db",
                                           "hold_time_sec", "loudness_target", "release_ms",    "show_fill",  "show_grid",
                                           "show_peak_hold", "stereo_link",   "window_sec" };
} // namespace

// The factory values are plain constants, so every field is compared exactly rather than with a
// tolerance.
TEST (FactoryPresetTests, TableHasSevenRowsInOrder)
{
    const auto& presets = kavrin::getFactoryPresets();
    ASSERT_EQ (presets.size(), 7u);

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& p = presets[i];
        const auto& r = expectedRows[i];
        EXPECT_EQ (p.name, r.name);
        EXPECT_EQ ((float) p.displayMode, r.mode);
        EXPECT_EQ (p.windowSec, r.window);
        EXPECT_EQ (p.floorDb, r.floor);
        EXPECT_EQ (p.ceilDb, r.ceil);
        EXPECT_EQ (p.headroomDb, r.headroom);
        EXPECT_EQ (p.showGrid ? 1.0f : 0.0f, r.grid);
        EXPECT_EQ (p.showFill ? 1.0f : 0.0f, r.fill);
        EXPECT_EQ (p.showPeakHold ? 1.0f : 0.0f, r.hold);
        EXPECT_EQ (p.stereoLink ? 1.0f : 0.0f, r.link);
        EXPECT_EQ (p.attackMs, r.attack);
        EXPECT_EQ (p.releaseMs, r.release);
        EXPECT_EQ (p.holdTimeSec, r.holdTime);
        EXPECT_EQ ((float) p.loudnessTarget, r.target);
    }

    // The table is one object returned by reference, so a second call gives the same address.
    EXPECT_EQ (&kavrin::getFactoryPresets(), &presets);
}

TEST (FactoryPresetTests, EveryMapHasThirteenEntriesInMapOrder)
{
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (i);
        const auto values = kavrin::getFactoryPresetValues (i);
        ASSERT_EQ (values.size(), 13u);
        // Equality covers keys and values; the key walk below also pins the iteration order to
        // mapOrder.
        EXPECT_EQ (values, mapOf (expectedRows[(size_t) i]));

        std::vector<juce::String> keys;
        for (const auto& entry : values)
            keys.push_back (entry.first);
        EXPECT_EQ (keys, mapOrder);
    }
}

// Row four is the only row with stereo link on and one of three with peak hold off, checked here
// by key lookup.
TEST (FactoryPresetTests, RowFourMap)
{
    const auto values = kavrin::getFactoryPresetValues (4);
    EXPECT_EQ (values.at ("show_peak_hold"), 0.0f);
    EXPECT_EQ (values.at ("stereo_link"), 1.0f);
    EXPECT_EQ (values.at ("display_mode"), 1.0f);
    EXPECT_EQ (values.at ("window_sec"), 4.0f);
}

// Indices just outside 0..6, on either side, give an empty map rather than failing.
TEST (FactoryPresetTests, IndexOutsideTheTableGivesAnEmptyMap)
{
    EXPECT_TRUE (kavrin::getFactoryPresetValues (-1).empty());
    EXPECT_TRUE (kavrin::getFactoryPresetValues (7).empty());
}

TEST (FactoryPresetTests, PropertyIdentifiers)
{
    EXPECT_EQ (kavrin::presetFactoryPropertyId().toString(), "voPresetFactory");
    EXPECT_EQ (kavrin::presetFilePropertyId().toString(), "voPresetFile");
    // Each identifier is a single object returned by reference, so repeated calls give the same
    // address.
    EXPECT_EQ (&kavrin::presetFactoryPropertyId(), &kavrin::presetFactoryPropertyId());
    EXPECT_EQ (&kavrin::presetFilePropertyId(), &kavrin::presetFilePropertyId());
}

//==============================================================================
class FactoryPresetApplyTests : public PresetTestBase
{
};

// A default is stored normalised, so it is converted back to a plain value before it is compared
// with row 0.
TEST_F (FactoryPresetApplyTests, RowZeroEqualsTheDefaults)
{
    const auto values = kavrin::getFactoryPresetValues (0);

    for (auto* p : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (ranged->paramID);
        // Each parameter must appear exactly once in the row; with the count of 13 checked below,
        // the row has no extra IDs and none missing.
        ASSERT_EQ (values.count (ranged->paramID), 1u);
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), values.at (ranged->paramID));
    }

    EXPECT_EQ (processor->getParameters().size(), 13);
}

TEST_F (FactoryPresetApplyTests, EveryValueIsInRangeAndOnItsStep)
{
    for (int i = 0; i < 7; ++i)
        for (const auto& [id, v] : kavrin::getFactoryPresetValues (i))
        {
            SCOPED_TRACE (juce::String (i) + " " + id);
            auto* p = tree().getParameter (id);
            ASSERT_NE (p, nullptr);
            // A round trip through the normalised range returns the same value only for a value
            // inside the range and on its step.
            EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->convertTo0to1 (v)), v);
        }
}

TEST_F (FactoryPresetApplyTests, LoadingEveryRowSetsItsValuesAndTheProperty)
{
    // floor_db is set to -120 before each load, a value no row holds, so the check below proves
    // the load wrote it.
    for (int i = 6; i >= 0; --i)
    {
        SCOPED_TRACE (i);
        // Whatever was recorded before, the factory property replaces it.
        tree().state.setProperty (kavrin::presetFilePropertyId(), "/somewhere/else.kvr", nullptr);
        setValue ("floor_db", -120.0f);

        manager().loadPreset (i);

        for (const auto& [id, v] : kavrin::getFactoryPresetValues (i))
            EXPECT_FLOAT_EQ (value (id), v) << id;

        EXPECT_EQ (manager().getCurrentIndex(), i);
        // A factory load records its index as an int property and removes the file property set at
        // the top of the loop.
        EXPECT_TRUE (factoryProperty().isInt());
        EXPECT_EQ ((int) factoryProperty(), i);
        EXPECT_FALSE (hasFileProperty());
        EXPECT_FALSE (manager().isCurrentPresetModified());
    }
}

TEST_F (FactoryPresetApplyTests, DefaultLeavesEveryParameterAtItsDefault)
{
    // Every parameter is moved to 0.9 normalised first, so the load must write each default
    // itself.
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (0.9f);

    manager().loadPreset (0);

    for (auto* p : processor->getParameters())
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (64);

    EXPECT_EQ ((int) factoryProperty(), 0);
}

TEST_F (FactoryPresetApplyTests, StereoImage)
{
    manager().loadPreset (6);
    EXPECT_FLOAT_EQ (value ("window_sec"), 0.5f);
    // 0.5 s is the lowest window_sec value, so its normalised value is exactly 0.
    EXPECT_EQ (tree().getParameter ("window_sec")->getValue(), 0.0f); // the bottom of its range
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (tree().getParameter ("display_mode"));
    ASSERT_NE (mode, nullptr);
    // Row 6 stores display_mode 3, which this choice parameter names LISSA.
    EXPECT_EQ (mode->getCurrentChoiceName(), "LISSA");
}

namespace
{
/** Records what the host would see while a preset is applied. */
struct HostListener : juce::AudioProcessorListener
{
    // Keeps a reference to the tree so each notification can inspect the preset properties at that
    // moment.
    HostListener (juce::AudioProcessorValueTreeState& t) : tree (t) {}

    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index]);
        changed.push_back (ranged != nullptr ? ranged->paramID : juce::String());
        // The test sets the file property and removes the factory property before loading, so true
        // here means the properties changed before this parameter did.
        propertiesWhileChanging.push_back (tree.state.hasProperty (kavrin::presetFactoryPropertyId())
                                           || ! tree.state.hasProperty (kavrin::presetFilePropertyId()));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begin and end share one counter; any gesture at all makes it nonzero.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    juce::AudioProcessorValueTreeState& tree;
    std::vector<juce::String> changed;
    std::vector<bool> propertiesWhileChanging;
    int gestures = 0;
};
} // namespace

TEST_F (FactoryPresetApplyTests, AppliesInMapOrderWithoutGesturesThenSetsTheProperties)
{
    // This is the state a file preset leaves, so both properties must change during the load.
    tree().state.setProperty (kavrin::presetFilePropertyId(), "/x/y.kvr", nullptr);
    tree().state.removeProperty (kavrin::presetFactoryPropertyId(), nullptr);

    HostListener listener (tree());
    // The listener is attached only around the load, so only that load's notifications are logged.
    processor->addListener (&listener);
    manager().loadPreset (3);
    processor->removeListener (&listener);

    // The host must see each of the thirteen changes exactly once, in mapOrder.
    EXPECT_EQ (listener.changed, mapOrder);
    EXPECT_EQ (listener.gestures, 0);

    // The properties change only after every parameter was set.
    for (const auto changedTooEarly : listener.propertiesWhileChanging)
        EXPECT_FALSE (changedTooEarly);

    EXPECT_EQ ((int) factoryProperty(), 3);
    EXPECT_FALSE (hasFileProperty());
}

TEST_F (FactoryPresetApplyTests, UserPresetsStartAtIndexSeven)
{
    writePreset ("mine", kavrin::test::paramXml ("floor_db", "-40"));
    // The processor is rebuilt after the file is written so that its preset list includes the
    // file; user presets follow the seven factory rows, starting at index 7.
    makeProcessor();
    EXPECT_EQ (manager().getNumFactoryPresets(), 7);
    EXPECT_EQ (manager().getPresetName (7), "mine");
    EXPECT_EQ (manager().getPresetName (6), "STEREO IMAGE");
}
