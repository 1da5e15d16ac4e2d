#include "engine/StateXmlParser.h"

#include <expat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kavrin
{
namespace
{
// JUCE's XML writer turns control characters (and U+FFFE, U+FFFF) into character references that
// XML 1.0 forbids, so a state saved while the preset path held one would be refused. Such
// references are read as stand-ins from a private-use plane and put back in the attribute values.
constexpr uint32_t standInBase = 0xF0000;

bool isForbiddenReference (uint32_t c) noexcept
{
    return (c >= 1 && c < 0x20 && c != 0x09 && c != 0x0a && c != 0x0d) || c == 0xfffe || c == 0xffff;
}

/** The code point of the character reference at text[i] ("&#N;" or "&#xN;"), its length in
    length; 0 when there is none. */
uint32_t readReference (const char* text, size_t size, size_t i, size_t& length) noexcept
{
    if (i + 3 >= size || text[i] != '&' || text[i + 1] != '#')
        return 0;

    const bool hex = text[i + 2] == 'x';
    size_t j = i + (hex ? 3 : 2);
    uint32_t value = 0;
    int digits = 0;

    for (; j < size && text[j] != ';'; ++j, ++digits)
    {
        const auto d = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[j]);

        if (d < 0 || (! hex && d > 9) || digits >= 8)
            return 0;

        value = value * (hex ? 16u : 10u) + (uint32_t) d;
    }

    if (j >= size || digits == 0)
        return 0;

    length = j + 1 - i;
    return value;
}

/** The text with every forbidden reference swapped for its stand-in; empty when none needs it. */
std::string withStandIns (const char* text, size_t size)
{
    std::string out;

    for (size_t i = 0; i < size;)
    {
        size_t length = 0;
        const auto c = text[i] == '&' ? readReference (text, size, i, length) : 0;

        if (! isForbiddenReference (c))
        {
            if (! out.empty())
                out += text[i];
            ++i;
            continue;
        }

        if (out.empty())
            out.assign (text, i);

        out += "&#x" + juce::String::toHexString ((int) (standInBase + (c & 0xff))).toStdString() + ";";
        i += length;
    }

    return out;
}

juce::String withoutStandIns (const juce::String& value)
{
    juce::String out;
    out.preallocateBytes (value.getNumBytesAsUTF8());

    for (auto p = value.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (uint32_t) p.getAndAdvance();
        const auto low = c & 0xffu;
        const auto original = (c & ~0xffu) == standInBase ? (low >= 0xfe ? 0xff00u | low : low) : c;
        out += (juce::juce_wchar) (isForbiddenReference (original) ? original : c);
    }

    return out;
}

/** The events of one document, turned into a tree. */
struct TreeBuilder
{
    TreeBuilder (XML_Parser p, const StateXmlParser::Limits& l) : parser (p), limits (l) {}

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = *static_cast<TreeBuilder*> (userData);

        if ((int) self.open.size() >= self.limits.maxDepth || ++self.numElements > self.limits.maxElements)
        {
            self.refuse();
            return;
        }

        juce::ValueTree element { juce::Identifier (juce::String::fromUTF8 (name)) };

        // expat has already refused a repeated attribute name.
        for (auto** a = attributes; *a != nullptr; a += 2)
        {
            auto value = juce::String::fromUTF8 (a[1]);
            element.setProperty (juce::Identifier (juce::String::fromUTF8 (a[0])),
                                 self.hasStandIns ? withoutStandIns (value) : value, nullptr);
        }

        self.open.push_back (std::move (element));
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& self = *static_cast<TreeBuilder*> (userData);
        auto element = std::move (self.open.back());
        self.open.pop_back();

        if (self.open.empty())
            self.root = std::move (element);
        else
            self.open.back().appendChild (element, nullptr);
    }

    // A DTD could declare entities; no document of ours has one.
    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (userData)->refuse();
    }

    XML_Parser parser;
    const StateXmlParser::Limits& limits;
    std::vector<juce::ValueTree> open;
    juce::ValueTree root;
    int numElements = 0;
    bool refused = false;
    bool hasStandIns = false;
};

struct ParserDeleter
{
    void operator() (XML_Parser p) const noexcept { XML_ParserFree (p); }
};
} // namespace

juce::ValueTree StateXmlParser::parse (const void* utf8, size_t numBytes)
{
    return parse (utf8, numBytes, Limits());
}

juce::ValueTree StateXmlParser::parse (const void* utf8, size_t numBytes, const Limits& limits)
{
    if (utf8 == nullptr)
        return {};

    const auto* text = static_cast<const char*> (utf8);

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = (size_t) (zero - text);

    if (numBytes == 0 || numBytes > limits.maxBytes)
        return {};

    // UTF-8 whatever the declaration says, as the plug-in has always written and read it.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return {};

    TreeBuilder builder (parser.get(), limits);
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), TreeBuilder::startElement, TreeBuilder::endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), TreeBuilder::startDoctype);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    const auto standIns = withStandIns (text, numBytes);
    builder.hasStandIns = ! standIns.empty();

    if (builder.hasStandIns)
    {
        text = standIns.data();
        numBytes = standIns.size();
    }

    if (XML_Parse (parser.get(), text, (int) numBytes, XML_TRUE) != XML_STATUS_OK || builder.refused)
        return {};

    return builder.root;
}
} // namespace kavrin
