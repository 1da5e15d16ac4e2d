// kavrin-host: a console host for VST3 bundles, for checks without a DAW.

#include "HostError.h"
#include "HostOutput.h"
#include "InfoCommand.h"
#include "ProcessCommand.h"
#include "ScreenshotCommand.h"
#include "StateCommand.h"
#include "CommandOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Printed for no arguments, "help" or "--help"; it also states the exit codes that main returns.
const char* const helpText = R"(kavrin-host: loads a VST3 bundle through JUCE's VST3 hosting and checks it.

Usage:
  kavrin-host info <bundle.vst3>
      JSON: factory and classes (ids, categories, SDK version), JUCE's plug-in description,
      parameters in host order (index, host id, name, default and its text, text at 0 and 1,
      steps), buses, latency, tail, MIDI, programs.
  kavrin-host process <bundle.vst3> [--rate R] [--block N] [--channels C] [--seconds S]
                      [--signal sine|noise|impulse] [--wav file]
      Runs the signal (or the WAV/AIFF file) through the plug-in in blocks of N samples with the
      same C-channel layout on input and output (default 48000 Hz, 512, 2 channels, 1 s, sine;
      a file keeps its own rate and channel count unless given) and reports whether the output
      equals the input bit for bit. Exit 1 when it does not, 2 when the layout is refused.
  kavrin-host state <bundle.vst3>
      Moves every parameter away from its default, saves the state, restores it into a fresh
      instance and reports whether every parameter value came back.
  kavrin-host screenshot <bundle.vst3> <out.png> [--wait ms] [--play sine|noise|impulse]
      Opens the editor in a desktop window, runs the message loop (default 1500 ms) and writes
      the window as a PNG read back from the X display (method "screen"); without a readable
      display area it falls back to a snapshot of the host-side editor component (method
      "componentSnapshot"). With --play the signal (looped, stereo, 48000 Hz in blocks of 512)
      runs through the plug-in in real time from an audio thread while the window is open, so
      the picture shows live meters. Needs an X display: run it under xvfb-run -a.

Results go to stdout as JSON. Exit codes: 0 success, 1 a check failed, 2 error (bad arguments,
a bundle or file that cannot be loaded, a refused layout); errors are one line on stderr.
)";

// Dispatches on the first word; each command returns its exit code or throws HostError, which main
// turns into one stderr line and a code.
int runCommand (const juce::ArgumentList& args)
{
    using namespace kavrinhost;

    // Exists because main only gets here with at least one argument after the program name.
    const auto command = args[0].text;
    // Deferred so an unknown command reports itself instead of a missing bundle; relative paths
    // resolve against the working directory and absolute ones are used as given.
    const auto bundle = [&args] {
        return juce::File::getCurrentWorkingDirectory().getChildFile (getPositional (args, 1, "<bundle.vst3>"));
    };

    if (command == "info")
        return runInfo (bundle());
    if (command == "process")
        return runProcess (bundle(), args);
    if (command == "state")
        return runState (bundle());
    if (command == "screenshot")
        return runScreenshot (bundle(),
                              juce::File::getCurrentWorkingDirectory().getChildFile (getPositional (args, 2, "<out.png>")),
                              args);

    throw HostError ("unknown command '" + command.toStdString() + "' (run without arguments for help)");
}
} // namespace

int main (int argc, char* argv[])
{
    // With no arguments help is printed but the exit code is 2, since no command was given; an
    // explicit help request exits 0.
    if (argc < 2 || juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "help")
    {
        std::cout << helpText;
        return argc < 2 ? kavrinhost::exitError : kavrinhost::exitSuccess;
    }

    // Hosting needs a message thread; this one is it.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // JUCE's ArgumentList keeps argv[0] apart as the executable name, so index 0 here is the
    // command.
    const juce::ArgumentList args (argc, argv);

    // HostError of kind checkFailed maps to exit 1 and any other HostError to 2; other standard
    // exceptions also give 2.
    try
    {
        return runCommand (args);
    }
    catch (const kavrinhost::HostError& e)
    {
        std::cerr << "kavrin-host: " << e.what() << std::endl;
        return e.getKind() == kavrinhost::HostError::Kind::checkFailed ? kavrinhost::exitCheckFailed
                                                                       : kavrinhost::exitError;
    }
    catch (const std::exception& e)
    {
        std::cerr << "kavrin-host: " << e.what() << std::endl;
        return kavrinhost::exitError;
    }
}
