/*
 * Checks the bilingual help texts of the editor and the loudness panel. The tests cover the
 * language-tag rule and show that detecting the system language leaves the process locale alone.
 * They also check that pickHelpText keeps one language, that sample texts decode to exact code
 * points, each language's character rules, listing in the font subset file and the order of the
 * editor's rows. allHelpTexts flattens both tables into named pairs, so every check covers the
 * same set.
 */
#include "editor/EditorHelpTable.h"
#include "editor/LoudnessPanel.h"
#include "editor/PickHelpText.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The name only labels failures through SCOPED_TRACE.
struct TextPair
{
    juce::String name;
    const char* english;
    const char* japanese;
};

// Every help text of the module: the editor's rows, then the loudness panel's.
std::vector<TextPair> allHelpTexts()
{
    std::vector<TextPair> result;
    for (const auto& row : editorHelpTable)
        result.push_back ({ row.componentId, row.english, row.japanese });
    // Panel entries carry no component id, so they are named by index, such as "panel entry 0".
    for (size_t i = 0; i < LoudnessPanel::helpTexts.size(); ++i)
        result.push_back ({ "panel entry " + juce::String ((int) i), LoudnessPanel::helpTexts[i].english,
                            LoudnessPanel::helpTexts[i].japanese });
    return result;
}

// Decodes one code point per step, so a multi-byte UTF-8 character counts once.
std::vector<juce::juce_wchar> codePoints (const juce::String& text)
{
    std::vector<juce::juce_wchar> result;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        result.push_back (p.getAndAdvance());
    return result;
}
} // namespace

TEST (HelpTextTests, LanguageTagRule)
{
    struct Case
    {
        const char* tag;
        bool japanese;
    };
    // Tags are trimmed and case-blind, and "ja" must be the whole first subtag, followed by
    // nothing, '-' or '_'. So "ja-" passes, but "jaJP", "ja.JP", "jav" and "zh-ja" fail, and so do
    // empty and blank tags.
    const Case cases[] = {
        { "ja-JP", true },     { "JA", true },      { "ja_JP", true },    { " ja ", true },     { "ja", true },
        { "\tJa-jp\n", true }, { "ja-", true },     { "en-US", false },   { "jav", false },     { "japanese", false },
        { "", false },         { "   ", false },    { "en", false },      { "j a", false },     { "zh-ja", false },
        { "jaJP", false },     { "ja.JP", false },  { "x-ja", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("tag '") + c.tag + "'");
        EXPECT_EQ (isJapaneseDisplayLanguage (juce::String (c.tag)), c.japanese);
    }
}

// Reading the system language must not leave the host process in another locale (which would
// change how the host writes and reads numbers).
TEST (HelpTextTests, ReadingTheSystemLanguageKeepsTheProcessLocale)
{
    // Both the locale and the LC_ALL variable are saved, including whether the variable was unset,
    // so they can be put back exactly.
    const std::string before = std::setlocale (LC_ALL, nullptr);
    const auto* oldEnvironment = std::getenv ("LC_ALL");
    const std::string savedEnvironment = oldEnvironment != nullptr ? oldEnvironment : "";

    ::setenv ("LC_ALL", "C.UTF-8", 1);
    std::setlocale (LC_ALL, "C");
    isJapaneseDisplayLanguage();
    const std::string after = std::setlocale (LC_ALL, nullptr);

    // The variable is reset if it existed and removed if not.
    if (oldEnvironment != nullptr)
        ::setenv ("LC_ALL", savedEnvironment.c_str(), 1);
    else
        ::unsetenv ("LC_ALL");
    std::setlocale (LC_ALL, before.c_str());

    EXPECT_EQ (after, "C");
}

// One language for the whole module, decided by the first call and kept by every later one.
TEST (HelpTextTests, PickHelpTextGivesTheWholeTextOfOneLanguageEveryTime)
{
    // The expected language comes from the system, so the test holds on either kind of machine;
    // the second pass shows later calls agree with the first.
    const auto japanese = isJapaneseDisplayLanguage();

    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& text : allHelpTexts())
        {
            SCOPED_TRACE (text.name);
            const auto expected = juce::String::fromUTF8 (japanese ? text.japanese : text.english);
            EXPECT_EQ (pickHelpText (text.japanese, text.english), expected);
        }
    }
}

TEST (HelpTextTests, JapaneseTextArrivesWithItsCodePoints)
{
    // These code points only come out when the text is decoded as UTF-8.
    const auto text = juce::String::fromUTF8 (editorHelpTable[0].japanese);
    const std::vector<juce::juce_wchar> expected { 0x5165, 0x529b, 0x6ce2, 0x5f62, 0x3092, 0x305d, 0x306e, 0x307e,
                                                   0x307e, 0x8868, 0x793a, 0x3057, 0x307e, 0x3059, 0x3002 };
    EXPECT_EQ (codePoints (text), expected);

    // Mixed Latin and Japanese with full-width parentheses and ASCII spaces between the words.
    const auto rms = codePoints (juce::String::fromUTF8 (editorHelpTable[1].japanese));
    // The second row has 51 code points, with Latin letters first and full-width parentheses at
    // positions 3 and 10.
    ASSERT_EQ (rms.size(), 51u);
    EXPECT_EQ (rms[0], (juce::juce_wchar) 'R');
    EXPECT_EQ (rms[3], (juce::juce_wchar) 0xff08);
    EXPECT_EQ (rms[10], (juce::juce_wchar) 0xff09);
    EXPECT_EQ (rms.back(), (juce::juce_wchar) 0x3002);
}

TEST (HelpTextTests, EnglishIsPlainAsciiAndJapaneseUsesFullWidthPunctuation)
{
    for (const auto& text : allHelpTexts())
    {
        SCOPED_TRACE (text.name);
        // English must be pure ASCII. Japanese must be valid UTF-8 with no ASCII parentheses or
        // commas, no ideographic space and no replacement character, and it must end with the
        // Japanese full stop.
        EXPECT_TRUE (juce::CharPointer_ASCII::isValidString (text.english, 1000));
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.japanese, 1000));

        const auto japanese = juce::String::fromUTF8 (text.japanese);
        EXPECT_FALSE (japanese.containsAnyOf ("(),"));
        EXPECT_FALSE (japanese.containsChar ((juce::juce_wchar) 0x3000)); // ideographic space
        EXPECT_FALSE (japanese.containsChar ((juce::juce_wchar) 0xfffd));
        EXPECT_TRUE (japanese.endsWith (juce::String::fromUTF8 (u8"。")));
    }
}

// The embedded sans face is cut down to the characters of the listed interface texts, so a help
// text missing from the list may draw as empty boxes.
TEST (HelpTextTests, EveryJapaneseTextIsListedForTheEmbeddedFont)
{
    // Each Japanese text must match a whole line of the list; having all its characters scattered
    // elsewhere is not enough.
    const auto listFile = juce::File (KAVRIN_TEST_SOURCE_DIR).getChildFile ("tools/font_subset_texts.txt");
    juce::StringArray lines;
    lines.addLines (listFile.loadFileAsString());
    ASSERT_GT (lines.size(), 0);

    for (const auto& text : allHelpTexts())
    {
        SCOPED_TRACE (text.name);
        EXPECT_TRUE (lines.contains (juce::String::fromUTF8 (text.japanese)));
    }
}

TEST (HelpTextTests, EditorRowsFollowTheHoverOrder)
{
    // The size check comes first, so the index loop cannot read past either array.
    const char* const ids[] = { "tabWave",    "tabRms",          "tabPeak",     "tabLissa",     "gridToggle",
                                "fillToggle", "linkToggle",      "holdToggle",  "clipButton",   "freezeButton",
                                "resetButton", "knobWindow",     "knobHold",    "knobFloor",    "knobCeiling",
                                "knobHeadroom", "headroomPresets", "knobAttack", "knobRelease", "waveform",
                                "peakMeterL", "peakMeterR" };
    ASSERT_EQ (std::size (ids), editorHelpTable.size());

    for (size_t i = 0; i < editorHelpTable.size(); ++i)
        EXPECT_STREQ (editorHelpTable[i].componentId, ids[i]);

    // Both peak meters explain the same thing.
    EXPECT_STREQ (editorHelpTable[20].english, editorHelpTable[21].english);
    EXPECT_STREQ (editorHelpTable[20].japanese, editorHelpTable[21].japanese);
}
