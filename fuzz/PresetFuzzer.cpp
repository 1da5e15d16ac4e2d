// Preset files: any bytes as a file in the preset folder, imported, loaded by stepping and
// compared by the change check. A file that does not load changes nothing; one that loads leaves
// every value finite and in range, is not modified right after loading, and exports and imports
// back to the same values. No file appears outside the private HOME's preset folder.

#include "FuzzSupport.h"

#include "engine/PresetFile.h"
#include "engine/PresetManager.h"

#include <cstddef>
#include <cstdint>

using namespace kavrin::fuzz;

namespace
{
/** True when every child of the file's root is a "PARAM" element: then the change check reads
    exactly what loading applies (it ignores other elements, loading does not). */
bool onlyParamChildren (const juce::File& file)
{
    for (const auto& child : kavrin::readPresetState (file))
        if (! child.getType().toString().equalsIgnoreCase ("PARAM"))
            return false;
    return true;
}

void requireNothingOutside (const juce::File& home, const juce::File& presets, const juce::File& scratch)
{
    for (const auto& f : home.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        require (f.getParentDirectory() == presets || f.getParentDirectory() == scratch, "no file outside the preset folder");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    usePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Session session;
    auto& processor = session.get();
    auto& manager = processor.presetManager;

    static const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    static const auto presets = kavrin::getPresetsFolder (kavrin::PresetManager::productName);
    static const auto scratch = home.getChildFile ("scratch");
    scratch.createDirectory();

    // The only user preset, index 7.
    const auto file = presets.getChildFile ("fuzz.kvr");
    require (file.replaceWithData (data, size), "the input written");

    session.reset (3);
    const auto before = snapshot (processor);

    const auto imported = manager.importPreset (file);

    if (! imported)
    {
        require (snapshot (processor) == before, "a file that does not import changes nothing");
        require (manager.getCurrentIndex() == 3, "a file that does not import keeps the preset");
    }
    else
    {
        requireValidState (processor);
        require (manager.getCurrentIndex() == 7, "the imported preset is current");

        if (onlyParamChildren (file))
            require (! manager.isCurrentPresetModified(), "not modified right after import");

        const auto loaded = snapshot (processor);
        const auto exported = scratch.getChildFile ("exported.kvr");
        require (manager.exportPreset (exported), "export");
        require (manager.importPreset (exported), "the exported file imports");
        require (snapshot (processor).sameValues (loaded), "what is loaded is what is saved next");
    }

    // Stepping onto it from the factory preset before it.
    session.reset (6);
    const auto beforeStep = snapshot (processor);
    manager.loadNext();

    if (imported)
    {
        require (manager.getCurrentIndex() == 7, "stepping onto the preset");
        requireValidState (processor);
        (void) manager.isCurrentPresetModified();
    }
    else
    {
        require (snapshot (processor) == beforeStep, "stepping onto a file that does not load changes nothing");
        require (manager.getCurrentIndex() == 6, "stepping onto a file that does not load keeps the preset");
    }

    session.processOneBlock();
    requireNothingOutside (home, presets, scratch);
    return 0;
}
