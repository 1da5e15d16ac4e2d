// The preset manager.

#include "PresetTestSupport.h"

#include <atomic>
#include <thread>

using kavrin::test::paramXml;
using kavrin::test::PresetTestBase;
using kavrin::test::pumpMessages;

// Drives the preset manager through the processor that PresetTestBase builds: listing, stepping,
// loading, saving, deleting, importing and exporting presets, and finding the current preset again
// after a state restore. Indices put the factory presets first, 0 to 6 here, then user presets
// sorted ignoring case from 7; -1 means no preset is current. Each operation is checked for the
// index, the two root properties of the parameter tree, the files in the preset folder and the
// count of onPresetsChanged calls, and failures must change none of these. The last tests restore
// from another thread while the message thread polls, checking that notifications arrive only on
// the message thread.
class PresetManagerTests : public PresetTestBase
{
protected:
    /** beta, Alpha and gamma as user presets 7, 8 and 9 (Alpha, beta, gamma). */
    void makeThreeUserPresets()
    {
        writePreset ("beta", paramXml ("floor_db", "-30"));
        writePreset ("Alpha", paramXml ("floor_db", "-40"));
        writePreset ("gamma", paramXml ("floor_db", "-50"));
        // The list is read when the processor is made and is not watched, so the processor is
        // rebuilt to pick up the three files.
        makeProcessor();
    }

    juce::StringArray listedNames()
    {
        juce::StringArray names;
        // User presets start right after the factory presets, so the loop gives only their names,
        // in list order.
        for (int i = manager().getNumFactoryPresets(); i < manager().getNumPresets(); ++i)
            names.add (manager().getPresetName (i));
        return names;
    }
};

TEST_F (PresetManagerTests, FreshInstance)
{
    EXPECT_EQ (manager().getCurrentIndex(), 0);
    EXPECT_EQ (manager().getCurrentPresetName(), "DEFAULT");
    EXPECT_EQ (manager().getNumPresets(), 7);
    EXPECT_TRUE (presetsFolder().isDirectory());
    // The folder found by application name is the same one the fixture uses.
    EXPECT_EQ (kavrin::getPresetsFolder ("KAVRIN"), presetsFolder());
    EXPECT_EQ ((int) factoryProperty(), 0);
    EXPECT_FALSE (hasFileProperty());
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetManagerTests, FolderIsMadeAgainWhenDeleted)
{
    ASSERT_TRUE (presetsFolder().deleteRecursively());
    EXPECT_FALSE (presetsFolder().exists());
    // Saving makes the preset folder again before writing into it.
    EXPECT_TRUE (manager().saveUserPreset ("again"));
    EXPECT_TRUE (presetFile ("again").existsAsFile());
}

TEST_F (PresetManagerTests, ListIsSortedIgnoringCase)
{
    // Not listed: another extension, a folder with the extension.
    presetsFolder().getChildFile ("other.xml").replaceWithText (kavrin::test::presetXml (""));
    // Neither a file with another extension nor a folder with the preset extension is listed.
    presetsFolder().getChildFile ("folder.kvr").createDirectory();
    makeThreeUserPresets();

    // 10 is the 7 factory presets plus the three user presets.
    EXPECT_EQ (manager().getNumPresets(), 10);
    EXPECT_EQ (manager().getPresetName (7), "Alpha");
    EXPECT_EQ (manager().getPresetName (8), "beta");
    EXPECT_EQ (manager().getPresetName (9), "gamma");
    // An index past the end gives an empty name.
    EXPECT_EQ (manager().getPresetName (10), "");
}

TEST_F (PresetManagerTests, ListIsNotWatched)
{
    // Written after the processor was made, so the list does not see it.
    writePreset ("later", paramXml ("floor_db", "-30"));
    EXPECT_EQ (manager().getNumPresets(), 7);
    // Saving reads the folder again, so "later" is listed now next to "now".
    EXPECT_TRUE (manager().saveUserPreset ("now"));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "later", "now" }));
}

//==============================================================================
struct StepCase
{
    // Made by saving a preset and then deleting it, which leaves no preset current.
    int start;        // -1: no preset current
    bool next;
    // The index expected after the step.
    int expected;
    // Whether exactly one notification is expected, rather than none.
    bool notified;
};

class PresetStepTests : public PresetManagerTests, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P (PresetStepTests, StepsWithoutWrap)
{
    makeThreeUserPresets(); // 10 presets, 0 to 9
    const auto c = GetParam();

    if (c.start >= 0)
        manager().loadPreset (c.start);
    else
    {
        // Deleting the current user preset leaves index -1, which is how this case reaches the
        // state with no preset current.
        ASSERT_TRUE (manager().saveUserPreset ("x"));
        ASSERT_TRUE (manager().deleteCurrentUserPreset());
    }

    ASSERT_EQ (manager().getCurrentIndex(), c.start);
    // Counting starts after the setup, so only the step itself is counted.
    countNotifications();

    if (c.next)
        manager().loadNext();
    else
        manager().loadPrevious();

    EXPECT_EQ (manager().getCurrentIndex(), c.expected);
    EXPECT_EQ (notifications, c.notified ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (PresetManagerTests, PresetStepTests,
                          ::testing::Values (StepCase { -1, true, 0, true },
                                             StepCase { -1, false, -1, false },
                                             StepCase { 0, false, 0, false },
                                             StepCase { 0, true, 1, true },
                                             StepCase { 3, false, 2, true },
                                             StepCase { 6, true, 7, true },
                                             StepCase { 7, false, 6, true },
                                             StepCase { 8, true, 9, true },
                                             StepCase { 9, true, 9, false },
                                             StepCase { 9, false, 8, true }));

TEST_F (PresetManagerTests, SteppingIntoAUserPresetLoadsIt)
{
    makeThreeUserPresets();
    manager().loadPreset (6);
    // Stepping from the last factory preset, 6, into the first user preset reads that preset's
    // file.
    manager().loadNext();
    EXPECT_EQ (manager().getCurrentPresetName(), "Alpha");
    EXPECT_EQ (value ("floor_db"), -40.0f);
}

//==============================================================================
TEST_F (PresetManagerTests, LoadUserPreset)
{
    makeThreeUserPresets();
    countNotifications();

    manager().loadPreset (8);

    EXPECT_EQ (manager().getCurrentIndex(), 8);
    EXPECT_EQ (manager().getCurrentPresetName(), "beta");
    EXPECT_EQ (value ("floor_db"), -30.0f);
    // A user preset is recorded by its full path, and the factory property is removed.
    EXPECT_EQ (fileProperty().toString(), presetFile ("beta").getFullPathName());
    EXPECT_FALSE (hasFactoryProperty());
    EXPECT_EQ (notifications, 1);
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetManagerTests, LoadingTheCurrentPresetAgainUndoesChanges)
{
    manager().loadPreset (3);
    // Preset 3 sets floor_db to -40, so this edit makes the preset modified.
    setValue ("floor_db", -110.0f);
    EXPECT_TRUE (manager().isCurrentPresetModified());
    // Loading the same index again reapplies the preset rather than skipping it.
    manager().loadPreset (3);
    EXPECT_EQ (value ("floor_db"), -40.0f);
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetManagerTests, FailedLoadChangesNothing)
{
    makeThreeUserPresets();
    manager().loadPreset (2);
    setValue ("floor_db", -110.0f);
    countNotifications();

    // Each of the three user presets fails in a different way: its file is missing, holds text
    // that is not XML, or has the wrong root.
    presetFile ("Alpha").deleteFile();                  // disappeared since the list was made
    presetFile ("beta").replaceWithText ("not xml");     // not XML
    presetFile ("gamma").replaceWithText (kavrin::test::presetXml (paramXml ("floor_db", "-50"), "OTHER"));

    for (const int index : { 7, 8, 9 })
    {
        SCOPED_TRACE (index);
        manager().loadPreset (index);
        EXPECT_EQ (manager().getCurrentIndex(), 2);
        EXPECT_EQ (value ("floor_db"), -110.0f);
        EXPECT_EQ ((int) factoryProperty(), 2);
        EXPECT_FALSE (hasFileProperty());
        // The list is not read again after a failed load, so it still counts Alpha, whose file is
        // gone.
        EXPECT_EQ (manager().getNumPresets(), 10);
    }

    EXPECT_EQ (notifications, 0);
}

//==============================================================================
struct SaveCase
{
    const char* name;
    // Null means the name must be refused.
    const char* listedAs; // nullptr: refused
};

class PresetSaveNameTests : public PresetManagerTests, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P (PresetSaveNameTests, SavesUnderTheLegalName)
{
    const auto c = GetParam();
    manager().loadPreset (3);
    countNotifications();

    // The name is decoded as UTF-8 so that cases such as "Grüße ♪" reach the manager as intended.
    const auto saved = manager().saveUserPreset (juce::CharPointer_UTF8 (c.name));

    if (c.listedAs == nullptr)
    {
        EXPECT_FALSE (saved);
        EXPECT_EQ (manager().getCurrentIndex(), 3);
        EXPECT_EQ (manager().getNumPresets(), 7);
        EXPECT_EQ ((int) factoryProperty(), 3);
        EXPECT_EQ (notifications, 0);
        // A refused save writes nothing at all into the preset folder.
        EXPECT_EQ (presetsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        return;
    }

    const juce::String listed (juce::CharPointer_UTF8 (c.listedAs));
    EXPECT_TRUE (saved);
    // The only user preset, so it is index 7.
    EXPECT_EQ (manager().getCurrentIndex(), 7);
    EXPECT_EQ (manager().getCurrentPresetName(), listed);
    EXPECT_TRUE (presetFile (listed).existsAsFile());
    EXPECT_EQ (presetsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (notifications, 1);

    // Saved from a factory preset: the new user preset is recorded instead.
    EXPECT_FALSE (hasFactoryProperty());
    EXPECT_EQ (fileProperty().toString(), presetFile (listed).getFullPathName());
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

INSTANTIATE_TEST_SUITE_P (PresetManagerTests, PresetSaveNameTests,
                          ::testing::Values (SaveCase { "My Preset", "My Preset" },
                                             SaveCase { "a/b", "ab" },
                                             SaveCase { "../../escape", "....escape" },
                                             SaveCase { "/etc/passwd", "etcpasswd" },
                                             SaveCase { "a\\b:c*d?e", "abcde" },
                                             SaveCase { "..", ".." },
                                             SaveCase { ".", "." },
                                             SaveCase { "...", "..." },
                                             SaveCase { "~", "~" },
                                             SaveCase { "~root", "~root" },
                                             SaveCase { "name.kvr", "name.kvr" },
                                             SaveCase { "Grüße ♪", "Grüße ♪" },
                                             SaveCase { "", nullptr },
                                             SaveCase { "/", nullptr },
                                             SaveCase { "\"#@,;:<>*^|?\\/", nullptr }));

TEST_F (PresetManagerTests, SavingOverAnExistingPresetOverwritesAndSelectsIt)
{
    makeThreeUserPresets();
    manager().loadPreset (0);
    setValue ("floor_db", -90.0f);

    // Saving under an existing name replaces that file instead of adding a second entry.
    EXPECT_TRUE (manager().saveUserPreset ("beta"));

    EXPECT_EQ (manager().getNumPresets(), 10);
    EXPECT_EQ (manager().getCurrentIndex(), 8);
    // The file now holds the edited -90 rather than beta's -30.
    EXPECT_TRUE (presetFile ("beta").loadFileAsString().contains ("value=\"-90"));
    EXPECT_EQ (presetsFolder().getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (PresetManagerTests, SavedPresetAmongOthersIsSelected)
{
    makeThreeUserPresets();
    EXPECT_TRUE (manager().saveUserPreset ("ALPHA2"));
    EXPECT_EQ (manager().getCurrentPresetName(), "ALPHA2");
    // Sorting ignores case, so "ALPHA2" comes right after "Alpha".
    EXPECT_EQ (manager().getCurrentIndex(), 8); // Alpha, ALPHA2, beta, gamma
}

TEST_F (PresetManagerTests, FailedSaveChangesNothing)
{
    // The preset folder's place is taken by a file: nothing can be written into it.
    ASSERT_TRUE (presetsFolder().deleteRecursively());
    // A plain file takes the folder's place, so the folder cannot be made again and nothing can be
    // written into it.
    ASSERT_TRUE (presetsFolder().replaceWithText ("in the way"));
    manager().loadPreset (2);
    countNotifications();

    EXPECT_FALSE (manager().saveUserPreset ("x"));

    EXPECT_EQ (manager().getCurrentIndex(), 2);
    EXPECT_EQ ((int) factoryProperty(), 2);
    EXPECT_FALSE (hasFileProperty());
    EXPECT_EQ (notifications, 0);
}

//==============================================================================
TEST_F (PresetManagerTests, DeleteCurrentUserPreset)
{
    makeThreeUserPresets();
    manager().loadPreset (8);
    // An unsaved edit that must survive the deletion.
    setValue ("attack_ms", 123.0f);
    countNotifications();

    EXPECT_TRUE (manager().deleteCurrentUserPreset());

    EXPECT_FALSE (presetFile ("beta").exists());
    // After deletion no preset is current, but the parameters keep their values and the file
    // property still holds the deleted path.
    EXPECT_EQ (manager().getCurrentIndex(), -1);
    EXPECT_EQ (manager().getCurrentPresetName(), "");
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Alpha", "gamma" }));
    EXPECT_EQ (value ("floor_db"), -30.0f);
    EXPECT_EQ (value ("attack_ms"), 123.0f);
    EXPECT_EQ (fileProperty().toString(), presetFile ("beta").getFullPathName()); // still named
    EXPECT_EQ (notifications, 1);
    // With no preset current, nothing reports as modified, not even the unsaved edit.
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetManagerTests, DeleteRefusesFactoryAndNoPreset)
{
    makeThreeUserPresets();
    countNotifications();

    manager().loadPreset (4);
    // A factory preset cannot be deleted.
    EXPECT_FALSE (manager().deleteCurrentUserPreset());
    EXPECT_EQ (manager().getCurrentIndex(), 4);

    manager().loadPreset (7);
    ASSERT_TRUE (manager().deleteCurrentUserPreset());
    EXPECT_FALSE (manager().deleteCurrentUserPreset()); // no preset current now
    EXPECT_EQ (manager().getNumPresets(), 9);
    // The loads of 4 and 7 and one successful deletion; the refusals add nothing.
    EXPECT_EQ (notifications, 3); // two loads and one deletion
}

TEST_F (PresetManagerTests, DeletingAMissingFileCountsAsDeleted)
{
    makeThreeUserPresets();
    manager().loadPreset (9);
    ASSERT_TRUE (presetFile ("gamma").deleteFile());

    // A file already gone counts as deleted: the entry is still removed from the list.
    EXPECT_TRUE (manager().deleteCurrentUserPreset());
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Alpha", "beta" }));
    EXPECT_EQ (manager().getCurrentIndex(), -1);
}

TEST_F (PresetManagerTests, FailedDeletionChangesNothing)
{
    makeThreeUserPresets();
    manager().loadPreset (7);
    // The file is replaced by a folder with something in it, which cannot be deleted as a file.
    ASSERT_TRUE (presetFile ("Alpha").deleteFile());
    // A folder that has a file in it now has the preset file's name, so deleting it as a file
    // fails.
    ASSERT_TRUE (presetFile ("Alpha").getChildFile ("inside").create());
    countNotifications();

    EXPECT_FALSE (manager().deleteCurrentUserPreset());
    EXPECT_EQ (manager().getCurrentIndex(), 7);
    EXPECT_EQ (manager().getNumPresets(), 10);
    EXPECT_EQ (notifications, 0);
}

//==============================================================================
TEST_F (PresetManagerTests, ExportWritesWithoutChangingAnything)
{
    manager().loadPreset (5);
    countNotifications();
    const auto target = home().getChildFile ("Documents/exported.kvr");
    target.getParentDirectory().createDirectory();

    // Export writes the current state to the target and changes no index, property, list or
    // notification count.
    EXPECT_TRUE (manager().exportPreset (target));

    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (manager().getCurrentIndex(), 5);
    EXPECT_EQ (manager().getNumPresets(), 7);
    EXPECT_EQ ((int) factoryProperty(), 5);
    EXPECT_FALSE (hasFileProperty());
    EXPECT_EQ (notifications, 0);

    // A missing parent folder makes export fail; it does not create the folder.
    EXPECT_FALSE (manager().exportPreset (home().getChildFile ("missing/folder/x.kvr")));
    EXPECT_EQ (notifications, 0);
}

TEST_F (PresetManagerTests, ImportFromElsewhere)
{
    makeThreeUserPresets();
    // The source file lies outside the preset folder, even though its name matches user preset
    // beta.
    const auto file = home().getChildFile ("Documents/beta.kvr"); // same name as a user preset
    file.getParentDirectory().createDirectory();
    file.replaceWithText (kavrin::test::presetXml (paramXml ("floor_db", "-100") + paramXml ("ceil_db", "12")));
    countNotifications();

    EXPECT_TRUE (manager().importPreset (file));

    EXPECT_EQ (value ("floor_db"), -100.0f);
    EXPECT_EQ (value ("ceil_db"), 12.0f);
    // A file outside the preset folder selects no list entry, even when its name matches one.
    EXPECT_EQ (manager().getCurrentIndex(), -1);
    EXPECT_EQ (manager().getNumPresets(), 10);
    // Importing does not add a preset named after the source folder.
    EXPECT_FALSE (presetFile ("Documents").exists());
    EXPECT_EQ (fileProperty().toString(), file.getFullPathName());
    EXPECT_FALSE (hasFactoryProperty());
    EXPECT_EQ (notifications, 1);
}

TEST_F (PresetManagerTests, ImportFromThePresetFolderSelectsIt)
{
    makeThreeUserPresets();
    writePreset ("delta", paramXml ("floor_db", "-70")); // not yet listed
    countNotifications();

    // A file already in the preset folder makes the list be read again, and the imported file is
    // selected.
    EXPECT_TRUE (manager().importPreset (presetFile ("delta")));

    EXPECT_EQ (manager().getCurrentPresetName(), "delta");
    // delta sorts between beta and gamma.
    EXPECT_EQ (manager().getCurrentIndex(), 9); // Alpha, beta, delta, gamma
    EXPECT_EQ (value ("floor_db"), -70.0f);
    EXPECT_EQ (notifications, 1);
}

TEST_F (PresetManagerTests, ImportOfAnotherExtensionInThePresetFolderSelectsNothing)
{
    makeThreeUserPresets();
    const auto file = presetsFolder().getChildFile ("beta.xml");
    file.replaceWithText (kavrin::test::presetXml (paramXml ("floor_db", "-70")));

    EXPECT_TRUE (manager().importPreset (file));
    // The state is loaded, but a file without the preset extension matches no list entry.
    EXPECT_EQ (manager().getCurrentIndex(), -1);
}

TEST_F (PresetManagerTests, FailedImportChangesNothing)
{
    manager().loadPreset (1);
    setValue ("floor_db", -110.0f);
    countNotifications();
    const auto dir = home().getChildFile ("Documents");
    dir.createDirectory();

    // An empty file, text that is not XML, an unclosed root, a bare declaration, and a wrong root
    // tag.
    const juce::StringArray texts { "", "not xml", "<PARAMETERS>", "<?xml version=\"1.0\"?>",
                                    kavrin::test::presetXml (paramXml ("floor_db", "-50"), "PRESET") };

    for (int i = 0; i < texts.size(); ++i)
    {
        SCOPED_TRACE (texts[i]);
        const auto file = dir.getChildFile ("bad" + juce::String (i) + ".kvr");
        file.replaceWithText (texts[i]);
        EXPECT_FALSE (manager().importPreset (file));
    }

    EXPECT_FALSE (manager().importPreset (dir.getChildFile ("missing.kvr")));
    // A folder given as the import file is refused too.
    EXPECT_FALSE (manager().importPreset (dir));

    EXPECT_EQ (manager().getCurrentIndex(), 1);
    EXPECT_EQ (value ("floor_db"), -110.0f);
    EXPECT_EQ ((int) factoryProperty(), 1);
    EXPECT_FALSE (hasFileProperty());
    EXPECT_EQ (notifications, 0);
}

//==============================================================================
// Restore: the host replaced the tree, then the manager finds its preset again.

class PresetRestoreTests : public PresetManagerTests
{
protected:
    /** Replaces the tree as the state restore does, with the given root properties. */
    void restore (const juce::NamedValueSet& properties)
    {
        // Both preset properties are removed first, so the restored tree carries only the ones
        // given.
        auto state = tree().copyState();
        state.removeProperty (kavrin::presetFactoryPropertyId(), nullptr);
        state.removeProperty (kavrin::presetFilePropertyId(), nullptr);

        for (const auto& p : properties)
            state.setProperty (p.name, p.value, nullptr);

        tree().replaceState (state);
        // Called after replaceState, in the same order the state restore uses.
        manager().syncFromState();
    }
};

TEST_F (PresetRestoreTests, FactoryIndexThreeSelectsPeakWatchWithoutTouchingTheParameters)
{
    setValue ("floor_db", -110.0f);
    countNotifications();

    // Only the property is restored; the parameter values stay, so PEAK WATCH is current but
    // reports as modified.
    restore ({ { kavrin::presetFactoryPropertyId(), 3 } });

    EXPECT_EQ (manager().getCurrentIndex(), 3);
    EXPECT_EQ (manager().getCurrentPresetName(), "PEAK WATCH");
    EXPECT_EQ (value ("floor_db"), -110.0f);
    EXPECT_TRUE (manager().isCurrentPresetModified());
    EXPECT_EQ (notifications, 1);
}

TEST_F (PresetRestoreTests, FactoryIndexAsTextFromXml)
{
    // A property read back from XML arrives as text, and "5" still selects factory preset 5.
    restore ({ { kavrin::presetFactoryPropertyId(), "5" } });
    EXPECT_EQ (manager().getCurrentIndex(), 5);
}

TEST_F (PresetRestoreTests, FileInThePresetFolder)
{
    makeThreeUserPresets();
    writePreset ("delta", paramXml ("floor_db", "-70")); // found by the refresh of the restore

    // Syncing reads the folder again, so delta is listed and matched.
    restore ({ { kavrin::presetFilePropertyId(), presetFile ("delta").getFullPathName() } });

    EXPECT_EQ (manager().getCurrentPresetName(), "delta");
    EXPECT_EQ (manager().getNumPresets(), 11);
    // Matching a path never reads the file's contents.
    EXPECT_EQ (value ("floor_db"), -60.0f); // the file is not read
}

TEST_F (PresetRestoreTests, DeletedFileLeavesNoPresetCurrent)
{
    makeThreeUserPresets();
    manager().loadPreset (8);
    const auto path = presetFile ("beta").getFullPathName();
    ASSERT_TRUE (presetFile ("beta").deleteFile());
    countNotifications();

    restore ({ { kavrin::presetFilePropertyId(), path } });

    EXPECT_EQ (manager().getCurrentIndex(), -1);
    // The list was read again during the restore, so beta is gone from it.
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Alpha", "gamma" }));
    EXPECT_EQ (notifications, 1);
}

struct RestoreCase
{
    const char* label;
    // An empty var means the property is left out.
    juce::var factory; // void: absent
    juce::String file; // "" absent; "@name" a file in the preset folder
    // The index expected after the restore.
    int expected;
};

class PresetRestoreCaseTests : public PresetRestoreTests, public ::testing::WithParamInterface<RestoreCase>
{
};

TEST_P (PresetRestoreCaseTests, FindsTheCurrentPreset)
{
    makeThreeUserPresets(); // Alpha 7, beta 8, gamma 9
    const auto c = GetParam();
    juce::NamedValueSet properties;

    // The void check tells apart a property that is left out from one holding a value.
    if (! c.factory.isVoid())
        properties.set (kavrin::presetFactoryPropertyId(), c.factory);

    // "@name" is expanded to a full path inside the preset folder; any other non-empty text is
    // stored as it is.
    if (c.file.startsWithChar ('@'))
        properties.set (kavrin::presetFilePropertyId(), presetsFolder().getChildFile (c.file.substring (1)).getFullPathName());
    else if (c.file.isNotEmpty())
        properties.set (kavrin::presetFilePropertyId(), c.file);

    restore (properties);
    EXPECT_EQ (manager().getCurrentIndex(), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    PresetManagerTests, PresetRestoreCaseTests,
    ::testing::Values (RestoreCase { "none", {}, "", -1 },
                       RestoreCase { "factory0", 0, "", 0 },
                       RestoreCase { "factory6", 6, "", 6 },
                       RestoreCase { "factory7", 7, "", -1 },
                       RestoreCase { "factoryNegative", -1, "", -1 },
                       RestoreCase { "factory7File", 7, "@gamma.kvr", 9 },
                       RestoreCase { "factoryWins", 2, "@gamma.kvr", 2 },
                       RestoreCase { "fileAlpha", {}, "@Alpha.kvr", 7 },
                       RestoreCase { "fileWrongCase", {}, "@alpha.kvr", -1 },
                       RestoreCase { "fileOtherExtension", {}, "@Alpha.xml", -1 },
                       RestoreCase { "fileElsewhere", {}, "/tmp/Alpha.kvr", -1 },
                       RestoreCase { "fileRelative", {}, "Alpha.kvr", -1 },
                       RestoreCase { "fileEmpty", {}, "", -1 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.label); });

//==============================================================================
// Notifications.

TEST_F (PresetManagerTests, NotificationOnTheMessageThreadIsDirect)
{
    countNotifications();
    // A call from the message thread notifies at once, and pumping afterwards adds no further
    // call.
    manager().loadPreset (2);
    EXPECT_EQ (notifications, 1);
    pumpMessages (20);
    EXPECT_EQ (notifications, 1);
}

TEST_F (PresetManagerTests, NotificationsFromAnotherThreadArriveOnceOnTheMessageThread)
{
    // The property the syncs will find, set before counting starts.
    tree().state.setProperty (kavrin::presetFactoryPropertyId(), 4, nullptr);
    countNotifications();

    std::thread host ([this]
    {
        manager().syncFromState();
        manager().syncFromState();
        manager().syncFromState();
    });
    host.join();

    // The index is updated on the calling thread, but the notification waits for the message
    // thread.
    EXPECT_EQ (notifications, 0); // posted, not called
    EXPECT_EQ (manager().getCurrentIndex(), 4);

    pumpMessages (100);
    // Three syncs from the other thread result in a single notification.
    EXPECT_EQ (notifications, 1);
    EXPECT_EQ (notificationsOffMessageThread, 0);
}

TEST_F (PresetManagerTests, ConstructionOnAnotherThreadNotifiesLater)
{
    processor.reset();
    // The processor is built on another thread, so any notification from construction has to be
    // posted.
    std::thread builder ([this] { processor = std::make_unique<KavrinAudioProcessor>(); });
    builder.join();
    EXPECT_EQ (manager().getCurrentIndex(), 0);
    countNotifications();
    pumpMessages (50);
    // At most one notification arrives, and it arrives on the message thread.
    EXPECT_LE (notifications, 1);
    EXPECT_EQ (notificationsOffMessageThread, 0);
}

TEST_F (PresetManagerTests, NoNotificationAfterDestruction)
{
    // The counter is shared with the callback, so it stays valid even if the callback were to run
    // after the processor is gone.
    auto calls = std::make_shared<std::atomic<int>> (0);
    manager().onPresetsChanged = [calls] { ++*calls; };

    std::thread host ([this] { manager().syncFromState(); });
    host.join();
    // The processor is destroyed while the notification from the host thread is still waiting in
    // the queue.
    processor.reset();

    pumpMessages (50);
    // The queued notification must not reach the callback once the manager is gone.
    EXPECT_EQ (calls->load(), 0);
}

TEST_F (PresetManagerTests, FailuresAndExportDoNotNotify)
{
    countNotifications();
    // An index out of range loads nothing.
    manager().loadPreset (-5);
    // Previous at index 0 does not move.
    manager().loadPrevious(); // at 0
    // "?" is removed when the name is cleaned, which leaves nothing to save.
    EXPECT_FALSE (manager().saveUserPreset ("?"));
    EXPECT_FALSE (manager().deleteCurrentUserPreset());
    EXPECT_FALSE (manager().importPreset (home().getChildFile ("none.kvr")));
    // A successful export still fires no notification.
    EXPECT_TRUE (manager().exportPreset (home().getChildFile ("out.kvr")));
    pumpMessages (20);
    EXPECT_EQ (notifications, 0);
}

//==============================================================================
// A restore on another thread while the preset bar polls on the message thread.

TEST_F (PresetManagerTests, RestoreOnAnotherThreadWhileTheMessageThreadPolls)
{
    makeThreeUserPresets();
    countNotifications();

    const auto alpha = presetFile ("Alpha").getFullPathName();
    const auto missing = presetFile ("missing").getFullPathName();
    std::atomic<bool> done { false };

    // The states the host restores, prepared beforehand.
    std::vector<juce::ValueTree> states;
    for (int i = 0; i < 4; ++i)
    {
        auto s = tree().copyState();
        s.removeProperty (kavrin::presetFactoryPropertyId(), nullptr);
        s.removeProperty (kavrin::presetFilePropertyId(), nullptr);
        if (i == 0) s.setProperty (kavrin::presetFactoryPropertyId(), 3, nullptr);
        if (i == 1) s.setProperty (kavrin::presetFilePropertyId(), alpha, nullptr);
        if (i == 2) s.setProperty (kavrin::presetFilePropertyId(), missing, nullptr);
        states.push_back (s);
    }

    std::thread host ([&]
    {
        for (int round = 0; round < 300; ++round)
        {
            // createCopy gives each round its own tree, rather than reusing a tree the manager
            // already holds from an earlier round.
            tree().replaceState (states[(size_t) round % states.size()].createCopy());
            manager().syncFromState();
        }
        done = true;
    });

    const juce::StringArray allowedNames { "", "DEFAULT", "PEAK WATCH", "Alpha" };
    int polls = 0;

    // Polls at least 10 times, and keeps polling until the host thread is done.
    while (! done || polls < 10)
    {
        const auto index = manager().getCurrentIndex();
        // Index 0 is the state before the first restore. The others are factory 3, Alpha at 7, and
        // -1 for both the missing file and the state without properties.
        EXPECT_TRUE (index == -1 || index == 0 || index == 3 || index == 7) << index;
        // Reading the folder again during restores never changes the count, because the folder
        // itself does not change.
        EXPECT_EQ (manager().getNumPresets(), 10);
        EXPECT_TRUE (allowedNames.contains (manager().getCurrentPresetName()));
        // getPresetName(-1) has to give one of these names as well, which is the empty one.
        EXPECT_TRUE (allowedNames.contains (manager().getPresetName (index)));
        (void) manager().isCurrentPresetModified();
        pumpMessages (1);
        ++polls;
    }

    host.join();
    pumpMessages (50);

    EXPECT_GE (notifications, 1);
    EXPECT_EQ (notificationsOffMessageThread, 0);
    EXPECT_EQ (manager().getCurrentIndex(), -1); // round 299 restored state 3, without properties
}

//==============================================================================
// The same through the processor's state chunk, whose restore calls syncFromState.

class PresetChunkRestoreTests : public PresetManagerTests
{
protected:
    juce::MemoryBlock chunk()
    {
        juce::MemoryBlock block;
        // The processor's state chunk, which the host would store and later give back.
        processor->getStateInformation (block);
        return block;
    }
};

TEST_F (PresetChunkRestoreTests, FactoryPresetThreeComesBack)
{
    manager().loadPreset (3);
    const auto saved = chunk();
    ASSERT_FALSE (saved.isEmpty());

    // A new processor starts at factory preset 0, so reaching index 3 has to come from the chunk.
    makeProcessor();
    countNotifications();
    ASSERT_EQ (manager().getCurrentIndex(), 0);

    processor->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (manager().getCurrentIndex(), 3);
    EXPECT_EQ (manager().getCurrentPresetName(), "PEAK WATCH");
    EXPECT_EQ ((int) factoryProperty(), 3);
    // The chunk restores parameter values along with the property, so preset 3's release_ms comes
    // back and the preset is not modified.
    EXPECT_EQ (value ("release_ms"), 150.0f);
    EXPECT_FALSE (manager().isCurrentPresetModified());
    EXPECT_EQ (notifications, 1);
}

TEST_F (PresetChunkRestoreTests, DeletedUserPresetLeavesNoPresetCurrent)
{
    ASSERT_TRUE (manager().saveUserPreset ("soon gone"));
    const auto saved = chunk();
    ASSERT_FALSE (saved.isEmpty());

    ASSERT_TRUE (manager().deleteCurrentUserPreset());
    makeProcessor();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (manager().getCurrentIndex(), -1);
    // The chunk still names the deleted file, and the tree keeps that path even though nothing
    // matches it.
    EXPECT_EQ (fileProperty().toString(), presetFile ("soon gone").getFullPathName());
}

TEST_F (PresetChunkRestoreTests, UserPresetComesBack)
{
    // "a" is on disk before the save reads the folder again, so the new processor lists "a" at 7
    // and "b" at 8.
    writePreset ("a", paramXml ("floor_db", "-40"));
    ASSERT_TRUE (manager().saveUserPreset ("b"));
    const auto saved = chunk();
    ASSERT_FALSE (saved.isEmpty());

    makeProcessor();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (manager().getCurrentPresetName(), "b");
    EXPECT_EQ (manager().getCurrentIndex(), 8);
}

TEST_F (PresetChunkRestoreTests, HostRestoresOnAnotherThreadWhileTheMessageThreadPolls)
{
    makeThreeUserPresets();
    std::vector<juce::MemoryBlock> chunks;

    manager().loadPreset (3);
    // One chunk each for factory 3, user preset Alpha at 7, and factory 0, which is also current
    // when polling starts.
    chunks.push_back (chunk());
    manager().loadPreset (7);
    chunks.push_back (chunk());
    manager().loadPreset (0);
    chunks.push_back (chunk());

    ASSERT_FALSE (chunks.front().isEmpty());

    countNotifications();
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        for (int round = 0; round < 200; ++round)
        {
            const auto& c = chunks[(size_t) round % chunks.size()];
            processor->setStateInformation (c.getData(), (int) c.getSize());
        }
        done = true;
    });

    int polls = 0;
    while (! done || polls < 10)
    {
        const auto index = manager().getCurrentIndex();
        // Every index seen while restores run comes from one of the three chunks.
        EXPECT_TRUE (index == 0 || index == 3 || index == 7) << index;
        EXPECT_EQ (manager().getNumPresets(), 10);
        (void) manager().getCurrentPresetName();
        (void) manager().isCurrentPresetModified();
        pumpMessages (1);
        ++polls;
    }

    host.join();
    pumpMessages (50);

    EXPECT_EQ (manager().getCurrentIndex(), 7); // round 199 restored chunk 1
    EXPECT_EQ (manager().getCurrentPresetName(), "Alpha");
    // The last chunk restored its parameters along with the preset, so Alpha does not report as
    // modified.
    EXPECT_FALSE (manager().isCurrentPresetModified());
    EXPECT_GE (notifications, 1);
    EXPECT_EQ (notificationsOffMessageThread, 0);
}
