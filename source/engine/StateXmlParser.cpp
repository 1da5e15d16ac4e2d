#include "engine/StateXmlParser.h"

#include <expat.h>

#include <cstring>
#include <memory>
#include <vector>

namespace kavrin
{
namespace
{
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
            element.setProperty (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]), nullptr);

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

    if (XML_Parse (parser.get(), text, (int) numBytes, XML_TRUE) != XML_STATUS_OK || builder.refused)
        return {};

    return builder.root;
}
} // namespace kavrin
