/*
 * Pixel and behaviour tests for three button components. The tab draws a pill only when on and
 * never toggles itself. The toggle is a caption plus a switch, and its track, caption and thumb
 * rectangles come from static helpers. The clip lamp fills red when its lit flag is set. Each
 * paint test renders through the local paintButton helper and compares pixels or regions with
 * colours composed over the black canvas. Click tests call triggerClick, which posts its click,
 * and pump messages before reading state.
 */
#include "kit/VeltharonClipButton.h"
#include "kit/VeltharonTabButton.h"
#include "kit/VeltharonToggleButton.h"

#include "kit/KitTestSupport.h"

using namespace kittest;

namespace
{
// Accent expected for the on tab's pill and text and for the on switch's default thumb.
const juce::Colour accent { 0xff378add };
// Ink colour expected for off tab text, the toggle caption and the unlit lamp's text.
const juce::Colour muted { 0xff4a6070 };

// Passes the highlighted and down flags straight to paintButton, so hover and pressed looks are
// tested without synthetic mouse events; the image takes the button's current size, so setSize
// must come first.
template <typename ButtonType>
juce::Image paintButton (ButtonType& button, bool highlighted = false, bool down = false)
{
    return paintInto (button.getWidth(), button.getHeight(),
                      [&] (juce::Graphics& g) { button.paintButton (g, highlighted, down); });
}
} // namespace

//==============================================================================
TEST (VeltharonTabButtonTests, OffDrawsOnlyMutedTextWhateverTheMouseDoes)
{
    VeltharonTabButton tab ("WAVE");
    tab.setSize (60, 24);
    tab.setColour (juce::ToggleButton::textColourId, juce::Colours::red); // never consulted

    // All four highlight/down combinations must give the same off look: black at the left and top
    // edges and muted ink in the middle.
    for (const auto hl : { false, true })
        for (const auto dn : { false, true })
        {
            const auto image = paintButton (tab, hl, dn);
            EXPECT_TRUE (pixelIs (image, 3, 12, juce::Colours::black));
            EXPECT_TRUE (pixelIs (image, 30, 0, juce::Colours::black));
            EXPECT_TRUE (areaHasInk (image, { 10, 4, 40, 16 }, juce::Colours::black, muted));
        }
}

TEST (VeltharonTabButtonTests, OnDrawsThePillAndTickText)
{
    VeltharonTabButton tab ("WAVE");
    tab.setSize (60, 24);
    tab.setToggleState (true, juce::dontSendNotification);
    // The pill is accent at 8 % alpha over black; the same checks run enabled and disabled, so
    // disabling does not dim an on tab.
    const auto fill = onBlack (accent.withAlpha (0.08f));

    for (const auto enabled : { true, false })
    {
        tab.setEnabled (enabled);
        const auto image = paintButton (tab);
        EXPECT_TRUE (pixelIs (image, 3, 12, fill));
        // Row 0 holds the top half of the fill's edge under the whole outline.
        const auto edge = onBlack (accent.withAlpha (0.04f)).overlaidWith (accent.withAlpha (0.18f));
        // Tolerance 4 absorbs rounding where the half-covered fill and the outline meet on row 0.
        EXPECT_TRUE (pixelIs (image, 30, 0, edge, 4));
        EXPECT_TRUE (areaHasInk (image, { 10, 4, 40, 16 }, fill, accent));
    }
}

TEST (VeltharonTabButtonTests, ClickDoesNotToggleAndTheGroupIsExclusive)
{
    juce::Component row;
    VeltharonTabButton wave ("WAVE"), peak ("PEAK");
    row.addAndMakeVisible (wave);
    row.addAndMakeVisible (peak);
    // Both tabs share the class-wide radio group id, and JUCE switches off siblings with the same
    // id, so they must share one parent.
    EXPECT_EQ (wave.getRadioGroupId(), VeltharonTabButton::radioGroup);

    int clicks = 0;
    wave.onClick = [&] { ++clicks; };
    wave.triggerClick();
    pumpMessages();
    // One callback with the state still off shows that a click fires onClick without toggling.
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (wave.getToggleState());

    wave.setToggleState (true, juce::dontSendNotification);
    peak.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (wave.getToggleState());
    EXPECT_TRUE (peak.getToggleState());
}

//==============================================================================
TEST (VeltharonToggleButtonTests, SwitchGeometry)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        juce::Rectangle<float> track;
        juce::Rectangle<int> caption;
    };
    // For 100 × 28 the 34 × 16 track sits 2 px from the right (100 − 2 − 34 = 64) and is centred
    // vertically ((28 − 16) / 2 = 6); the caption ends 6 px before it (64 − 6 = 58). At 40 wide
    // the caption's right edge is −2 and its width floors at 0; at 20 × 10 the track keeps its
    // size and goes negative.
    const Case cases[] = {
        { { 0, 0, 100, 28 }, { 64, 6, 34, 16 }, { 0, 0, 58, 28 } },
        { { 0, 0, 40, 28 }, { 4, 6, 34, 16 }, { -2, 0, 0, 28 } },
        { { 0, 0, 20, 10 }, { -16, -3, 34, 16 }, { -22, 0, 0, 10 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString());
        const auto track = VeltharonToggleButton::trackBounds (c.bounds);
        EXPECT_EQ (track, c.track);
        EXPECT_EQ (VeltharonToggleButton::captionBounds (c.bounds), c.caption);
    }

    const juce::Rectangle<float> track (64, 6, 34, 16);
    // The 12 px thumb is inset 2 px: off at 64 + 2 = 66, on at 64 + 34 − 2 − 12 = 84, and 6 + 2 =
    // 8 vertically.
    EXPECT_EQ (VeltharonToggleButton::thumbBounds (track, false), juce::Rectangle<float> (66, 8, 12, 12));
    EXPECT_EQ (VeltharonToggleButton::thumbBounds (track, true), juce::Rectangle<float> (84, 8, 12, 12));
}

TEST (VeltharonToggleButtonTests, ThumbPositionAndColour)
{
    VeltharonToggleButton toggle;
    toggle.setButtonText ("GRID");
    toggle.setSize (100, 28);
    const juce::Colour trackFill (0xff2a2e33);
    const juce::Colour offThumb (0xff8a939c);

    const auto off = paintButton (toggle);
    // x 72 and x 90 are the centres of the off thumb (66..78) and the on thumb (84..96) on row 14.
    EXPECT_TRUE (pixelIs (off, 72, 14, offThumb));
    EXPECT_TRUE (pixelIs (off, 90, 14, trackFill));
    EXPECT_TRUE (pixelIs (off, 64, 14, onBlack (juce::Colour (0xff3a3f45)), 40)); // outline column
    // Column 99 lies right of the track, which ends at 98.
    EXPECT_TRUE (pixelIs (off, 99, 14, juce::Colours::black));

    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = paintButton (toggle, true, true);
    EXPECT_TRUE (pixelIs (on, 90, 14, accent));
    EXPECT_TRUE (pixelIs (on, 72, 14, trackFill));

    // tickColourId replaces the accent on the on thumb, thumbColourId in turn beats tickColourId,
    // and neither changes the off thumb.
    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::orange);
    EXPECT_TRUE (pixelIs (paintButton (toggle), 90, 14, juce::Colours::orange));

    toggle.setColour (VeltharonToggleButton::thumbColourId, juce::Colours::lime);
    EXPECT_TRUE (pixelIs (paintButton (toggle), 90, 14, juce::Colours::lime));

    toggle.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (pixelIs (paintButton (toggle), 72, 14, offThumb));
}

TEST (VeltharonToggleButtonTests, CaptionOnlyWhereThereIsRoom)
{
    VeltharonToggleButton toggle;
    toggle.setButtonText ("GRID");

    toggle.setSize (100, 28);
    EXPECT_TRUE (areaHasInk (paintButton (toggle), { 0, 4, 58, 20 }, juce::Colours::black, muted));

    // At width 40 the caption rectangle has zero width, so no text is drawn left of the track.
    toggle.setSize (40, 28);
    // The track's outline begins at x 3.5.
    EXPECT_TRUE (areaIsPlain (paintButton (toggle), { 0, 0, 3, 28 }, juce::Colours::black));
}

TEST (VeltharonToggleButtonTests, ClickToggles)
{
    VeltharonToggleButton toggle;
    // Unlike the tab, the switch flips its own state once the posted click arrives.
    toggle.triggerClick();
    pumpMessages();
    EXPECT_TRUE (toggle.getToggleState());
}

//==============================================================================
TEST (VeltharonClipButtonTests, LampFillAndText)
{
    VeltharonClipButton clip ("clipButton");
    clip.setSize (64, 28);
    const juce::Colour red (0xffe84b3d);

    const auto dark = paintButton (clip);
    EXPECT_TRUE (pixelIs (dark, 3, 14, juce::Colours::black));
    EXPECT_TRUE (areaHasInk (dark, { 10, 4, 44, 20 }, juce::Colours::black, muted));

    clip.lit = true;
    // Lit, the red fill reaches x 3, x 62 and y 1, and the text turns white; the highlight and
    // down flags leave this look unchanged.
    const auto lit = paintButton (clip, true, true);
    EXPECT_TRUE (pixelIs (lit, 3, 14, red));
    EXPECT_TRUE (pixelIs (lit, 32, 1, red));
    EXPECT_TRUE (pixelIs (lit, 62, 14, red));
    EXPECT_TRUE (areaHasInk (lit, { 10, 4, 44, 20 }, red, juce::Colours::white));
    // Corner (0, 0) lies outside the rounded fill.
    EXPECT_TRUE (pixelIs (lit, 0, 0, juce::Colours::black, 40));
}

TEST (VeltharonClipButtonTests, TextHeightFollowsTheButton)
{
    struct Case
    {
        int height;
        float text;
    };
    // The values fit min(15, height − 1): 28 and 16 give 15, 12 gives 11, and 1 gives 0.
    for (const auto c : { Case { 28, 15.0f }, Case { 16, 15.0f }, Case { 12, 11.0f }, Case { 1, 0.0f } })
        EXPECT_FLOAT_EQ (VeltharonClipButton::textHeight (c.height), c.text) << c.height;
}

TEST (VeltharonClipButtonTests, AlwaysDrawsClipWhateverItsName)
{
    // The lamp's caption does not follow the button text: a differently named button keeps its
    // text yet paints identical pixels.
    VeltharonClipButton named ("CLIP"), other ("resetSomething");
    named.setSize (64, 28);
    other.setSize (64, 28);
    named.lit = other.lit = true;
    EXPECT_EQ (other.getButtonText(), "resetSomething");

    const auto a = paintButton (named);
    const auto b = paintButton (other);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << ", " << y;
}

TEST (VeltharonClipButtonTests, TinyLampDoesNotCrash)
{
    VeltharonClipButton clip ("x");
    clip.lit = true;
    // Heights 0 to 2 leave the lamp little or no room; painting into a fixed 10 × 4 image must
    // simply return.
    for (const auto h : { 0, 1, 2 })
    {
        clip.setSize (10, h);
        const auto image = paintInto (10, 4, [&] (juce::Graphics& g) { clip.paintButton (g, false, false); });
        EXPECT_EQ (image.getWidth(), 10);
    }
}
