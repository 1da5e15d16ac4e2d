// The host state chunk.

#include <gtest/gtest.h>

#include "engine/KavrinAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
const char* const parameterIds[] = { "display_mode", "window_sec", "loudness_target", "floor_db",
                                     "ceil_db", "headroom_db", "show_grid", "show_fill",
                                     "show_peak_hold", "stereo_link", "attack_ms", "release_ms",
                                     "hold_time_sec" };

// Returns the value in the parameter's own units rather than 0..1, so tests can compare against
// plain numbers such as -90 dB; callers pass only ids from the list above.
float plainValue (KavrinAudioProcessor& p, const char* id)
{
    // The pointer is used without a check, so every id given here must exist in the tree.
    auto* parameter = p.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

void setParameter (KavrinAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    // An assertion that fails inside a void helper returns from this helper only; the calling test
    // keeps running and reports the id.
    ASSERT_NE (parameter, nullptr) << id;
    // setValueNotifyingHost takes a normalised value, so the plain value is mapped into 0..1
    // first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** A legal value for every parameter, all different from the defaults. */
const std::map<std::string, float>& valuesA()
{
    // Built on first use and shared by every test. std::map iterates in id order, so setAll sets
    // the parameters alphabetically, not in the order of parameterIds.
    static const std::map<std::string, float> values {
        { "display_mode", 3.0f }, { "window_sec", 12.5f }, { "loudness_target", 2.0f },
        { "floor_db", -90.0f }, { "ceil_db", 9.0f }, { "headroom_db", -6.5f },
        { "show_grid", 0.0f }, { "show_fill", 0.0f }, { "show_peak_hold", 0.0f },
        { "stereo_link", 1.0f }, { "attack_ms", 42.0f }, { "release_ms", 777.0f },
        { "hold_time_sec", 3.25f },
    };
    return values;
}

/** Another legal value for every parameter, all different from valuesA. */
const std::map<std::string, float>& valuesB()
{
    // Every entry differs from valuesA. A restore that skips any parameter therefore leaves a
    // valuesB number that expectAll catches.
    static const std::map<std::string, float> values {
        { "display_mode", 0.0f }, { "window_sec", 1.0f }, { "loudness_target", 1.0f },
        { "floor_db", -30.0f }, { "ceil_db", 0.0f }, { "headroom_db", -20.0f },
        { "show_grid", 1.0f }, { "show_fill", 1.0f }, { "show_peak_hold", 1.0f },
        { "stereo_link", 0.0f }, { "attack_ms", 5.0f }, { "release_ms", 60.0f },
        { "hold_time_sec", 0.75f },
    };
    return values;
}

void setAll (KavrinAudioProcessor& p, const std::map<std::string, float>& values)
{
    for (const auto& [id, value] : values)
        setParameter (p, id.c_str(), value);
}

void expectAll (KavrinAudioProcessor& p, const std::map<std::string, float>& values)
{
    // The tolerance is in plain units and covers rounding from the trip through 0..1 and back.
    for (const auto& [id, value] : values)
        EXPECT_NEAR (plainValue (p, id.c_str()), value, 1.0e-4) << id;
}

/** Everything a restore may change: the 13 values and the tree's root with its properties. */
struct Snapshot
{
    // One normalised value per parameter, in parameterIds order.
    std::vector<float> normalised;
    // properties joins every root property as "name=value;" in the tree's order. An added, removed
    // or changed property alters the string; child elements are not captured.
    juce::String rootType, properties;

    bool operator== (const Snapshot& other) const
    {
        // All three parts must match; the damaged-chunk test compares against a snapshot taken
        // before any restore.
        return normalised == other.normalised && rootType == other.rootType && properties == other.properties;
    }
};

Snapshot snapshot (KavrinAudioProcessor& p)
{
    Snapshot s;
    for (auto* id : parameterIds)
        s.normalised.push_back (p.apvts.getParameter (id)->getValue());
    // copyState returns a copy, so reading it cannot race with or alter the live tree.
    const auto state = p.apvts.copyState();
    s.rootType = state.getType().toString();
    for (int i = 0; i < state.getNumProperties(); ++i)
        s.properties << state.getPropertyName (i).toString() << "=" << state.getProperty (state.getPropertyName (i)).toString() << ";";
    return s;
}

juce::MemoryBlock save (KavrinAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** A chunk as copyXmlToBinary writes it, around any text, with an optional forged length. */
juce::MemoryBlock chunk (const std::string& xmlText, int64_t lengthField = -1)
{
    // Layout: four magic bytes, a four-byte length, the text, then one zero byte the length does
    // not count. For example, the text "<a/>" gives 8 + 4 + 1 = 13 bytes with a length field of 4.
    juce::MemoryBlock block;
    const uint32_t magic = 0x21324356;
    // A negative lengthField means "use the real size". Forged values are cast to 32 bits, so
    // 0xffffffff passes through as 4294967295.
    const auto length = (uint32_t) (lengthField < 0 ? (int64_t) xmlText.size() : lengthField);
    // Both fields are written least significant byte first, one shift of 8 bits per byte.
    const uint8_t header[] = { (uint8_t) magic, (uint8_t) (magic >> 8), (uint8_t) (magic >> 16), (uint8_t) (magic >> 24),
                               (uint8_t) length, (uint8_t) (length >> 8), (uint8_t) (length >> 16), (uint8_t) (length >> 24) };
    block.append (header, sizeof (header));
    block.append (xmlText.data(), xmlText.size());
    // Appends the single terminating zero byte.
    block.append ("", 1);
    return block;
}

std::string xmlOf (const juce::MemoryBlock& block)
{
    // Drops the 8-byte header and the final zero. The block must hold at least 9 bytes, or the
    // size arithmetic wraps.
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

void restore (KavrinAudioProcessor& p, const juce::MemoryBlock& block)
{
    // The size is passed as an int, the type setStateInformation takes.
    p.setStateInformation (block.getData(), (int) block.getSize());
}

uint32_t readLittleEndian (const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const uint8_t*> (block.getData()) + offset;
    // Assembles four bytes from the offset, least significant first; bytes 0x10 0x00 0x00 0x00
    // give 16.
    return (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
}
} // namespace

TEST (ProcessorState, ChunkIsTheBinaryXmlBlockOnOneLine)
{
    KavrinAudioProcessor p;
    setAll (p, valuesA());
    const auto block = save (p);

    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field excludes the 8 header bytes and the trailing zero, hence size minus 9.
    EXPECT_EQ (readLittleEndian (block, 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlOf (block);
    // The saved XML must sit on one line, with no newline or carriage return anywhere.
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    // rfind with position 0 can only match at the very start, so this is a starts-with test for
    // the declaration, one space and the root tag.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS", 0), 0u) << text;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    std::map<std::string, float> found;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        // Keyed by id, so a duplicated PARAM would collapse into one entry and fail the count of
        // 13 below.
        found[child->getStringAttribute ("id").toStdString()] = (float) child->getDoubleAttribute ("value");
    }
    ASSERT_EQ (found.size(), 13u);
    for (const auto& [id, value] : valuesA())
        EXPECT_NEAR (found.at (id), value, 1.0e-4) << id;   // plain values, not normalised
}

TEST (ProcessorState, SavingOverwritesTheDestination)
{
    KavrinAudioProcessor p;
    // A zero-filled 100000-byte destination. The length check and the smaller final size pass only
    // if saving replaces the block's contents rather than appending to them or writing over their
    // front.
    juce::MemoryBlock block (100000, true);
    p.getStateInformation (block);
    EXPECT_EQ (readLittleEndian (block, 4), block.getSize() - 9);
    EXPECT_LT (block.getSize(), 100000u);
}

TEST (ProcessorState, RoundTripRestoresAllThirteenValuesAndThePresetProperty)
{
    KavrinAudioProcessor source;
    setAll (source, valuesA());
    // A property on the tree root, which the chunk must carry beside the 13 values.
    source.apvts.state.setProperty ("voPresetFactory", 3, nullptr);
    const auto block = save (source);

    // Into another instance and back into the same one after changing everything.
    KavrinAudioProcessor other;
    setAll (other, valuesB());
    // The other instance holds valuesB, so each value read back must have come from the chunk.
    restore (other, block);
    expectAll (other, valuesA());
    EXPECT_EQ ((int) other.apvts.state.getProperty ("voPresetFactory", -1), 3);

    setAll (source, valuesB());
    // Removing the property first shows that restore brings it back, rather than an old copy
    // surviving.
    source.apvts.state.removeProperty ("voPresetFactory", nullptr);
    restore (source, block);
    expectAll (source, valuesA());
    EXPECT_EQ ((int) source.apvts.state.getProperty ("voPresetFactory", -1), 3);

    // The restored engine parameters are what the metering reads.
    EXPECT_EQ (plainValue (source, "stereo_link"), 1.0f);

    // And saving again gives the same chunk.
    EXPECT_EQ (save (source), block);
}

TEST (ProcessorState, PresetFilePropertyRoundTrips)
{
    KavrinAudioProcessor source;
    // A value with slashes and spaces must come back unchanged through the XML attribute.
    source.apvts.state.setProperty ("voPresetFile", "/tmp/some folder/My Preset.kvr", nullptr);
    const auto block = save (source);

    KavrinAudioProcessor target;
    restore (target, block);
    EXPECT_EQ (target.apvts.state.getProperty ("voPresetFile").toString(), "/tmp/some folder/My Preset.kvr");
}

TEST (ProcessorState, RootTagIsComparedWithoutLetterCase)
{
    for (const char* root : { "PARAMETERS", "parameters", "Parameters" })
    {
        KavrinAudioProcessor p;
        // Starting from -60 shows that the restore below really applied -30.
        setParameter (p, "floor_db", -60.0f);
        const auto text = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <") + root
                        + "><PARAM id=\"floor_db\" value=\"-30.0\"/></" + root + ">";
        // Only the root tag's letter case differs between the three passes; the PARAM inside stays
        // the same.
        restore (p, chunk (text));
        EXPECT_EQ (plainValue (p, "floor_db"), -30.0f) << root;
        // The tree keeps its own type, so what it saves next is the usual "PARAMETERS".
        EXPECT_EQ (p.apvts.state.getType().toString(), "PARAMETERS") << root;
    }
}

TEST (ProcessorState, CompleteRootWithoutParametersGivesTheDefaults)
{
    // An empty root, an empty root followed by a newline and spaces, and a root with only a
    // property. Each must reset all 13 parameters to their defaults even after valuesA was set.
    for (const char* text : { "<PARAMETERS/>", "<PARAMETERS></PARAMETERS>\n  ", "<PARAMETERS voPresetFactory=\"4\"/>" })
    {
        SCOPED_TRACE (text);
        KavrinAudioProcessor p;
        setAll (p, valuesA());
        restore (p, chunk (text));
        for (auto* id : parameterIds)
        {
            auto* parameter = p.apvts.getParameter (id);
            // Exact comparison of normalised values, so a default must be restored precisely, not
            // approximately.
            EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
        }
    }
}

TEST (ProcessorState, LengthFieldLargerThanTheDataIsReadToTheEnd)
{
    KavrinAudioProcessor source;
    setAll (source, valuesA());
    const auto text = xmlOf (save (source));

    // Length fields from one byte too long up to 0x7fffffff. Each must still restore valuesA from
    // the text that is actually present.
    for (int64_t length : { (int64_t) text.size() + 1, (int64_t) text.size() + 1000, (int64_t) 0x7fffffff })
    {
        KavrinAudioProcessor target;
        setAll (target, valuesB());
        restore (target, chunk (text, length));
        expectAll (target, valuesA());
    }
}

TEST (ProcessorState, DamagedChunksChangeNothing)
{
    KavrinAudioProcessor source;
    setAll (source, valuesA());
    // The angle brackets must be escaped inside the attribute, so the saved XML contains entities.
    source.apvts.state.setProperty ("voPresetFile", "/tmp/presets/Some <odd> name.kvr", nullptr);
    const auto valid = save (source);
    const auto text = xmlOf (valid);

    struct Row { std::string name; juce::MemoryBlock data; };
    std::vector<Row> rows;
    rows.push_back ({ "empty", {} });
    rows.push_back ({ "magic alone", juce::MemoryBlock (valid.getData(), 4) });
    rows.push_back ({ "header alone (8 bytes)", juce::MemoryBlock (valid.getData(), 8) });
    {
        auto wrongMagic = valid;
        // Flipping the lowest bit of the first byte yields a magic number that differs by one.
        static_cast<uint8_t*> (wrongMagic.getData())[0] ^= 0x01;
        rows.push_back ({ "wrong magic", wrongMagic });
    }
    {
        auto bigEndianMagic = valid;
        auto* bytes = static_cast<uint8_t*> (bigEndianMagic.getData());
        // Reversing the four magic bytes gives the same number read in the opposite byte order.
        std::swap (bytes[0], bytes[3]);
        std::swap (bytes[1], bytes[2]);
        rows.push_back ({ "magic in the wrong byte order", bigEndianMagic });
    }
    // The bare text, with neither the 8-byte header nor the trailing zero.
    rows.push_back ({ "plain XML without the header", juce::MemoryBlock (text.data(), text.size()) });
    rows.push_back ({ "length 0", chunk (text, 0) });
    rows.push_back ({ "length 2^31", chunk (text, 0x80000000LL) });
    rows.push_back ({ "length 2^32 - 1", chunk (text, 0xffffffffLL) });
    // A length of 3 keeps only the first three characters of the declaration.
    rows.push_back ({ "length 3 (\"<?x\")", chunk (text, 3) });
    rows.push_back ({ "garbage XML", chunk ("this is not < xml > at all &&&") });
    // The length 7 is given explicitly so that the embedded zero byte and the bytes after it stay
    // in the string.
    rows.push_back ({ "binary garbage after a valid header", chunk (std::string ("\x01\xff\xfe\x00\x80 <", 7)) });
    rows.push_back ({ "unclosed root", chunk ("<PARAMETERS><PARAM id=\"floor_db\" value=\"-30\"/>") });
    rows.push_back ({ "other root", chunk ("<FOO><PARAM id=\"floor_db\" value=\"-30\"/></FOO>") });
    // A root whose name merely begins with PARAMETERS must not be accepted.
    rows.push_back ({ "root with a longer name", chunk ("<PARAMETERSX><PARAM id=\"floor_db\" value=\"-30\"/></PARAMETERSX>") });
    rows.push_back ({ "a PARAM as root", chunk ("<PARAM id=\"floor_db\" value=\"-30\"/>") });
    rows.push_back ({ "declaration only", chunk ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") });
    rows.push_back ({ "text only", chunk ("PARAMETERS") });
    {
        // A recursive parser would run out of stack long before the end of this.
        std::string deep = "<PARAMETERS>";
        // 200,000 opening tags and then 200,000 closing tags, all inside the root.
        for (int i = 0; i < 200000; ++i)
            deep += "<a>";
        for (int i = 0; i < 200000; ++i)
            deep += "</a>";
        rows.push_back ({ "200,000 nested elements", chunk (deep + "</PARAMETERS>") });
    }
    rows.push_back ({ "a DTD", chunk ("<!DOCTYPE PARAMETERS [<!ENTITY a \"x\">]><PARAMETERS><PARAM id=\"floor_db\" value=\"-30\"/></PARAMETERS>") });
    // One unreadable value beside a valid one: the whole chunk must leave the state alone,
    // floor_db included.
    rows.push_back ({ "a value that is not a number", chunk ("<PARAMETERS><PARAM id=\"floor_db\" value=\"-30\"/><PARAM id=\"attack_ms\" value=\"nan\"/></PARAMETERS>") });

    // Every truncation of the valid chunk that cuts the XML short of its closing tag, including
    // those inside the root's start tag and its attribute, which JUCE's reader alone would take
    // for an empty root.
    const auto closing = valid.getSize() - 1 - std::strlen ("</PARAMETERS>");
    // The cut points run from 0 up to where "</PARAMETERS>" begins. Cuts below 8 bytes break the
    // header itself, and every cut keeps the original length field, which then exceeds the data.
    for (size_t size = 0; size < closing; ++size)
        rows.push_back ({ "truncated to " + std::to_string (size) + " bytes", juce::MemoryBlock (valid.getData(), size) });
    rows.push_back ({ "root start tag alone", chunk ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS") });
    rows.push_back ({ "root start tag with an attribute", chunk ("<PARAMETERS voPresetFactory=\"1\"") });
    // The attribute's closing quote is missing, so the start tag ends inside a value.
    rows.push_back ({ "root start tag with a cut attribute", chunk ("<PARAMETERS voPresetFactory=\"1") });

    // The fixed seed makes the random rows the same on every run.
    std::mt19937 random (20240611);
    for (int i = 0; i < 200; ++i)
    {
        // The sizes run from 0 to 599 bytes.
        juce::MemoryBlock bytes ((size_t) (random() % 600));
        for (size_t b = 0; b < bytes.getSize(); ++b)
            static_cast<uint8_t*> (bytes.getData())[b] = (uint8_t) random();
        // Odd rows of at least 8 bytes get a real prefix: i % 4 == 1 copies magic and length (8
        // bytes), and i % 4 == 3 copies the magic alone (4 bytes).
        if (i % 2 == 1 && bytes.getSize() >= 8)
        {
            // A valid magic number, and sometimes a plausible length, in front of the noise.
            std::memcpy (bytes.getData(), valid.getData(), i % 4 == 1 ? 8 : 4);
        }
        rows.push_back ({ "random bytes #" + std::to_string (i), bytes });
    }

    KavrinAudioProcessor p;
    setAll (p, valuesB());
    // A state far from valuesA, so even a partial application of the valid chunk's values would
    // change the snapshot.
    p.apvts.state.setProperty ("voPresetFactory", 5, nullptr);
    const auto before = snapshot (p);

    // The same processor is reused for every row. Once one row changed the state, every later row
    // would fail too, so ASSERT stops at the first and names it.
    for (const auto& row : rows)
    {
        restore (p, row.data);
        ASSERT_TRUE (snapshot (p) == before) << row.name;
    }

    // A null pointer with any size is ignored too.
    p.setStateInformation (nullptr, 100);
    // A real pointer with zero and then negative sizes must also leave everything as it was.
    p.setStateInformation (valid.getData(), 0);
    p.setStateInformation (valid.getData(), -5);
    EXPECT_TRUE (snapshot (p) == before);
}

TEST (ProcessorState, UnknownParametersAndOutOfRangeValuesEndInRange)
{
    struct Row { std::string params; std::map<std::string, float> expected; };
    // Expected results: an unknown id is skipped while its neighbour still applies; out-of-range
    // values end at an edge of the range, for example 999 for floor_db gives -20 and -46 gives
    // -50; text that is no number gives the 0.5 default for hold_time_sec. The last row, with a
    // PARAM lacking an id, another tag and a PARAM lacking a value, is checked only for range.
    const Row rows[] = {
        { "<PARAM id=\"no_such_parameter\" value=\"5\"/><PARAM id=\"floor_db\" value=\"-40\"/>", { { "floor_db", -40.0f } } },
        { "<PARAM id=\"floor_db\" value=\"999\"/><PARAM id=\"ceil_db\" value=\"-50\"/>", { { "floor_db", -20.0f }, { "ceil_db", 0.0f } } },
        { "<PARAM id=\"floor_db\" value=\"-46\"/><PARAM id=\"ceil_db\" value=\"4.4\"/>", { { "floor_db", -50.0f }, { "ceil_db", 3.0f } } },
        { "<PARAM id=\"attack_ms\" value=\"1e30\"/><PARAM id=\"release_ms\" value=\"-1e30\"/>", { { "attack_ms", 500.0f }, { "release_ms", 50.0f } } },
        { "<PARAM id=\"display_mode\" value=\"17\"/><PARAM id=\"loudness_target\" value=\"-3\"/>", { { "display_mode", 3.0f }, { "loudness_target", 0.0f } } },
        { "<PARAM id=\"stereo_link\" value=\"42\"/><PARAM id=\"show_grid\" value=\"-1\"/>", { { "stereo_link", 1.0f }, { "show_grid", 0.0f } } },
        { "<PARAM id=\"hold_time_sec\" value=\"not a number\"/>", { { "hold_time_sec", 0.5f } } },
        { "<PARAM value=\"3\"/><OTHER id=\"x\"/><PARAM id=\"window_sec\"/>", {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.params);
        KavrinAudioProcessor p;
        // Prepared before the restore, so the blocks below meter with the restored values.
        p.prepareToPlay (48000.0, 512);
        restore (p, chunk ("<PARAMETERS>" + row.params + "</PARAMETERS>"));

        for (const auto& [id, value] : row.expected)
            EXPECT_NEAR (plainValue (p, id.c_str()), value, 1.0e-4) << id;

        // Every parameter ends up a legal, finite value of its range.
        for (auto* id : parameterIds)
        {
            auto* parameter = p.apvts.getParameter (id);
            const auto normalised = parameter->getValue();
            // Each normalised value must be finite and lie between 0 and 1 inclusive.
            EXPECT_TRUE (std::isfinite (normalised)) << id;
            EXPECT_GE (normalised, 0.0f) << id;
            EXPECT_LE (normalised, 1.0f) << id;
        }

        // And the metering still runs on finite numbers.
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        buffer.setSample (0, 10, 0.5f);
        juce::MidiBuffer midi;
        // Three blocks with a single sample of 0.5, then three history points are read back and
        // checked.
        for (int block = 0; block < 3; ++block)
            p.processBlock (buffer, midi);
        juce::Array<float> left, right;
        p.getDisplayHistory (3, left, right);
        for (auto v : left)
            EXPECT_TRUE (std::isfinite (v));
        EXPECT_TRUE (std::isfinite (p.peakHoldDisplayL.load()));
    }
}

TEST (ProcessorState, NonFiniteValuesInAChunkDoNotPoisonTheMetering)
{
    // "1e999" is too large for a float or double and overflows to infinity, joining the other
    // non-finite spellings.
    for (const char* text : { "nan", "NaN", "inf", "-inf", "1e999" })
    {
        SCOPED_TRACE (text);
        KavrinAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        // The three timing parameters receive the same non-finite text.
        restore (p, chunk (std::string ("<PARAMETERS><PARAM id=\"attack_ms\" value=\"") + text
                           + "\"/><PARAM id=\"release_ms\" value=\"" + text
                           + "\"/><PARAM id=\"hold_time_sec\" value=\"" + text + "\"/></PARAMETERS>"));

        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 512; ++i)
        {
            // The left channel alternates between +0.5 and -0.5, while the right channel holds
            // 0.25 throughout.
            buffer.setSample (0, i, i % 2 == 0 ? 0.5f : -0.5f);
            buffer.setSample (1, i, 0.25f);
        }
        juce::MidiBuffer midi;
        for (int block = 0; block < 3; ++block)
            p.processBlock (buffer, midi);

        // The history is checked in both modes 1 and 2, each set through display_mode before
        // reading.
        for (int mode : { 1, 2 })
        {
            setParameter (p, "display_mode", (float) mode);
            juce::Array<float> left, right;
            p.getDisplayHistory (3, left, right);
            for (int i = 0; i < left.size(); ++i)
            {
                EXPECT_TRUE (std::isfinite (left[i])) << "mode " << mode << " point " << i;
                EXPECT_TRUE (std::isfinite (right[i])) << "mode " << mode << " point " << i;
            }
        }
        EXPECT_TRUE (std::isfinite (p.peakHoldDisplayL.load()));
        EXPECT_TRUE (std::isfinite (p.peakHoldDisplayR.load()));
    }
}
