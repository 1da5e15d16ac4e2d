#include "engine/PresetFile.h"

#include <cmath>
#include <string>

namespace kavrin
{
namespace
{
const juce::Identifier& valuePropertyId()
{
    static const juce::Identifier id ("value");
    return id;
}

//==============================================================================
/** A strict reader of the few XML forms a preset file uses. It accepts only what it can follow
    exactly as juce::XmlDocument will (elements with quoted attributes, text, comments,
    processing instructions and CDATA) and refuses everything else, so that an accepted text
    cannot make the recursive parser go deeper than the depth counted here. */
class PresetXmlChecker
{
public:
    PresetXmlChecker (const std::string& textToCheck, int maximumDepth)
        : text (textToCheck), maxDepth (maximumDepth)
    {
    }

    bool check()
    {
        bool rootSeen = false;

        for (;;)
        {
            skipWhitespace();

            if (pos >= text.size())
                return rootSeen;

            if (text[pos] != '<')
                return false; // text outside the root element

            if (const auto markup = skipMarkup (false); markup != Markup::none)
            {
                if (markup == Markup::unterminated)
                    return false;
                continue;
            }

            if (rootSeen)
                return true; // the parser stops reading after the root element

            if (! readElement())
                return false;

            rootSeen = true;
        }
    }

private:
    static bool isWhitespace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    static bool isNameChar (char c) noexcept
    {
        const auto u = (unsigned char) c;
        // ASCII letters, digits, '_', '-', ':' and '.', as juce::XmlDocument's table; other
        // bytes are refused even where the parser would take them.
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '_' || u == '-' || u == ':' || u == '.';
    }

    bool startsWith (const char* s) const
    {
        return text.compare (pos, std::char_traits<char>::length (s), s) == 0;
    }

    bool skipPast (const char* terminator, size_t prefixLength)
    {
        const auto found = text.find (terminator, pos + prefixLength);

        if (found == std::string::npos)
            return false;

        pos = found + std::char_traits<char>::length (terminator);
        return true;
    }

    enum class Markup { none, skipped, unterminated };

    /** At a '<': skips a comment, a processing instruction or, inside an element, a CDATA
        section. */
    Markup skipMarkup (bool insideElement)
    {
        struct Form { const char* open; const char* close; bool onlyInsideElement; };
        static constexpr Form forms[] { { "<!--", "-->", false }, { "<?", "?>", false },
                                        { "<![CDATA[", "]]>", true } };

        for (const auto& form : forms)
            if ((insideElement || ! form.onlyInsideElement) && startsWith (form.open))
                return skipPast (form.close, std::char_traits<char>::length (form.open)) ? Markup::skipped
                                                                                          : Markup::unterminated;
        return Markup::none;
    }

    void skipWhitespace()
    {
        while (pos < text.size() && isWhitespace (text[pos]))
            ++pos;
    }

    bool readName()
    {
        const auto start = pos;

        while (pos < text.size() && isNameChar (text[pos]))
            ++pos;

        return pos > start;
    }

    /** At '<' of a start tag: reads the element with everything inside it. */
    bool readElement()
    {
        int depth = 0;

        for (;;)
        {
            // pos is at the '<' of a start tag
            ++pos;

            if (! readName())
                return false;

            bool empty = false;

            for (;;)
            {
                const auto hadSpace = pos < text.size() && isWhitespace (text[pos]);
                skipWhitespace();

                if (pos >= text.size())
                    return false;

                if (startsWith ("/>"))
                {
                    pos += 2;
                    empty = true;
                    break;
                }

                if (text[pos] == '>')
                {
                    ++pos;
                    break;
                }

                if (! hadSpace || ! readName())
                    return false;

                skipWhitespace();

                if (pos >= text.size() || text[pos] != '=')
                    return false;

                ++pos;
                skipWhitespace();

                if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
                    return false;

                const auto closing = text.find (text[pos], pos + 1);

                if (closing == std::string::npos)
                    return false;

                pos = closing + 1;
            }

            if (! empty && ++depth > maxDepth)
                return false;

            // content, until the next start tag or until the element that is open is closed
            for (;;)
            {
                if (depth == 0)
                    return true;

                const auto next = text.find ('<', pos);

                if (next == std::string::npos)
                    return false; // unmatched tags

                pos = next;

                if (const auto markup = skipMarkup (true); markup != Markup::none)
                {
                    if (markup == Markup::unterminated)
                        return false;
                    continue;
                }

                if (startsWith ("</"))
                {
                    pos += 2;

                    if (! readName())
                        return false;

                    skipWhitespace();

                    if (pos >= text.size() || text[pos] != '>')
                        return false;

                    ++pos;
                    --depth;
                    continue;
                }

                break; // another start tag: read it in the outer loop
            }
        }
    }

    const std::string& text;
    const int maxDepth;
    size_t pos = 0;
};

void removeTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}
} // namespace

//==============================================================================
bool isSafePresetXmlText (const juce::String& text, int maxDepth)
{
    const auto utf8 = text.toStdString();
    return PresetXmlChecker (utf8, maxDepth).check();
}

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() > maxPresetFileBytes)
        return {};

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) (maxPresetFileBytes + 1));

    if ((juce::int64) data.getSize() > maxPresetFileBytes || in.getStatus().failed())
        return {};

    const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());

    if (! isSafePresetXmlText (text))
        return {};

    return juce::parseXML (text);
}

juce::File getUserPresetFile (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || folder == juce::File() || name.containsChar (juce::File::getSeparatorChar()))
        return {};

    const auto fileName = name + presetFileExtension;
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);

    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};

    return file;
}

juce::StringArray findUserPresetNames (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false,
                                                   juce::String ("*") + presetFileExtension,
                                                   juce::File::FollowSymlinks::yes))
        names.add (file.getFileNameWithoutExtension());

    names.sort (true);
    return names;
}

//==============================================================================
bool writeStateToFile (juce::AudioProcessorValueTreeState& tree, const juce::File& file)
{
    auto state = tree.copyState();
    state.removeProperty (presetFactoryPropertyId(), nullptr);
    state.removeProperty (presetFilePropertyId(), nullptr);

    const auto xml = state.createXml();

    if (xml == nullptr)
        return false;

    // As XmlElement::writeTo (File) does, but with a temporary file of our own naming: JUCE's
    // would be named after the target ("~name_temp1234.kvr"), which for a preset name beginning
    // with "~" resolves outside the folder, and it would carry the preset extension meanwhile.
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        return false;

    juce::TemporaryFile temporary (file, folder.getNonexistentChildFile (".kavrin-preset-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), ".tmp", false));

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        xml->writeTo (out, juce::XmlElement::TextFormat());
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::ValueTree parameterTreeFromXml (juce::XmlElement& xml)
{
    // Only a tree of the state's own type; anything else would change the tree's type and make
    // every later restore be ignored.
    static const juce::Identifier stateType ("PARAMETERS");

    if (! xml.hasTagName (stateType.toString()))
        return {};

    removeTextElements (xml);
    auto newState = juce::ValueTree::fromXml (xml);

    if (! newState.isValid())
        return {};

    // A value that reads as not-a-number would pass into the parameters unclamped. The state
    // replacement takes a value from any child by its "id", whatever the child's type.
    for (const auto& child : newState)
        if (std::isnan ((float) child.getProperty (valuePropertyId(), 0.0f)))
            return {};

    if (newState.getType() != stateType) // "parameters" in another letter case
    {
        juce::ValueTree renamed (stateType);
        renamed.copyPropertiesAndChildrenFrom (newState, nullptr);
        newState = renamed;
    }

    return newState;
}

bool loadStateFromFile (juce::AudioProcessorValueTreeState& tree, const juce::File& file)
{
    const auto xml = readPresetXml (file);

    if (xml == nullptr)
        return false;

    const auto newState = parameterTreeFromXml (*xml);

    if (! newState.isValid())
        return false;

    tree.replaceState (newState);
    setPresetFileInState (tree, file);
    return true;
}

juce::File getPresetFileFromState (juce::AudioProcessorValueTreeState& tree)
{
    const auto text = tree.state.getProperty (presetFilePropertyId()).toString();

    if (text.isEmpty() || ! juce::File::isAbsolutePath (text))
        return {};

    return juce::File (text);
}

void setPresetFileInState (juce::AudioProcessorValueTreeState& tree, const juce::File& file)
{
    tree.state.setProperty (presetFilePropertyId(), file.getFullPathName(), nullptr);
    tree.state.removeProperty (presetFactoryPropertyId(), nullptr);
}

//==============================================================================
bool stateMatchesValues (juce::AudioProcessorValueTreeState& tree,
                         const ParameterValueMap& values,
                         bool compareMissingWithDefault)
{
    constexpr auto tolerance = 1.0e-4f;

    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        float expected = 0.0f;

        if (const auto found = values.find (ranged->paramID); found != values.end())
            expected = ranged->convertTo0to1 (ranged->convertFrom0to1 (ranged->convertTo0to1 (found->second)));
        else if (compareMissingWithDefault)
            expected = ranged->getDefaultValue();
        else
            continue;

        // A difference that is not a number counts as a match, as does one of exactly 1e-4.
        if (std::abs (ranged->getValue() - expected) > tolerance)
            return false;
    }

    return true;
}
} // namespace kavrin
