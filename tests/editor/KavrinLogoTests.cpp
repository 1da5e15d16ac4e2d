/*
 * Checks the logo component from both ends: it checks the embedded icon's SVG markup and the
 * trace's geometry, and it checks painted pixels for the icon square, the fallback when the icon
 * data is bad, and where the version text goes. The helpers parse the embedded SVG and measure the
 * maker name's right edge and the version string's width. The placement tests then work out where
 * `versionTextX` should put the version and look for ink there. Each fixture test loads the
 * embedded typefaces first, because both these measurements and `paint` depend on the font in use.
 */
#include "editor/KavrinLogo.h"

#include "editor/MeterTestSupport.h"
#include "kit/KitTestSupport.h"

#include <BinaryData.h>

using namespace kittest;

namespace
{
// Reference colours for pixel checks: `accent`, `iconFill` and `targetLime` are the same values as
// the SVG's "#378ADD", "#0D1218" and "#c5f636".
const juce::Colour accent { 0xff378add };
const juce::Colour versionGrey { 0xff8a8890 };
const juce::Colour productWhite { 0xffe8e8e8 };
const juce::Colour iconFill { 0xff0d1218 };
const juce::Colour targetLime { 0xffc5f636 };

std::unique_ptr<juce::XmlElement> embeddedSvg()
{
    // `parseXML` returns null when the bytes are not well-formed XML, so callers assert non-null
    // before using the result.
    return juce::parseXML (juce::String::fromUTF8 (BinaryData::kavrin_icon_svg, BinaryData::kavrin_icon_svgSize));
}

// Where the maker's name ends in the logo's own font, found the way paint finds it.
float makerRight()
{
    KavrinLogo logo;
    // A 1 x 1 image only provides a `Graphics` for `drawSpacedText`; what gets drawn is thrown
    // away, and only the returned right edge is used.
    juce::Image scratch (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    juce::Graphics g (scratch);
    g.setFont (VeltharonTheme::mono (11.0f));
    // Starts at x 50 on baseline 18 with 0.9 spacing, and returns the x where the last spaced
    // glyph ends.
    return logo.drawSpacedText (g, KavrinLogo::makerName, 50.0f, 18.0f, 0.9f);
}

float versionWidth()
{
    // Width of the version string in the 10.5 mono font; it is passed with `makerRight` into
    // `versionTextX`.
    return juce::GlyphArrangement::getStringWidth (VeltharonTheme::mono (10.5f), KavrinLogo::versionText());
}

class KavrinLogoTests : public ::testing::Test
{
protected:
    void SetUp() override { metertest::loadEmbeddedFaces(); }
};
} // namespace

//==============================================================================
TEST_F (KavrinLogoTests, EmbeddedIconHoldsTheFourShapes)
{
    const auto svg = embeddedSvg();
    ASSERT_NE (svg, nullptr);
    EXPECT_TRUE (svg->hasTagName ("svg"));
    EXPECT_EQ (svg->getStringAttribute ("width"), "512");
    EXPECT_EQ (svg->getStringAttribute ("height"), "512");
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 512 512");
    // The four children are checked in order. Only child 0 is filled, and it also carries rx 96;
    // child 3 is the trace with a round join.
    ASSERT_EQ (svg->getNumChildElements(), 4);

    struct Shape
    {
        const char* stroke;
        const char* width;
        const char* cap;
        const char* opacity;
    };
    // An empty string stands for an absent attribute, because `getStringAttribute` returns an
    // empty string for a missing attribute.
    const Shape shapes[] = { { "#378ADD", "8", "", "0.7" },
                             { "#378ADD", "4", "round", "0.3" },
                             { "#c5f636", "16", "round", "" },
                             { "#378ADD", "24", "round", "" } };
    for (int i = 0; i < 4; ++i)
    {
        const auto* shape = svg->getChildElement (i);
        EXPECT_EQ (shape->getStringAttribute ("stroke"), shapes[i].stroke) << i;
        EXPECT_EQ (shape->getStringAttribute ("stroke-width"), shapes[i].width) << i;
        EXPECT_EQ (shape->getStringAttribute ("stroke-linecap"), shapes[i].cap) << i;
        EXPECT_EQ (shape->getStringAttribute ("stroke-opacity"), shapes[i].opacity) << i;
        EXPECT_EQ (shape->getStringAttribute ("fill"), i == 0 ? "#0D1218" : "none") << i;
    }
    EXPECT_EQ (svg->getChildElement (0)->getStringAttribute ("rx"), "96");
    EXPECT_EQ (svg->getChildElement (3)->getStringAttribute ("stroke-linejoin"), "round");
}

TEST_F (KavrinLogoTests, TracePassesThroughItsExtremesBetweenTheEnds)
{
    const auto svg = embeddedSvg();
    ASSERT_NE (svg, nullptr);
    // Child 3's path data is parsed on its own, so its geometry can be checked apart from any
    // drawing.
    juce::Path trace = juce::Drawable::parseSVGPath (svg->getChildElement (3)->getStringAttribute ("d"));

    // Nine turning points 48 units apart, alternating high and low. Each must lie within 0.5 of
    // the path, and the bounds checks below show the trace reaches y 100 and 400 and x 64 and 448
    // and never goes past them.
    const juce::Point<float> points[] = { { 64, 256 },  { 112, 100 }, { 160, 400 }, { 208, 130 }, { 256, 370 },
                                          { 304, 160 }, { 352, 352 }, { 400, 160 }, { 448, 256 } };
    for (const auto p : points)
    {
        juce::Point<float> nearest;
        trace.getNearestPoint (p, nearest);
        EXPECT_LT (nearest.getDistanceFrom (p), 0.5f) << p.toString();
    }
    const auto bounds = trace.getBounds();
    EXPECT_NEAR (bounds.getY(), 100.0f, 0.5f);
    EXPECT_NEAR (bounds.getBottom(), 400.0f, 0.5f);
    EXPECT_NEAR (bounds.getX(), 64.0f, 0.5f);
    EXPECT_NEAR (bounds.getRight(), 448.0f, 0.5f);
}

TEST_F (KavrinLogoTests, IconParsesFromTheEmbeddedDataAndIsDrawnInItsSquare)
{
    KavrinLogo logo;
    ASSERT_NE (logo.getIcon(), nullptr);
    // Both flags start as true, so reading false proves the component turned off clicks for itself
    // and for its children.
    bool self = true, children = true;
    logo.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    logo.setSize (260, 44);
    const auto image = paintComponent (logo);
    // drawWithin fits the drawn shapes (stroke included) into the square, centred.
    const auto toLogo = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .getTransformToFit (logo.getIcon()->getDrawableBounds(), KavrinLogo::iconArea);
    // Maps an SVG-space point through the same centred placement and truncates it to the single
    // pixel that holds it.
    const auto pixelOf = [&] (float x, float y)
    {
        const auto p = juce::Point<float> (x, y).transformedBy (toLogo);
        return juce::Rectangle<int> ((int) p.x, (int) p.y, 1, 1);
    };
    // The square's fill away from every stroke; the lime line where the trace is well above it.
    EXPECT_TRUE (areaHasInk (image, pixelOf (410.0f, 410.0f), juce::Colours::black, iconFill));
    EXPECT_TRUE (areaHasInk (image, pixelOf (100.0f, 160.0f), iconFill, targetLime));
    EXPECT_TRUE (areaHasInk (image, pixelOf (440.0f, 240.0f), iconFill, accent));
    // Columns 0–1 and 42–48 stay black, so the icon is drawn only between x 2 and 41.
    EXPECT_TRUE (areaIsPlain (image, { 0, 0, 2, 44 }, juce::Colours::black));
    EXPECT_TRUE (areaIsPlain (image, { 42, 0, 7, 44 }, juce::Colours::black));
}

TEST_F (KavrinLogoTests, FailedParseDrawsTheThreeTextsOnly)
{
    // Four bad inputs: text that is not XML, XML whose root is not svg, the real data cut in half,
    // and an empty string.
    const juce::String notXml ("KAVRIN icon");
    const juce::String notSvg ("<?xml version=\"1.0\"?><html/>");
    const juce::String truncated = juce::String::fromUTF8 (BinaryData::kavrin_icon_svg, BinaryData::kavrin_icon_svgSize / 2);
    for (const auto& text : { notXml, notSvg, truncated, juce::String() })
    {
        KavrinLogo logo (text.toRawUTF8(), text.getNumBytesAsUTF8());
        EXPECT_EQ (logo.getIcon(), nullptr);
        logo.setSize (260, 44);
        const auto image = paintComponent (logo);
        // With no icon, the square stays black while the accent maker name (rows 8–18) and the
        // white product text (rows 24–37) still draw from x 50.
        EXPECT_TRUE (areaIsPlain (image, { 0, 0, 48, 44 }, juce::Colours::black));
        EXPECT_TRUE (areaHasInk (image, { 50, 8, 40, 11 }, juce::Colours::black, accent));
        EXPECT_TRUE (areaHasInk (image, { 50, 24, 40, 14 }, juce::Colours::black, productWhite));
    }
    // A null pointer with zero size also gives no icon instead of failing.
    EXPECT_EQ (KavrinLogo::createIcon (nullptr, 0), nullptr);
}

//==============================================================================
struct VersionCase
{
    float makerRight;
    float versionWidth;
    float componentWidth;
    float expected;
};

class KavrinLogoVersionX : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P (KavrinLogoVersionX, FollowsTheNameOrEndsTenPixelsBeforeTheEdge)
{
    const auto c = GetParam();
    // The cases fit x = max(makerRight, min(makerRight + 10, width − 10 − versionWidth)). For
    // example, 205 + 10 = 215 is more than 260 − 10 − 40 = 210, so x is 210. At width 180, 180 −
    // 10 − 30 = 140 is less than 150, so x stays at 150.
    EXPECT_FLOAT_EQ (KavrinLogo::versionTextX (c.makerRight, c.versionWidth, c.componentWidth), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Widths, KavrinLogoVersionX,
                          ::testing::Values (VersionCase { 150.0f, 30.0f, 260.0f, 160.0f },  // room after the name
                                             VersionCase { 200.0f, 40.0f, 260.0f, 210.0f },  // exactly fits
                                             VersionCase { 205.0f, 40.0f, 260.0f, 210.0f },  // pulled left
                                             VersionCase { 150.0f, 30.0f, 180.0f, 150.0f },  // too narrow
                                             VersionCase { 150.0f, 30.0f, 20.0f, 150.0f })); // far too narrow

TEST_F (KavrinLogoTests, VersionTextIsTheVersion)
{
    EXPECT_EQ (KavrinLogo::versionText(), "v1.2.0");
}

TEST_F (KavrinLogoTests, SpacingGrowsWithTheGlyphIndex)
{
    KavrinLogo logo;
    juce::Image scratch (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    juce::Graphics g (scratch);
    g.setFont (VeltharonTheme::mono (11.0f));

    juce::GlyphArrangement plain;
    plain.addLineOfText (g.getCurrentFont(), "KAVRIN", 50.0f, 37.0f);
    const auto plainRight = plain.getGlyph (plain.getNumGlyphs() - 1).getRight();

    // "KAVRIN" has six glyphs, and glyph i moves right by i times the spacing, so the last one
    // ends 5 × 0.8 = 4 px past the plain layout. With zero spacing it matches the plain layout,
    // and empty text returns the start x.
    EXPECT_NEAR (logo.drawSpacedText (g, "KAVRIN", 50.0f, 37.0f, 0.8f), plainRight + 5.0f * 0.8f, 1.0e-3f);
    EXPECT_NEAR (logo.drawSpacedText (g, "KAVRIN", 50.0f, 37.0f, 0.0f), plainRight, 1.0e-3f);
    EXPECT_FLOAT_EQ (logo.drawSpacedText (g, {}, 50.0f, 37.0f, 0.8f), 50.0f);
}

TEST_F (KavrinLogoTests, VersionFollowsTheNameOrStartsRightAfterItWhenNarrow)
{
    const auto e = makerRight();
    const auto tw = versionWidth();
    // The name starts at x 50, so this confirms real text was measured before any positions are
    // derived from it.
    ASSERT_GT (e, 100.0f);

    // Wide: ten pixels after the name. Narrow: straight after it, running past the margin.
    const int widths[] = { 260, (int) (e + tw) };
    for (const auto width : widths)
    {
        KavrinLogo logo;
        logo.setSize (width, 44);
        const auto x = (int) KavrinLogo::versionTextX (e, tw, (float) width);
        EXPECT_EQ (x, width == 260 ? (int) (e + 10.0f) : (int) e);

        const auto image = paintComponent (logo);
        EXPECT_TRUE (areaHasInk (image, { x, 8, 6, 11 }, juce::Colours::black, versionGrey)) << width;
        if (width == 260)
        {
            // In the wide case, the strip from just past the name's end up to the version's x must
            // stay black across rows 4–19.
            EXPECT_TRUE (areaIsPlain (image, { (int) std::ceil (e) + 1, 4, x - (int) std::ceil (e) - 1, 16 },
                                      juce::Colours::black));
        }
    }
}
