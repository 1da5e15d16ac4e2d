// The parser of untrusted XML (host state chunks, preset files).

#include "PresetTestSupport.h"

#include "engine/StateXmlParser.h"

#include <cmath>
#include <limits>

using kavrin::test::paramXml;
using kavrin::test::presetXml;

namespace
{
// Passes the string's UTF-8 bytes with their byte count; any limits not given take the values of a
// default Limits.
juce::ValueTree parse (const juce::String& text, const kavrin::StateXmlParser::Limits& limits = {})
{
    return kavrin::StateXmlParser::parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

// Takes a std::string so that embedded zero bytes reach the parser, as the textAfterAZeroByte case
// needs; it uses the parser's default limits.
juce::ValueTree parseBytes (const std::string& bytes)
{
    return kavrin::StateXmlParser::parse (bytes.data(), bytes.size());
}

/** The tree JUCE's own reader gives for trusted text, without text elements. */
juce::ValueTree juceTree (const juce::String& text)
{
    // JUCE's own reader is the reference here; text it can't read gives an invalid tree, which the
    // caller asserts against.
    auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return {};
    // The std::function lets the lambda call itself for each descendant. Text elements are dropped
    // because the parser under test keeps only elements and attributes, so the trees can then be
    // compared with isEquivalentTo.
    std::function<void (juce::XmlElement&)> dropText = [&] (juce::XmlElement& e)
    {
        e.deleteAllTextElements();
        for (auto* child : e.getChildIterator())
            dropText (*child);
    };
    dropText (*xml);
    return juce::ValueTree::fromXml (*xml);
}
} // namespace

TEST (StateXmlParser, Texts)
{
    // Each case pairs raw bytes with whether parse must return a valid tree; the label names a
    // failing case in the output.
    struct Case { const char* label; std::string text; bool accepted; };
    // A character reference such as &#1; passes where the same raw byte fails, &#0; fails, and
    // bytes after a zero byte are not read, so the trailing < there does not count.
    const Case cases[] {
        { "preset", presetXml (paramXml ("floor_db", "-60")).toStdString(), true },
        { "wrappedAttributes", "<PARAMETERS>\r\n  <PARAM id=\"a\"\r\n         value='1'/>\r\n</PARAMETERS>", true },
        { "commentsAndPi", "<?xml version=\"1.0\"?><!-- c --><R><?pi x?><!-- <a> --><![CDATA[<b>]]>t &amp; u</R><!-- end -->", true },
        { "piInsideTheRoot", "<PARAMETERS><?a?>b</PARAMETERS>", true },
        { "entitiesInAttributes", "<R a=\"&lt;b&gt;\"/>", true },
        { "byteOrderMark", "\xef\xbb\xbf<R/>", true },
        { "textAfterAZeroByte", std::string ("<R/>\0<", 6), true },
        { "empty", "", false },
        { "textOnly", "text", false },
        { "doctype", "<!DOCTYPE R><R/>", false },
        { "doctypeInside", "<R><!DOCTYPE R></R>", false },
        { "unclosed", "<R><a>", false },
        { "unterminatedComment", "<R><!-- </R>", false },
        { "unterminatedQuote", "<R a=\"1/>", false },
        { "strayQuote", "<R \"x\"/>", false },
        { "unquotedValue", "<R a=1/>", false },
        { "commentInTag", "<R <!-- x -->/>", false },
        { "missingName", "< R/>", false },
        { "closeWithoutName", "<R></>", false },
        { "mismatchedEndTag", "<PARAMETERS><A value=\"1\"/></S>", false },
        { "duplicateAttribute", "<R><P id=\"a\" value=\"3\" value=\"\"/></R>", false },
        { "invalidUtf8InText", "<M>&\xe1\xe1\xe1\xe1;</M>", false },
        { "invalidUtf8InValue", "<R><P value=\"\xeb" "0x1\"/></R>", false },
        { "encodedSurrogate", "<R a=\"\xed\xa0\x80\"/>", false },
        { "undefinedEntity", "<R a=\"&x;\"/>", false },
        { "controlCharacterReferenceAsTheWriterMakesIt", "<R a=\"&#1;\"/>", true },
        { "zeroCharacterReference", "<R a=\"&#0;\"/>", false },
        { "controlCharacterReferenceInText", "<R>&#1;</R>", true },
        { "controlCharacterRaw", "<R a=\"\x01\"/>", false },
        { "secondRoot", "<R/><R/>", false },
        { "otherEncodingDeclared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R a=\"\xe9\"/>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseBytes (c.text).isValid(), c.accepted) << c.label;
}

TEST (StateXmlParser, TreeHoldsElementsAndAttributesOnly)
{
    // One input holding every node kind: the text, comment, CDATA and processing instruction must
    // all vanish, and the entity and character references in b must be decoded.
    const auto tree = parseBytes ("<R a=\"1\" b=\"&lt;&amp;&#9;\xc3\xa9\">text<!-- c --><C id=\"x\"><D/></C><![CDATA[y]]><?p q?><E/></R>");
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "R");
    // Exactly two: nothing from the skipped nodes becomes a property.
    EXPECT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree["a"].toString(), "1");
    EXPECT_EQ (tree["b"].toString(), juce::String::fromUTF8 ("<&\t\xc3\xa9"));
    // Only C and E are children of R, while D stays nested under C.
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "C");
    EXPECT_EQ (tree.getChild (0)["id"].toString(), "x");
    EXPECT_EQ (tree.getChild (0).getChild (0).getType().toString(), "D");
    EXPECT_EQ (tree.getChild (1).getType().toString(), "E");
}

TEST (StateXmlParser, Limits)
{
    // Four nested a elements: the second Limits field is the depth limit, so a limit of 4 accepts
    // them and a limit of 3 refuses them.
    juce::String deep;
    for (int i = 0; i < 4; ++i) deep << "<a>";
    for (int i = 0; i < 4; ++i) deep << "</a>";
    EXPECT_TRUE (parse (deep, { 1000, 4, 100 }).isValid());
    EXPECT_FALSE (parse (deep, { 1000, 3, 100 }).isValid());
    // With the third field at 4, three b children pass and a fourth fails.
    EXPECT_TRUE (parse ("<a><b/><b/><b/></a>", { 1000, 2, 4 }).isValid());
    EXPECT_FALSE (parse ("<a><b/><b/><b/><b/></a>", { 1000, 2, 4 }).isValid());
    // The first field caps the byte count, trailing whitespace included: <a/> plus three spaces is
    // 7 bytes and passes, plus four spaces is 8 bytes and fails.
    EXPECT_TRUE (parse ("<a/>   ", { 7, 1, 1 }).isValid());
    EXPECT_FALSE (parse ("<a/>    ", { 7, 1, 1 }).isValid());

    // A parser that recursed per level would run out of stack on this.
    const auto huge = juce::String::repeatedString ("<a>", 200000) + juce::String::repeatedString ("</a>", 200000);
    // The text is 200000 x 3 + 200000 x 4 = 1400000 bytes, under the 2097152 byte limit, so only
    // the depth limit of 32 can refuse it.
    EXPECT_FALSE (parse (huge, { 1 << 21, 32, 1 << 20 }).isValid());
}

// Everything the plug-in writes reads back as JUCE's own reader reads it.
TEST (StateXmlParser, WhatThePluginWritesReadsAsBefore)
{
    // The scoped home keeps the preset file written below in a temporary directory.
    kavrin::test::ScopedTempHome home;
    KavrinAudioProcessor p;
    // Values with many fractional digits check that the numbers the writer prints read back as
    // JUCE reads them.
    kavrin::test::setPlainValue (p.apvts, "floor_db", -47.3f);
    kavrin::test::setPlainValue (p.apvts, "attack_ms", 123.456f);
    kavrin::test::setPlainValue (p.apvts, "window_sec", 2.004f);
    // The file name holds quotes, an ampersand, angle brackets, a tab and further bytes the writer
    // must escape, which exercises escaping inside attribute values.
    kavrin::setPresetFileInState (p.apvts, home.home.getChildFile (juce::String::fromUTF8 ("a \"b\" & <c>\t\xe3\x81\x82\x01\x1f\xef\xbf\xbf'd.kvr")));

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    // The chunk's first 8 bytes and its last byte are left out, keeping only the XML text between
    // them.
    const auto chunkText = juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);

    const auto file = home.home.getChildFile ("written.kvr");
    ASSERT_TRUE (kavrin::writeStateToFile (p.apvts, file));

    // Both the host chunk and the written preset file go through the same comparison.
    for (const auto& text : { chunkText, file.loadFileAsString() })
    {
        const auto expected = juceTree (text);
        ASSERT_TRUE (expected.isValid());
        EXPECT_TRUE (parse (text).isEquivalentTo (expected)) << text;
    }
}

// The writer's references to control characters are read back; other private-use
// characters and legal references stay as they are.
TEST (StateXmlParser, ControlCharacterReferencesReadBack)
{
    // Decimal and hex references both decode, and references above the control range, such as
    // 65535 and 983105, keep their code points.
    const auto tree = parse ("<a v=\"x&#1;y&#x1F;z&#65535;&#9;&#65;\" w=\"&#x1;&#983105;\"/>");
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree["v"].toString(), juce::String ("x") + juce::String::charToString (1) + "y"
                                         + juce::String::charToString (0x1f) + "z"
                                         + juce::String::charToString (0xffff) + "\tA");
    EXPECT_EQ (tree["w"].toString(), juce::String::charToString (1) + juce::String::charToString (0xf0041));
    // A reference to zero is refused even though it has the same form as the control character
    // references that are accepted.
    EXPECT_FALSE (parse ("<a v=\"&#0;\"/>").isValid());
}

TEST (StateXmlParser, NumbersReadAsJuceReadsThemWithoutOverflow)
{
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case { const char* text; double expected; };
    // Ordinary inputs must match juce::String::getDoubleValue: leading spaces are skipped,
    // trailing junk is ignored and text without digits reads as 0.
    const Case cases[] {
        { "0.300000011920929", juce::String ("0.300000011920929").getDoubleValue() },
        { "-18.0", -18.0 }, { "  2", 2.0 }, { "12abc", 12.0 }, { "abc", 0.0 }, { "", 0.0 },
        { "1e3", 1000.0 }, { "1e000000000000003", 1000.0 }, { "-inf", -inf },
        { "1e3805175781", inf }, { "-1e3805175781", -inf }, { "1e-3805175781", 0.0 },
        { "1e+99999999999999999999", inf },
        { "0e99999999999", juce::String ("0e400").getDoubleValue() }, // JUCE's reading of a zero mantissa
    };

    // Huge exponents must saturate to infinity or to zero instead of overflowing while they are
    // read.
    for (const auto& c : cases)
        EXPECT_EQ (kavrin::readNumber (c.text), c.expected) << c.text;

    // NaN never equals itself, so it can't go in the table and is checked with std::isnan.
    EXPECT_TRUE (std::isnan (kavrin::readNumber ("nan")));
}
