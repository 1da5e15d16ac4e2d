/*
 * Pins VeltharonLookAndFeel's drawing to exact geometry and pixels. The layout helpers
 * popupItemLayout, popupSeparatorLine and toggleIndicatorDiameter are checked against hand-worked
 * rectangles. The draw methods are run into images built by the kit test support and sampled at
 * chosen points. Unpainted pixels are expected to read black, so any stray ink fails a plain-area
 * check. Tests that attach the look and feel to a component detach it again with setLookAndFeel
 * (nullptr) before returning.
 */
#include "kit/VeltharonLookAndFeel.h"
#include "kit/VeltharonTheme.h"

#include "kit/KitTestSupport.h"

using namespace kittest;

namespace
{
// Expected colours for popup, combo and toggle pixels; they must match what the look and feel
// paints, since the assertions compare sampled pixels against them.
const juce::Colour accent { 0xff378add };
const juce::Colour light { 0xffeef4fb };
const juce::Colour muted { 0xff4a6070 };

// Paints one popup item into an image reaching the area's right and bottom edges, so an offset
// area still fits and the space left of and above it stays unpainted.
juce::Image paintItem (VeltharonLookAndFeel& lf, juce::Rectangle<int> area, bool separator, bool active,
                       bool highlighted, bool ticked, bool subMenu, const juce::String& text = "Item")
{
    return paintInto (area.getRight(), area.getBottom(), [&] (juce::Graphics& g) {
        lf.drawPopupMenuItem (g, area, separator, active, highlighted, ticked, subMenu, text, {}, nullptr, nullptr);
    });
}
} // namespace

//==============================================================================
TEST (VeltharonLookAndFeelTests, PopupItemLayoutTable)
{
    // Each row gives an item area, whether it is ticked, and the highlight, text column and tick
    // dot the layout must return for it.
    struct Case
    {
        juce::Rectangle<int> area;
        bool ticked;
        juce::Rectangle<float> highlight;
        juce::Rectangle<int> text;
        juce::Rectangle<float> dot;
    };

    // For the 200 x 24 area the highlight is inset 3 px left and right and 1 px top and bottom,
    // giving (3, 1, 194, 22). The text column starts at x 15 and leaves 15 px at the right, so it
    // is 170 wide; a tick moves the start to 18 and the width to 167. The 4 x 1 row would give a
    // highlight of 4 - 6 = -2 by 1 - 2 = -1, which must clamp to 0 x 0, while the dot stays 5 x 5.
    const Case cases[] = {
        { { 0, 0, 200, 24 }, false, { 3, 1, 194, 22 }, { 15, 1, 170, 22 }, {} },
        { { 0, 0, 200, 24 }, true, { 3, 1, 194, 22 }, { 18, 1, 167, 22 }, { 10, 9.5f, 5, 5 } },
        { { 10, 30, 100, 25 }, true, { 13, 31, 94, 23 }, { 28, 31, 67, 23 }, { 20, 39.5f, 5, 5 } },
        // Degenerate areas never produce negative sizes.
        { { 0, 0, 4, 1 }, true, { 3, 1, 0, 0 }, { 18, 1, 0, 0 }, { 10, -1.5f, 5, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString() + (c.ticked ? " ticked" : ""));
        const auto layout = VeltharonLookAndFeel::popupItemLayout (c.area, c.ticked);
        EXPECT_EQ (layout.highlight, c.highlight);
        EXPECT_EQ (layout.text, c.text);
        // Unticked rows leave the dot expectation empty, so the dot is compared only for ticked
        // ones.
        if (c.ticked)
        {
            EXPECT_EQ (layout.tickDot, c.dot);
        }
    }
}

TEST (VeltharonLookAndFeelTests, HighlightedItemFillAndTickDot)
{
    VeltharonLookAndFeel lf;
    // The fill is the accent at 16 % alpha over the black canvas. The samples at x 100, 190 and 12
    // lie inside the (3, 1, 194, 22) highlight, while x 1, row 0 and x 198 fall in the uncovered
    // margin.
    const auto fill = onBlack (accent.withAlpha (0.16f));

    const auto plain = paintItem (lf, { 0, 0, 200, 24 }, false, true, true, false, false, "");
    EXPECT_TRUE (pixelIs (plain, 100, 12, fill));
    EXPECT_TRUE (pixelIs (plain, 190, 12, fill));
    EXPECT_TRUE (pixelIs (plain, 12, 12, fill));
    EXPECT_TRUE (pixelIs (plain, 1, 12, juce::Colours::black));
    EXPECT_TRUE (pixelIs (plain, 100, 0, juce::Colours::black));
    EXPECT_TRUE (pixelIs (plain, 198, 12, juce::Colours::black));

    // The dot (10, 9.5, 5, 5) is drawn in the item colour on top of the fill.
    const auto ticked = paintItem (lf, { 0, 0, 200, 24 }, false, true, true, true, false, "");
    // Pixel (12, 12) sits in the middle of the dot; tolerance 20 absorbs antialiasing, and (12, 6)
    // above the dot must still show the plain fill.
    EXPECT_TRUE (pixelIs (ticked, 12, 12, accent, 20));
    EXPECT_TRUE (pixelIs (ticked, 12, 6, fill));

    // An active item that is not highlighted has no fill; its dot is in light text.
    const auto idle = paintItem (lf, { 0, 0, 200, 24 }, false, true, false, true, false, "");
    // Without the highlight flag the middle stays black, yet the tick dot is still drawn, now in
    // the light colour.
    EXPECT_TRUE (pixelIs (idle, 100, 12, juce::Colours::black));
    EXPECT_TRUE (pixelIs (idle, 12, 12, light, 20));
}

TEST (VeltharonLookAndFeelTests, DisabledItemIsMutedAndNeverHighlighted)
{
    VeltharonLookAndFeel lf;
    // The item is passed as highlighted and ticked but inactive, so no fill may appear and the dot
    // must be muted at 60 % alpha.
    const auto image = paintItem (lf, { 0, 0, 200, 24 }, false, false, true, true, false, "");

    EXPECT_TRUE (pixelIs (image, 100, 12, juce::Colours::black));
    EXPECT_TRUE (pixelIs (image, 12, 12, onBlack (muted.withAlpha (0.6f)), 20));
}

TEST (VeltharonLookAndFeelTests, ItemTextInItsColumnInTheItemColour)
{
    VeltharonLookAndFeel lf;
    // Text column of an unticked 200 x 24 item, the same rectangle as in the layout table.
    const juce::Rectangle<int> textColumn (15, 1, 170, 22);

    const auto idle = paintItem (lf, { 0, 0, 200, 24 }, false, true, false, false, false, "MENU ITEM");
    EXPECT_TRUE (areaHasInk (idle, textColumn, juce::Colours::black, light));
    // The 15 px strip left of the column must stay empty, so text that started at the item's left
    // edge would fail.
    EXPECT_TRUE (areaIsPlain (idle, { 0, 0, 15, 24 }, juce::Colours::black));

    const auto hot = paintItem (lf, { 0, 0, 200, 24 }, false, true, true, false, false, "MENU ITEM");
    // Highlighted text switches to the accent colour and sits on the 16 % accent fill.
    EXPECT_TRUE (areaHasInk (hot, textColumn, onBlack (accent.withAlpha (0.16f)), accent));
}

TEST (VeltharonLookAndFeelTests, SubMenuChevronAtTheRightEdge)
{
    VeltharonLookAndFeel lf;
    // Both items differ only in the sub-menu flag and have empty text, so any ink in the sampled
    // box can come only from the chevron.
    const auto with = paintItem (lf, { 0, 0, 200, 24 }, false, true, false, false, true, "");
    const auto without = paintItem (lf, { 0, 0, 200, 24 }, false, true, false, false, false, "");

    // ox = 186, cy = 12: the chevron spans x 183 .. 187.8, y 9 .. 15.
    EXPECT_TRUE (areaHasInk (with, { 182, 8, 7, 9 }, juce::Colours::black, light));
    // The same box must stay black without the flag.
    EXPECT_TRUE (areaIsPlain (without, { 182, 8, 7, 9 }, juce::Colours::black));
}

TEST (VeltharonLookAndFeelTests, SeparatorIsAOnePixelLine)
{
    VeltharonLookAndFeel lf;
    // The line is inset 8 px on each side (200 - 16 = 184) and sits at half the height, 9 / 2 =
    // 4.5. With width 10 and height -4, the width 10 - 16 and the y are clamped to 0 while the 1
    // px thickness is kept.
    EXPECT_EQ (VeltharonLookAndFeel::popupSeparatorLine ({ 0, 0, 200, 9 }), juce::Rectangle<float> (8, 4.5f, 184, 1));
    EXPECT_EQ (VeltharonLookAndFeel::popupSeparatorLine ({ 0, 0, 10, -4 }), juce::Rectangle<float> (8, 0, 0, 1));

    // Every other flag is set and text is given, yet only the separator line may appear.
    const auto image = paintItem (lf, { 0, 0, 200, 9 }, true, true, true, true, true, "ignored");
    // Half of the line falls on row 4 and half on row 5.
    const auto half = onBlack (VeltharonTheme::fieldOutline.withAlpha (0.5f));
    // Tolerance 6 covers rounding on the two half-covered rows.
    EXPECT_TRUE (pixelIs (image, 100, 4, half, 6));
    EXPECT_TRUE (pixelIs (image, 100, 5, half, 6));
    EXPECT_TRUE (pixelIs (image, 100, 2, juce::Colours::black));
    // x 6 and x 193 lie outside the 8 .. 192 span of the line.
    EXPECT_TRUE (pixelIs (image, 6, 4, juce::Colours::black));
    EXPECT_TRUE (pixelIs (image, 193, 4, juce::Colours::black));
    EXPECT_TRUE (areaIsPlain (image, { 0, 0, 200, 4 }, juce::Colours::black));
}

TEST (VeltharonLookAndFeelTests, IdealItemSizes)
{
    VeltharonLookAndFeel lf;
    int w = 0, h = 0;

    // A separator reports 50 wide and 9 high here whatever its text, with a standard height of 40.
    lf.getIdealPopupMenuItemSize ("anything", true, 40, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);

    struct Case
    {
        int standard;
        int expectedHeight;
    };
    // Heights are the larger of 24 and the standard height, so 20 gives 24 and 25 gives 25. An
    // empty label gives width 38, the width before any text is added.
    for (const auto c : { Case { 0, 24 }, Case { 20, 24 }, Case { 24, 24 }, Case { 25, 25 }, Case { 30, 30 } })
    {
        lf.getIdealPopupMenuItemSize ("", false, c.standard, w, h);
        EXPECT_EQ (h, c.expectedHeight) << c.standard;
        EXPECT_EQ (w, 38);
    }

    // Mono 12 advances every character equally.
    int oneChar = 0, fourChars = 0;
    lf.getIdealPopupMenuItemSize ("W", false, 24, oneChar, h);
    lf.getIdealPopupMenuItemSize ("iiii", false, 24, fourChars, h);
    EXPECT_GT (oneChar, 38);
    // Four narrow characters must add four times the width one wide character adds, within 2 px of
    // rounding, which holds only for a fixed-width face.
    EXPECT_NEAR (fourChars - 38, 4 * (oneChar - 38), 2);
}

TEST (VeltharonLookAndFeelTests, PopupBackgroundAndBorder)
{
    VeltharonLookAndFeel lf;
    // Row 0 and column 0 carry the border, 30 % accent over the background. Row 1 already shows
    // plain background, so the border is one pixel wide.
    const auto image = paintInto (120, 60, [&] (juce::Graphics& g) { lf.drawPopupMenuBackground (g, 120, 60); });

    EXPECT_TRUE (pixelIs (image, 60, 30, VeltharonTheme::background));
    EXPECT_TRUE (pixelIs (image, 60, 0, VeltharonTheme::background.overlaidWith (accent.withAlpha (0.3f))));
    EXPECT_TRUE (pixelIs (image, 0, 30, VeltharonTheme::background.overlaidWith (accent.withAlpha (0.3f))));
    EXPECT_TRUE (pixelIs (image, 60, 1, VeltharonTheme::background));
}

//==============================================================================
namespace
{
juce::Image paintCombo (VeltharonLookAndFeel& lf, juce::ComboBox& box, bool down)
{
    // Keeps the image at least 1 px in each direction, so a box with zero width or height still
    // gets a canvas.
    return paintInto (std::max (1, box.getWidth()), std::max (1, box.getHeight()), [&] (juce::Graphics& g) {
        // In this JUCE signature the four zeros are the button's x, y, width and height, which
        // these tests don't sample.
        lf.drawComboBox (g, box.getWidth(), box.getHeight(), down, 0, 0, 0, 0, box);
    });
}
} // namespace

TEST (VeltharonLookAndFeelTests, ComboBoxStates)
{
    VeltharonLookAndFeel lf;
    juce::ComboBox box;
    // Attached so the box resolves its colours through this look and feel.
    box.setLookAndFeel (&lf);
    box.setSize (120, 24);

    const auto background = VeltharonTheme::fieldBackground;
    // cx = 106.5, cy = 12: closed, the tip is at y 14.3; open, at y 9.7.

    const auto closed = paintCombo (lf, box, false);
    // (60, 12) is the field body and row 0 the outline; row 1 back at the background shows a 1 px
    // outline while closed.
    EXPECT_TRUE (pixelIs (closed, 60, 12, background));
    EXPECT_TRUE (pixelIs (closed, 60, 0, VeltharonTheme::fieldOutline));
    EXPECT_TRUE (pixelIs (closed, 60, 1, background));
    // Around cx 106.5, the box from x 104 to 108 and y 13 to 15 holds the closed arrow's lower
    // tip, while y 8 .. 9 stays empty. The open state checks the two regions the other way round.
    EXPECT_TRUE (areaHasInk (closed, { 104, 13, 5, 3 }, background, muted));
    EXPECT_TRUE (areaIsPlain (closed, { 105, 8, 3, 2 }, background));

    const auto open = paintCombo (lf, box, true);
    // Opening the box turns the outline to the accent colour.
    EXPECT_TRUE (pixelIs (open, 60, 0, accent, 6));
    // The thicker 1.4 outline reaches into row 1.
    EXPECT_FALSE (pixelIs (open, 60, 1, background));
    EXPECT_TRUE (areaHasInk (open, { 104, 8, 5, 3 }, background, accent));
    EXPECT_TRUE (areaIsPlain (open, { 105, 14, 3, 2 }, background));

    box.setLookAndFeel (nullptr);
}

TEST (VeltharonLookAndFeelTests, EmptyComboBoxDrawsNothing)
{
    VeltharonLookAndFeel lf;
    juce::ComboBox box;
    // One size is zero in each direction; drawComboBox gets the same size, so the whole 120 x 24
    // canvas must stay black.
    for (const auto size : { juce::Point<int> (0, 24), juce::Point<int> (120, 0) })
    {
        box.setSize (size.x, size.y);
        const auto image = paintInto (120, 24, [&] (juce::Graphics& g) {
            lf.drawComboBox (g, size.x, size.y, true, 0, 0, 0, 0, box);
        });
        EXPECT_TRUE (areaIsPlain (image, image.getBounds(), juce::Colours::black));
    }
}

TEST (VeltharonLookAndFeelTests, ComboBoxLabelPlacement)
{
    VeltharonLookAndFeel lf;
    juce::ComboBox box;
    box.setSize (150, 26);
    box.setColour (juce::ComboBox::textColourId, juce::Colours::orange);
    juce::Label label;

    lf.positionComboBoxText (box, label);

    // From the 150 x 26 box: a 9 px left inset, 1 px at top and bottom (26 - 2 = 24), and 150 - 9
    // - 126 = 15 px kept clear at the right.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (9, 1, 126, 24));
    // The label takes its text colour from the box's textColourId.
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::orange);
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.0f);
}

TEST (VeltharonLookAndFeelTests, LinearSliderWithoutSizeDrawsNothing)
{
    VeltharonLookAndFeel lf;
    juce::Slider slider;
    slider.setLookAndFeel (&lf);
    const auto image = paintInto (50, 20, [&] (juce::Graphics& g) {
        // The first call has width 0 and the second height 0; neither may leave ink.
        lf.drawLinearSlider (g, 0, 0, 0, 20, 10.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
        lf.drawLinearSlider (g, 0, 0, 50, 0, 10.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    });
    EXPECT_TRUE (areaIsPlain (image, image.getBounds(), juce::Colours::black));
    slider.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (VeltharonLookAndFeelTests, ToggleIndicatorAndFontSizes)
{
    struct Case
    {
        int buttonHeight;
        float diameter;
        float fontHeight;
    };
    // The diameters are 0.28 times the height passed in, held between 5 and 8. So 19 gives 5.32
    // and 24 gives 6.72; 9 would give 2.52 and is raised to 5. The font heights in the table stay
    // between 10 and 12.
    const Case cases[] = { { 20, 5.32f, 10.0f }, { 40, 8.0f, 12.0f }, { 10, 5.0f, 10.0f }, { 25, 6.72f, 11.0f } };

    VeltharonLookAndFeel lf;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.buttonHeight);
        // The height passed in is the button height less 1, the height of the box inset by 0.5 on
        // each side.
        EXPECT_NEAR (VeltharonLookAndFeel::toggleIndicatorDiameter ((float) c.buttonHeight - 1.0f), c.diameter, 1e-4);
        juce::ToggleButton button ("x");
        button.setSize (100, c.buttonHeight);
        EXPECT_FLOAT_EQ (lf.getToggleButtonFont (button).getHeight(), c.fontHeight);
    }
}

namespace
{
// The image is exactly the button's size.
juce::Image paintToggle (VeltharonLookAndFeel& lf, juce::ToggleButton& button, bool highlighted, bool down)
{
    return paintInto (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
        lf.drawToggleButton (g, button, highlighted, down);
    });
}
} // namespace

TEST (VeltharonLookAndFeelTests, ToggleIndicatorByState)
{
    VeltharonLookAndFeel lf;
    juce::ToggleButton button;
    button.setLookAndFeel (&lf);
    button.setSize (100, 20);
    // Box (0.5, 0.5, 99, 19); D = 5.32; the indicator centre is (9.16, 10).

    button.setToggleState (true, juce::dontSendNotification);
    const auto lit = paintToggle (lf, button, false, false);
    // Pixel (9, 10) lies next to the indicator centre (9.16, 10), inside the 5.32 dot, so it must
    // show the accent.
    EXPECT_TRUE (pixelIs (lit, 9, 10, accent, 12));
    // The glow reaches beyond the dot, inside the box.
    EXPECT_GT (distance (lit.getPixelAt (15, 10), onBlack (accent.withAlpha (0.12f))), 6);
    EXPECT_TRUE (pixelIs (lit, 60, 10, onBlack (accent.withAlpha (0.12f))));
    EXPECT_TRUE (pixelIs (lit, 60, 0, accent, 6));

    // Disabled while on, the dot and glow give way to a muted fill and the outline turns muted.
    button.setEnabled (false);
    const auto disabledOn = paintToggle (lf, button, false, false);
    const auto disabledFill = onBlack (muted.withAlpha (0.12f));
    EXPECT_TRUE (pixelIs (disabledOn, 9, 10, disabledFill));
    EXPECT_TRUE (pixelIs (disabledOn, 15, 10, disabledFill));
    EXPECT_TRUE (pixelIs (disabledOn, 60, 0, muted, 6));

    button.setEnabled (true);
    button.setToggleState (false, juce::dontSendNotification);
    // Off and idle there is no fill at all and the outline uses the theme's idle outline colour.
    const auto idle = paintToggle (lf, button, false, false);
    EXPECT_TRUE (pixelIs (idle, 9, 10, juce::Colours::black));
    EXPECT_TRUE (pixelIs (idle, 60, 10, juce::Colours::black));
    EXPECT_TRUE (pixelIs (idle, 60, 0, VeltharonTheme::idleOutline, 6));

    // Hovering changes only the outline, to 55 % accent; the middle stays black.
    const auto hovered = paintToggle (lf, button, true, false);
    EXPECT_TRUE (pixelIs (hovered, 60, 10, juce::Colours::black));
    EXPECT_TRUE (pixelIs (hovered, 60, 0, onBlack (accent.withAlpha (0.55f)), 6));

    // Pressing fills the box with 20 % accent even while off.
    const auto pressed = paintToggle (lf, button, false, true);
    EXPECT_TRUE (pixelIs (pressed, 60, 10, onBlack (accent.withAlpha (0.2f))));

    button.setLookAndFeel (nullptr);
}

TEST (VeltharonLookAndFeelTests, ToggleTextNeedsMoreThanOnePixel)
{
    VeltharonLookAndFeel lf;
    juce::ToggleButton button;
    button.setLookAndFeel (&lf);
    button.setToggleState (true, juce::dontSendNotification);

    // Paints the toggle with and without text and compares every pixel; true means the text left
    // no mark.
    const auto sameWithAndWithoutText = [&] (int width)
    {
        button.setSize (width, 20);
        button.setButtonText ({});
        const auto blank = paintToggle (lf, button, false, false);
        button.setButtonText ("l.l.l.l.");
        const auto texted = paintToggle (lf, button, false, false);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < width; ++x)
                if (texted.getPixelAt (x, y) != blank.getPixelAt (x, y))
                    return false;
        return true;
    };

    // The text column starts at x 18.8 and ends 5 px inside the box: 5.7 px wide at 30, 0.7 at 25.
    EXPECT_FALSE (sameWithAndWithoutText (30));
    // At width 25 the column ends at 25 - 0.5 - 5 = 19.5, only 0.7 px after 18.8, so the text is
    // skipped. At width 30 it ends at 24.5, 5.7 px wide, and text appears.
    EXPECT_TRUE (sameWithAndWithoutText (25));

    button.setLookAndFeel (nullptr);
}

TEST (VeltharonLookAndFeelTests, ToggleTextColours)
{
    VeltharonLookAndFeel lf;
    juce::ToggleButton button ("MMMMMMMM");
    button.setLookAndFeel (&lf);
    button.setSize (120, 24);
    // A region inside the text column of a 120 x 24 button, clear of the indicator.
    const juce::Rectangle<int> textArea (22, 4, 80, 16);

    // With no colour set, the text is drawn muted.
    EXPECT_TRUE (areaHasInk (paintToggle (lf, button, false, false), textArea, juce::Colours::black, muted));

    button.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    // Setting textColourId overrides the default text colour.
    EXPECT_TRUE (areaHasInk (paintToggle (lf, button, false, false), textArea, juce::Colours::black,
                             juce::Colours::white));

    button.setToggleState (true, juce::dontSendNotification);
    button.setEnabled (false);
    // Disabled and on, the text is muted again despite the white set above, and it sits on the
    // muted disabled fill.
    EXPECT_TRUE (areaHasInk (paintToggle (lf, button, false, false), textArea, onBlack (muted.withAlpha (0.12f)),
                             muted));

    button.setLookAndFeel (nullptr);
}

TEST (VeltharonLookAndFeelTests, EmptyToggleDrawsNothing)
{
    VeltharonLookAndFeel lf;
    juce::ToggleButton button ("x");
    button.setSize (0, 20);
    // A zero-width button must draw nothing, even highlighted and pressed.
    const auto image = paintInto (10, 20, [&] (juce::Graphics& g) { lf.drawToggleButton (g, button, true, true); });
    EXPECT_TRUE (areaIsPlain (image, image.getBounds(), juce::Colours::black));
}
