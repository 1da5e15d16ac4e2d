#include "ScreenshotCommand.h"

#include "CommandOptions.h"
#include "HostError.h"
#include "HostOutput.h"
#include "PluginLoader.h"
#include "ScreenGrabber.h"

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
    editor.setTopLeftPosition (20, 20);
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.toFront (false);
}

int countDistinctColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return static_cast<int> (colours.size());
}

void writePng (const juce::Image& image, const juce::File& output)
{
    output.getParentDirectory().createDirectory();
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
    requireDisplay();

    PluginLoader loader (bundle);
    auto instance = loader.createInstance (48000.0, 512);
    if (! instance->hasEditor())
        throw HostError ("the plug-in has no editor");

    instance->prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    if (editor == nullptr)
        throw HostError ("the plug-in did not create an editor");

    keepXErrorsNonFatal();
    showOnDesktop (*editor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (waitMs);

    const auto area = editor->getScreenBounds();
    juce::String method = "screen";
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
    result->setProperty ("width", image->getWidth());
    result->setProperty ("height", image->getHeight());
    result->setProperty ("distinctColours", countDistinctColours (*image));
    result->setProperty ("ignoredXErrors", getIgnoredXErrorCount());
    printJson (result.get());

    editor.reset();
    instance->releaseResources();
    return exitSuccess;
}
} // namespace kavrinhost
