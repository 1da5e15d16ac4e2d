#pragma once

// Shared by the PresetBar* test suites: a preset source that records every call, the bar's
// children by their place in the bar, and a counter of a component's repaints.

#include "kit/PresetBar.h"

#include <stdexcept>
#include <string>

namespace kittest
{
/** Seven factory presets, a list of user presets and a current index that the test sets. */
class RecordingPresetSource : public veltharon::PresetSource
{
public:
    RecordingPresetSource()
        : factory ({ "DEFAULT", "STREAMING -14 LUFS", "BROADCAST -23 LUFS", "PEAK WATCH", "VU -18 dBFS", "WAVEFORM",
                     "STEREO IMAGE" })
    {
    }

    int getNumPresets() override { return factory.size() + user.size(); }
    int getNumFactoryPresets() override { return factory.size(); }
    int getCurrentIndex() override { return current; }

    juce::String getPresetName (int index) override
    {
        if (index >= 0 && index < factory.size())
            return factory[index];
        return user[index - factory.size()];
    }

    juce::String getCurrentPresetName() override { return getPresetName (current); }
    bool isFactoryPreset (int index) override { return index >= 0 && index < factory.size(); }

    void loadPrevious() override { calls.add ("loadPrevious"); }
    void loadNext() override { calls.add ("loadNext"); }
    void loadPreset (int index) override { calls.add ("loadPreset " + juce::String (index)); }

    bool saveUserPreset (const juce::String& name) override
    {
        calls.add ("saveUserPreset " + name);
        return true;
    }

    bool deleteCurrentUserPreset() override
    {
        calls.add ("deleteCurrentUserPreset");
        return true;
    }

    bool isCurrentPresetModified() override
    {
        ++modifiedQueries;
        return modified;
    }

    bool canSaveUserPresets() override { return canSave; }
    bool supportsPresetFiles() override { return files; }

    bool exportPreset (const juce::File& file) override
    {
        calls.add ("exportPreset " + file.getFullPathName());
        return true;
    }

    bool importPreset (const juce::File& file) override
    {
        calls.add ("importPreset " + file.getFullPathName());
        return importSucceeds;
    }

    juce::String getFileWildcard() override { return "*.kvr"; }

    juce::StringArray factory, user;
    int current = -1;
    bool modified = false, canSave = true, files = true, importSucceeds = true;
    int modifiedQueries = 0;
    juce::StringArray calls;
};

/** The bar's children, in the order the bar adds them (back to front). */
struct BarChildren
{
    explicit BarChildren (veltharon::PresetBar& bar)
        : lcd (child<veltharon::PresetBar::LcdDisplay> (bar, 0)),
          prevButton (child<veltharon::PresetBar::ChevronButton> (bar, 1)),
          nextButton (child<veltharon::PresetBar::ChevronButton> (bar, 2)),
          saveButton (child<veltharon::PresetBar::StampButton> (bar, 3)),
          deleteButton (child<veltharon::PresetBar::StampButton> (bar, 4)),
          yesButton (child<veltharon::PresetBar::StampButton> (bar, 5)),
          noButton (child<veltharon::PresetBar::StampButton> (bar, 6)),
          nameEditor (child<juce::TextEditor> (bar, 7)),
          confirmLabel (child<juce::Label> (bar, 8))
    {
    }

    template <typename Type>
    static Type& child (veltharon::PresetBar& bar, int index)
    {
        auto* c = dynamic_cast<Type*> (bar.getChildComponent (index));
        if (c == nullptr)
            throw std::runtime_error ("unexpected child at " + std::to_string (index));
        return *c;
    }

    /** Which children are visible, as a string of 0 and 1 in the order above. */
    juce::String visibility() const
    {
        juce::String s;
        for (const auto* c : { (const juce::Component*) &lcd, (const juce::Component*) &prevButton,
                               (const juce::Component*) &nextButton, (const juce::Component*) &saveButton,
                               (const juce::Component*) &deleteButton, (const juce::Component*) &yesButton,
                               (const juce::Component*) &noButton, (const juce::Component*) &nameEditor,
                               (const juce::Component*) &confirmLabel })
            s << (c->isVisible() ? "1" : "0");
        return s;
    }

    veltharon::PresetBar::LcdDisplay& lcd;
    veltharon::PresetBar::ChevronButton& prevButton;
    veltharon::PresetBar::ChevronButton& nextButton;
    veltharon::PresetBar::StampButton& saveButton;
    veltharon::PresetBar::StampButton& deleteButton;
    veltharon::PresetBar::StampButton& yesButton;
    veltharon::PresetBar::StampButton& noButton;
    juce::TextEditor& nameEditor;
    juce::Label& confirmLabel;
};

// Visibility strings of the three states, in the order of BarChildren::visibility.
inline const juce::String browsing { "111110000" };
inline const juce::String naming { "011110010" };
inline const juce::String confirming { "000001101" };

/** Counts the repaints a component asks for; a component without a window has no other trace
    of them. The component owns the counter. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    static int& attachTo (juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setCachedComponentImage (counter);
        counter->count = 0; // attaching repaints once
        return counter->count;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return record(); }
    bool invalidate (const juce::Rectangle<int>&) override { return record(); }
    void releaseResources() override {}

private:
    bool record()
    {
        ++count;
        return true;
    }

    int count = 0;
};
} // namespace kittest
