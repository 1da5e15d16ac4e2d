#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/FactoryPresets.h"
#include "engine/StateXmlParser.h"

namespace kavrin
{
/** Extension of a preset file, with its dot. */
inline const char* const presetFileExtension = ".kvr";

/** Largest preset file that is read at all; a real one is about 1.2 kB. */
constexpr juce::int64 maxPresetFileBytes = (juce::int64) maxStateXmlBytes;

/** Deepest element nesting read from a preset file, the root counting as 1; a real one has 2. */
constexpr int maxPresetXmlDepth = maxStateXmlDepth;

//==============================================================================
// User preset files.

/** Writes a copy of the tree, without the two preset-tracking properties, to the file as XML
    (CR LF line ends, through a temporary file). False when it could not be written; the target
    is then left as it was. */
bool writeStateToFile (juce::AudioProcessorValueTreeState& tree, const juce::File& file);

/** Replaces the tree with the file's tree and names the file in it ("voPresetFile", without
    "voPresetFactory"). False, with nothing changed, for a missing, unreadable, oversized or
    too deeply nested file, a text that is not XML, a DTD, a root element other than "PARAMETERS"
    (letter case ignored; the tree keeps that type) or a "value" that reads as not-a-number. */
bool loadStateFromFile (juce::AudioProcessorValueTreeState& tree, const juce::File& file);

/** The parameter tree that a parsed state (StateXmlParser) describes, with the type "PARAMETERS"
    whatever the root's letter case; an invalid tree for another root or a "value" that reads as
    not-a-number. Of several children with the same "id" only the last is kept (the one the
    parameter takes its value from), every "value" is kept as a text that reads without undefined
    behaviour, and "voPresetFactory" becomes an integer. Shared by the preset files and the host
    state. */
juce::ValueTree parameterTreeFromState (const juce::ValueTree& parsed);

/** Replaces the tree's state with newState (from parameterTreeFromState). A parameter that the
    state does not name, or names without a "value", takes its default as on any replacement, and
    that default is written into the new state, so what is restored is what is saved next. */
void replaceParameterState (juce::AudioProcessorValueTreeState& tree, juce::ValueTree newState);

/** A number as JUCE reads it from text (its numeric prefix, or 0; "nan" and "inf" included),
    without undefined behaviour for any exponent. */
double readNumber (const juce::String& text);

/** The file named by "voPresetFile" on the tree's root; the empty file when the property is
    absent, empty or not an absolute path. */
juce::File getPresetFileFromState (juce::AudioProcessorValueTreeState& tree);

/** Sets "voPresetFile" to the file's full path and removes "voPresetFactory". */
void setPresetFileInState (juce::AudioProcessorValueTreeState& tree, const juce::File& file);

//==============================================================================
// Change detection.

/** True when every compared parameter of the tree's processor matches values: parameters named
    in values are compared with the value snapped to their range and step; the others with their
    default when compareMissingWithDefault, else not at all. Normalised tolerance 1e-4. */
bool stateMatchesValues (juce::AudioProcessorValueTreeState& tree,
                         const ParameterValueMap& values,
                         bool compareMissingWithDefault);

//==============================================================================
// Helpers shared by the preset manager and the functions above.

/** Reads a preset file with StateXmlParser: an invalid tree for a missing or unreadable file,
    one larger than maxPresetFileBytes, or a text the parser refuses. */
juce::ValueTree readPresetState (const juce::File& file);

/** The file of the user preset of that name in the folder: folder/name.kvr. The empty file when
    the name is empty or the result would not be a direct child of the folder. */
juce::File getUserPresetFile (const juce::File& folder, const juce::String& name);

/** Names (file names without extension) of the folder's "*.kvr" files, sorted ignoring case. */
juce::StringArray findUserPresetNames (const juce::File& folder);
} // namespace kavrin
