#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace veltharon
{
/** The kit's abstract preset interface.

    Presets form one list: the factory presets at indices 0 to F - 1 (F = getNumFactoryPresets),
    then the user presets, user preset n at index F + n. -1 means that no preset is current.
    Every operation that takes an index accepts any value and treats one outside the list as
    naming no preset.

    The client (the preset bar) calls every operation on the message thread. The source calls
    onPresetsChanged, on the message thread, after every change of the list or of the current
    preset; a failed load, save, deletion or import, and an export, do not call it.
*/
class PresetSource
{
public:
    virtual ~PresetSource() = default;

    /** Factory plus user presets. */
    virtual int getNumPresets() = 0;
    /** F, the number of factory presets. */
    virtual int getNumFactoryPresets() = 0;
    /** The current preset, -1 for none. */
    virtual int getCurrentIndex() = 0;
    /** The preset's name, "" outside the list. */
    virtual juce::String getPresetName (int index) = 0;
    /** The current preset's name, "" when there is none. */
    virtual juce::String getCurrentPresetName() = 0;
    /** True for 0 <= index < F. */
    virtual bool isFactoryPreset (int index) = 0;

    /** Steps back; the source decides whether a step is possible and where it leads. */
    virtual void loadPrevious() = 0;
    /** Steps forward; the source decides whether a step is possible and where it leads. */
    virtual void loadNext() = 0;
    /** Loads the preset and makes it current; an index outside the list is ignored. */
    virtual void loadPreset (int index) = 0;
    /** Writes the current state as a user preset under the name and makes it current. */
    virtual bool saveUserPreset (const juce::String& name) = 0;
    /** Deletes the current preset when it is a user preset. */
    virtual bool deleteCurrentUserPreset() = 0;

    /** True when the parameters differ from the current preset; false when there is none. */
    virtual bool isCurrentPresetModified() { return false; }
    /** True when user presets can be written and deleted. */
    virtual bool canSaveUserPresets() { return true; }
    /** True when export and import are offered. */
    virtual bool supportsPresetFiles() { return false; }
    /** Writes the current state to the file; changes neither the list nor the current preset. */
    virtual bool exportPreset (const juce::File&) { return false; }
    /** Loads the state from the file; true when it was loaded. */
    virtual bool importPreset (const juce::File&) { return false; }
    /** The pattern for the export and import choosers: "*." and the preset file extension. */
    virtual juce::String getFileWildcard() { return "*.xml"; }

    /** Change notification installed by the client; empty at construction. */
    std::function<void()> onPresetsChanged;
};
} // namespace veltharon
