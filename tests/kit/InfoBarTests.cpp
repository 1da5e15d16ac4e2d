/*
 * Tests how the InfoBar picks its text, when it asks its callbacks again, the layout of its dot
 * and text, its colours, wrapping and its refusal of mouse clicks. The text comes from three
 * callbacks built by Sources: a status looked up by key, a default and an inactive text. Each test
 * sets a key, the active state and hover text, then calls refreshText or paints, and reads
 * getShownText or the pixels. Painting goes through the kit helpers onto a black canvas, so
 * expected colours are blends over black.
 */
#include "kit/InfoBar.h"

#include "kit/KitTestSupport.h"

using namespace kittest;

namespace
{
// Callbacks that return fixed texts and count how often they are asked.
struct Sources
{
    // The arguments map in order to the status, default and inactive texts.
    Sources (juce::String s = {}, juce::String d = {}, juce::String i = {})
        : status (std::move (s)), fallback (std::move (d)), inactive (std::move (i))
    {
    }

    juce::String status, fallback, inactive;
    // The counters let tests check how often the bar asks each callback.
    int statusCalls = 0, defaultCalls = 0, inactiveCalls = 0;
    juce::String lastKey;

    // The lambdas capture this, so Sources must outlive any InfoBar given these callbacks; they
    // come in the order status by key, default, inactive.
    InfoBar::Callbacks callbacks()
    {
        return { [this] (const juce::String& key) { ++statusCalls; lastKey = key; return status; },
                 [this] { ++defaultCalls; return fallback; },
                 [this] { ++inactiveCalls; return inactive; } };
    }
};
} // namespace

TEST (InfoBarTests, TextRules)
{
    struct Case
    {
        bool active;
        const char* hover;
        const char* key;
        const char* status;
        const char* shown;
    };
    // An inactive bar shows the inactive text whatever else is set. An active bar shows hover text
    // first, then the status for a non-empty key if that status isn't empty, and otherwise the
    // default. For example: active, no hover, key "key" and an empty status give "default".
    const Case cases[] = {
        { true, "help", "", "status", "help" },
        { true, "help", "key", "status", "help" },
        { true, "", "key", "status", "status" },
        { true, "", "key", "", "default" },
        { true, "", "", "status", "default" },
        { false, "help", "key", "status", "inactive" },
        { false, "", "", "", "inactive" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.active ? "active" : "inactive") + " hover '" + c.hover + "' key '" + c.key + "'");
        Sources sources { c.status, "default", "inactive" };
        InfoBar bar (sources.callbacks());
        bar.setStatusKey (c.key);
        bar.setActive (c.active);
        bar.setHoverText (c.hover);
        bar.refreshText();
        EXPECT_EQ (bar.getShownText(), juce::String (c.shown));
        // The key passed to the status callback is checked only in the cases where that callback
        // decides the text.
        if (juce::String (c.key).isNotEmpty() && c.active && juce::String (c.hover).isEmpty())
        {
            EXPECT_EQ (sources.lastKey, juce::String (c.key));
        }
    }
}

TEST (InfoBarTests, EmptyCallbacksGiveEmptyText)
{
    // Empty Callbacks leave every std::function empty, and the shown text must still be empty,
    // whether active or not.
    InfoBar bar ({});
    bar.setStatusKey ("key");
    bar.refreshText();
    EXPECT_TRUE (bar.getShownText().isEmpty());
    bar.setActive (false);
    EXPECT_TRUE (bar.getShownText().isEmpty());

    bar.setSize (200, 30);
    const auto image = paintComponent (bar); // must not throw bad_function_call
    EXPECT_EQ (image.getWidth(), 200);
}

TEST (InfoBarTests, SameHoverTextRefreshesOnlyOnce)
{
    // Only the inactive text is set and the bar is inactive, so each refresh shows up as one more
    // inactiveCalls.
    Sources sources { {}, {}, "inactive" };
    InfoBar bar (sources.callbacks());
    bar.setActive (false);
    const auto before = sources.inactiveCalls;

    bar.setHoverText ("help");
    EXPECT_EQ (sources.inactiveCalls, before + 1);
    // Setting the same hover text again must not trigger a refresh.
    bar.setHoverText ("help");
    EXPECT_EQ (sources.inactiveCalls, before + 1);
}

TEST (InfoBarTests, EmptyHoverFallsBackAndPaintAsksAgain)
{
    Sources sources;
    InfoBar bar (sources.callbacks());
    bar.setSize (300, 36);

    bar.setHoverText ("help");
    EXPECT_EQ (bar.getShownText(), "help");
    // Clearing the hover falls back to the default, which this Sources leaves empty.
    bar.setHoverText ({});
    EXPECT_TRUE (bar.getShownText().isEmpty());

    // With nothing to show, every paint asks the callbacks again.
    const auto calls = sources.defaultCalls;
    paintComponent (bar);
    paintComponent (bar);
    EXPECT_EQ (sources.defaultCalls, calls + 2);

    // The new default shows on the next paint, with no explicit refresh.
    sources.fallback = "ready";
    paintComponent (bar);
    EXPECT_EQ (bar.getShownText(), "ready");
}

TEST (InfoBarTests, Geometry)
{
    // For the 1100 x 36 bar, the 6 px dot is centred at (36 - 6) / 2 = 15. The text starts at x 32
    // with 4 px above and below, so it is 36 - 8 = 28 high and 1100 - 32 - 14 = 1054 wide.
    EXPECT_EQ (InfoBar::dotBounds ({ 0, 0, 1100, 36 }), juce::Rectangle<float> (11, 15, 6, 6));
    EXPECT_EQ (InfoBar::textBounds ({ 0, 0, 1100, 36 }), juce::Rectangle<int> (32, 4, 1054, 28));

    struct Case
    {
        juce::Rectangle<int> bounds, text;
    };
    // Sizes that are too small clamp to zero rather than go negative: 50 px leaves 50 - 46 = 4 px
    // of text width, 40 px would give -6 and gets 0, and a 5 px tall bar leaves no height.
    const Case cases[] = {
        { { 0, 0, 27, 36 }, { 32, 4, 0, 28 } },
        { { 0, 0, 40, 36 }, { 32, 4, 0, 28 } },
        { { 0, 0, 50, 5 }, { 32, 4, 4, 0 } },
        { { 0, 0, 0, 0 }, { 32, 4, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (InfoBar::textBounds (c.bounds), c.text) << c.bounds.toString();
}

TEST (InfoBarTests, DotAndTextColours)
{
    // Hover and inactive texts are the same string, so going inactive changes only the colours,
    // not the text.
    Sources sources { {}, {}, "MMMMMMMM" };
    InfoBar bar (sources.callbacks());
    bar.setSize (400, 36);
    bar.setHoverText ("MMMMMMMM");

    const auto active = paintComponent (bar);
    // (14, 18) is the middle of the dot's square, which spans 11 to 17 across and 15 to 21 down;
    // (5, 18) lies left of it.
    EXPECT_TRUE (pixelIs (active, 14, 18, InfoBar::activeColour, 6));
    EXPECT_TRUE (pixelIs (active, 5, 18, juce::Colours::black));
    EXPECT_TRUE (areaHasInk (active, { 32, 4, 200, 28 }, juce::Colours::black, InfoBar::mutedColour));
    // The 12 px gap between the dot and the text stays black.
    EXPECT_TRUE (areaIsPlain (active, { 20, 0, 12, 36 }, juce::Colours::black));

    bar.setActive (false);
    const auto inactive = paintComponent (bar);
    // When inactive, the dot dims to muted at 0.55 alpha and the text to muted at 0.65.
    EXPECT_TRUE (pixelIs (inactive, 14, 18, onBlack (InfoBar::mutedColour.withMultipliedAlpha (0.55f)), 6));
    EXPECT_TRUE (areaHasInk (inactive, { 32, 4, 200, 28 }, juce::Colours::black,
                             onBlack (InfoBar::mutedColour.withMultipliedAlpha (0.65f))));
}

TEST (InfoBarTests, LongTextWrapsIntoSeveralLines)
{
    InfoBar bar ({});
    bar.setSize (300, 80);
    bar.setFont (juce::Font (juce::FontOptions (12.0f)));
    bar.setHoverText ("A help text that is much too long for a single line of this narrow information line "
                      "so it has to wrap onto further lines below the first one.");
    const auto image = paintComponent (bar);

    // Ink in several separate bands of rows inside the text area.
    int bands = 0;
    bool inBand = false;
    // Each run of inked rows in the 254 px text column counts as one band; two or more bands mean
    // the text wrapped.
    for (int y = 4; y < 76; ++y)
    {
        const auto rowHasInk = ! areaIsPlain (image, { 32, y, 254, 1 }, juce::Colours::black);
        if (rowHasInk && ! inBand)
            ++bands;
        inBand = rowHasInk;
    }
    EXPECT_GE (bands, 2);
}

TEST (InfoBarTests, NeverTakesMouseClicks)
{
    InfoBar bar ({});
    bool self = true, children = true;
    bar.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    // Not opaque either, so whatever lies behind the bar is painted first.
    EXPECT_FALSE (bar.isOpaque());
}
