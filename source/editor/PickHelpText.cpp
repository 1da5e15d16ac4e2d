#include "editor/PickHelpText.h"

#include <clocale>
#include <string>

namespace
{
// On Linux the framework reads the language by switching the whole process to the
// environment's locale and never switches back. Inside a host that would change how the host
// formats and parses numbers, so the locale is put back as it was.
juce::String displayLanguageKeepingLocale()
{
    const auto* current = std::setlocale (LC_ALL, nullptr);
    const std::string saved = current != nullptr ? current : "C";

    const auto language = juce::SystemStats::getDisplayLanguage();

    std::setlocale (LC_ALL, saved.c_str());
    return language;
}
} // namespace

bool isJapaneseDisplayLanguage (const juce::String& languageTag)
{
    const auto tag = languageTag.trim().toLowerCase();
    return tag == "ja" || tag.startsWith ("ja-") || tag.startsWith ("ja_");
}

bool isJapaneseDisplayLanguage()
{
    return isJapaneseDisplayLanguage (displayLanguageKeepingLocale());
}

juce::String pickHelpText (const char* japanese, const char* english)
{
    // One decision for the module; the static's initialisation makes concurrent first calls
    // wait for it.
    static const bool useEnglishHelpText = ! isJapaneseDisplayLanguage();

    return juce::String::fromUTF8 (useEnglishHelpText ? english : japanese);
}
