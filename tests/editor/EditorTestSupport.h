#pragma once

#include "editor/KavrinAudioProcessorEditor.h"
#include "editor/EditorHelpTable.h"
#include "editor/PickHelpText.h"
#include "kit/KitTestSupport.h"

#include <dlfcn.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace editortest
{
inline void setPlain (KavrinAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** One stereo block of 512 samples, all at the given value. */
inline void processConstant (KavrinAudioProcessor& processor, float value)
{
    juce::AudioBuffer<float> block (2, 512);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (block.getWritePointer (channel), value, 512);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

/** An editor over a fresh processor; visible (so repaints reach it) but on no desktop, so its
    timer stays off and the tests tick it by hand. */
struct OpenEditor
{
    explicit OpenEditor (const std::function<void (KavrinAudioProcessor&)>& prepare = {})
    {
        if (prepare)
            prepare (processor);
        editor = std::make_unique<KavrinAudioProcessorEditor> (processor);
        editor->setVisible (true);
    }

    KavrinAudioProcessor processor;
    std::unique_ptr<KavrinAudioProcessorEditor> editor;
};

template <typename Type = juce::Component>
Type& child (juce::Component& editor, const juce::String& id)
{
    if (auto* c = dynamic_cast<Type*> (editor.findChildWithID (id)))
        return *c;
    throw std::logic_error ("no child " + id.toStdString() + " of the expected type");
}

inline juce::String shownHelp (juce::Component& editor)
{
    return child<InfoBar> (editor, "infoBar").getShownText();
}

inline void hoverOver (KavrinAudioProcessorEditor& editor, juce::Component& component)
{
    editor.getHoverListener().mouseEnter (kittest::mouseEventOn (component));
}

inline bool helpTextsAreEnglish() { return pickHelpText ("ja", "en") == "en"; }

inline std::vector<bool> tabStates (juce::Component& editor)
{
    std::vector<bool> states;
    for (const auto* id : { "tabWave", "tabRms", "tabPeak", "tabLissa" })
        states.push_back (child<juce::Button> (editor, id).getToggleState());
    return states;
}

inline bool hasDisplay() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

/** Outside a standalone app the framework leaves Xlib's default error handler in place, which
    ends the process on the first error the window code provokes (as a host would not). */
inline void keepXErrorsNonFatal()
{
    using Handler = int (*) (void*, void*);
    if (auto* lib = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (::dlsym (lib, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

inline ::testing::AssertionResult imagesMatch (const juce::Image& a, const juce::Image& b, int tolerance)
{
    if (a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! kittest::colourNear (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs: "
                                                     << a.getPixelAt (x, y).toDisplayString (true) << " vs "
                                                     << b.getPixelAt (x, y).toDisplayString (true);
    return ::testing::AssertionSuccess();
}

/** Records what a component and its children ask to have repainted, in the component's own
    coordinates: the framework hands every repaint of a visible child up to its parent, and a
    cached image hears each one before the peer would. */
struct RepaintProbe : public juce::CachedComponentImage
{
    static RepaintProbe& attachTo (juce::Component& component)
    {
        auto* probe = new RepaintProbe();
        component.setCachedComponentImage (probe);
        probe->clear();
        return *probe;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return everything = true; }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area);
        return true;
    }
    void releaseResources() override {}

    void clear()
    {
        everything = false;
        region.clear();
    }

    bool touched (juce::Rectangle<int> area) const { return everything || region.intersectsRectangle (area); }
    bool covers (juce::Rectangle<int> area) const { return everything || region.containsRectangle (area); }
    bool wholeEditor (const juce::Component& editor) const { return covers (editor.getLocalBounds()); }

    bool everything = false;
    juce::RectangleList<int> region;
};

/** The order of gesture and value notifications of one parameter. */
struct GestureRecorder : public juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { events.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    std::vector<std::string> events;
};
} // namespace editortest
