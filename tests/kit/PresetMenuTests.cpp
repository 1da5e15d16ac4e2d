/*
 * Checks the preset menu PresetBar builds and the static handlers behind it. buildPresetMenu is
 * flattened into Entry values and compared with lists assembled from factoryEntries, fileEntries
 * and concat, while menuResultHandler, exportChosenHandler and importChosenHandler are called
 * directly with ids, files and bar pointers. BarWithoutDialogs turns the menu and the two file
 * choosers into counters, so paths that would open windows are only counted. The last group runs
 * the same bar over the real preset manager of PresetTestBase in a private home, following saves,
 * deletes, exports and imports down to the files.
 */
#include "kit/PresetBar.h"

#include "engine/PresetTestSupport.h"
#include "kit/PresetBarTestSupport.h"

using veltharon::PresetBar;
using kittest::BarChildren;
using kittest::RecordingPresetSource;

namespace
{
/** One menu entry as the test reads it. */
struct Entry
{
    // kind is "header", "separator" or "item"; headers and separators carry id 0, no tick and
    // enabled, and separators have no text.
    juce::String kind, text;
    int id = 0;
    bool ticked = false, enabled = true;

    bool operator== (const Entry& other) const
    {
        return kind == other.kind && text == other.text && id == other.id && ticked == other.ticked
            && enabled == other.enabled;
    }

    // Lets the test framework print an Entry when two entry lists differ.
    friend std::ostream& operator<< (std::ostream& os, const Entry& e)
    {
        return os << e.kind << " \"" << e.text << "\" " << e.id << (e.ticked ? " ticked" : "")
                  << (e.enabled ? "" : " disabled");
    }
};

Entry header (const char* text) { return { "header", text, 0, false, true }; }
Entry separator() { return { "separator", {}, 0, false, true }; }
Entry item (const juce::String& text, int id, bool ticked = false) { return { "item", text, id, ticked, true }; }

// Walks the menu's top level in order and maps each entry to an Entry, keeping id, tick and
// enabled state only for items.
std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        if (i.isSeparator)
            entries.push_back (separator());
        else if (i.isSectionHeader)
            entries.push_back (header (i.text.toRawUTF8()));
        else
            entries.push_back ({ "item", i.text, i.itemID, i.isTicked, i.isEnabled });
    }
    return entries;
}

// The expected factory section: a FACTORY header and seven items with ids 1 to 7, labelled "F0n"
// plus two spaces and the name. Only the item whose list index equals ticked carries a tick, so -1
// ticks none. The names match RecordingPresetSource's factory list, and the manager test relies on
// the real manager starting with the same seven.
std::vector<Entry> factoryEntries (int ticked)
{
    const char* names[] = { "DEFAULT", "STREAMING -14 LUFS", "BROADCAST -23 LUFS", "PEAK WATCH", "VU -18 dBFS",
                            "WAVEFORM", "STEREO IMAGE" };
    std::vector<Entry> entries { header ("FACTORY") };
    for (int i = 0; i < 7; ++i)
        entries.push_back (item ("F0" + juce::String (i + 1) + "  " + names[i], i + 1, i == ticked));
    return entries;
}

// The expected file section: a separator, then export and import with ids 2001 and 2002.
std::vector<Entry> fileEntries() { return { separator(), item ("Export current...", 2001), item ("Import...", 2002) }; }

template <typename... Lists>
std::vector<Entry> concat (Lists... lists)
{
    std::vector<Entry> all;
    (all.insert (all.end(), lists.begin(), lists.end()), ...);
    return all;
}

/** A bar whose menu and file dialogs are stand-ins that only record that they were asked for. */
class BarWithoutDialogs : public PresetBar
{
public:
    using PresetBar::PresetBar;

    // Each override replaces a dialog with a count, so a test sees which one the bar asked for
    // without any window opening.
    void showPresetMenu() override { ++menus; }
    void launchExportChooser() override { ++exports; }
    void launchImportChooser() override { ++imports; }

    int menus = 0, exports = 0, imports = 0;
};
} // namespace

//==============================================================================
TEST (PresetMenuTests, FactoryPresetsAndFileItems)
{
    RecordingPresetSource source;
    source.current = 3;
    PresetBar bar (source);
    // Current 3 ticks F04; with no user presets no USER section appears, and file support is on by
    // default, so the file items follow.
    EXPECT_EQ (entriesOf (bar.buildPresetMenu()), concat (factoryEntries (3), fileEntries()));
}

TEST (PresetMenuTests, UserSectionOnlyWithUserPresets)
{
    RecordingPresetSource source;
    source.user = { "Alpha", "beta" };
    source.current = 8;
    PresetBar bar (source);

    // List index 8 is the second user preset, so beta is ticked and no factory item is; user items
    // take ids from 1001 and labels "U01", "U02" and so on.
    const std::vector<Entry> user { separator(), header ("USER"), item ("U01  Alpha", 1001),
                                    item ("U02  beta", 1002, true) };
    EXPECT_EQ (entriesOf (bar.buildPresetMenu()), concat (factoryEntries (-1), user, fileEntries()));

    // With no current preset nothing is ticked; without file support the menu ends with the
    // last preset.
    source.current = -1;
    source.files = false;
    const std::vector<Entry> unticked { separator(), header ("USER"), item ("U01  Alpha", 1001),
                                        item ("U02  beta", 1002) };
    EXPECT_EQ (entriesOf (bar.buildPresetMenu()), concat (factoryEntries (-1), unticked));

    source.user.clear();
    // Without user presets the USER separator and header go too, leaving only the factory section.
    EXPECT_EQ (entriesOf (bar.buildPresetMenu()), factoryEntries (-1));
}

//==============================================================================
TEST (PresetMenuTests, PressWithAnyButtonOpensTheMenu)
{
    RecordingPresetSource source;
    BarWithoutDialogs bar (source);
    bar.setSize (840, 44);
    auto& lcd = BarChildren (bar).lcd;

    int expected = 0;
    for (const auto modifier : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                                 juce::ModifierKeys::middleButtonModifier })
    {
        const auto now = juce::Time::getCurrentTime();
        // A synthetic press at the display's origin with one button held, whose event component
        // and original component are both the display.
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), {},
                                      juce::ModifierKeys (modifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &lcd, &lcd, now,
                                      {}, now, 1, false);
        // Each press opens the menu once, whichever button is held.
        lcd.mouseDown (press);
        EXPECT_EQ (bar.menus, ++expected) << modifier;
        // Releasing does not open it a second time.
        lcd.mouseUp (press);
        EXPECT_EQ (bar.menus, expected) << modifier;
    }
    EXPECT_TRUE (source.calls.isEmpty());
}

TEST (PresetMenuTests, ResultHandlerIdRanges)
{
    // A menu result id, the one source call it must cause (nullptr for none) and how many export
    // and import dialogs it must request.
    struct Case
    {
        int id;
        const char* call; // nullptr: nothing
        int exports = 0, imports = 0;
    };
    // Seven factory presets, 1200 user presets: user n is list index 7 + n.
    const Case cases[] = {
        { 0, nullptr },
        { -3, nullptr },
        { 1, "loadPreset 0" },
        { 7, "loadPreset 6" },
        { 1000, "loadPreset 999" },     // the factory range runs to 1000 whatever F is
        { 1001, "loadPreset 7" },
        { 1002, "loadPreset 8" },
        { 1999, "loadPreset 1005" },    // user 998, the last of the first range
        { 2000, nullptr },
        { 2001, nullptr, 1, 0 },
        { 2002, nullptr, 0, 1 },
        { 2003, nullptr },
        { 3000, nullptr },
        { 3001, "loadPreset 1006" },    // user 999, the first past the first range
        { 3201, "loadPreset 1206" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        RecordingPresetSource source;
        for (int n = 0; n < 1200; ++n)
            source.user.add ("u" + juce::String (n));
        // A fresh source and bar per case; 1200 user presets make ids past 3000 point at existing
        // presets.
        BarWithoutDialogs bar (source);

        // Worked mapping: ids 1 to 1000 load list index id - 1; 1001 to 1999 load id - 1001 + 7,
        // so 1999 loads 1005; 2001 and 2002 request an export or an import; from 3001 users
        // continue at id - 3001 + 1006, so 3201 loads 1206. Ids 0, negative, 2000, 2003 and 3000
        // do nothing.
        PresetBar::menuResultHandler (&bar, c.id);
        EXPECT_EQ (source.calls, c.call != nullptr ? juce::StringArray (c.call) : juce::StringArray());
        EXPECT_EQ (bar.exports, c.exports);
        EXPECT_EQ (bar.imports, c.imports);
    }
}

TEST (PresetMenuTests, EveryUserPresetPastTheFirstRangeKeepsAnItemThatLoadsIt)
{
    RecordingPresetSource source;
    for (int n = 0; n < 1500; ++n)
        source.user.add ("u" + juce::String (n));
    // List index 7 + 1234 is the user preset with n 1234, so exactly that item must be ticked.
    source.current = 7 + 1234;
    BarWithoutDialogs bar (source);

    std::set<int> ids;
    int n = 0;
    // Only user items are checked, in menu order, with n counting them from 0.
    for (const auto& entry : entriesOf (bar.buildPresetMenu()))
    {
        if (entry.kind != "item" || ! entry.text.startsWith ("U"))
            continue;

        SCOPED_TRACE (entry.text);
        EXPECT_TRUE (entry.text.endsWith ("  u" + juce::String (n)));
        // The label starts with U and the 1-based number padded to at least two digits: U01 for n
        // 0, U1500 for n 1499.
        EXPECT_EQ (entry.text.upToFirstOccurrenceOf (" ", false, false), "U" + juce::String (n + 1).paddedLeft ('0', 2));
        EXPECT_EQ (entry.ticked, n == 1234);
        EXPECT_NE (entry.id, PresetBar::exportItemId);
        EXPECT_NE (entry.id, PresetBar::importItemId);
        // insert returns false on a repeated id, so every user item has its own id.
        EXPECT_TRUE (ids.insert (entry.id).second);

        source.calls.clear();
        PresetBar::menuResultHandler (&bar, entry.id);
        // Each id loads its own preset at list index 7 + n, in both id ranges.
        EXPECT_EQ (source.calls, juce::StringArray ("loadPreset " + juce::String (7 + n)));
        ++n;
    }
    // All 1500 user presets are in the menu; none of their ids requested a file dialog.
    EXPECT_EQ (n, 1500);
    EXPECT_EQ (bar.exports + bar.imports, 0);
}

TEST (PresetMenuTests, HandlersDoNothingOnceTheBarIsGone)
{
    RecordingPresetSource source;
    juce::Component::SafePointer<PresetBar> gone;
    {
        PresetBar bar (source);
        gone = &bar;
    }
    // A SafePointer turns null when the component it watches is destroyed, so every handler below
    // is given no bar.
    ASSERT_EQ (gone, nullptr);

    // The file exists, so a refusal to import it can only come from the missing bar.
    const auto existing = juce::File::createTempFile (".kvr");
    existing.replaceWithText ("<PARAMETERS/>");
    PresetBar::menuResultHandler (gone, 1);
    PresetBar::menuResultHandler (gone, 2001);
    PresetBar::exportChosenHandler (gone, existing);
    PresetBar::importChosenHandler (gone, existing);
    EXPECT_TRUE (source.calls.isEmpty());
    existing.deleteFile();
}

TEST (PresetMenuTests, ChosenFileHandlersOverAFakeSource)
{
    RecordingPresetSource source;
    PresetBar bar (source);
    bar.setSize (840, 44);
    BarChildren c (bar);
    // A temporary file name made into a folder, holding one preset file and a path that does not
    // exist.
    const auto folder = juce::File::createTempFile ("presetbar");
    folder.createDirectory();
    const auto missing = folder.getChildFile ("missing.kvr");
    const auto existing = folder.getChildFile ("there.kvr");
    existing.replaceWithText ("<PARAMETERS/>");

    // Cancelled dialogs give the empty file.
    PresetBar::exportChosenHandler (&bar, juce::File());
    PresetBar::importChosenHandler (&bar, juce::File());
    // A path that does not exist and a folder are both refused on import before reaching the
    // source.
    PresetBar::importChosenHandler (&bar, missing);
    PresetBar::importChosenHandler (&bar, folder); // a folder is not a file
    EXPECT_TRUE (source.calls.isEmpty());

    // A new file is a fine export target.
    PresetBar::exportChosenHandler (&bar, missing);
    EXPECT_EQ (source.calls, juce::StringArray ("exportPreset " + missing.getFullPathName()));

    // A failed import leaves the bar as it was; a successful one refreshes it.
    source.calls.clear();
    source.current = 2;
    source.importSucceeds = false;
    // Attached just before the import, so the counts below come from the import alone.
    auto& repaints = kittest::RepaintCounter::attachTo (c.lcd);
    PresetBar::importChosenHandler (&bar, existing);
    EXPECT_EQ (source.calls, juce::StringArray ("importPreset " + existing.getFullPathName()));
    EXPECT_EQ (repaints, 0);
    // The failed import leaves the bar unrefreshed, so delete stays enabled although the source's
    // current index now names factory preset 2.
    EXPECT_TRUE (c.deleteButton.isEnabled());

    source.importSucceeds = true;
    PresetBar::importChosenHandler (&bar, existing);
    EXPECT_EQ (repaints, 1);
    // The successful import refreshes: the display repaints once and delete turns off for factory
    // preset 2.
    EXPECT_FALSE (c.deleteButton.isEnabled());

    folder.deleteRecursively();
}

TEST (PresetMenuTests, ProposedExportFile)
{
    const juce::File documents ("/home/someone/Documents");
    // The proposal is the preset name inside the given folder, with no extension added.
    EXPECT_EQ (PresetBar::proposedExportFile ("VU -18 dBFS", documents), documents.getChildFile ("VU -18 dBFS"));
    // An empty name falls back to "preset".
    EXPECT_EQ (PresetBar::proposedExportFile ({}, documents), documents.getChildFile ("preset"));
    // Slash and colon are removed from the name.
    EXPECT_EQ (PresetBar::proposedExportFile ("a/b:c", documents), documents.getChildFile ("abc"));
    // A name with nothing left after removal also falls back to "preset".
    EXPECT_EQ (PresetBar::proposedExportFile ("/", documents), documents.getChildFile ("preset"));
}

//==============================================================================
namespace
{
/** The bar over the real preset manager, in a private home. */
class PresetBarOverManagerTests : public kavrin::test::PresetTestBase
{
protected:
    void SetUp() override
    {
        // Base SetUp first, so the manager and home exist before the bar is built over them.
        PresetTestBase::SetUp();
        bar = std::make_unique<BarWithoutDialogs> (manager());
        bar->setSize (840, 44);
        children = std::make_unique<BarChildren> (*bar);
    }

    void TearDown() override
    {
        // Torn down in reverse: the children's references before the bar they point into, and the
        // bar before the base tears down the manager it uses.
        children.reset();
        bar.reset();
        PresetTestBase::TearDown();
    }

    // Saves as a user would: save click, typed text and Return, with a message pump after the
    // click and after Return.
    void saveThroughTheBar (const juce::String& typed)
    {
        children->saveButton.triggerClick();
        kavrin::test::pumpMessages (1);
        children->nameEditor.insertTextAtCaret (typed);
        children->nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        kavrin::test::pumpMessages (1);
    }

    /** Preset files anywhere under the private home, and next to it in the temporary folder. */
    juce::Array<juce::File> presetFilesAround() const
    {
        // Recursive below the home, but only the top level of its parent.
        auto files = home().findChildFiles (juce::File::findFiles, true, "*.kvr", juce::File::FollowSymlinks::no);
        files.addArray (home().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.kvr",
                                                                    juce::File::FollowSymlinks::no));
        return files;
    }

    std::unique_ptr<BarWithoutDialogs> bar;
    std::unique_ptr<BarChildren> children;
};
} // namespace

TEST_F (PresetBarOverManagerTests, ShowsTheFactoryPresetItStartsWith)
{
    // A fresh manager starts on the first factory preset, so F01 is ticked and delete is off.
    EXPECT_EQ (bar->getIndexText(), "F01");
    EXPECT_EQ (bar->getNameText(), "DEFAULT");
    EXPECT_FALSE (children->deleteButton.isEnabled());
    EXPECT_EQ (entriesOf (bar->buildPresetMenu()), concat (factoryEntries (0), fileEntries()));
}

TEST_F (PresetBarOverManagerTests, NamesWithSlashesAndDotsSaveOnlyInsideThePresetFolder)
{
    const auto before = presetFilesAround();
    // Names with parent steps, absolute paths, dot-only names and backslashes.
    const char* names[] = { "../../escape", "../../../escape", "/tmp/elsewhere", "..", "...", "a/../../b", "./here",
                            "x\\..\\y" };
    for (const auto* typed : names)
    {
        SCOPED_TRACE (typed);
        saveThroughTheBar (typed);
        // Whatever becomes of the save, the bar returns to browsing.
        EXPECT_EQ (children->visibility(), kittest::browsing);

        // Each preset file around must sit directly in the presets folder or have existed before
        // the test.
        for (const auto& file : presetFilesAround())
            EXPECT_TRUE (file.getParentDirectory() == presetsFolder() || before.contains (file))
                << file.getFullPathName();

        // Whatever was saved is current and shown as a user preset.
        if (manager().getCurrentIndex() >= 7)
        {
            EXPECT_TRUE (bar->getIndexText().startsWith ("U"));
            EXPECT_TRUE (children->deleteButton.isEnabled());
        }
    }
    // The absolute name must not have produced a file at that path.
    EXPECT_FALSE (juce::File ("/tmp/elsewhere.kvr").exists());
    // At least one of the names was saved, inside the folder.
    EXPECT_GT (presetsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PresetBarOverManagerTests, SaveDeleteRoundTrip)
{
    // Leading and trailing spaces are trimmed, so both the file and the shown name are "Night".
    saveThroughTheBar ("  Night  ");
    kavrin::test::pumpMessages (1);
    EXPECT_TRUE (presetFile ("Night").existsAsFile());
    EXPECT_EQ (bar->getIndexText(), "U01");
    EXPECT_EQ (bar->getNameText(), "Night");
    EXPECT_TRUE (children->deleteButton.isEnabled());

    children->deleteButton.triggerClick();
    kavrin::test::pumpMessages (1);
    EXPECT_EQ (children->confirmLabel.getText(), "DELETE  \"Night\"  ?");
    children->yesButton.triggerClick();
    kavrin::test::pumpMessages (1);
    EXPECT_FALSE (presetFile ("Night").exists());
    // After the delete no preset is current.
    EXPECT_EQ (bar->getIndexText(), "---");
    EXPECT_EQ (children->visibility(), kittest::browsing);
}

TEST_F (PresetBarOverManagerTests, TimerFollowsTheManagersModifiedState)
{
    auto& repaints = kittest::RepaintCounter::attachTo (children->lcd);
    bar->timerCallback();
    // With untouched parameters the first tick finds nothing changed.
    EXPECT_EQ (repaints, 0);

    setValue ("floor_db", -50.0f);
    bar->timerCallback();
    bar->timerCallback();
    // Two ticks but one repaint: only the first sees the state change.
    EXPECT_EQ (repaints, 1);
    EXPECT_TRUE (bar->isModified());

    // Setting -60 brings the manager back to unmodified, and the next tick repaints for that
    // change.
    setValue ("floor_db", -60.0f);
    bar->timerCallback();
    EXPECT_EQ (repaints, 2);
    EXPECT_FALSE (bar->isModified());
}

TEST_F (PresetBarOverManagerTests, ExportedFileImportsBack)
{
    const auto documents = home().getChildFile ("Documents");
    documents.createDirectory();
    // List index 4 is the factory preset named VU -18 dBFS, which the proposal below reuses.
    manager().loadPreset (4);
    kavrin::test::pumpMessages (1);
    // A change after loading, so the exported file holds a value the factory preset lacks.
    setValue ("floor_db", -50.0f);

    const auto proposed = PresetBar::proposedExportFile (manager().getCurrentPresetName(), documents);
    EXPECT_EQ (proposed, documents.getChildFile ("VU -18 dBFS"));
    // The proposal carries no extension, so the test adds kvr itself.
    const auto target = proposed.withFileExtension ("kvr");
    PresetBar::exportChosenHandler (bar.get(), target);
    ASSERT_TRUE (target.existsAsFile());
    // Exporting leaves the current preset as it was.
    EXPECT_EQ (manager().getCurrentIndex(), 4);

    manager().loadPreset (0);
    kavrin::test::pumpMessages (1);
    // Guards the check below: the import must visibly change floor_db.
    ASSERT_NE (value ("floor_db"), -50.0f);
    auto& repaints = kittest::RepaintCounter::attachTo (children->lcd);

    PresetBar::importChosenHandler (bar.get(), target);
    EXPECT_EQ (value ("floor_db"), -50.0f);
    // An imported file is not one of the listed presets, so no index is current, the bar shows the
    // placeholders, and delete is on as it is for no preset when saving is allowed.
    EXPECT_EQ (manager().getCurrentIndex(), -1);
    EXPECT_EQ (bar->getIndexText(), "---");
    EXPECT_EQ (bar->getNameText(), "(no preset)");
    EXPECT_TRUE (children->deleteButton.isEnabled());
    EXPECT_GE (repaints, 1);
    EXPECT_EQ (manager().getNumPresets(), 7); // the file is not copied into the folder
}

TEST_F (PresetBarOverManagerTests, ImportOfAFileThatIsNoPresetChangesNothing)
{
    const auto bad = home().getChildFile ("bad.kvr");
    // Text that is not XML, then a path that does not exist: both imports fail and leave the
    // value, the current factory index 0 and the display untouched.
    bad.replaceWithText ("not xml at all");
    setValue ("floor_db", -50.0f);
    auto& repaints = kittest::RepaintCounter::attachTo (children->lcd);

    PresetBar::importChosenHandler (bar.get(), bad);
    PresetBar::importChosenHandler (bar.get(), home().getChildFile ("missing.kvr"));
    EXPECT_EQ (value ("floor_db"), -50.0f);
    EXPECT_EQ (manager().getCurrentIndex(), 0);
    EXPECT_EQ (repaints, 0);
}
