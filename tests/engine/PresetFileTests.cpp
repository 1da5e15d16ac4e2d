// User preset files, their format and the defences of the reader.

#include "PresetTestSupport.h"

#include <cmath>

using kavrin::test::paramXml;
using kavrin::test::presetXml;
using kavrin::test::PresetTestBase;

// Checks the text that writeStateToFile produces, which files loadStateFromFile accepts or
// rejects, and how preset names become file paths. Each test runs against the processor, parameter
// tree, preset manager and home folder that PresetTestBase provides. The rejected-file cases share
// one test body: each case writes a file, and both the direct loader and the manager's
// importPreset must then leave the snapshot() string unchanged. The typed-value cases record what
// JUCE's state replacement makes of odd attribute text. The name tests check that saving, loading
// and deleting under any name only touch files directly inside the preset folder.
class PresetFileTests : public PresetTestBase
{
protected:
    juce::File documents()
    {
        // Created on every call, so a test that removed the folder still gets one back;
        // createDirectory succeeds when the folder already exists.
        auto dir = home().getChildFile ("Documents");
        dir.createDirectory();
        return dir;
    }

    /** Everything that identifies the current state: 13 values and both properties. */
    juce::String snapshot()
    {
        juce::String s;
        // getValue gives each parameter's normalised value, so any change to any parameter changes
        // the string, even one too small to notice in the plain value.
        for (auto* p : processor->getParameters())
            s << p->getValue() << ";";
        // The root type is part of the string because a load that swapped in a tree with another
        // root name would otherwise go unnoticed when the values happen to match.
        s << factoryProperty().toString() << "|" << fileProperty().toString() << "|" << tree().state.getType().toString();
        return s;
    }
};

TEST_F (PresetFileTests, FileFormat)
{
    // Factory preset 3 leaves the factory property on the live tree, so the file can be checked
    // for leaving it out.
    manager().loadPreset (3);
    ASSERT_TRUE (hasFactoryProperty());
    const auto file = documents().getChildFile ("format.kvr");

    ASSERT_TRUE (kavrin::writeStateToFile (tree(), file));
    const auto text = file.loadFileAsString();

    // The text must start exactly with the XML declaration, a blank line and the root tag, each
    // ended by CR LF, with no attributes on the root.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS>\r\n"));
    EXPECT_TRUE (text.endsWith ("</PARAMETERS>\r\n"));
    // The text "voPreset" must not appear anywhere, which is how these tests check that the preset
    // root properties stay out of the file.
    EXPECT_FALSE (text.contains ("voPreset"));
    EXPECT_TRUE (text.contains ("\r\n  <PARAM id="));

    // Every line break is CR LF.
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\n')
        {
            // The i > 0 check keeps the index from going below zero when the text starts with a
            // line feed.
            ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
        else if (text[i] == '\r')
        {
            ASSERT_TRUE (text[i + 1] == '\n') << "bare CR at " << i;
        }
    }

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    EXPECT_EQ (xml->getNumAttributes(), 0);
    // 13 children means one PARAM element for each parameter, with nothing else in the root.
    EXPECT_EQ (xml->getNumChildElements(), 13);

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        const auto id = child->getStringAttribute ("id");
        ids.add (id);
        // The file holds the plain value, which is compared with the fixture's value(id) for the
        // same parameter.
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), value (id)) << id;
    }

    // After a case-sensitive sort, the list equals the ids of factory preset 0 only if
    // getFactoryPresetValues(0) already gives its ids in that same order.
    ids.sort (false);
    juce::StringArray expected;
    for (const auto& entry : kavrin::getFactoryPresetValues (0))
        expected.add (entry.first);
    EXPECT_EQ (ids, expected);

    // The live tree keeps its property.
    EXPECT_EQ ((int) factoryProperty(), 3);
}

TEST_F (PresetFileTests, FileOmitsTheFileProperty)
{
    // An absolute path is set on the live tree so that a write which copied root properties into
    // the file would show it.
    kavrin::setPresetFileInState (tree(), juce::File ("/some/where.kvr"));
    const auto file = documents().getChildFile ("noprop.kvr");
    ASSERT_TRUE (kavrin::writeStateToFile (tree(), file));
    EXPECT_FALSE (file.loadFileAsString().contains ("voPreset"));
    // Writing leaves the live tree's file property as it was.
    EXPECT_EQ (fileProperty().toString(), "/some/where.kvr");
}

TEST_F (PresetFileTests, WriteLeavesNoTemporaryFile)
{
    const auto file = presetFile ("clean");
    ASSERT_TRUE (kavrin::writeStateToFile (tree(), file));
    // A second write over an existing target must also clean up after itself, not only the first.
    ASSERT_TRUE (kavrin::writeStateToFile (tree(), file));
    // findChildFiles is not recursive here, and hidden files are not counted.
    const auto children = presetsFolder().findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false);
    ASSERT_EQ (children.size(), 1);
    EXPECT_EQ (children[0], file);
}

TEST_F (PresetFileTests, FailedWriteLeavesTheTargetAsItWas)
{
    // A missing folder: nothing is created.
    const auto missing = home().getChildFile ("no/such/folder/x.kvr");
    EXPECT_FALSE (kavrin::writeStateToFile (tree(), missing));
    // The writer must not create missing parent folders: after the failure, the folder
    // "no/such/folder" still does not exist.
    EXPECT_FALSE (missing.getParentDirectory().exists());

    // A target that cannot be replaced (a folder with content) stays as it was.
    const auto target = documents().getChildFile ("taken.kvr");
    // A folder that has a file in it takes the target's place, so the target cannot be replaced as
    // a plain file.
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("keep.txt").replaceWithText ("kept"));
    EXPECT_FALSE (kavrin::writeStateToFile (tree(), target));
    EXPECT_TRUE (target.isDirectory());
    EXPECT_EQ (target.getChildFile ("keep.txt").loadFileAsString(), "kept");
    // Documents must hold only the taken folder, so no temporary file was left beside the target.
    EXPECT_EQ (documents().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left
}

TEST_F (PresetFileTests, LoadNamesTheFileAndRemovesTheFactoryProperty)
{
    // Factory preset 2 is loaded first so that the load's removal of the factory property can be
    // seen.
    manager().loadPreset (2);
    const auto file = documents().getChildFile ("load.kvr");
    // The file names only two of the 13 parameters.
    file.replaceWithText (presetXml (paramXml ("floor_db", "-80") + paramXml ("display_mode", "3")));

    ASSERT_TRUE (kavrin::loadStateFromFile (tree(), file));

    EXPECT_EQ (value ("floor_db"), -80.0f);
    EXPECT_EQ (value ("display_mode"), 3.0f);
    EXPECT_EQ (value ("window_sec"), 2.0f); // not named: JUCE's replacement sets its default
    EXPECT_EQ (fileProperty().toString(), file.getFullPathName());
    EXPECT_FALSE (hasFactoryProperty());
    EXPECT_EQ (tree().state.getType().toString(), "PARAMETERS");
    // The tree is replaced as a whole: the root keeps its upper-case type and holds all 13
    // parameters, not just the two from the file.
    EXPECT_EQ (tree().state.getNumChildren(), 13);
}

TEST_F (PresetFileTests, RoundTrip)
{
    manager().loadPreset (6);
    setValue ("headroom_db", -7.3f);
    const auto file = documents().getChildFile ("trip.kvr");
    ASSERT_TRUE (kavrin::writeStateToFile (tree(), file));
    // getParameters gives the processor's live parameter objects, so before[i] still reads current
    // values after the load.
    const auto before = processor->getParameters();
    std::vector<float> values;
    for (auto* p : before)
        values.push_back (p->getValue());

    // Moving to another preset before loading means the values checked at the end have to come
    // from the file.
    manager().loadPreset (1);
    ASSERT_TRUE (kavrin::loadStateFromFile (tree(), file));

    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_FLOAT_EQ (before[(int) i]->getValue(), values[i]);
}

TEST_F (PresetFileTests, LowerCaseRootIsAcceptedAndTheTreeKeepsItsType)
{
    const auto file = documents().getChildFile ("lower.kvr");
    // presetXml's second argument sets the root tag name, here in lower case.
    file.replaceWithText (presetXml (paramXml ("floor_db", "-90"), "parameters"));

    ASSERT_TRUE (kavrin::loadStateFromFile (tree(), file));
    EXPECT_EQ (value ("floor_db"), -90.0f);
    // Even though the file's root is lower case, the tree keeps the upper-case type, so the loader
    // does not take the root name from the file.
    EXPECT_EQ (tree().state.getType().toString(), "PARAMETERS");
}

//==============================================================================
struct BadFileCase
{
    // Used as the test-name suffix by the name generator at the end of the instantiation.
    const char* label;
    // Creates the bad file at the given path, or does nothing at all for the missing-file case.
    std::function<void (const juce::File&)> make;
};

class PresetBadFileTests : public PresetFileTests, public ::testing::WithParamInterface<BadFileCase>
{
};

namespace
{
juce::String nested (int depth)
{
    // Builds a root that holds depth nested a elements and then one valid PARAM. Counting the
    // root, the document is depth + 1 levels deep, so nested(maxPresetXmlDepth) is one level over
    // the limit and nested(maxPresetXmlDepth - 1) is exactly at it.
    return "<PARAMETERS>" + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth)
         + paramXml ("floor_db", "-90") + "</PARAMETERS>";
}

// No Unicode header bytes and a null line-ending argument, so JUCE writes the text as given,
// without rewriting its line breaks.
void writeText (const juce::File& f, const juce::String& text) { f.replaceWithText (text, false, false, nullptr); }
} // namespace

TEST_P (PresetBadFileTests, LoadsNothing)
{
    manager().loadPreset (4);
    // An edited value after a factory load makes the state easy to tell apart from any state a
    // partial load could produce.
    setValue ("floor_db", -110.0f);
    const auto before = snapshot();
    const auto file = documents().getChildFile ("bad.kvr");
    GetParam().make (file);

    // The direct loader is tried first, then the manager's import, and both must leave everything
    // as it was.
    EXPECT_FALSE (kavrin::loadStateFromFile (tree(), file));
    EXPECT_EQ (snapshot(), before);

    // Counting starts only now, so the import alone must fire no notification and keep index 4.
    countNotifications();
    EXPECT_FALSE (manager().importPreset (file));
    EXPECT_EQ (snapshot(), before);
    EXPECT_EQ (manager().getCurrentIndex(), 4);
    EXPECT_EQ (notifications, 0);
}

// Every case must be refused as a whole. Most of them would parse up to some point or hold one
// valid floor_db PARAM, so a loader that applied what it could read would fail the snapshot check.
INSTANTIATE_TEST_SUITE_P (
    PresetFileTests, PresetBadFileTests,
    ::testing::Values (
        BadFileCase { "missing", [] (const juce::File&) {} },
        BadFileCase { "empty", [] (const juce::File& f) { f.create(); } },
        BadFileCase { "notXml", [] (const juce::File& f) { writeText (f, "hello, world"); } },
        BadFileCase { "binary", [] (const juce::File& f) { f.replaceWithData ("\x01\x02\xff\xfe\x00\x10", 6); } },
        BadFileCase { "unterminated", [] (const juce::File& f) { writeText (f, "<PARAMETERS>" + paramXml ("floor_db", "-90")); } },
        BadFileCase { "headerOnly", [] (const juce::File& f) { writeText (f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"); } },
        BadFileCase { "otherRoot", [] (const juce::File& f) { writeText (f, presetXml (paramXml ("floor_db", "-90"), "PRESET")); } },
        BadFileCase { "otherRootPrefix", [] (const juce::File& f) { writeText (f, presetXml (paramXml ("floor_db", "-90"), "PARAMETERSX")); } },
        BadFileCase { "aFolder", [] (const juce::File& f) { f.createDirectory(); } },
        BadFileCase { "nanValue", [] (const juce::File& f) { writeText (f, presetXml (paramXml ("floor_db", "-90") + paramXml ("attack_ms", "nan"))); } },
        BadFileCase { "nanValueLowerCaseTag", [] (const juce::File& f) { writeText (f, presetXml (paramXml ("floor_db", "-90") + paramXml ("attack_ms", "NaN", "param"))); } },
        BadFileCase { "deeplyNested", [] (const juce::File& f) { writeText (f, nested (300000)); } },
        BadFileCase { "deeplyNestedSmall", [] (const juce::File& f) { writeText (f, nested (100000)); } },
        BadFileCase { "nestedJustTooDeep", [] (const juce::File& f) { writeText (f, nested (kavrin::maxPresetXmlDepth)); } },
        BadFileCase { "nestingHiddenBehindAStrayQuote", [] (const juce::File& f)
                      {
                          // The 50000 opening tags follow an unmatched quote inside a tag, and the
                          // file must still be refused.
                          writeText (f, "<PARAMETERS><x \"" + juce::String::repeatedString ("<b>", 50000) + "\"></PARAMETERS>");
                      } },
        BadFileCase { "nestingHiddenInATagComment", [] (const juce::File& f)
                      {
                          // Each repeat puts a comment-like sequence containing "/>" inside an
                          // unclosed tag, and the file must still be refused.
                          writeText (f, "<PARAMETERS>" + juce::String::repeatedString ("<b <!--/>-->>", 50000) + "</PARAMETERS>");
                      } },
        BadFileCase { "entityBomb", [] (const juce::File& f)
                      {
                          // The entity a is defined in terms of itself twice, and the one PARAM
                          // uses it as its value.
                          writeText (f, "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [<!ENTITY a \"&a;&a;\">]>"
                                        "<PARAMETERS><PARAM id=\"floor_db\" value=\"&a;\"/></PARAMETERS>");
                      } },
        BadFileCase { "huge", [] (const juce::File& f)
                      {
                          juce::FileOutputStream out (f);
                          out << "<PARAMETERS>" << paramXml ("floor_db", "-90");
                          // Apart from its size, the document is well formed. The filler is 40
                          // writes of 65536 spaces, 2,621,440 bytes in all, so its size is the
                          // only thing that sets it apart.
                          const juce::String filler (juce::String::repeatedString (" ", 1 << 16));
                          for (int i = 0; i < 40; ++i) out << filler;
                          out << "</PARAMETERS>";
                      } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.label); });

TEST_F (PresetFileTests, NestingWithinTheLimitLoads)
{
    const auto file = documents().getChildFile ("nested.kvr");
    // Together with nestedJustTooDeep, this pins the depth limit to exactly maxPresetXmlDepth
    // levels.
    writeText (file, nested (kavrin::maxPresetXmlDepth - 1)); // the root is one level more
    EXPECT_TRUE (kavrin::loadStateFromFile (tree(), file));
    EXPECT_EQ (value ("floor_db"), -90.0f);
}

TEST_F (PresetFileTests, TextAndForeignElementsAreIgnored)
{
    const auto file = documents().getChildFile ("text.kvr");
    // Text, a comment, an unknown element and CDATA inside the root are all skipped, and only the
    // PARAM is applied.
    writeText (file, "<PARAMETERS>some text<!-- c --><OTHER a=\"1\"/><![CDATA[x]]>" + paramXml ("floor_db", "-90") + "</PARAMETERS>");
    ASSERT_TRUE (kavrin::loadStateFromFile (tree(), file));
    EXPECT_EQ (value ("floor_db"), -90.0f);
}

struct TypedValueCase
{
    const char* id;
    const char* text;
    // The plain value expected after the load.
    float expected; // as JUCE's state replacement takes the text
};

class PresetTypedValueTests : public PresetFileTests, public ::testing::WithParamInterface<TypedValueCase>
{
};

TEST_P (PresetTypedValueTests, WrongTypedValuesLoadAsJuceTakesThem)
{
    const auto c = GetParam();
    const auto file = documents().getChildFile ("typed.kvr");
    writeText (file, presetXml (paramXml (c.id, c.text)));

    ASSERT_TRUE (kavrin::loadStateFromFile (tree(), file));
    const auto v = value (c.id);
    // Checks first that no infinite or NaN value got through, before comparing with the expected
    // number.
    EXPECT_TRUE (std::isfinite (v));
    EXPECT_FLOAT_EQ (v, c.expected);
}

INSTANTIATE_TEST_SUITE_P (PresetFileTests, PresetTypedValueTests,
                          ::testing::Values (TypedValueCase { "floor_db", "abc", -20.0f },     // 0, clamped
                                             TypedValueCase { "attack_ms", "", 1.0f },          // 0, clamped
                                             TypedValueCase { "attack_ms", "12abc", 12.0f },    // numeric prefix
                                             TypedValueCase { "floor_db", "1e999", -20.0f },    // infinite, clamped
                                             TypedValueCase { "floor_db", "-1e999", -120.0f },
                                             TypedValueCase { "show_grid", "yes", 0.0f },
                                             TypedValueCase { "display_mode", "7", 3.0f },
                                             TypedValueCase { "window_sec", "2.004", 2.0f }));

//==============================================================================
TEST_F (PresetFileTests, PresetFileFromState)
{
    // With no property at all, the result is a default File.
    EXPECT_EQ (kavrin::getPresetFileFromState (tree()), juce::File()); // absent

    struct Case { juce::var property; juce::File expected; };
    // An empty string and a relative path both give a default File; only an absolute path is
    // turned into a file.
    const Case cases[] { { "", juce::File() },
                         { "relative/name.kvr", juce::File() },
                         { "/abs/name.kvr", juce::File ("/abs/name.kvr") } };

    for (const auto& c : cases)
    {
        tree().state.setProperty (kavrin::presetFilePropertyId(), c.property, nullptr);
        EXPECT_EQ (kavrin::getPresetFileFromState (tree()), c.expected) << c.property.toString();
    }
}

TEST_F (PresetFileTests, SetPresetFileInState)
{
    ASSERT_TRUE (hasFactoryProperty());
    // Setting a file path also removes the factory property, so the tree never records both kinds
    // of preset at once.
    kavrin::setPresetFileInState (tree(), juce::File ("/a/b.kvr"));
    // The path is stored as a string, not as some other var type.
    EXPECT_TRUE (fileProperty().isString());
    EXPECT_EQ (fileProperty().toString(), "/a/b.kvr");
    EXPECT_FALSE (hasFactoryProperty());
}

//==============================================================================
// Names never reach outside the preset folder.

TEST (PresetFileNameTests, UserPresetFileStaysInItsFolder)
{
    const juce::File folder ("/tmp/kavrin-folder/Presets");

    struct Case { const char* name; const char* fileName; };
    // The name is used as it is, with ".kvr" added: ".." becomes "...kvr", a plain file inside the
    // folder and no reference to the parent, and "~" is not expanded. Empty names and names with a
    // slash give a default File.
    const Case cases[] { { "plain", "plain.kvr" },   { "..", "...kvr" },      { ".", "..kvr" },
                         { "...", "....kvr" },      { "~", "~.kvr" },         { "~root", "~root.kvr" },
                         { "a b", "a b.kvr" },      { "", nullptr },          { "a/b", nullptr },
                         { "/", nullptr },          { "../x", nullptr },      { "/etc/passwd", nullptr } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = kavrin::getUserPresetFile (folder, c.name);

        // A null fileName marks a name that must be refused.
        if (c.fileName == nullptr)
        {
            EXPECT_EQ (file, juce::File());
            continue;
        }

        EXPECT_EQ (file.getParentDirectory(), folder);
        EXPECT_EQ (file.getFileName(), c.fileName);
    }

    // A default folder gives a default File for any name.
    EXPECT_EQ (kavrin::getUserPresetFile (juce::File(), "x"), juce::File());
}

TEST_F (PresetFileTests, HostileNamesNeverTouchFilesOutsideTheFolder)
{
    // Relative paths would land in the working directory: make it one we can watch.
    const auto work = home().getChildFile ("work");
    // Relative paths resolve against the working directory, so it is moved into home(), where new
    // files can be seen; the old one is set back at the end.
    work.createDirectory();
    const auto oldWork = juce::File::getCurrentWorkingDirectory();
    work.setAsCurrentWorkingDirectory();

    // Files a name could reach if it escaped.
    const juce::Array<juce::File> sentinels { home().getChildFile ("x.kvr"),
                                              home().getChildFile (".config/KAVRIN/x.kvr"),
                                              home().getChildFile (".config/x.kvr"),
                                              juce::File (work.getFullPathName() + "/~.kvr"),
                                              juce::File (work.getFullPathName() + "/~root.kvr"),
                                              work.getChildFile ("x.kvr") };
    for (const auto& f : sentinels)
        ASSERT_TRUE (f.replaceWithText ("sentinel"));

    const juce::StringArray names { "../x", "../../x", "../../../x", "..", ".", "...", "....", "~", "~root",
                                    "~/x", "/x", "x/../../x", "\\..\\x", "?*", "\"#@,;:<>*^|?\\/", "/", "//" };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // saveUserPreset may refuse a name. When it accepts one, the file under the resulting
        // current name must lie directly in the preset folder, and deleting it must remove it.
        if (manager().saveUserPreset (name))
        {
            const auto saved = presetFile (manager().getCurrentPresetName());
            EXPECT_TRUE (saved.existsAsFile());
            EXPECT_EQ (saved.getParentDirectory(), presetsFolder());
            EXPECT_TRUE (manager().deleteCurrentUserPreset());
            EXPECT_FALSE (saved.exists());
        }
    }

    // A hostile file already in the folder: loading, testing and deleting stay inside too.
    writePreset ("~", paramXml ("floor_db", "-30"));
    // The processor is made again so that the new list includes "~"; as the only user preset, it
    // gets index 7.
    makeProcessor();
    manager().loadPreset (7);
    EXPECT_EQ (manager().getCurrentPresetName(), "~");
    EXPECT_EQ (value ("floor_db"), -30.0f);
    // Just after a load the preset is not modified, which needs its file to have been read from
    // inside the folder.
    EXPECT_FALSE (manager().isCurrentPresetModified());
    EXPECT_TRUE (manager().deleteCurrentUserPreset());

    for (const auto& f : sentinels)
        EXPECT_EQ (f.loadFileAsString(), "sentinel") << f.getFullPathName();

    // Nothing new anywhere in the home folder except below the preset folder.
    for (const auto& f : home().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        EXPECT_TRUE (sentinels.contains (f) || f.getParentDirectory() == presetsFolder()) << f.getFullPathName();

    // Every preset saved or written above was deleted again, so the folder must be empty.
    EXPECT_EQ (presetsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    oldWork.setAsCurrentWorkingDirectory();
}
