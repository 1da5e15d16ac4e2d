/*
 * Runs the screenshot command: it checks for an X display, loads and prepares the plug-in, creates
 * its editor and shows it as a desktop window, optionally starts a thread that feeds a looped test
 * signal in real time, then runs the message loop for the wait time. The editor's screen area is
 * then grabbed through X, with a component snapshot as the fallback, written as a PNG and summed
 * up as JSON, including the count of distinct colours and of ignored X errors. Teardown stops the
 * player before deleting the editor, and deletes the editor before releasing the instance's
 * resources.
 */
#include "ScreenshotCommand.h"

#include "CommandOptions.h"
#include "HostError.h"
#include "HostOutput.h"
#include "PluginLoader.h"
#include "ScreenGrabber.h"
#include "TestSignal.h"

#include <optional>
#include <set>

namespace kavrinhost
{
namespace
{
void requireDisplay()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        throw HostError ("no X display: run the screenshot under xvfb-run -a");
}

/** Shows the editor as a borderless top-level window at a fixed place on the screen. */
void showOnDesktop (juce::AudioProcessorEditor& editor)
{
    // A fixed on-screen place, away from the corner, so the grabbed area always lies inside the
    // screen.
    editor.setTopLeftPosition (20, 20);
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.toFront (false);
}

int countDistinctColours (const juce::Image& image)
{
    // Counts distinct ARGB values; an image of a single flat colour gives 1.
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return static_cast<int> (colours.size());
}

/** Feeds a looped test signal to the plug-in in real time, block by block, from its own thread,
    as a host's audio thread would while the window is open, with a transport that plays from 0. */
class SignalPlayer : private juce::Thread,
                     private juce::AudioPlayHead
{
public:
    SignalPlayer (juce::AudioProcessor& processorToFeed, TestSignal signalToLoop, int samplesPerBlock)
        : juce::Thread ("kavrin-host audio"),
          processor (processorToFeed),
          signal (std::move (signalToLoop)),
          blockSize (samplesPerBlock)
    {
        // The play head is set before the thread starts, so the first processBlock already sees
        // it; the destructor stops the thread before clearing it.
        processor.setPlayHead (this);
        startThread (juce::Thread::Priority::high);
    }

    ~SignalPlayer() override
    {
        // Waits up to 2000 ms for run to return.
        stopThread (2000);
        processor.setPlayHead (nullptr);
    }

private:
    void run() override
    {
        // One buffer serves as both input and output, so it takes the larger channel count; signal
        // channels repeat through the modulo, so a 2-channel signal on 4 channels gives L, R, L,
        // R.
        const auto numChannels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;
        // For example 1000 * 512 / 48000 gives about 10.67 ms per block.
        const auto blockMs = 1000.0 * blockSize / signal.sampleRate;
        auto next = juce::Time::getMillisecondCounterHiRes();
        int position = 0;

        while (! threadShouldExit())
        {
            // The position wraps at the signal's length, so the signal loops without end.
            for (int i = 0; i < blockSize; ++i, position = (position + 1) % signal.audio.getNumSamples())
                for (int channel = 0; channel < numChannels; ++channel)
                    block.setSample (channel, i,
                                     signal.audio.getSample (channel % signal.audio.getNumChannels(), position));

            midi.clear();
            processor.processBlock (block, midi);
            samplesPlayed += blockSize;

            // Each deadline is counted on from the previous one, not from now, so a late block
            // shortens the next wait instead of letting the timing drift; when processing falls
            // behind, blocks run back to back.
            next += blockMs;
            const auto remainingMs = next - juce::Time::getMillisecondCounterHiRes();
            if (remainingMs > 0.0)
                wait (remainingMs);
        }
    }

    // Called by the plug-in instance inside processBlock, on this thread.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        // samplesPlayed counts only the blocks already finished, so the first block reports time
        // 0.
        info.setTimeInSamples (samplesPlayed);
        info.setTimeInSeconds (static_cast<double> (samplesPlayed) / signal.sampleRate);
        return info;
    }

    juce::AudioProcessor& processor;
    const TestSignal signal;
    const int blockSize;
    juce::int64 samplesPlayed = 0;
};

void writePng (const juce::Image& image, const juce::File& output)
{
    output.getParentDirectory().createDirectory();
    // FileOutputStream writes at the end of an existing file, so any older file is deleted first.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        throw HostError ("cannot write " + output.getFullPathName().toStdString());
}
} // namespace

int runScreenshot (const juce::File& bundle, const juce::File& output, const juce::ArgumentList& args)
{
    const auto waitMs = getIntOption (args, "--wait", 1500, 0, 60000);
    const auto play = getStringOption (args, "--play", {});
    // The options are read before the display check, so a bad option is reported even without a
    // display.
    requireDisplay();

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    std::optional<TestSignal> signal;
    if (play.isNotEmpty())
        signal = generateSignal (play, 2, sampleRate, 4.0);

    PluginLoader loader (bundle);
    auto instance = loader.createInstance (sampleRate, blockSize);
    if (! instance->hasEditor())
        throw HostError ("the plug-in has no editor");

    instance->prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    if (editor == nullptr)
        throw HostError ("the plug-in did not create an editor");

    // Installed after the editor has been created and just before it is shown, so that it replaces
    // whatever handlers the editor's creation left in place.
    keepXErrorsNonFatal();
    showOnDesktop (*editor);
    std::unique_ptr<SignalPlayer> player;
    if (signal.has_value())
        player = std::make_unique<SignalPlayer> (*instance, std::move (*signal), blockSize);
    // Gives the editor time to open and paint and, when a signal plays, to show its effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (waitMs);

    const auto area = editor->getScreenBounds();
    juce::String method = "screen";
    // A grab of the screen also shows what the plug-in draws into its embedded window, which the
    // snapshot fallback cannot see.
    auto image = grabScreenArea (area);
    if (! image.has_value())
    {
        method = "componentSnapshot";
        image = editor->createComponentSnapshot (editor->getLocalBounds());
    }

    writePng (*image, output);

    auto result = makeObject();
    result->setProperty ("bundle", bundle.getFullPathName());
    result->setProperty ("png", output.getFullPathName());
    result->setProperty ("method", method);
    result->setProperty ("signal", play);
    result->setProperty ("width", image->getWidth());
    result->setProperty ("height", image->getHeight());
    result->setProperty ("distinctColours", countDistinctColours (*image));
    result->setProperty ("ignoredXErrors", getIgnoredXErrorCount());
    printJson (result.get());

    // The player goes first because its thread calls processBlock on the instance.
    player.reset();
    editor.reset();
    instance->releaseResources();
    return exitSuccess;
}
} // namespace kavrinhost
