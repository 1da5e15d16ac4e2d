#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace kavrin
{
/** Largest XML text read at all; a real preset file is about 1.2 kB. */
constexpr size_t maxStateXmlBytes = 1 << 20;
/** Deepest element nesting read, the root counting as 1; a real document has 2. */
constexpr int maxStateXmlDepth = 32;
/** Most elements read in one document; a real one has 14. */
constexpr int maxStateXmlElements = 4096;

/** Reads XML text that comes from outside the plug-in (a host state chunk, a preset file) into a
    juce::ValueTree, with libexpat doing the parsing: it checks UTF-8 and well-formedness, refuses
    duplicate attributes and never loads external entities.

    Every element becomes a tree of the element's name with its attributes as string properties;
    text, CDATA, comments and processing instructions are dropped. A document type declaration,
    text that is not complete well-formed UTF-8 XML, or a text beyond the limits gives an invalid
    tree. A zero byte ends the text, as it ends a juce::String.

    Pure function of its input; safe on any thread. */
class StateXmlParser
{
public:
    struct Limits
    {
        size_t maxBytes = maxStateXmlBytes;
        int maxDepth = maxStateXmlDepth;
        int maxElements = maxStateXmlElements;
    };

    /** The tree of the document, or an invalid tree. */
    static juce::ValueTree parse (const void* utf8, size_t numBytes, const Limits& limits);
    static juce::ValueTree parse (const void* utf8, size_t numBytes);

private:
    StateXmlParser() = delete;
};
} // namespace kavrin
