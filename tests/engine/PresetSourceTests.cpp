// The preset-source interface.

#include "PresetTestSupport.h"

#include "engine/PresetSource.h"

#include <climits>
#include <memory>

namespace
{
/** A source that overrides only the eleven pure operations (override checks their signatures). */
class MinimalSource : public veltharon::PresetSource
{
public:
    // Two presets, with only index 0 a factory one, so "A" counts as factory and "B" as user.
    int getNumPresets() override { return 2; }
    int getNumFactoryPresets() override { return 1; }
    int getCurrentIndex() override { return current; }
    juce::String getPresetName (int index) override
    {
        // Any other index, negative ones included, gives an empty name, the same rule the
        // product's manager is held to further down.
        return index == 0 ? "A" : index == 1 ? "B" : juce::String();
    }
    juce::String getCurrentPresetName() override { return getPresetName (current); }
    bool isFactoryPreset (int index) override { return index == 0; }
    void loadPrevious() override {}
    void loadNext() override {}
    // The index is stored without a range check, so after an out-of-range load
    // getCurrentPresetName returns an empty name through getPresetName.
    void loadPreset (int index) override { current = index; }
    bool saveUserPreset (const juce::String&) override { return false; }
    bool deleteCurrentUserPreset() override { return false; }

    // Starts at 0, so a fresh source reports "A" as its current preset.
    int current = 0;
};

/** Overrides the six operations with default bodies too: their signatures must match. */
class FullSource : public MinimalSource
{
public:
    // Each return differs from the default that DefaultBodiesOfAMinimalSource expects, so a pass
    // proves the override was reached and not the base body.
    bool isCurrentPresetModified() override { return true; }
    bool canSaveUserPresets() override { return false; }
    bool supportsPresetFiles() override { return true; }
    bool exportPreset (const juce::File&) override { return true; }
    bool importPreset (const juce::File&) override { return true; }
    juce::String getFileWildcard() override { return "*.abc"; }
};
} // namespace

TEST (PresetSourceTests, DefaultBodiesOfAMinimalSource)
{
    MinimalSource source;
    // Calls go through a base reference, so the base bodies answer wherever MinimalSource has no
    // override.
    veltharon::PresetSource& s = source;
    // The final check confirms that the default exportPreset left nothing at this path.
    const juce::File someFile ("/tmp/kavrin-no-such-preset.xml");

    EXPECT_FALSE (s.isCurrentPresetModified());
    EXPECT_TRUE (s.canSaveUserPresets());
    EXPECT_FALSE (s.supportsPresetFiles());
    EXPECT_FALSE (s.exportPreset (someFile));
    EXPECT_FALSE (s.importPreset (someFile));
    EXPECT_EQ (s.getFileWildcard(), "*.xml");
    EXPECT_FALSE (someFile.exists());
}

TEST (PresetSourceTests, OverridesReplaceEveryDefault)
{
    FullSource source;
    veltharon::PresetSource& s = source;

    EXPECT_TRUE (s.isCurrentPresetModified());
    EXPECT_FALSE (s.canSaveUserPresets());
    EXPECT_TRUE (s.supportsPresetFiles());
    // An empty juce::File is enough, because these overrides ignore their argument.
    EXPECT_TRUE (s.exportPreset (juce::File()));
    EXPECT_TRUE (s.importPreset (juce::File()));
    EXPECT_EQ (s.getFileWildcard(), "*.abc");
}

TEST (PresetSourceTests, CallbackIsEmptyAtConstruction)
{
    MinimalSource source;
    // A std::function with no target converts to false.
    EXPECT_FALSE (static_cast<bool> (source.onPresetsChanged));
}

TEST (PresetSourceTests, DestroyingASourceDestroysItsCallback)
{
    // After the reset, the lambda's captured copy is the only owner, so watch expires exactly when
    // the std::function holding that lambda is destroyed.
    auto token = std::make_shared<int> (0);
    std::weak_ptr<int> watch = token;

    {
        auto source = std::make_unique<MinimalSource>();
        source->onPresetsChanged = [token] { ++*token; };
        token.reset();
        // The stored callback alone still keeps the token alive here.
        EXPECT_FALSE (watch.expired());

        // Destroyed through the interface: the destructor is virtual.
        std::unique_ptr<veltharon::PresetSource> owner (source.release());
    }

    // Expiry shows that the callback member died with the object when it was deleted through the
    // base pointer.
    EXPECT_TRUE (watch.expired());
}

TEST (PresetSourceTests, IsAbstractAndPolymorphic)
{
    // These checks run at compile time, so SUCCEED only records that the test ran.
    static_assert (std::is_abstract_v<veltharon::PresetSource>);
    static_assert (std::has_virtual_destructor_v<veltharon::PresetSource>);
    static_assert (std::is_same_v<decltype (veltharon::PresetSource::onPresetsChanged), std::function<void()>>);
    SUCCEED();
}

//==============================================================================
// The product's source: names outside the list.

class PresetSourceManagerTests : public kavrin::test::PresetTestBase
{
};

TEST_F (PresetSourceManagerTests, NamesOutsideTheListAreEmpty)
{
    veltharon::PresetSource& s = manager();
    const auto n = s.getNumPresets();
    // The fresh HOME holds no user presets, so all seven entries are factory ones, matching
    // getNumFactoryPresets in ProductAnswers.
    ASSERT_EQ (n, 7);

    // Covers negatives, INT_MIN, the first index past the end and INT_MAX, so an off-by-one or
    // overflowing bounds check would fail here.
    for (const int index : { -1, -2, INT_MIN, n, n + 1, 1000, INT_MAX })
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (s.getPresetName (index), "");
        EXPECT_FALSE (s.isFactoryPreset (index));
    }
}

TEST_F (PresetSourceManagerTests, NamesOutsideTheListWithUserPresets)
{
    // The file is written before the processor is recreated, so the new manager sees it, and the
    // count goes from 7 to 8.
    writePreset ("one", kavrin::test::paramXml ("floor_db", "-40"));
    makeProcessor();
    veltharon::PresetSource& s = manager();

    ASSERT_EQ (s.getNumPresets(), 8);
    // User presets follow the seven factory ones: index 7 is the first user preset and 8 is one
    // past the end.
    EXPECT_EQ (s.getPresetName (7), "one");
    EXPECT_EQ (s.getPresetName (8), "");
    EXPECT_EQ (s.getPresetName (-1), "");
    EXPECT_FALSE (s.isFactoryPreset (7));
    EXPECT_TRUE (s.isFactoryPreset (0));
    EXPECT_TRUE (s.isFactoryPreset (6));
}

TEST_F (PresetSourceManagerTests, IndicesOutsideTheListDoNothing)
{
    countNotifications();
    // A rejected load must leave this host-set value alone, so each index below must still read
    // -100.
    setValue ("floor_db", -100.0f);

    for (const int index : { -1, 7, 100, INT_MIN, INT_MAX })
    {
        SCOPED_TRACE (index);
        manager().loadPreset (index);
        // The index stays on factory preset 0, which the fixture starts on.
        EXPECT_EQ (manager().getCurrentIndex(), 0);
        EXPECT_EQ (value ("floor_db"), -100.0f);
    }

    // None of the five rejected loads may fire onPresetsChanged.
    EXPECT_EQ (notifications, 0);
}

TEST_F (PresetSourceManagerTests, ProductAnswers)
{
    veltharon::PresetSource& s = manager();
    EXPECT_TRUE (s.canSaveUserPresets());
    EXPECT_TRUE (s.supportsPresetFiles());
    // The product's wildcard differs from the interface default "*.xml".
    EXPECT_EQ (s.getFileWildcard(), "*.kvr");
    EXPECT_EQ (s.getNumFactoryPresets(), 7);
}
