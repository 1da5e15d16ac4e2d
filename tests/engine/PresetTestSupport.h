#pragma once

// Shared by the Preset* and FactoryPreset* test suites: every test runs with HOME pointed at a
// fresh temporary folder (JUCE's user application data directory on Linux is $HOME/.config), so
// the user's real presets are never touched.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/FactoryPresets.h"
#include "engine/KavrinAudioProcessor.h"
#include "engine/PresetFile.h"
#include "engine/PresetManager.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace juce::detail
{
// JUCE's Linux event loop step (juce_Messaging_linux.cpp): dispatches one pending message.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace kavrin::test
{
/** Points HOME at a new empty folder for its lifetime; restores the old value and removes the
    folder afterwards. */
class ScopedTempHome
{
public:
    ScopedTempHome()
    {
        if (const char* old = std::getenv ("HOME"))
        {
            hadHome = true;
            oldHome = old;
        }

        // ctest runs tests as parallel processes: the name must be unique across them, not
        // just free at the moment it is chosen.
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        do
            home = temp.getChildFile ("kavrin-preset-test-home-" + juce::String (::getpid()) + "-"
                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        while (home.exists());
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTempHome()
    {
        if (hadHome)
            ::setenv ("HOME", oldHome.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");

        home.deleteRecursively();
    }

    juce::File home;

private:
    bool hadHome = false;
    juce::String oldHome;
};

/** Runs the JUCE message loop of the test thread (the message thread) for a while: everything
    posted is delivered. MessageManager::runDispatchLoopUntil needs JUCE_MODAL_LOOPS_PERMITTED,
    which the plug-in is built without, so the loop's own step function is used. */
inline void pumpMessages (int milliseconds = 50)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        while (juce::detail::dispatchNextMessageOnSystemQueue (true))
        {
        }

        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

/** Plain value of a parameter of the tree. */
inline float plainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    auto* p = tree.getParameter (id);
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : std::nanf ("");
}

/** Sets a parameter of the tree to a plain value, as a host would. */
inline void setPlainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* p = tree.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** The text of a preset file with the given PARAM lines. */
inline juce::String presetXml (const juce::String& params, const juce::String& root = "PARAMETERS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + root + ">\r\n" + params + "</" + root + ">\r\n";
}

inline juce::String paramXml (const juce::String& id, const juce::String& value, const juce::String& tag = "PARAM")
{
    return "  <" + tag + " id=\"" + id + "\" value=\"" + value + "\"/>\r\n";
}

/** A fixture with a fresh HOME and a processor made after it (factory preset 0 current). */
class PresetTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tempHome = std::make_unique<ScopedTempHome>();
        makeProcessor();
    }

    void TearDown() override
    {
        processor.reset();
        pumpMessages (1);
        tempHome.reset();
    }

    void makeProcessor()
    {
        processor.reset();
        processor = std::make_unique<KavrinAudioProcessor>();
    }

    juce::File home() const { return tempHome->home; }
    juce::File presetsFolder() const { return home().getChildFile (".config/KAVRIN/Presets"); }
    juce::File presetFile (const juce::String& name) const { return kavrin::getUserPresetFile (presetsFolder(), name); }

    juce::AudioProcessorValueTreeState& tree() { return processor->apvts; }
    PresetManager& manager() { return processor->presetManager; }

    float value (const juce::String& id) { return plainValue (tree(), id); }
    void setValue (const juce::String& id, float v) { setPlainValue (tree(), id, v); }

    juce::var factoryProperty() { return tree().state.getProperty (presetFactoryPropertyId()); }
    juce::var fileProperty() { return tree().state.getProperty (presetFilePropertyId()); }
    bool hasFactoryProperty() { return tree().state.hasProperty (presetFactoryPropertyId()); }
    bool hasFileProperty() { return tree().state.hasProperty (presetFilePropertyId()); }

    /** Counts the calls of onPresetsChanged, and whether each came on the message thread. */
    void countNotifications()
    {
        manager().onPresetsChanged = [this]
        {
            ++notifications;
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++notificationsOffMessageThread;
        };
    }

    /** Writes the current state as a user preset file with the given parameter values. */
    juce::File writePreset (const juce::String& name, const juce::String& params)
    {
        auto file = presetFile (name);
        file.replaceWithText (presetXml (params));
        return file;
    }

    std::unique_ptr<ScopedTempHome> tempHome;
    std::unique_ptr<KavrinAudioProcessor> processor;
    int notifications = 0;
    int notificationsOffMessageThread = 0;
};
} // namespace kavrin::test
