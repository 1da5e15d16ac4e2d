// Minimal hostile state chunks and preset files found by fuzzing the readers; each must be
// refused or read at once, without reading outside its buffer, and what is read must save back
// to the same values.

#include "PresetTestSupport.h"

#include <cctype>
#include <cmath>
#include <string>
#include <cstring>
#include <vector>

using kavrin::test::PresetTestBase;

namespace
{
// Fixtures are read from the source tree through the directory the build passes in
// KAVRIN_TEST_SOURCE_DIR.
juce::File fixture (const juce::String& name)
{
    return juce::File (KAVRIN_TEST_SOURCE_DIR).getChildFile ("tests/engine/fixtures/fuzz-cases").getChildFile (name);
}

// Everything a load can change: each parameter's normalised value in parameter order, and the
// state tree's properties flattened into name=value; pairs.
struct Snapshot
{
    std::vector<float> values;
    juce::String properties;

    bool operator== (const Snapshot& other) const
    {
        // Bit for bit: a value that drifts by one ulp is a drift.
        return values.size() == other.values.size()
            && std::memcmp (values.data(), other.values.data(), values.size() * sizeof (float)) == 0
            && properties == other.properties;
    }
};

Snapshot snapshot (KavrinAudioProcessor& p)
{
    Snapshot s;
    for (auto* parameter : p.getParameters())
        s.values.push_back (parameter->getValue());
    // Properties are listed in the tree's own order, so the same properties in another order give
    // a different snapshot.
    for (int i = 0; i < p.apvts.state.getNumProperties(); ++i)
    {
        const auto name = p.apvts.state.getPropertyName (i);
        s.properties << name.toString() << "=" << p.apvts.state[name].toString() << ";";
    }
    return s;
}

// A read input must leave every normalised value finite and within 0..1, whatever the input held.
void expectValuesInRange (KavrinAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        const auto v = parameter->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << parameter->getName (64) << " " << v;
    }
}

enum class Outcome { refused, read };

// Makes a test name from the file name by keeping only letters and digits up to the first dot, so
// state-hang-pi.bin becomes statehangpi.
std::string caseName (const char* file)
{
    std::string name;
    for (const auto* c = file; *c != '\0' && *c != '.'; ++c)
        if (std::isalnum ((unsigned char) *c))
            name += *c;
    return name;
}

struct HostileCase
{
    const char* file;
    Outcome outcome;
};
} // namespace

class HostileStateTests : public PresetTestBase, public ::testing::WithParamInterface<HostileCase> {};

TEST_P (HostileStateTests, RefusedUnchangedOrReadAndSavedBackTheSame)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (fixture (GetParam().file).loadFileAsData (data));

    manager().loadPreset (5);
    // Preset 5 plus a changed attack_ms gives a starting state away from the defaults, so a
    // refused chunk can be seen to change nothing and a read one to change something.
    setValue ("attack_ms", 7.5f);
    const auto before = snapshot (*processor);

    processor->setStateInformation (data.getData(), (int) data.getSize());

    if (GetParam().outcome == Outcome::refused)
    {
        EXPECT_TRUE (snapshot (*processor) == before);
        EXPECT_EQ (manager().getCurrentIndex(), 5);
        return;
    }

    expectValuesInRange (*processor);
    const auto restored = snapshot (*processor);
    // A read chunk must change the state; a save and reload must then reproduce it bit for bit.
    EXPECT_FALSE (restored == before);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (snapshot (*processor) == restored);
}

INSTANTIATE_TEST_SUITE_P (
    Fixtures, HostileStateTests,
    ::testing::Values (HostileCase { "state-hang-pi.bin", Outcome::read }, // an empty root: every default
                       HostileCase { "state-asan-oob-plusplus.bin", Outcome::refused },
                       HostileCase { "state-ubsan-exponent.bin", Outcome::refused },
                       HostileCase { "state-roundtrip-duplicate-attr.bin", Outcome::refused },
                       HostileCase { "state-roundtrip-invalid-utf8.bin", Outcome::refused }),
    [] (const auto& testInfo) { return caseName (testInfo.param.file); });

class HostilePresetTests : public PresetTestBase, public ::testing::WithParamInterface<HostileCase> {};

TEST_P (HostilePresetTests, RefusedUnchangedOrLoadedUnmodifiedAndSavedBackTheSame)
{
    // In the preset folder, so that importing, stepping and the change check all read it.
    const auto file = presetFile ("hostile");
    ASSERT_TRUE (fixture (GetParam().file).copyFileTo (file));

    // The last factory preset, so that stepping forward goes onto the file.
    manager().loadPreset (6);
    setValue ("attack_ms", 7.5f);
    const auto before = snapshot (*processor);

    if (GetParam().outcome == Outcome::refused)
    {
        // A refused file must fail to import, and it must also leave the state untouched when
        // reached by stepping forward from row 6 or by its index 7 after the factory rows.
        EXPECT_FALSE (manager().importPreset (file));
        manager().loadNext();
        manager().loadPreset (7);
        EXPECT_TRUE (snapshot (*processor) == before);
        EXPECT_EQ (manager().getCurrentIndex(), 6);
        return;
    }

    ASSERT_TRUE (manager().importPreset (file));
    EXPECT_EQ (manager().getCurrentPresetName(), "hostile");
    // A read file loads as unmodified, so what the change check reads back from the file matches
    // the parameters as loaded.
    EXPECT_FALSE (manager().isCurrentPresetModified());
    expectValuesInRange (*processor);
    const auto loaded = snapshot (*processor);

    const auto exported = home().getChildFile ("exported.kvr");
    ASSERT_TRUE (manager().exportPreset (exported));
    ASSERT_TRUE (manager().importPreset (exported));
    // Only values are compared, because the exported file is a different file from the one
    // imported first.
    EXPECT_EQ (snapshot (*processor).values, loaded.values);
}

INSTANTIATE_TEST_SUITE_P (
    Fixtures, HostilePresetTests,
    ::testing::Values (HostileCase { "preset-hang-pi.kvr", Outcome::read },
                       HostileCase { "preset-asan-oob.kvr", Outcome::refused },
                       HostileCase { "preset-ubsan-exponent.kvr", Outcome::refused },
                       HostileCase { "preset-roundtrip-duplicate-attr.kvr", Outcome::refused },
                       HostileCase { "preset-modified-missing-value.kvr", Outcome::read }),
    [] (const auto& testInfo) { return caseName (testInfo.param.file); });

class HostileInputTests : public PresetTestBase {};

// Well-formed forms of the number and duplicate-value faults: read by the readers' rules.
TEST_F (HostileInputTests, HugeExponentsAreOutOfRangeValues)
{
    // Wraps XML in the binary chunk form that setStateInformation reads, so the test can pass
    // well-formed chunks.
    const auto chunkOf = [] (const juce::String& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
        return block;
    };

    // The exponents lie far beyond float range: the huge positive and negative values land at the
    // top and bottom of their ranges, and the tiny one reads as zero.
    const auto block = chunkOf ("<PARAMETERS><PARAM id=\"attack_ms\" value=\"1e3805175781\"/>"
                                "<PARAM id=\"floor_db\" value=\"-1e3805175781\"/><PARAM id=\"ceil_db\" value=\"1e-3805175781\"/></PARAMETERS>");
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (tree().getParameter ("attack_ms")->getValue(), 1.0f);
    EXPECT_EQ (tree().getParameter ("floor_db")->getValue(), 0.0f);
    EXPECT_EQ (value ("ceil_db"), 0.0f);

    const auto restored = snapshot (*processor);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (snapshot (*processor) == restored);
}

TEST_F (HostileInputTests, ParamWithoutValueIsNotModifiedAfterImport)
{
    const auto file = presetFile ("missing");
    ASSERT_TRUE (fixture ("preset-modified-missing-value.kvr").copyFileTo (file));
    // display_mode starts away from its default, so the checks below show that the import resets
    // the valueless parameter to its default and that the change check agrees.
    setValue ("display_mode", 2.0f);

    ASSERT_TRUE (manager().importPreset (file));
    auto* displayMode = tree().getParameter ("display_mode");
    EXPECT_EQ (displayMode->getValue(), displayMode->getDefaultValue());
    EXPECT_FALSE (manager().isCurrentPresetModified());

    setValue ("display_mode", 2.0f);
    // A later edit of the same parameter must then count as a modification.
    EXPECT_TRUE (manager().isCurrentPresetModified());
}

TEST_F (HostileInputTests, FileRewrittenWithinTheSameSecondIsReadAgain)
{
    const auto file = presetFile ("stale");
    ASSERT_TRUE (fixture ("stale-cache/1-first.kvr").copyFileTo (file));
    ASSERT_TRUE (manager().importPreset (file));
    EXPECT_EQ (value ("floor_db"), -100.0f);
    EXPECT_FALSE (manager().isCurrentPresetModified());

    // Each rewrite carries the previous version's time stamp, as within one second.
    const auto time = file.getLastModificationTime();
    // Copies another version over the file, then restores the first time stamp, so that the time
    // stamp alone cannot reveal the change.
    const auto rewrite = [&] (const char* version)
    {
        ASSERT_TRUE (fixture (version).copyFileTo (file));
        ASSERT_TRUE (file.setLastModificationTime (time));
    };

    rewrite ("stale-cache/2-second.kvr");
    ASSERT_TRUE (manager().importPreset (file));
    EXPECT_EQ (value ("show_grid"), 0.0f);
    EXPECT_FALSE (manager().isCurrentPresetModified());
    setValue ("show_grid", 1.0f);
    // The change check compares against the second version's content, not a copy cached from the
    // first version.
    EXPECT_TRUE (manager().isCurrentPresetModified());

    rewrite ("stale-cache/1-first.kvr");
    // Reloading the current index after the first version is written back must read the new
    // content: floor_db is -100 again, and the state is unmodified.
    manager().loadPreset (manager().getCurrentIndex());
    EXPECT_EQ (value ("floor_db"), -100.0f);
    EXPECT_FALSE (manager().isCurrentPresetModified());
}
