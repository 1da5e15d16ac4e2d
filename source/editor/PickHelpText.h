#pragma once

#include <juce_core/juce_core.h>

/** Hover-help texts exist in Japanese and English; one choice, made once for the whole module
    from the system's display language, picks which of the two every control shows.
*/

/** True for a Japanese language tag: after trimming and lower-casing, "ja" itself or anything
    that begins with "ja-" or "ja_". Everything else, the empty tag included, is English. */
bool isJapaneseDisplayLanguage (const juce::String& languageTag);

/** The same test applied to the system's display language. */
bool isJapaneseDisplayLanguage();

/** The whole English text, or the whole Japanese text on a Japanese system. Both arguments are
    NUL-terminated UTF-8. The language is decided by the first call in the module and kept until
    the module is unloaded, so every editor shows the language of the first one. */
juce::String pickHelpText (const char* japanese, const char* english);
