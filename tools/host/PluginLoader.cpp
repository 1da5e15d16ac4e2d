/*
 * Wraps JUCE's VST3 hosting. The constructor scans the bundle once and keeps the first description
 * found; createInstance builds instances from it with the loader's own format manager.
 */
#include "PluginLoader.h"

#include "HostError.h"

namespace kavrinhost
{
PluginLoader::PluginLoader (const juce::File& bundle)
{
    if (! bundle.exists())
        throw HostError ("no such bundle: " + bundle.getFullPathName().toStdString());

    formatManager.addFormat (new juce::VST3PluginFormat());
    // The manager holds just this one format, so index 0 is it.
    auto* format = formatManager.getFormat (0);

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        throw HostError ("no VST3 plug-in could be loaded from " + bundle.getFullPathName().toStdString());

    // When a bundle holds several plug-in classes, only the first is used.
    description = *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::createInstance (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = formatManager.createPluginInstance (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        throw HostError ("cannot create an instance of " + description.name.toStdString() + ": "
                         + error.toStdString());
    return instance;
}
} // namespace kavrinhost
