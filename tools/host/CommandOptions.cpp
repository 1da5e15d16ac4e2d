/*
 * Turns JUCE's argument list into typed option values and positional words. Each option reader
 * goes through getRawValue, where an empty result means the option is absent and the caller's
 * fallback applies. A value that is present but malformed or out of range throws HostError.
 * getPositional skips options and the word after each one, so it and the readers agree on which
 * words belong to an option.
 */
#include "CommandOptions.h"

#include "HostError.h"

#include <cmath>

namespace kavrinhost
{
namespace
{
juce::String getRawValue (const juce::ArgumentList& args, const juce::String& name)
{
    // Both "--name value" and "--name=value"; JUCE's own lookup only knows the second for long options.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& text = args[i].text;
        if (text.startsWith (name + "="))
        {
            const auto value = text.fromFirstOccurrenceOf ("=", false, false);
            if (value.isEmpty())
                break;
            return value;
        }
        if (text == name)
        {
            if (i + 1 >= args.size() || args[i + 1].text.startsWith ("--"))
                break;
            return args[i + 1].text;
        }
    }

    // Reaching here means no usable value was found; if JUCE still sees the option, it was given
    // without one, which is an error rather than a silent fallback.
    if (args.containsOption (name))
        throw HostError ("option " + name.toStdString() + " needs a value");
    return {};
}

bool isNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Only digits, signs, a point and an exponent are allowed, so "1e3" passes while "0x10" or
    // "inf" are refused.
    return trimmed.isNotEmpty()
        && trimmed.containsOnly ("0123456789+-.eE")
        && std::isfinite (trimmed.getDoubleValue());
}

/** Options that take a value, so that their values are not taken for positional arguments. */
bool takesValue (const juce::String& option)
{
    // An option with "=" carries its own value and --help takes none; every other option is
    // assumed to consume the following word.
    return ! option.contains ("=") && option != "--help";
}
} // namespace

double getDoubleOption (const juce::ArgumentList& args, const juce::String& name, double fallback,
                        double minimum, double maximum)
{
    const auto raw = getRawValue (args, name);
    if (raw.isEmpty())
        return fallback;

    const auto value = raw.getDoubleValue();
    if (! isNumber (raw) || value < minimum || value > maximum)
        throw HostError ("option " + name.toStdString() + " must be a number from "
                         + juce::String (minimum).toStdString() + " to "
                         + juce::String (maximum).toStdString() + ", got '" + raw.toStdString() + "'");
    return value;
}

int getIntOption (const juce::ArgumentList& args, const juce::String& name, int fallback,
                  int minimum, int maximum)
{
    const auto raw = getRawValue (args, name);
    if (raw.isEmpty())
        return fallback;

    const auto trimmed = raw.trim();
    // No sign is allowed, so negatives are refused, and at most nine digits keep getIntValue
    // inside int: 999999999 is below 2^31.
    const auto isInteger = trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789")
                        && trimmed.length() <= 9;
    const auto value = trimmed.getIntValue();
    if (! isInteger || value < minimum || value > maximum)
        throw HostError ("option " + name.toStdString() + " must be a whole number from "
                         + std::to_string (minimum) + " to " + std::to_string (maximum) + ", got '"
                         + raw.toStdString() + "'");
    return value;
}

juce::String getStringOption (const juce::ArgumentList& args, const juce::String& name,
                              const juce::String& fallback)
{
    const auto raw = getRawValue (args, name);
    return raw.isEmpty() ? fallback : raw;
}

juce::String getPositional (const juce::ArgumentList& args, int index, const juce::String& what)
{
    int found = 0;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& argument = args[i];
        if (argument.isOption())
        {
            if (takesValue (argument.text))
                ++i;
            continue;
        }
        // Index 0 is the command itself: in "screenshot b.vst3 --wait 500 out.png" the bundle is
        // index 1 and out.png index 2, with --wait and 500 skipped.
        if (found++ == index)
            return argument.text;
    }
    throw HostError ("missing argument: " + what.toStdString(), HostError::Kind::error);
}
} // namespace kavrinhost
