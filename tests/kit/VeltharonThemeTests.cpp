/*
 * Exercises the theme's font setup. The setters fill typeface holders from embedded font bytes and
 * create one shared releaser, whose deletion empties every holder. The mono, sans and bold
 * factories use a filled holder or fall back to a named or default face, never below height 10.
 * The fixture deletes the releaser before and after each test, so no typeface carries over. The
 * KitEmbeddedFonts tests check the embedded Japanese subset against its character list and the
 * interface texts, and compare its ink with the face it was cut from.
 */
#include "kit/VeltharonTheme.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
void loadEmbeddedFaces()
{
    // Fills the sans and mono holders from the embedded font data; the first call also creates the
    // releaser.
    VeltharonTheme::setSansTypeface (BinaryData::NotoSansJPSubset_ttf, (size_t) BinaryData::NotoSansJPSubset_ttfSize);
    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf,
                                     (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);
}

// Each test starts as a freshly loaded module would: no typefaces, no releaser.
class VeltharonThemeTests : public ::testing::Test
{
protected:
    void SetUp() override { releaseAll(); }
    void TearDown() override { releaseAll(); }

    // Deleting the releaser is expected to clear its own instance pointer; deleting a null pointer
    // does nothing, so this also works when no setter ran.
    static void releaseAll()
    {
        delete VeltharonTheme::detail::TypefaceReleaser::instance;
        ASSERT_EQ (VeltharonTheme::detail::TypefaceReleaser::instance, nullptr);
    }
};

// A requested font height and the height the factories must return for it.
struct HeightCase
{
    float requested;
    float expected;
};

// Fetched once, for comparing fallback sans and bold fonts.
const juce::String defaultSans = juce::Font::getDefaultSansSerifFontName();
} // namespace

TEST_F (VeltharonThemeTests, HeightsNeverGoBelowTen)
{
    // Any request under 10, including 0 and negatives, comes back as 10; 10 and above are kept, so
    // 13.5 stays 13.5.
    const HeightCase cases[] = { { 8.0f, 10.0f }, { 9.5f, 10.0f }, { 0.0f, 10.0f }, { -3.0f, 10.0f },
                                 { 10.0f, 10.0f }, { 12.0f, 12.0f }, { 13.5f, 13.5f } };

    // The first pass runs with empty holders, the second with the embedded faces, so the floor
    // applies on both paths.
    for (const bool loaded : { false, true })
    {
        if (loaded)
            loadEmbeddedFaces();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.requested) + (loaded ? " embedded" : " fallback"));
            EXPECT_FLOAT_EQ (VeltharonTheme::mono (c.requested).getHeight(), c.expected);
            EXPECT_FLOAT_EQ (VeltharonTheme::sans (c.requested).getHeight(), c.expected);
            EXPECT_FLOAT_EQ (VeltharonTheme::bold (c.requested).getHeight(), c.expected);
        }
    }
}

TEST_F (VeltharonThemeTests, FallbacksBeforeAnySetter)
{
    // With no mono face loaded, mono falls back to a font named by family rather than the default
    // face.
    const auto mono = VeltharonTheme::mono (12.0f);
    EXPECT_EQ (mono.getTypefaceName(), "JetBrains Mono");
    EXPECT_FALSE (mono.isBold());

    const auto sans = VeltharonTheme::sans (12.0f);
    EXPECT_EQ (sans.getTypefaceName(), defaultSans);
    EXPECT_FALSE (sans.isBold());

    const auto bold = VeltharonTheme::bold (12.0f);
    EXPECT_EQ (bold.getTypefaceName(), defaultSans);
    EXPECT_TRUE (bold.isBold());
}

TEST_F (VeltharonThemeTests, SettersFillTheHoldersAndCreateOneReleaser)
{
    loadEmbeddedFaces();
    // Kept to show that a second load reuses the same releaser.
    auto* releaser = VeltharonTheme::detail::TypefaceReleaser::instance;
    ASSERT_NE (releaser, nullptr);

    ASSERT_NE (VeltharonTheme::sansTypeface(), nullptr);
    ASSERT_NE (VeltharonTheme::monoTypeface(), nullptr);
    EXPECT_EQ (VeltharonTheme::sansTypeface()->getName(), "Noto Sans CJK JP");
    EXPECT_EQ (VeltharonTheme::monoTypeface()->getName(), "JetBrains Mono");

    EXPECT_EQ (VeltharonTheme::sans (13.5f).getTypefacePtr(), VeltharonTheme::sansTypeface());
    EXPECT_EQ (VeltharonTheme::mono (12.0f).getTypefacePtr(), VeltharonTheme::monoTypeface());

    // Reloading replaces the typefaces but must keep the same releaser, so only one exists.
    loadEmbeddedFaces();
    EXPECT_EQ (VeltharonTheme::detail::TypefaceReleaser::instance, releaser);
}

TEST_F (VeltharonThemeTests, BoldUsesTheEmbeddedSansFaceWithTheBoldFlag)
{
    // Only the sans holder is filled here.
    VeltharonTheme::setSansTypeface (BinaryData::NotoSansJPSubset_ttf, (size_t) BinaryData::NotoSansJPSubset_ttfSize);

    const auto bold = VeltharonTheme::bold (12.5f);
    EXPECT_EQ (bold.getTypefaceName(), "Noto Sans CJK JP");
    EXPECT_TRUE (bold.isBold());
    EXPECT_FLOAT_EQ (bold.getHeight(), 12.5f);

    // The mono holder was not touched.
    EXPECT_EQ (VeltharonTheme::mono (12.0f).getTypefaceName(), "JetBrains Mono");
    EXPECT_EQ (VeltharonTheme::monoTypeface(), nullptr);
}

TEST_F (VeltharonThemeTests, BoldTypefaceWinsOverSans)
{
    loadEmbeddedFaces();
    // boldTypeface() can be assigned, so it yields a writable holder; once filled, bold() must use
    // it instead of the sans face.
    VeltharonTheme::boldTypeface() = VeltharonTheme::monoTypeface();

    EXPECT_EQ (VeltharonTheme::bold (12.0f).getTypefacePtr(), VeltharonTheme::monoTypeface());
}

TEST_F (VeltharonThemeTests, ReleaserEmptiesEveryHolderAndFontsFallBack)
{
    loadEmbeddedFaces();
    // All four holders are filled, so the release below has to empty each of them.
    VeltharonTheme::boldTypeface() = VeltharonTheme::sansTypeface();
    VeltharonTheme::extraTypeface() = VeltharonTheme::monoTypeface();

    delete VeltharonTheme::detail::TypefaceReleaser::instance;

    EXPECT_EQ (VeltharonTheme::detail::TypefaceReleaser::instance, nullptr);
    EXPECT_EQ (VeltharonTheme::sansTypeface(), nullptr);
    EXPECT_EQ (VeltharonTheme::monoTypeface(), nullptr);
    EXPECT_EQ (VeltharonTheme::boldTypeface(), nullptr);
    EXPECT_EQ (VeltharonTheme::extraTypeface(), nullptr);

    EXPECT_EQ (VeltharonTheme::mono (12.0f).getTypefaceName(), "JetBrains Mono");
    EXPECT_EQ (VeltharonTheme::sans (12.0f).getTypefaceName(), defaultSans);
    EXPECT_EQ (VeltharonTheme::bold (12.0f).getTypefaceName(), defaultSans);
    EXPECT_TRUE (VeltharonTheme::bold (12.0f).isBold());

    // A later setter starts a new releaser.
    loadEmbeddedFaces();
    // A new releaser appears, so release-then-reload works again.
    EXPECT_NE (VeltharonTheme::detail::TypefaceReleaser::instance, nullptr);
}

TEST_F (VeltharonThemeTests, ReplacingTypefacesLeavesEarlierFontsIntact)
{
    loadEmbeddedFaces();
    const auto firstSans = VeltharonTheme::sans (13.5f);
    // Fonts hold a Typeface::Ptr, which is reference counted.
    const auto firstFace = firstSans.getTypefacePtr();

    loadEmbeddedFaces();
    EXPECT_NE (VeltharonTheme::sansTypeface(), firstFace);
    // The first face stays alive in firstSans after the holder moves on, and its glyph lookup
    // still works.
    EXPECT_EQ (firstSans.getTypefacePtr(), firstFace);
    EXPECT_TRUE (firstFace->getNominalGlyphForCodepoint (U'\u6CE2').has_value());
}

TEST_F (VeltharonThemeTests, DamagedFontDataFallsBack)
{
    const char junk[] = "not a font file at all";
    // Bytes that don't parse as a font must leave the holder empty rather than fail.
    VeltharonTheme::setSansTypeface (junk, sizeof (junk));

    EXPECT_EQ (VeltharonTheme::sansTypeface(), nullptr);
    EXPECT_EQ (VeltharonTheme::sans (12.0f).getTypefaceName(), defaultSans);
}

//==============================================================================
// The committed subset must hold what its character list and the interface texts promise.
namespace
{
juce::File sourceFile (const char* relativePath)
{
    // Paths are resolved against KAVRIN_TEST_SOURCE_DIR, so the tests read the committed files
    // whatever the working directory.
    return juce::File (KAVRIN_TEST_SOURCE_DIR).getChildFile (relativePath);
}

// A fresh face from the embedded bytes, independent of the theme's holders.
juce::Typeface::Ptr embeddedSans()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansJPSubset_ttf,
                                                    (size_t) BinaryData::NotoSansJPSubset_ttfSize);
}
} // namespace

TEST (KitEmbeddedFonts, SubsetHasAGlyphForEveryListedCharacter)
{
    juce::StringArray lines;
    // The listed count must exceed 3000, so an empty or unreadable list can't pass by checking
    // nothing.
    sourceFile ("resources/fonts/NotoSansJP-Subset.chars.txt").readLines (lines);
    const auto face = embeddedSans();
    ASSERT_NE (face, nullptr);

    int listed = 0;
    juce::StringArray missing;
    for (const auto& line : lines)
    {
        if (! line.startsWith ("U+"))
            continue;
        ++listed;
        // Lines look like U+ followed by hex digits; the digits after the two-character prefix are
        // the code point.
        const auto codePoint = (juce::juce_wchar) line.substring (2).getHexValue32();
        if (! face->getNominalGlyphForCodepoint (codePoint).has_value())
            missing.add (line);
    }

    EXPECT_GT (listed, 3000);
    EXPECT_TRUE (missing.isEmpty()) << missing.joinIntoString (" ");
}

TEST (KitEmbeddedFonts, SubsetCoversTheJapaneseInterfaceTexts)
{
    juce::StringArray lines;
    sourceFile ("tools/font_subset_texts.txt").readLines (lines);
    const auto face = embeddedSans();
    ASSERT_NE (face, nullptr);

    int japanese = 0;
    juce::String missing;
    for (const auto& line : lines)
    {
        if (line.startsWith ("#"))
            continue;
        for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto ch = *p;
            // Characters at or above U+3000 are counted as Japanese; every character, Latin
            // included, must have a glyph.
            if (ch >= 0x3000)
                ++japanese;
            if (! face->getNominalGlyphForCodepoint (ch).has_value())
                missing << juce::String::charToString (ch);
        }
    }

    // As above, the count guards against a file that yielded no text.
    EXPECT_GT (japanese, 500);
    EXPECT_TRUE (missing.isEmpty()) << missing;
}

TEST (KitEmbeddedFonts, MonoFaceHasLatinButNoJapanese)
{
    const auto face = juce::Typeface::createSystemTypefaceFor (BinaryData::JetBrainsMonoRegular_ttf,
                                                               (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);
    ASSERT_NE (face, nullptr);
    EXPECT_TRUE (face->getNominalGlyphForCodepoint ('A').has_value());
    EXPECT_TRUE (face->getNominalGlyphForCodepoint ('0').has_value());
    EXPECT_FALSE (face->getNominalGlyphForCodepoint (U'\u3042').has_value());
}

namespace
{
// Total ink of a text drawn white on transparent.
double inkOf (const juce::Font& font, const juce::String& text)
{
    // A cleared ARGB image, so only the drawn text carries alpha.
    juce::Image image (juce::Image::ARGB, 160, 48, true, juce::SoftwareImageType());
    {
        // The Graphics lives only in this block, so drawing ends before the pixels are summed.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, image.getBounds(), juce::Justification::centred, false);
    }

    // Ink is the sum of every pixel's alpha, between 0 and 160 x 48.
    double ink = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += image.getPixelAt (x, y).getFloatAlpha();
    return ink;
}
} // namespace

TEST (KitEmbeddedFonts, ConvertedOutlinesMatchTheOriginalFace)
{
    const auto text = juce::String::fromUTF8 ("\xe6\xb3\xa2\xe5\xbd\xa2 Aa"); // two kanji, then Latin
    const auto face = embeddedSans();
    ASSERT_NE (face, nullptr);
    // Both faces are drawn at the same 28 px height, so their ink totals can be compared.
    const auto embedded = inkOf (juce::Font (juce::FontOptions (face).withHeight (28.0f)), text);

    // The face the subset is made from (face 0 of the collection), read from the file itself:
    // a lookup by family name could return the embedded face again.
    const juce::File collection ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    juce::MemoryBlock bytes;
    // The test is skipped, not failed, when the source collection isn't on disk.
    if (! collection.loadFileAsData (bytes))
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const auto source = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
    ASSERT_NE (source, nullptr);
    // Confirms that the face read from the collection is the expected family.
    ASSERT_EQ (source->getName(), "Noto Sans CJK JP");

    // Quadratic outlines within 1 unit of the cubic ones draw the same amount of ink.
    const auto original = inkOf (juce::Font (juce::FontOptions (source).withHeight (28.0f)), text);
    // The floor of 100 shows text was drawn; the two faces must then agree within 2 % of the
    // source's ink.
    EXPECT_GT (embedded, 100.0);
    EXPECT_NEAR (embedded, original, original * 0.02);
}
