#include "StateCommand.h"

#include "HostError.h"
#include "HostOutput.h"
#include "PluginLoader.h"

namespace kavrinhost
{
namespace
{
constexpr double stateRate = 48000.0;
constexpr int stateBlock = 256;
constexpr int maxTextLength = 256;

/** A normalised value well away from the default, so that a lost value cannot pass unnoticed. */
float valueAwayFromDefault (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getDefaultValue() < 0.5f ? 0.8f : 0.2f;
}

bool isHostBypass (const juce::AudioPluginInstance& instance, const juce::AudioProcessorParameter& parameter)
{
    return instance.getBypassParameter() == &parameter;
}

/** Runs a few blocks, as a host does between edits and saving, so that the changes reach the
    audio side of the plug-in as well. */
void runSomeBlocks (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (stateRate, stateBlock);
    juce::AudioBuffer<float> buffer (juce::jmax (1, instance.getTotalNumInputChannels(),
                                                  instance.getTotalNumOutputChannels()), stateBlock);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
    {
        buffer.clear();
        instance.processBlock (buffer, midi);
    }
    instance.releaseResources();
}

juce::String getDefaultText (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getText (parameter.getDefaultValue(), maxTextLength);
}

/** Moves every parameter but the host bypass; returns how many now show another value than
    their default. */
int changeParameters (juce::AudioPluginInstance& instance)
{
    int changed = 0;
    for (auto* parameter : instance.getParameters())
    {
        if (isHostBypass (instance, *parameter))
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (valueAwayFromDefault (*parameter));
        parameter->endChangeGesture();
        if (parameter->getCurrentValueAsText() != getDefaultText (*parameter))
            ++changed;
    }
    return changed;
}

juce::var compareParameters (const juce::AudioPluginInstance& saved, const juce::AudioPluginInstance& restored,
                             juce::StringArray& lost)
{
    juce::Array<juce::var> list;
    const auto& savedParameters = saved.getParameters();
    const auto& restoredParameters = restored.getParameters();
    if (savedParameters.size() != restoredParameters.size())
        throw HostError ("the restored instance has a different number of parameters", HostError::Kind::checkFailed);

    for (int i = 0; i < savedParameters.size(); ++i)
    {
        const auto* a = savedParameters[i];
        const auto* b = restoredParameters[i];
        // The host side keeps the normalised value it sent, while the plug-in may snap it to a
        // step; the value text comes from the plug-in, so it is what is compared.
        const auto same = a->getCurrentValueAsText() == b->getCurrentValueAsText();
        if (! same)
            lost.add (a->getName (maxTextLength));

        auto object = makeObject();
        object->setProperty ("name", a->getName (maxTextLength));
        object->setProperty ("saved", a->getValue());
        object->setProperty ("savedText", a->getCurrentValueAsText());
        object->setProperty ("restored", b->getValue());
        object->setProperty ("restoredText", b->getCurrentValueAsText());
        object->setProperty ("same", same);
        list.add (object.get());
    }
    return list;
}
} // namespace

int runState (const juce::File& bundle)
{
    PluginLoader loader (bundle);

    auto original = loader.createInstance (stateRate, stateBlock);
    const auto changed = changeParameters (*original);
    runSomeBlocks (*original);

    juce::MemoryBlock state;
    original->getStateInformation (state);
    if (state.isEmpty())
        throw HostError ("the plug-in saved an empty state", HostError::Kind::checkFailed);

    auto restored = loader.createInstance (stateRate, stateBlock);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    runSomeBlocks (*restored);

    juce::StringArray lost;
    auto result = makeObject();
    result->setProperty ("bundle", bundle.getFullPathName());
    result->setProperty ("stateBytes", static_cast<juce::int64> (state.getSize()));
    result->setProperty ("parametersChanged", changed);
    result->setProperty ("parameters", compareParameters (*original, *restored, lost));
    result->setProperty ("restored", lost.isEmpty() && changed > 0);
    printJson (result.get());

    if (changed == 0)
        throw HostError ("no parameter could be changed, so the round trip proves nothing", HostError::Kind::checkFailed);
    if (! lost.isEmpty())
        throw HostError ("state round trip lost " + lost.joinIntoString (", ").toStdString(), HostError::Kind::checkFailed);
    return exitSuccess;
}
} // namespace kavrinhost
