/*
 * Implements the info command. It reads the module's factory directly, then loads the bundle
 * through PluginLoader and creates one instance at 48000 Hz with 512-sample blocks. Each describe
 * helper turns one aspect of the instance into a JSON value, and runInfo assembles them into one
 * object printed on stdout.
 */
#include "InfoCommand.h"

#include "FactoryReader.h"
#include "HostOutput.h"
#include "PluginLoader.h"
#include "ProgramListReader.h"

namespace kavrinhost
{
namespace
{
// Upper bound passed to every parameter name and text query.
constexpr int maxTextLength = 1024;

juce::var describePlugin (const juce::PluginDescription& d)
{
    auto object = makeObject();
    object->setProperty ("name", d.name);
    object->setProperty ("descriptiveName", d.descriptiveName);
    object->setProperty ("vendor", d.manufacturerName);
    object->setProperty ("version", d.version);
    object->setProperty ("category", d.category);
    object->setProperty ("format", d.pluginFormatName);
    // Eight hex digits with leading zeros, e.g. 0x1a2b gives "00001a2b".
    object->setProperty ("uniqueId", juce::String::toHexString (d.uniqueId).paddedLeft ('0', 8));
    object->setProperty ("deprecatedUid", juce::String::toHexString (d.deprecatedUid).paddedLeft ('0', 8));
    object->setProperty ("identifier", d.createIdentifierString());
    object->setProperty ("isInstrument", d.isInstrument);
    object->setProperty ("numInputChannels", d.numInputChannels);
    object->setProperty ("numOutputChannels", d.numOutputChannels);
    return object.get();
}

// Only JUCE's hosted parameter wrappers carry the host-side id; any other parameter type yields an
// empty string.
juce::String hostParameterId (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return {};
}

juce::var describeParameter (const juce::AudioProcessorParameter& parameter)
{
    const auto defaultValue = parameter.getDefaultValue();

    auto object = makeObject();
    object->setProperty ("index", parameter.getParameterIndex());
    object->setProperty ("id", hostParameterId (parameter));
    object->setProperty ("name", parameter.getName (maxTextLength));
    object->setProperty ("label", parameter.getLabel());
    object->setProperty ("default", defaultValue);
    // The plug-in formats the default and the normalised ends 0 and 1, which shows its display
    // range without changing any value.
    object->setProperty ("defaultText", parameter.getText (defaultValue, maxTextLength));
    object->setProperty ("value", parameter.getValue());
    object->setProperty ("valueText", parameter.getCurrentValueAsText());
    object->setProperty ("minText", parameter.getText (0.0f, maxTextLength));
    object->setProperty ("maxText", parameter.getText (1.0f, maxTextLength));
    object->setProperty ("numSteps", parameter.getNumSteps());
    object->setProperty ("isDiscrete", parameter.isDiscrete());
    object->setProperty ("isBoolean", parameter.isBoolean());
    object->setProperty ("isAutomatable", parameter.isAutomatable());
    return object.get();
}

juce::var describeParameters (const juce::AudioPluginInstance& instance)
{
    juce::Array<juce::var> list;
    for (const auto* parameter : instance.getParameters())
        list.add (describeParameter (*parameter));
    return list;
}

juce::var describeBuses (const juce::AudioProcessor& processor, bool isInput)
{
    juce::Array<juce::var> list;
    for (int i = 0; i < processor.getBusCount (isInput); ++i)
    {
        // Not null, since the index stays below getBusCount.
        const auto* bus = processor.getBus (isInput, i);
        auto object = makeObject();
        object->setProperty ("name", bus->getName());
        object->setProperty ("layout", bus->getCurrentLayout().getDescription());
        object->setProperty ("channels", bus->getNumberOfChannels());
        object->setProperty ("enabled", bus->isEnabled());
        object->setProperty ("enabledByDefault", bus->isEnabledByDefault());
        list.add (object.get());
    }
    return list;
}

juce::var describePrograms (juce::AudioPluginInstance& processor)
{
    juce::Array<juce::var> names;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        names.add (processor.getProgramName (i));

    auto object = makeObject();
    // Count and names come from JUCE's program interface; the VST3 program lists are read
    // separately from the same instance.
    object->setProperty ("count", processor.getNumPrograms());
    object->setProperty ("current", processor.getCurrentProgram());
    object->setProperty ("names", names);
    object->setProperty ("vst3ProgramLists", readProgramLists (processor));
    return object.get();
}
} // namespace

int runInfo (const juce::File& bundle)
{
    // The factory is read before JUCE loads the module, so each sees it freshly entered.
    const auto factory = readFactory (bundle);

    // The loader is declared before the instance, so its format manager outlives it, as
    // PluginLoader requires.
    PluginLoader loader (bundle);
    // Fixed rate and block size, since info takes no options.
    auto instance = loader.createInstance (48000.0, 512);

    auto buses = makeObject();
    buses->setProperty ("inputs", describeBuses (*instance, true));
    buses->setProperty ("outputs", describeBuses (*instance, false));

    auto result = makeObject();
    result->setProperty ("bundle", bundle.getFullPathName());
    result->setProperty ("description", describePlugin (loader.getDescription()));
    result->setProperty ("factory", factory);
    result->setProperty ("name", instance->getName());
    result->setProperty ("parameters", describeParameters (*instance));
    result->setProperty ("buses", buses.get());
    result->setProperty ("latencySamples", instance->getLatencySamples());
    result->setProperty ("tailSeconds", instance->getTailLengthSeconds());
    result->setProperty ("acceptsMidi", instance->acceptsMidi());
    result->setProperty ("producesMidi", instance->producesMidi());
    result->setProperty ("hasEditor", instance->hasEditor());
    result->setProperty ("programs", describePrograms (*instance));
    printJson (result.get());
    // Always succeeds once output is printed; every failure above arrives as a thrown HostError.
    return exitSuccess;
}
} // namespace kavrinhost
