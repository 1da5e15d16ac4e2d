// Preset change detection.

#include "PresetTestSupport.h"

#include <cmath>
#include <limits>

using kavrin::test::paramXml;
using kavrin::test::presetXml;
using kavrin::test::PresetTestBase;

// A fixture that adds two helpers to PresetTestBase. One installs a user preset as the current
// preset; the other moves a file's modification time so the preset manager's file cache sees a
// change.
class PresetChangeDetectionTests : public PresetTestBase
{
protected:
    /** Loads a one-off user preset with the given PARAM lines and makes it current. */
    void loadUserPreset (const juce::String& name, const juce::String& params)
    {
        // writePreset puts the file where presetFile(name) finds it, so later steps can edit or
        // delete that same file.
        writePreset (name, params);
        ASSERT_TRUE (manager().importPreset (presetFile (name)));
        // gtest's ASSERT here returns only from this helper, so a failed import lets the calling
        // test carry on.
        ASSERT_EQ (manager().getCurrentPresetName(), name);
    }

    /** Sets a file's modification time, as touching it does. */
    static void touch (const juce::File& f, int secondsLater)
    {
        // Moving the time relative to its current value guarantees a change even when a rewrite
        // lands in the same clock tick as the cached time.
        ASSERT_TRUE (f.setLastModificationTime (f.getLastModificationTime() + juce::RelativeTime::seconds (secondsLater)));
    }
};

TEST_F (PresetChangeDetectionTests, FactoryFloorAwayAndBack)
{
    ASSERT_EQ (manager().getCurrentIndex(), 0);
    EXPECT_FALSE (manager().isCurrentPresetModified());
    setValue ("floor_db", -50.0f);
    EXPECT_TRUE (manager().isCurrentPresetModified());
    setValue ("floor_db", -60.0f);
    // Setting the floor back clears the flag, so modification is recomputed from values rather
    // than kept as a sticky flag.
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetChangeDetectionTests, EveryFactoryParameterCounts)
{
    // Seven factory presets are checked, each against all 13 parameters.
    for (int preset = 0; preset < 7; ++preset)
        for (auto* p : processor->getParameters())
        {
            // The preset is reloaded for every parameter, so each flip starts from the preset's
            // own values.
            manager().loadPreset (preset);
            const auto original = p->getValue();
            // Flipping to the far end makes the change at least half the normalised range.
            p->setValueNotifyingHost (original > 0.5f ? 0.0f : 1.0f);
            EXPECT_TRUE (manager().isCurrentPresetModified()) << preset << " " << p->getName (64);
            // Restoring the exact normalised value must clear the flag.
            p->setValueNotifyingHost (original);
            EXPECT_FALSE (manager().isCurrentPresetModified()) << preset << " " << p->getName (64);
        }
}

TEST_F (PresetChangeDetectionTests, ValueBetweenStepsComparesSnapped)
{
    // window_sec steps by 0.01, so the file's 2.004 loads as 2.0.
    loadUserPreset ("between", paramXml ("window_sec", "2.004"));
    EXPECT_FLOAT_EQ (value ("window_sec"), 2.0f);
    // The file's value is snapped before comparing, so 2.004 and the loaded 2.0 match; one step up
    // to 2.01 does not.
    EXPECT_FALSE (manager().isCurrentPresetModified());
    setValue ("window_sec", 2.01f);
    EXPECT_TRUE (manager().isCurrentPresetModified());
}

TEST_F (PresetChangeDetectionTests, OnlyNamedParametersCount)
{
    loadUserPreset ("floorOnly", paramXml ("floor_db", "-40"));
    EXPECT_FALSE (manager().isCurrentPresetModified());

    for (auto* p : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // Every parameter except floor_db is moved to the opposite end of its range.
        if (ranged->paramID != "floor_db")
            p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.0f : 1.0f);
    }

    // Parameters the file does not list are not compared, so none of those moves count.
    EXPECT_FALSE (manager().isCurrentPresetModified());
    setValue ("floor_db", -30.0f);
    EXPECT_TRUE (manager().isCurrentPresetModified());
}

TEST_F (PresetChangeDetectionTests, LowerCaseParamTagsStillCompare)
{
    // JUCE's state replacement takes children of any type by their "id"; the comparison reads
    // "param" elements as well.
    loadUserPreset ("lower", paramXml ("floor_db", "-40", "param") + paramXml ("ceil_db", "9", "Param"));
    EXPECT_EQ (value ("floor_db"), -40.0f);
    EXPECT_FALSE (manager().isCurrentPresetModified());
    setValue ("floor_db", -60.0f);
    EXPECT_TRUE (manager().isCurrentPresetModified());
    setValue ("floor_db", -40.0f);
    setValue ("ceil_db", 12.0f);
    // The ceil_db entry, read from the Param element, is compared too.
    EXPECT_TRUE (manager().isCurrentPresetModified());
    setValue ("ceil_db", 9.0f);
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetChangeDetectionTests, TouchingTheFileMakesTheNextTestReadIt)
{
    loadUserPreset ("edited", paramXml ("floor_db", "-40"));
    const auto file = presetFile ("edited");
    EXPECT_FALSE (manager().isCurrentPresetModified());

    // Edited elsewhere: the next test reads the file on disk, not the loaded state.
    file.replaceWithText (presetXml (paramXml ("floor_db", "-50")));
    // The touch is needed because the cache rereads only when the file or its modification time
    // changes.
    touch (file, 5);
    EXPECT_TRUE (manager().isCurrentPresetModified());

    // Edited back, touched again.
    file.replaceWithText (presetXml (paramXml ("floor_db", "-40")));
    // A second, later touch makes the time differ again from the cached one.
    touch (file, 10);
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetChangeDetectionTests, SavingOverTheCurrentPresetReadsTheNewValues)
{
    ASSERT_TRUE (manager().saveUserPreset ("saved"));
    EXPECT_FALSE (manager().isCurrentPresetModified());
    setValue ("floor_db", -90.0f);
    EXPECT_TRUE (manager().isCurrentPresetModified());
    // Saving overwrites the current file, and the comparison then reads the new values, including
    // -90.
    ASSERT_TRUE (manager().saveUserPreset ("saved"));
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetChangeDetectionTests, MissingOrUnreadableCurrentFileIsNotModified)
{
    loadUserPreset ("gone", paramXml ("floor_db", "-40"));
    setValue ("floor_db", -100.0f);
    EXPECT_TRUE (manager().isCurrentPresetModified());

    presetFile ("gone").replaceWithText ("not xml");
    touch (presetFile ("gone"), 5);
    // A file that no longer parses yields no values, and neither does a deleted file, so the
    // changed floor is not reported.
    EXPECT_FALSE (manager().isCurrentPresetModified());

    ASSERT_TRUE (presetFile ("gone").deleteFile());
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetChangeDetectionTests, BypassIsNotAParameterOfTheComparison)
{
    // The wrapper's bypass parameter is not in the processor's own list.
    EXPECT_EQ (processor->getParameters().size(), 13);
    EXPECT_EQ (processor->getBypassParameter(), nullptr);

    // This bool parameter is toggled the way a host bypass would be, but it is never added to the
    // processor, so its value cannot enter the comparison.
    juce::AudioParameterBool hostBypass (juce::ParameterID { "byps", 1 }, "Bypass", false);
    hostBypass.setValueNotifyingHost (1.0f);
    // Switching to non-realtime processing also leaves the flag clear.
    processor->setNonRealtime (true);
    EXPECT_FALSE (manager().isCurrentPresetModified());

    // A preset with no PARAM lines is made current and then saved over with the current values.
    loadUserPreset ("all", "");
    ASSERT_TRUE (manager().saveUserPreset ("all"));
    hostBypass.setValueNotifyingHost (0.0f);
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetChangeDetectionTests, NoCurrentPresetIsNeverModified)
{
    ASSERT_TRUE (manager().saveUserPreset ("x"));
    // Deleting the current user preset leaves no current preset, so the index becomes -1.
    ASSERT_TRUE (manager().deleteCurrentUserPreset());
    ASSERT_EQ (manager().getCurrentIndex(), -1);

    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (1.0f);

    // With no current preset there is no file to compare against, even with every parameter at its
    // maximum.
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetChangeDetectionTests, ImportedFileFromElsewhereIsNotCurrent)
{
    const auto file = home().getChildFile ("elsewhere.kvr");
    file.replaceWithText (presetXml (paramXml ("floor_db", "-40")));
    // A file imported from outside the presets folder is not used for comparison, so changing the
    // floor afterwards is not reported.
    ASSERT_TRUE (manager().importPreset (file));
    setValue ("floor_db", -100.0f);
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

//==============================================================================
// The cache.

TEST_F (PresetChangeDetectionTests, CacheReadsOnlyWhenFileOrTimeChanges)
{
    // A default-constructed cache is invalid and holds an empty file, a default time and no
    // values.
    kavrin::PresetManager::PresetFileCache cache;
    EXPECT_FALSE (cache.valid);
    EXPECT_EQ (cache.file, juce::File());
    EXPECT_EQ (cache.modificationTime, juce::Time());
    EXPECT_TRUE (cache.values.empty());

    const auto a = writePreset ("a", paramXml ("floor_db", "-40") + paramXml ("attack_ms", "100"));
    const auto b = writePreset ("b", paramXml ("floor_db", "-50"));

    // The first call reads the file and records it as the cached file.
    EXPECT_EQ (cache.getValues (a), (kavrin::ParameterValueMap { { "attack_ms", 100.0f }, { "floor_db", -40.0f } }));
    EXPECT_TRUE (cache.valid);
    EXPECT_EQ (cache.file, a);

    // Same file, same time: not read again even though the text changed.
    const auto time = a.getLastModificationTime();
    a.replaceWithText (presetXml (paramXml ("floor_db", "-30")));
    // replaceWithText changes the modification time, so the old time is put back to make the file
    // look unchanged to the cache.
    ASSERT_TRUE (a.setLastModificationTime (time));
    EXPECT_EQ (cache.getValues (a).at ("floor_db"), -40.0f);

    // Touched: read again.
    touch (a, 3);
    EXPECT_EQ (cache.getValues (a), (kavrin::ParameterValueMap { { "floor_db", -30.0f } }));

    // Another file: read.
    EXPECT_EQ (cache.getValues (b), (kavrin::ParameterValueMap { { "floor_db", -50.0f } }));

    // Missing: empty but valid, so not read again until it appears.
    const auto missing = presetFile ("missing");
    EXPECT_TRUE (cache.getValues (missing).empty());
    EXPECT_TRUE (cache.valid);
    EXPECT_EQ (cache.modificationTime, juce::Time());
}

TEST_F (PresetChangeDetectionTests, CacheReadsEveryParamElement)
{
    kavrin::PresetManager::PresetFileCache cache;
    const auto f = presetsFolder().getChildFile ("mixed.kvr");
    // The root tag's name is not checked. Only direct children whose tag reads PARAM, in any
    // letter case, are taken.
    f.replaceWithText ("<ANYROOT>"
                       "<PARAM id=\"floor_db\" value=\"-40\"/>"
                       "<param id=\"ceil_db\" value=\"9\"/>"
                       "<Param id=\"floor_db\" value=\"-30\"/>"   // a later duplicate replaces
                       "<PARAM value=\"5\"/>"                      // no id: the empty identifier
                       "<PARAM id=\"attack_ms\"/>"                 // no value: the default, as it loads
                       "<PARAM id=\"unknown\"/>"                   // no value and no default: 0
                       "<PARAM id=\"release_ms\" value=\"12abc\"/>" // numeric prefix
                       "<PARAM id=\"hold_time_sec\" value=\"abc\"/>"
                       "<OTHER id=\"window_sec\" value=\"3\"/>"
                       "<GROUP><PARAM id=\"headroom_db\" value=\"-3\"/></GROUP>" // not a child of the root
                       "</ANYROOT>");

    const kavrin::ParameterValueMap expected { { "floor_db", -30.0f }, { "ceil_db", 9.0f }, { "", 5.0f },
                                               { "attack_ms", 300.0f }, { "unknown", 0.0f }, { "release_ms", 12.0f }, { "hold_time_sec", 0.0f } };
    // The second argument supplies defaults for entries that lack a value, which is how attack_ms
    // becomes 300. The OTHER element and the nested GROUP entry give nothing, and "abc" parses to
    // 0.
    EXPECT_EQ (cache.getValues (f, { { "attack_ms", 300.0f } }), expected);
}

//==============================================================================
// The comparison.

TEST_F (PresetChangeDetectionTests, StateMatchesValues)
{
    // The third argument decides whether parameters missing from the map must sit at their
    // defaults (true) or are ignored (false).
    auto& t = tree();
    const kavrin::ParameterValueMap empty;
    EXPECT_TRUE (kavrin::stateMatchesValues (t, empty, false));
    EXPECT_TRUE (kavrin::stateMatchesValues (t, empty, true)); // all at their defaults

    setValue ("ceil_db", 12.0f);
    EXPECT_TRUE (kavrin::stateMatchesValues (t, empty, false));
    EXPECT_FALSE (kavrin::stateMatchesValues (t, empty, true));
    // Listing ceil_db at its current 12 makes the check pass, although 12 is not the default.
    EXPECT_TRUE (kavrin::stateMatchesValues (t, { { "ceil_db", 12.0f } }, true));

    // Snapped and clamped like the parameter.
    EXPECT_TRUE (kavrin::stateMatchesValues (t, { { "ceil_db", 11.0f } }, false));
    EXPECT_TRUE (kavrin::stateMatchesValues (t, { { "ceil_db", 100.0f } }, false));
    // With interval 3, 11 snaps to 12 (11 / 3 ≈ 3.67 rounds to 4), and 100 is clamped to the end,
    // 12, so both matched. 9 is already on a step and differs from the current 12.
    EXPECT_FALSE (kavrin::stateMatchesValues (t, { { "ceil_db", 9.0f } }, false));

    // Identifiers are exact; unknown ones are ignored.
    EXPECT_TRUE (kavrin::stateMatchesValues (t, { { "CEIL_DB", 0.0f }, { "nothing", 1.0f } }, false));

    // Not a number counts as a match.
    EXPECT_TRUE (kavrin::stateMatchesValues (t, { { "ceil_db", std::numeric_limits<float>::quiet_NaN() } }, false));
}

TEST_F (PresetChangeDetectionTests, SmallestStepIsDetected)
{
    // "headroom_db" moves by 0.1 dB, a normalised step of 0.1 / 24, well above the tolerance.
    setValue ("headroom_db", -17.9f);
    // The headroom default is -18, so a single step to -17.9 is reported.
    EXPECT_TRUE (manager().isCurrentPresetModified());
    // Near 300, attack_ms moves about 0.0013 in normalised units per millisecond, because skew 0.5
    // maps through a square root: sqrt(299/499) ≈ 0.7741 against sqrt(300/499) ≈ 0.7754.
    setValue ("attack_ms", 301.0f);
    setValue ("headroom_db", -18.0f);
    // Headroom is back at its default but attack still differs, so the flag stays set until attack
    // returns to 300.
    EXPECT_TRUE (manager().isCurrentPresetModified());
    setValue ("attack_ms", 300.0f);
    EXPECT_FALSE (manager().isCurrentPresetModified());
}
