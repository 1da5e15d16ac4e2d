#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "engine/FactoryPresets.h"
#include "engine/PresetSource.h"

class KavrinAudioProcessor;

namespace kavrin
{
/** The preset folder: <user application data>/<productName>/Presets, created when missing
    (the result of the creation is ignored). On Linux: ~/.config/KAVRIN/Presets. */
juce::File getPresetsFolder (const juce::String& productName);

/** The product's preset source: the seven factory presets, then the user presets
    found as ".kvr" files in the preset folder.

    Thread safety: the preset bar calls on the message thread, the processor's constructor on the
    thread that builds it and syncFromState on the host's restore thread. userPresetNames,
    currentIndex and fileCache are guarded by one lock, which is never held while the parameter
    tree is changed or a callback runs; onPresetsChanged is always called on the message thread.
*/
class PresetManager : public veltharon::PresetSource,
                      public juce::AsyncUpdater
{
public:
    /** The values of one user preset file, read again only when the file or its time changes,
        or after the manager has read or written a preset file (the file system's time stamps
        may not tell two versions written within the same second apart). */
    struct PresetFileCache
    {
        juce::File file;
        juce::Time modificationTime;
        bool valid = false;
        ParameterValueMap values;

        /** The values of every "PARAM" element of the file, reading it first when needed. A
            "PARAM" without a value reads as it loads: as its entry in defaults (0 when absent). */
        const ParameterValueMap& getValues (const juce::File& presetFile, const ParameterValueMap& defaults = {});
    };

    explicit PresetManager (KavrinAudioProcessor& owner);
    ~PresetManager() override;

    //==============================================================================
    int getNumPresets() override;
    int getNumFactoryPresets() override;
    int getCurrentIndex() override;
    juce::String getPresetName (int index) override;
    juce::String getCurrentPresetName() override;
    bool isFactoryPreset (int index) override;
    void loadPrevious() override;
    void loadNext() override;
    void loadPreset (int index) override;
    bool saveUserPreset (const juce::String& name) override;
    bool deleteCurrentUserPreset() override;
    bool isCurrentPresetModified() override;
    bool canSaveUserPresets() override;
    bool supportsPresetFiles() override;
    bool exportPreset (const juce::File& file) override;
    bool importPreset (const juce::File& file) override;
    juce::String getFileWildcard() override;

    //==============================================================================
    /** Finds the current preset again after the host restored the state: from
        "voPresetFactory", else from "voPresetFile". May be called on any thread. */
    void syncFromState();

    /** Product name under the user application data directory. */
    static constexpr const char* productName = "KAVRIN";

private:
    void handleAsyncUpdate() override;

    /** Rebuilds userPresetNames from the preset folder. */
    void refreshUserPresets();
    /** Calls onPresetsChanged on the message thread, directly or through the async update. */
    void notifyPresetsChanged();
    /** Sets the parameters to a factory row and records it in the tree. */
    void applyFactoryPreset (int index);

    /** Rebuilds the list and, in the same locked step, makes the given file current when it is
        a listed preset of the folder, else no preset. */
    void refreshAndSelectFile (const juce::File& file);
    int getNumPresetsLocked() const;

    KavrinAudioProcessor& processor;
    juce::StringArray userPresetNames;
    int currentIndex = -1;
    PresetFileCache fileCache;
    /** Plain default value of every parameter, for the cache. */
    ParameterValueMap parameterDefaults;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
} // namespace kavrin
