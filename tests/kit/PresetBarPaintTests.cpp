/*
 * Pixel and geometry tests for the preset bar: its LCD display with badge, separator, name and
 * modified marker, its chevron and stamp buttons, the whole bar as the editor lays it out, and the
 * popup menu look. EditorBar builds a RecordingPresetSource, a PresetBar on it and BarChildren to
 * reach the bar's children, then sizes the bar to 840 x 44. Layout is checked through the static
 * geometry functions. Appearance is checked by painting onto a black canvas and comparing pixels
 * with the colour constants below, blended over the expected face. stampFaceAt rebuilds the
 * stamps' vertical gradient so their pixels can be checked on any row.
 */
#include "kit/PresetBar.h"

#include "kit/KitTestSupport.h"
#include "kit/PresetBarTestSupport.h"
#include "kit/VeltharonTheme.h"

#include <BinaryData.h>

using namespace kittest;
using veltharon::PresetBar;

namespace
{
// The palette the painted pixels are compared against; face is the display's fill.
const juce::Colour accent { 0xff378add };
const juce::Colour light { 0xffeef4fb };
const juce::Colour muted { 0xff4a6070 };
const juce::Colour amber { 0xffe8c03d };
const juce::Colour danger { 0xffe04848 };
const juce::Colour divider { 0xff2a2a34 };
const juce::Colour face = juce::Colour (0xff0a0a0b).darker (0.15f);

// The editor's bar: its display is 336 x 28.
struct EditorBar
{
    // Source fields are set before onPresetsChanged so the bar picks up the chosen current index,
    // modified flag and user names.
    EditorBar (int current, bool modified, juce::StringArray user = {})
    {
        source.user = std::move (user);
        source.current = current;
        source.modified = modified;
        source.onPresetsChanged();
        bar.setSize (840, 44);
    }

    // Paints only the display child, so its pixels start at the display's own origin.
    juce::Image paintDisplay() { return paintComponent (children.lcd); }

    // Declared in this order because members are built in declaration order and the bar takes the
    // source while BarChildren takes the bar.
    RecordingPresetSource source;
    PresetBar bar { source };
    BarChildren children { bar };
};

// The reddest pixel of an area: light text is far redder than the accent blue.
int maxRed (const juce::Image& image, juce::Rectangle<int> area)
{
    // An empty area gives 0.
    int red = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            red = std::max (red, (int) image.getPixelAt (x, y).getRed());
    return red;
}

// A stamp's face at row y: top to bottom, or the other way round while down.
juce::Colour stampFaceAt (int y, bool down)
{
    const auto top = juce::Colour (0xff1e1e26), bottom = juce::Colour (0xff111114);
    // Sampled at the pixel centre over 28 rows: row 0 gives 0.5 / 28 and row 27 gives 27.5 / 28.
    const auto proportion = ((float) y + 0.5f) / 28.0f;
    return down ? bottom.interpolatedWith (top, proportion) : top.interpolatedWith (bottom, proportion);
}

template <typename ButtonType>
juce::Image paintButton (ButtonType& button, bool highlighted, bool down)
{
    // Calls paintButton directly with the given flags, so no real mouse state is needed.
    return paintInto (button.getWidth(), button.getHeight(),
                      [&] (juce::Graphics& g) { button.paintButton (g, highlighted, down); });
}
} // namespace

//==============================================================================
TEST (PresetBarDisplayTests, Geometry)
{
    // For the 336 x 28 display the badge is 32 x 22 at (4, 3), the separator is one column at x
    // 39, and the name area runs from 56 to 336 - 8 = 328, 272 wide.
    const auto g = PresetBar::LcdDisplay::computeGeometry ({ 0.0f, 0.0f, 336.0f, 28.0f });
    EXPECT_EQ (g.badge, juce::Rectangle<float> (4.0f, 3.0f, 32.0f, 22.0f));
    EXPECT_EQ (g.separatorX, 39);
    EXPECT_EQ (g.separatorTop, 4.0f);
    EXPECT_EQ (g.separatorBottom, 24.0f);
    EXPECT_EQ (g.nameArea, juce::Rectangle<float> (56.0f, 0.0f, 272.0f, 28.0f));
    // The shortened area gives up 16 px on the right for the marker and ends at 312.
    EXPECT_EQ (PresetBar::LcdDisplay::shortenedNameArea (g.nameArea), juce::Rectangle<float> (56.0f, 0.0f, 256.0f, 28.0f));
    // The marker sits 4 px after the text: 56 + 30 + 4 = 90 and 56 + 252 + 4 = 312, and a 400 px
    // text is held at 312.
    EXPECT_EQ (PresetBar::LcdDisplay::markerX (g.nameArea, 30.0f), 90.0f);
    EXPECT_EQ (PresetBar::LcdDisplay::markerX (g.nameArea, 252.0f), 312.0f);
    EXPECT_EQ (PresetBar::LcdDisplay::markerX (g.nameArea, 400.0f), 312.0f);

    // Narrower than 40 px: the badge is the display minus 8 and the name gets nothing.
    const auto narrow = PresetBar::LcdDisplay::computeGeometry ({ 0.0f, 0.0f, 30.0f, 28.0f });
    EXPECT_EQ (narrow.badge, juce::Rectangle<float> (4.0f, 3.0f, 22.0f, 22.0f));
    EXPECT_EQ (narrow.nameArea.getWidth(), 0.0f);
    EXPECT_EQ (PresetBar::LcdDisplay::shortenedNameArea (narrow.nameArea).getWidth(), 0.0f);

    const auto tiny = PresetBar::LcdDisplay::computeGeometry ({ 0.0f, 0.0f, 4.0f, 4.0f });
    // Both sizes clamp to zero: 4 - 8 for the width and 4 - 6 for the height.
    EXPECT_EQ (tiny.badge, juce::Rectangle<float> (4.0f, 3.0f, 0.0f, 0.0f));
}

TEST (PresetBarDisplayTests, FaceShadeOutlineBadgeAndSeparator)
{
    EditorBar e (2, false);
    const auto image = e.paintDisplay();

    // (45, 14) lies between separator and name, where only the face shows.
    EXPECT_TRUE (pixelIs (image, 45, 14, face));
    // Row 1 is darkened by black at 0.55, while row 0 and column 0 carry the accent outline at
    // 0.65.
    EXPECT_TRUE (pixelIs (image, 100, 1, face.overlaidWith (juce::Colours::black.withAlpha (0.55f))));
    EXPECT_TRUE (pixelIs (image, 100, 0, face.overlaidWith (accent.withAlpha (0.65f))));
    EXPECT_TRUE (pixelIs (image, 0, 14, face.overlaidWith (accent.withAlpha (0.65f))));

    const auto badgeFill = face.overlaidWith (accent.withAlpha (0.16f));
    // The badge fill covers x 4 to 35: 6 and 33 lie inside it, 36 lies outside.
    EXPECT_TRUE (pixelIs (image, 6, 14, badgeFill));
    EXPECT_TRUE (pixelIs (image, 33, 22, badgeFill));
    EXPECT_TRUE (pixelIs (image, 36, 14, face));
    EXPECT_TRUE (areaHasInk (image, { 4, 3, 32, 22 }, badgeFill, accent));

    // The separator is one pixel wide and runs from row 4 to row 23.
    for (const int y : { 4, 14, 23 })
        EXPECT_TRUE (pixelIs (image, 39, y, divider));
    EXPECT_TRUE (pixelIs (image, 39, 3, face));
    EXPECT_TRUE (pixelIs (image, 39, 24, face));
    EXPECT_TRUE (pixelIs (image, 38, 14, face));
    EXPECT_TRUE (pixelIs (image, 40, 14, face));

    // Nothing is drawn between the separator and the start of the name area.
    EXPECT_TRUE (areaIsPlain (image, { 41, 3, 15, 22 }, face));
    EXPECT_TRUE (areaHasInk (image, { 56, 0, 272, 28 }, face, light));
    EXPECT_TRUE (areaIsPlain (image, { 220, 3, 114, 22 }, face)); // the name ends well before
    EXPECT_LT (maxRed (image, { 56, 0, 272, 28 }), 0xff); // sanity: the canvas is not white
}

TEST (PresetBarDisplayTests, HoverBrightensTheOutline)
{
    // Hovering raises the outline from 0.65 to 0.95 alpha, and leaving restores 0.65.
    EditorBar e (2, false);
    e.children.lcd.mouseEnter (mouseEventOn (e.children.lcd));
    EXPECT_TRUE (e.children.lcd.isHovered());
    EXPECT_TRUE (pixelIs (e.paintDisplay(), 100, 0, face.overlaidWith (accent.withAlpha (0.95f))));

    e.children.lcd.mouseExit (mouseEventOn (e.children.lcd));
    EXPECT_FALSE (e.children.lcd.isHovered());
    EXPECT_TRUE (pixelIs (e.paintDisplay(), 100, 0, face.overlaidWith (accent.withAlpha (0.65f))));
}

TEST (PresetBarDisplayTests, NoPresetShowsDashesAndNoMarkerUnlessModified)
{
    for (const auto modified : { false, true })
    {
        // A current index of -1 shows "(no preset)"; the marker appears only when modified.
        EditorBar e (-1, modified);
        const auto image = e.paintDisplay();
        const auto tw = juce::GlyphArrangement::getStringWidth (VeltharonTheme::bold (12.5f), "(no preset)");
        // The marker position as markerX gives it: name start, plus the text width in the bold
        // 12.5 font, plus 4.
        const auto starX = juce::roundToInt (56.0f + tw + 4.0f);

        EXPECT_TRUE (areaHasInk (image, { 4, 3, 32, 22 }, face.overlaidWith (accent.withAlpha (0.16f)), accent));
        EXPECT_EQ ((bool) areaHasInk (image, { starX, 2, 16, 24 }, face, accent), modified) << starX;
    }
}

TEST (PresetBarDisplayTests, MarkerFollowsTheName)
{
    EditorBar e (4, true);
    const auto image = e.paintDisplay();
    const auto tw = juce::GlyphArrangement::getStringWidth (VeltharonTheme::bold (12.5f), "VU -18 dBFS");
    // Clamped at 312 as markerX does; the assertion keeps this short name's marker well inside the
    // area.
    const auto starX = juce::roundToInt (std::min (312.0f, 56.0f + tw + 4.0f));
    ASSERT_LT (starX, 200);

    EXPECT_TRUE (areaHasInk (image, { 56, 0, starX - 56, 28 }, face, light));
    EXPECT_LT (maxRed (image, { starX, 2, 16, 24 }), 0x80); // only the blue marker there
    EXPECT_TRUE (areaHasInk (image, { starX, 2, 16, 24 }, face, accent));
    // Right of the marker, up to x 334, the face stays plain.
    EXPECT_TRUE (areaIsPlain (image, { starX + 16, 3, 334 - starX - 16, 22 }, face));
}

TEST (PresetBarDisplayTests, LongNameEndsInAnEllipsisAndTheMarkerAtTheShortenedEnd)
{
    // 120 characters, far wider than the 272 px name area.
    const juce::String longName = juce::String::repeatedString ("WIDE NAME ", 12);

    EditorBar plain (7, false, { longName });
    const auto unmarked = plain.paintDisplay();
    // Unmarked, the cut name uses the whole area up to 328, and the strip after 329 stays plain.
    EXPECT_GT (maxRed (unmarked, { 313, 0, 15, 28 }), 0xa0); // the name runs to 328
    EXPECT_TRUE (areaIsPlain (unmarked, { 329, 3, 5, 22 }, face));

    EditorBar marked (7, true, { longName });
    const auto image = marked.paintDisplay();
    // Marked, the name is cut to the shortened area so the marker fits between 312 and 328.
    EXPECT_GT (maxRed (image, { 56, 0, 256, 28 }), 0xa0);
    EXPECT_LT (maxRed (image, { 312, 2, 16, 24 }), 0x80); // the name stops at 312
    EXPECT_TRUE (areaHasInk (image, { 312, 2, 16, 24 }, face, accent));
}

//==============================================================================
TEST (PresetBarChevronTests, PathAndHairline)
{
    // In a 22 x 28 box the chevron is 4.8 px wide, centred on x 11, and 8 px tall, centred on y
    // 14.
    const auto left = PresetBar::ChevronButton::chevronPath ({ 0.0f, 0.0f, 22.0f, 28.0f }, "<");
    const auto right = PresetBar::ChevronButton::chevronPath ({ 0.0f, 0.0f, 22.0f, 28.0f }, ">");
    for (const auto* path : { &left, &right })
    {
        const auto bounds = path->getBounds();
        EXPECT_NEAR (bounds.getX(), 8.6f, 1e-4f);
        EXPECT_NEAR (bounds.getRight(), 13.4f, 1e-4f);
        EXPECT_NEAR (bounds.getY(), 10.0f, 1e-4f);
        EXPECT_NEAR (bounds.getBottom(), 18.0f, 1e-4f);
        EXPECT_FALSE (path->isEmpty());
    }

    // The left chevron runs from the top right (13.4, 10) to the tip (8.6, 14) and on to the
    // bottom right (13.4, 18).
    juce::Path::Iterator it (left);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_NEAR (it.x1, 13.4f, 1e-4f);
    EXPECT_NEAR (it.y1, 10.0f, 1e-4f);
    ASSERT_TRUE (it.next());
    EXPECT_NEAR (it.x1, 8.6f, 1e-4f);
    EXPECT_NEAR (it.y1, 14.0f, 1e-4f);
    ASSERT_TRUE (it.next());
    EXPECT_NEAR (it.x1, 13.4f, 1e-4f);
    EXPECT_NEAR (it.y1, 18.0f, 1e-4f);
    // No closing segment follows, so the stroke stays an open V.
    EXPECT_FALSE (it.next() && it.elementType == juce::Path::Iterator::closePath);
}

TEST (PresetBarChevronTests, Pixels)
{
    struct Case
    {
        bool highlighted, down, enabled;
        juce::Colour ink;
    };
    // Ink by state: muted at rest, light while hovered, accent while down whether hovered or not;
    // a disabled chevron looks like an enabled one at rest.
    const Case cases[] = {
        { false, false, true, muted }, { true, false, true, light },  { false, true, true, accent },
        { true, true, true, accent },  { false, false, false, muted }, // disabled looks the same
    };

    for (const auto* glyph : { "<", ">" })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (glyph) + (c.highlighted ? " hl" : "") + (c.down ? " dn" : ""));
            PresetBar::ChevronButton chevron (glyph);
            chevron.setSize (22, 28);
            chevron.setEnabled (c.enabled);
            const auto image = paintButton (chevron, c.highlighted, c.down);

            // A hairline runs along the bottom row from x 4 to 17 and is stronger while hovered;
            // columns 3 and 18 stay black.
            const auto hairline = divider.withAlpha (c.highlighted ? 0.9f : 0.55f);
            EXPECT_TRUE (pixelIs (image, 4, 27, onBlack (hairline)));
            EXPECT_TRUE (pixelIs (image, 17, 27, onBlack (hairline)));
            EXPECT_TRUE (pixelIs (image, 3, 27, juce::Colours::black));
            EXPECT_TRUE (pixelIs (image, 18, 27, juce::Colours::black));

            const auto pointsLeft = juce::String (glyph) == "<";
            // For < the tip is near x 8 and the open side near x 12; for > the two swap.
            const juce::Rectangle<int> tip (pointsLeft ? 8 : 12, 13, 2, 2);
            const juce::Rectangle<int> empty (pointsLeft ? 12 : 8, 13, 2, 2);
            EXPECT_TRUE (areaHasInk (image, tip, juce::Colours::black, c.ink));
            EXPECT_TRUE (areaIsPlain (image, empty, juce::Colours::black));
            // The top 8 rows stay empty because the path starts at y 10.
            EXPECT_TRUE (areaIsPlain (image, { 0, 0, 22, 8 }, juce::Colours::black));
        }
}

//==============================================================================
TEST (PresetBarStampTests, KindColours)
{
    using Stamp = PresetBar::StampButton;
    struct Case
    {
        int kind;
        bool enabled;
        juce::Colour accent, text;
    };
    // Enabled, save and remove use their own colours and turn muted when disabled; yes keeps
    // danger, and no keeps muted and light, enabled or not.
    const Case cases[] = {
        { Stamp::save, true, accent, light },    { Stamp::save, false, muted, muted },
        { Stamp::remove, true, amber, amber },   { Stamp::remove, false, muted, muted },
        { Stamp::yes, true, danger, danger },    { Stamp::yes, false, danger, danger },
        { Stamp::no, true, muted, light },       { Stamp::no, false, muted, light },
    };
    for (const auto& c : cases)
    {
        const auto colours = Stamp::coloursFor (c.kind, c.enabled);
        EXPECT_EQ (colours.accent, c.accent) << c.kind << c.enabled;
        EXPECT_EQ (colours.text, c.text) << c.kind << c.enabled;
    }

    // The band is inset 1 px at each side and is 3 px tall, or 2 px while down; a 1 px wide button
    // leaves a band of width 0.
    EXPECT_EQ (Stamp::bandBounds ({ 0.0f, 0.0f, 50.0f, 28.0f }, false), juce::Rectangle<float> (1.0f, 0.0f, 48.0f, 3.0f));
    EXPECT_EQ (Stamp::bandBounds ({ 0.0f, 0.0f, 50.0f, 28.0f }, true), juce::Rectangle<float> (1.0f, 0.0f, 48.0f, 2.0f));
    EXPECT_EQ (Stamp::bandBounds ({ 0.0f, 0.0f, 1.0f, 2.0f }, false), juce::Rectangle<float> (1.0f, 0.0f, 0.0f, 2.0f));
}

TEST (PresetBarStampTests, Pixels)
{
    // Kinds are passed as plain ints, one for each stamp text.
    const std::pair<const char*, int> stamps[] = { { "SAVE", 0 }, { "DEL", 1 }, { "YES", 2 }, { "NO", 3 } };

    for (const auto& [text, kind] : stamps)
        for (const auto enabled : { true, false })
            for (const auto highlighted : { false, true })
                for (const auto down : { false, true })
                {
                    SCOPED_TRACE (juce::String (text) + (enabled ? "" : " disabled") + (highlighted ? " hl" : "")
                                  + (down ? " dn" : ""));
                    PresetBar::StampButton stamp (text, kind);
                    stamp.setSize (50, 28);
                    stamp.setEnabled (enabled);
                    const auto image = paintButton (stamp, highlighted, down);
                    const auto colours = PresetBar::StampButton::coloursFor (kind, enabled);

                    // Each expected colour is the gradient face at that row, flipped while down.
                    const auto faceAt = [down] (int y) { return stampFaceAt (y, down); };

                    EXPECT_TRUE (pixelIs (image, 3, 5, faceAt (5)));
                    EXPECT_TRUE (pixelIs (image, 3, 24, faceAt (24)));

                    // The top band is drawn at 0.85 alpha, or fully while hovered. It covers rows
                    // 1 and 2 when up and only row 1 when down; row 3 is always plain face.
                    const auto band = colours.accent.withAlpha (highlighted ? 1.0f : 0.85f);
                    EXPECT_TRUE (pixelIs (image, 25, 1, faceAt (1).overlaidWith (band), 4));
                    EXPECT_TRUE (pixelIs (image, 25, 2, down ? faceAt (2) : faceAt (2).overlaidWith (band), 4));
                    EXPECT_TRUE (pixelIs (image, 25, 3, faceAt (3)));

                    // The outline is the blue accent for every kind, at 0.65 when enabled and 0.3
                    // when disabled.
                    const auto outline = accent.withAlpha (enabled ? 0.65f : 0.3f);
                    EXPECT_TRUE (pixelIs (image, 0, 14, faceAt (14).overlaidWith (outline), 4));
                    EXPECT_TRUE (pixelIs (image, 49, 14, faceAt (14).overlaidWith (outline), 4));
                    EXPECT_TRUE (pixelIs (image, 25, 27, faceAt (27).overlaidWith (outline), 4));

                    // The label's ink is in the stamp's text colour, over the middle of the face.
                    EXPECT_TRUE (areaHasInk (image, { 8, 7, 34, 14 }, faceAt (14), colours.text));
                }
}

TEST (PresetBarStampTests, NoIsClippedAtTheBarsRightEdge)
{
    EditorBar e (7, false, { "Alpha" });
    // Asking to delete brings up the YES and NO stamps; rows carry an offset of 8 because the
    // stamps sit 8 px down in the 44 px bar.
    e.bar.askToDelete();
    const auto image = paintComponent (e.bar);

    // NO spans 796 to 846: its right outline lies outside the bar, its left one inside.
    EXPECT_TRUE (pixelIs (image, 796, 8 + 14, stampFaceAt (14, false).overlaidWith (accent.withAlpha (0.65f)), 4));
    // Column 839 is the bar's last one and shows only face, so NO's right outline is cut off.
    EXPECT_TRUE (pixelIs (image, 839, 8 + 14, stampFaceAt (14, false), 4));
    EXPECT_TRUE (areaHasInk (image, { 806, 8 + 7, 30, 14 }, stampFaceAt (14, false), light));
}

//==============================================================================
// Paints the editor's bar, in the editor's typefaces, with a preset current and modified; with
// KAVRIN_PRESET_BAR_PNG set, the picture is written there for a look.
TEST (PresetBarPaintTests, EditorBarPicture)
{
    // The editor's typefaces are loaded from the embedded binary data before anything is painted.
    VeltharonTheme::setSansTypeface (BinaryData::NotoSansJPSubset_ttf, (size_t) BinaryData::NotoSansJPSubset_ttfSize);
    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf,
                                     (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);
    // The EditorBar lives only inside the lambda, so it is destroyed before the typeface releaser
    // is deleted below.
    const auto image = []
    {
        EditorBar e (4, true);
        e.children.lcd.mouseEnter (mouseEventOn (e.children.lcd));
        return paintComponent (e.bar);
    }();
    delete VeltharonTheme::detail::TypefaceReleaser::instance;

    EXPECT_TRUE (areaIsPlain (image, { 0, 0, 336, 44 }, juce::Colours::black)); // the bar draws nothing itself
    EXPECT_TRUE (areaIsPlain (image, { 0, 0, 840, 8 }, juce::Colours::black));
    // The display starts at x 364 and 8 px down; (45, 14) inside it shows plain face.
    EXPECT_TRUE (pixelIs (image, 364 + 45, 8 + 14, face));
    // A factory preset is current: DEL's band is muted, SAVE's blue.
    EXPECT_TRUE (pixelIs (image, 790 + 25, 8 + 1, stampFaceAt (1, false).overlaidWith (muted.withAlpha (0.85f)), 4));
    EXPECT_TRUE (pixelIs (image, 734 + 25, 8 + 1, stampFaceAt (1, false).overlaidWith (accent.withAlpha (0.85f)), 4));

    if (const auto* path = std::getenv ("KAVRIN_PRESET_BAR_PNG"))
    {
        juce::File file (path);
        // The old file is deleted first because a FileOutputStream opened on an existing file
        // appends to it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // Written at twice the size so the picture is easier to look at.
        juce::PNGImageFormat().writeImageToStream (image.rescaled (840 * 2, 44 * 2, juce::Graphics::lowResamplingQuality), out);
    }
}

//==============================================================================
TEST (PresetMenuLookTests, OptionsAndColours)
{
    RecordingPresetSource source;
    PresetBar bar (source);
    bar.setSize (840, 44);
    BarChildren c (bar);

    // The menu opens from the display and is at least as wide as it, 336 px, with 22 px items.
    const auto options = bar.buildMenuOptions();
    EXPECT_EQ (options.getTargetComponent(), &c.lcd);
    EXPECT_EQ (options.getMinimumWidth(), 336);
    EXPECT_EQ (options.getStandardItemHeight(), 22);

    PresetBar::MenuLook look;
    // The background is darkened by 0.1, a little lighter than the display face, which is darkened
    // by 0.15.
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff0a0a0b).darker (0.1f));
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), light);
    EXPECT_EQ (look.findColour (juce::PopupMenu::headerTextColourId), accent);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), accent.withAlpha (0.22f));
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), light);
    EXPECT_EQ (look.getPopupMenuFont().getHeight(), 13.0f);
}

TEST (PresetMenuLookTests, BackgroundAndSectionHeader)
{
    PresetBar::MenuLook look;
    const auto background = juce::Colour (0xff0a0a0b).darker (0.1f);

    // A 1 px accent outline at 0.65 surrounds the background, and the second column already shows
    // plain background.
    const auto menu = paintInto (120, 60, [&] (juce::Graphics& g) { look.drawPopupMenuBackground (g, 120, 60); });
    EXPECT_TRUE (pixelIs (menu, 60, 30, background));
    EXPECT_TRUE (pixelIs (menu, 0, 30, background.overlaidWith (accent.withAlpha (0.65f))));
    EXPECT_TRUE (pixelIs (menu, 60, 59, background.overlaidWith (accent.withAlpha (0.65f))));
    EXPECT_TRUE (pixelIs (menu, 1, 30, background));

    const auto head = paintInto (120, 22, [&] (juce::Graphics& g)
                                 { look.drawPopupMenuSectionHeader (g, { 0, 0, 120, 22 }, "FACTORY"); });
    // The header fills with accent at 0.12, keeps its first 8 px free of ink, and draws its text
    // in accent from x 8.
    const auto fill = onBlack (accent.withAlpha (0.12f));
    EXPECT_TRUE (pixelIs (head, 4, 11, fill));
    EXPECT_TRUE (areaIsPlain (head, { 0, 0, 8, 22 }, fill));
    EXPECT_TRUE (areaHasInk (head, { 8, 0, 104, 22 }, fill, accent));
}
