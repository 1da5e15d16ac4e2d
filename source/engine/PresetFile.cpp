#include "engine/PresetFile.h"

#include <cmath>
#include <set>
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

const juce::Identifier& idPropertyId()
{
    static const juce::Identifier id ("id");
    return id;
}

/** The text with every run of exponent digits ("e", an optional sign, digits) cut to at most nine
    significant digits. JUCE's number reader accumulates the exponent in an int, which a longer
    run overflows; nine nines still mean an infinite or zero result for any text of legal size. */
juce::String boundExponents (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    std::string bounded;
    size_t copied = 0;

    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] != 'e' && utf8[i] != 'E')
            continue;

        auto start = i + 1;
        if (start < utf8.size() && (utf8[start] == '+' || utf8[start] == '-'))
            ++start;

        auto end = start;
        while (end < utf8.size() && utf8[end] >= '0' && utf8[end] <= '9')
            ++end;

        auto significant = start;
        while (significant < end && utf8[significant] == '0')
            ++significant;

        if (end - significant > 9)
        {
            bounded.append (utf8, copied, start - copied);
            bounded += "999999999";
            copied = end;
        }

        i = end > i ? end - 1 : i;
    }

    if (copied == 0)
        return text;

    bounded.append (utf8, copied, std::string::npos);
    return juce::String::fromUTF8 (bounded.data(), (int) bounded.size());
}

/** An integer as JUCE's String::getIntValue reads it, with its wrap-around kept but without the
    signed overflow it has for the most negative value. */
int readInteger (const juce::String& text)
{
    auto t = text.trimStart();
    const auto negative = t.startsWithChar ('-');
    juce::uint32 v = 0;

    for (auto p = t.getCharPointer() + (negative ? 1 : 0); *p >= '0' && *p <= '9'; ++p)
        v = v * 10u + (juce::uint32) (*p - '0');

    return (int) (negative ? 0u - v : v);
}
} // namespace

//==============================================================================
double readNumber (const juce::String& text)
{
    return boundExponents (text).getDoubleValue();
}

juce::ValueTree readPresetState (const juce::File& file)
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

    return StateXmlParser::parse (data.getData(), data.getSize());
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

juce::ValueTree parameterTreeFromState (const juce::ValueTree& parsed)
{
    // Only a tree of the state's own type; anything else would change the tree's type and make
    // every later restore be ignored.
    static const juce::Identifier stateType ("PARAMETERS");

    if (! parsed.isValid() || ! parsed.getType().toString().equalsIgnoreCase (stateType.toString()))
        return {};

    juce::ValueTree newState (stateType);
    newState.copyPropertiesFrom (parsed, nullptr);

    if (newState.hasProperty (presetFactoryPropertyId()))
        newState.setProperty (presetFactoryPropertyId(), readInteger (newState[presetFactoryPropertyId()].toString()), nullptr);

    std::set<juce::String> ids;

    // From the last child back: a parameter takes its value from the last child naming it, and
    // the earlier ones would be saved back unchanged beside it.
    for (auto i = parsed.getNumChildren(); --i >= 0;)
    {
        auto child = parsed.getChild (i).createCopy();

        if (child.hasProperty (valuePropertyId()))
        {
            const auto text = boundExponents (child[valuePropertyId()].toString());

            // A value that reads as not-a-number would pass into the parameters unclamped. The
            // state replacement takes a value from any child by its "id", whatever its type.
            if (std::isnan (text.getDoubleValue()))
                return {};

            child.setProperty (valuePropertyId(), text, nullptr);
        }

        if (child.hasProperty (idPropertyId()) && ! ids.insert (child[idPropertyId()].toString()).second)
            continue;

        newState.addChild (child, 0, nullptr);
    }

    return newState;
}

void replaceParameterState (juce::AudioProcessorValueTreeState& tree, juce::ValueTree newState)
{
    static const juce::Identifier parameterType ("PARAM");

    // A parameter that the state does not name, or names without a value, takes its default, as
    // on any state replacement; the default is written into the state so that the next save
    // holds the value the parameter has.
    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        auto child = newState.getChildWithProperty (idPropertyId(), ranged->paramID);

        if (! child.isValid())
        {
            child = juce::ValueTree (parameterType);
            child.setProperty (idPropertyId(), ranged->paramID, nullptr);
            newState.appendChild (child, nullptr);
        }

        if (! child.hasProperty (valuePropertyId()))
            child.setProperty (valuePropertyId(), ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
    }

    tree.replaceState (newState);
}

bool loadStateFromFile (juce::AudioProcessorValueTreeState& tree, const juce::File& file)
{
    const auto newState = parameterTreeFromState (readPresetState (file));

    if (! newState.isValid())
        return false;

    replaceParameterState (tree, newState);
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
