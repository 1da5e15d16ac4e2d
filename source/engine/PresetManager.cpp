/*
 * Keeps one list of presets, factory presets followed by the user preset files of the per-user
 * folder, and tracks which one is current while loading, saving, deleting, importing and exporting
 * them against the processor's parameter tree. Most operations read the shared list, index and
 * cache under the lock, do file and tree work with it released, then retake it to record the
 * outcome and notify last. The modified check compares the live parameters with a factory row or
 * with the cached values of the current file.
 */
#include "engine/PresetManager.h"

#include "engine/KavrinAudioProcessor.h"
#include "engine/PresetFile.h"

namespace kavrin
{
juce::File getPresetsFolder (const juce::String& productName)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile (productName)
                      .getChildFile ("Presets");

    // Runs on every call, so a folder deleted while the plug-in runs is made again; when creation
    // fails the folder is still returned.
    if (! folder.exists())
        (void) folder.createDirectory();

    return folder;
}

//==============================================================================
const ParameterValueMap& PresetManager::PresetFileCache::getValues (const juce::File& presetFile,
                                                                   const ParameterValueMap& defaults)
{
    const auto time = presetFile.getLastModificationTime();

    // A file saved twice within the same time stamp keeps an equal time, so the manager clears
    // valid after each read or write to force a reread.
    if (presetFile != file || time != modificationTime || ! valid)
    {
        file = presetFile;
        modificationTime = time;
        valid = true;
        values.clear();

        static const juce::Identifier idProperty ("id"), valueProperty ("value");

        for (const auto& element : readPresetState (presetFile))
        {
            if (! element.getType().toString().equalsIgnoreCase ("PARAM"))
                continue;

            const auto id = element[idProperty].toString();

            // A later PARAM with the same id overwrites an earlier one, so the last wins, as it
            // does on load.
            if (element.hasProperty (valueProperty))
                values[id] = (float) readNumber (element[valueProperty].toString());
            else if (const auto d = defaults.find (id); d != defaults.end())
                values[id] = d->second;
            else
                values[id] = 0.0f;
        }
    }

    return values;
}

//==============================================================================
PresetManager::PresetManager (KavrinAudioProcessor& owner) : processor (owner)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameterDefaults[ranged->paramID] = ranged->convertFrom0to1 (ranged->getDefaultValue());

    // currentIndex stays -1 here until syncFromState or a load picks a preset.
    refreshUserPresets();
}

PresetManager::~PresetManager()
{
    // Stops a queued handleAsyncUpdate from running on a destroyed manager.
    cancelPendingUpdate();
}

//==============================================================================
int PresetManager::getNumPresetsLocked() const
{
    // The caller must hold the lock.
    return userPresetNames.size() + (int) getFactoryPresets().size();
}

int PresetManager::getNumPresets()
{
    const juce::ScopedLock sl (lock);
    return getNumPresetsLocked();
}

int PresetManager::getNumFactoryPresets()
{
    return (int) getFactoryPresets().size();
}

int PresetManager::getCurrentIndex()
{
    const juce::ScopedLock sl (lock);
    return currentIndex;
}

juce::String PresetManager::getPresetName (int index)
{
    const auto numFactory = getNumFactoryPresets();

    if (index < 0)
        return {};

    // Factory names are read without the lock; only the user list is guarded. With 7 factory
    // presets, index 9 reads userPresetNames[2].
    if (index < numFactory)
        return getFactoryPresets()[(size_t) index].name;

    const juce::ScopedLock sl (lock);

    if (index < getNumPresetsLocked())
        return userPresetNames[index - numFactory];

    return {};
}

juce::String PresetManager::getCurrentPresetName()
{
    const juce::ScopedLock sl (lock);
    // juce::CriticalSection is re-entrant, so getPresetName taking the same lock again does not
    // block.
    return getPresetName (currentIndex);
}

bool PresetManager::isFactoryPreset (int index)
{
    return index >= 0 && index < getNumFactoryPresets();
}

//==============================================================================
void PresetManager::loadPrevious()
{
    int target = 0;

    {
        const juce::ScopedLock sl (lock);

        // With no preset current, Previous does nothing while Next goes to index 0.
        if (getNumPresetsLocked() == 0 || currentIndex == -1)
            return;

        // No wrap: from index 0 the target stays 0 and the step is dropped.
        target = juce::jmax (currentIndex - 1, 0);

        if (target == currentIndex)
            return;
    }

    // The lock is released first; loadPreset checks the index again because the list may change in
    // between.
    loadPreset (target);
}

void PresetManager::loadNext()
{
    int target = 0;

    {
        const juce::ScopedLock sl (lock);
        const auto numPresets = getNumPresetsLocked();

        if (numPresets == 0)
            return;

        target = currentIndex == -1 ? 0 : currentIndex + 1;

        // No wrap: with 10 presets and current 9, target 10 is clamped to 9, equals the current
        // and returns.
        if (target >= numPresets)
            target = numPresets - 1;

        if (target == currentIndex)
            return;
    }

    loadPreset (target);
}

void PresetManager::loadPreset (int index)
{
    const auto numFactory = getNumFactoryPresets();
    juce::String name;

    {
        const juce::ScopedLock sl (lock);

        if (index < 0 || index >= getNumPresetsLocked())
            return;

        // The name is captured under the lock so the file is found by name even if the list is
        // rebuilt before it is read.
        if (index >= numFactory)
            name = userPresetNames[index - numFactory];
    }

    // The tree is changed without the lock held: its listeners and the host run from here.
    if (isFactoryPreset (index))
    {
        applyFactoryPreset (index);
    }
    else
    {
        const auto file = getUserPresetFile (getPresetsFolder (productName), name);

        // A failed read leaves the parameters, the current index and the listeners untouched.
        if (file == juce::File() || ! loadStateFromFile (processor.apvts, file))
            return;
    }

    {
        const juce::ScopedLock sl (lock);
        fileCache.valid = false; // the file may have been rewritten within the second it was cached

        // If the list shrank, StringArray's operator[] gives an empty string for the index past
        // its end, so the name lookup below decides.
        if (isFactoryPreset (index) || userPresetNames[index - numFactory] == name)
        {
            currentIndex = index;
        }
        else
        {
            // The list was rebuilt by a restore on another thread meanwhile.
            const auto k = userPresetNames.indexOf (name);
            // -1 when the loaded file's name is no longer listed.
            currentIndex = k >= 0 ? numFactory + k : -1;
        }
    }

    notifyPresetsChanged();
}

bool PresetManager::saveUserPreset (const juce::String& name)
{
    // The preset is stored and listed under this legal name, not the typed one.
    const auto legal = juce::File::createLegalFileName (name);

    if (legal.isEmpty())
        return false;

    const auto file = getUserPresetFile (getPresetsFolder (productName), legal);

    // An existing preset of the same name is overwritten.
    if (file == juce::File() || ! writeStateToFile (processor.apvts, file))
        return false;

    {
        // The folder is scanned before taking the lock so the disk work is not done while holding
        // it.
        const auto names = findUserPresetNames (getPresetsFolder (productName));
        const juce::ScopedLock sl (lock);
        userPresetNames = names;
        const auto k = userPresetNames.indexOf (legal);
        currentIndex = k >= 0 ? getNumFactoryPresets() + k : -1;

        // The rewritten file may carry the same time, to the millisecond, as the one cached.
        fileCache.valid = false;
    }

    // The state names the file only after the write succeeded; done without the lock because tree
    // listeners may run.
    setPresetFileInState (processor.apvts, file);
    notifyPresetsChanged();
    return true;
}

bool PresetManager::deleteCurrentUserPreset()
{
    juce::String name;

    {
        const juce::ScopedLock sl (lock);

        // Factory presets cannot be deleted.
        if (currentIndex < 0 || isFactoryPreset (currentIndex))
            return false;

        const auto k = currentIndex - getNumFactoryPresets();

        if (k < 0 || k >= userPresetNames.size())
            return false;

        name = userPresetNames[k];
    }

    const auto file = getUserPresetFile (getPresetsFolder (productName), name);

    // On failure the list and the current preset stay as they were.
    if (file == juce::File() || ! file.deleteFile())
        return false;

    {
        const auto names = findUserPresetNames (getPresetsFolder (productName));
        const juce::ScopedLock sl (lock);
        userPresetNames = names;
        // After deletion no preset is current; the parameters keep their values.
        currentIndex = -1;
    }

    notifyPresetsChanged();
    return true;
}

bool PresetManager::isCurrentPresetModified()
{
    const juce::ScopedLock sl (lock);

    if (currentIndex < 0)
        return false;

    if (isFactoryPreset (currentIndex))
        return ! stateMatchesValues (processor.apvts, getFactoryPresetValues (currentIndex), true);

    const auto k = currentIndex - getNumFactoryPresets();

    if (k < 0 || k >= userPresetNames.size())
        return false;

    const auto file = getUserPresetFile (getPresetsFolder (productName), userPresetNames[k]);

    if (file == juce::File())
        return false;

    // User files compare only the parameters they contain; the cache may read the file while the
    // lock is held.
    return ! stateMatchesValues (processor.apvts, fileCache.getValues (file, parameterDefaults), false);
}

bool PresetManager::canSaveUserPresets() { return true; }
bool PresetManager::supportsPresetFiles() { return true; }

bool PresetManager::exportPreset (const juce::File& file)
{
    // The written file carries no tracking properties, and neither the list nor the current index
    // changes.
    return writeStateToFile (processor.apvts, file);
}

bool PresetManager::importPreset (const juce::File& file)
{
    if (! loadStateFromFile (processor.apvts, file))
        return false;

    // The imported file becomes current only when it is a listed preset of the folder; otherwise
    // its values are loaded with no preset current.
    refreshAndSelectFile (file);
    notifyPresetsChanged();
    return true;
}

juce::String PresetManager::getFileWildcard()
{
    return juce::String ("*") + presetFileExtension;
}

//==============================================================================
void PresetManager::syncFromState()
{
    const auto& root = processor.apvts.state;
    // -1 when the property is absent; any value outside 0 to F - 1 falls through to the file
    // lookup.
    const auto factory = root.hasProperty (presetFactoryPropertyId())
                             ? (int) root.getProperty (presetFactoryPropertyId())
                             : -1;

    if (isFactoryPreset (factory))
    {
        const juce::ScopedLock sl (lock);
        currentIndex = factory;
    }
    else
    {
        const auto file = getPresetFileFromState (processor.apvts);

        if (file == juce::File())
        {
            const juce::ScopedLock sl (lock);
            currentIndex = -1;
        }
        else
        {
            // Rescans first, since the restored state may name a file saved after the last scan.
            refreshAndSelectFile (file);
        }
    }

    notifyPresetsChanged();
}

void PresetManager::refreshAndSelectFile (const juce::File& file)
{
    const auto folder = getPresetsFolder (productName);
    const auto names = findUserPresetNames (folder);
    const auto name = file.getFileNameWithoutExtension();

    const juce::ScopedLock sl (lock);
    userPresetNames = names;
    fileCache.valid = false; // the file may have been rewritten within the second it was cached
    const auto k = userPresetNames.indexOf (name);

    // Only the listed file itself: a file of the same name with another extension is not it.
    const auto isListedPreset = k >= 0
                             && file.getParentDirectory() == folder
                             && getUserPresetFile (folder, name) == file;

    currentIndex = isListedPreset ? getNumFactoryPresets() + k : -1;
}

void PresetManager::refreshUserPresets()
{
    const auto names = findUserPresetNames (getPresetsFolder (productName));
    const juce::ScopedLock sl (lock);
    userPresetNames = names;
}

void PresetManager::notifyPresetsChanged()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // Without a MessageManager the callback runs directly on the calling thread; off the message
    // thread it is queued, and several triggers before it runs give one call.
    if (messageManager != nullptr && ! messageManager->isThisTheMessageThread())
    {
        triggerAsyncUpdate();
        return;
    }

    // A copy: the callback may replace or clear onPresetsChanged while it runs.
    if (auto callback = onPresetsChanged)
        callback();
}

void PresetManager::handleAsyncUpdate()
{
    if (auto callback = onPresetsChanged)
        callback();
}

void PresetManager::applyFactoryPreset (int index)
{
    auto& tree = processor.apvts;

    // Row values are plain units converted to normalised; ids with no parameter are ignored, and
    // parameters the row omits keep their current values.
    for (const auto& [identifier, value] : getFactoryPresetValues (index))
        if (auto* parameter = tree.getParameter (identifier))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    // Recording the index and dropping the file lets syncFromState find this factory preset after
    // a host restore.
    tree.state.setProperty (presetFactoryPropertyId(), index, nullptr);
    tree.state.removeProperty (presetFilePropertyId(), nullptr);
}
} // namespace kavrin
