#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>

// Fonts and shared colours of the interface kit. Nothing here draws.
namespace VeltharonTheme
{
// Process-wide typefaces, shared by every editor instance. The editor fills sans and mono from
// the embedded font files; bold and extra stay empty unless someone sets them.
inline juce::Typeface::Ptr& sansTypeface()
{
    static juce::Typeface::Ptr holder;
    return holder;
}

inline juce::Typeface::Ptr& monoTypeface()
{
    static juce::Typeface::Ptr holder;
    return holder;
}

inline juce::Typeface::Ptr& boldTypeface()
{
    static juce::Typeface::Ptr holder;
    return holder;
}

inline juce::Typeface::Ptr& extraTypeface()
{
    static juce::Typeface::Ptr holder;
    return holder;
}

namespace detail
{
    // Drops the typefaces when JUCE shuts down, before the font machinery they belong to goes
    // away; the holders' own static destruction would come too late for that.
    struct TypefaceReleaser : public juce::DeletedAtShutdown
    {
        TypefaceReleaser() = default;

        ~TypefaceReleaser() override
        {
            sansTypeface() = nullptr;
            boldTypeface() = nullptr;
            monoTypeface() = nullptr;
            extraTypeface() = nullptr;
            instance = nullptr;
        }

        static inline TypefaceReleaser* instance = nullptr;

        JUCE_DECLARE_NON_COPYABLE (TypefaceReleaser)
    };

    inline void ensureReleaser()
    {
        if (TypefaceReleaser::instance == nullptr)
            TypefaceReleaser::instance = new TypefaceReleaser();
    }

    inline float clampHeight (float height) noexcept { return std::max (height, 10.0f); }
} // namespace detail

// Fonts already made keep their old typeface alive through their own reference, so replacing
// a typeface never disturbs an editor that is still open.
inline void setSansTypeface (const void* data, size_t numBytes)
{
    detail::ensureReleaser();
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, numBytes);
    sansTypeface() = std::move (typeface);
}

inline void setMonoTypeface (const void* data, size_t numBytes)
{
    detail::ensureReleaser();
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, numBytes);
    monoTypeface() = std::move (typeface);
}

inline juce::Font mono (float height)
{
    const auto typeface = monoTypeface();
    const auto h = detail::clampHeight (height);

    if (typeface != nullptr)
        return juce::Font (juce::FontOptions (typeface).withHeight (h));

    return juce::Font (juce::FontOptions ("JetBrains Mono", h, juce::Font::plain));
}

inline juce::Font sans (float height)
{
    const auto typeface = sansTypeface();
    const auto h = detail::clampHeight (height);

    if (typeface != nullptr)
        return juce::Font (juce::FontOptions (typeface).withHeight (h));

    return juce::Font (juce::FontOptions (juce::Font::getDefaultSansSerifFontName(), h, juce::Font::plain));
}

inline juce::Font bold (float height)
{
    const auto boldFace = boldTypeface();
    const auto sansFace = sansTypeface();
    const auto h = detail::clampHeight (height);

    if (boldFace != nullptr)
        return juce::Font (juce::FontOptions (boldFace).withHeight (h));

    if (sansFace != nullptr)
        return juce::Font (juce::FontOptions (sansFace).withHeight (h)).withStyle (juce::Font::bold);

    return juce::Font (juce::FontOptions (juce::Font::getDefaultSansSerifFontName(), h, juce::Font::bold));
}

inline const juce::Colour background { 0xff0d1218 };
inline const juce::Colour fieldBackground { 0xff14181e };
inline const juce::Colour fieldOutline { 0xff2a2e33 };
inline const juce::Colour idleOutline { 0xff3c4a5c };
} // namespace VeltharonTheme
