#include "editor/PickHelpText.h"

bool isJapaneseDisplayLanguage (const juce::String& languageTag)
{
    const auto tag = languageTag.trim().toLowerCase();
    return tag == "ja" || tag.startsWith ("ja-") || tag.startsWith ("ja_");
}

bool isJapaneseDisplayLanguage()
{
    return isJapaneseDisplayLanguage (juce::SystemStats::getDisplayLanguage());
}

juce::String pickHelpText (const char* japanese, const char* english)
{
    // One decision for the module; the static's initialisation makes concurrent first calls
    // wait for it.
    static const bool useEnglishHelpText = ! isJapaneseDisplayLanguage();

    return juce::String::fromUTF8 (useEnglishHelpText ? english : japanese);
}
