/*
 * Tests the five-button headroom preset bar. Covered: its pure layout function, preset matching
 * within a tolerance, refresh lighting at most one button, clicks writing headroom_db and
 * notifying the host, fallbacks when the parameter is missing or not a float, and how buttons
 * paint. ContinuousBar pairs a ParameterHost that has a continuous headroom parameter with a 220 x
 * 26 bar. Its show method sets the value and then calls refresh, because the bar lights nothing
 * until refresh reads the parameter. Painting is checked by calling paintButton directly, so the
 * mouse flags can be varied without events.
 */
#include "editor/KavrinHeadroomPresetBar.h"

#include "editor/MeterTestSupport.h"
#include "engine/KavrinAudioProcessor.h"
#include "kit/KitTestSupport.h"

#include <cmath>
#include <limits>

using namespace kittest;
using metertest::HostRecorder;
using metertest::ParameterHost;

namespace
{
const juce::Colour gold { 0xfff0ca4a };
const juce::Colour muted { 0xff4a6070 };

// Returns the index of the one button whose active flag is set, or -1 if none is. A second lit
// button fails the test but does not stop it.
int litIndex (const KavrinHeadroomPresetBar& bar)
{
    int lit = -1;
    for (size_t i = 0; i < bar.buttons.size(); ++i)
        if (bar.buttons[i].active)
        {
            EXPECT_EQ (lit, -1) << "more than one button lit";
            lit = (int) i;
        }
    return lit;
}

// Paints the button into an image of its own size, with the highlighted and down flags given
// directly.
juce::Image paintButton (KavrinHeadroomPresetButton& button, bool highlighted = false, bool down = false)
{
    return paintInto (button.getWidth(), button.getHeight(),
                      [&] (juce::Graphics& g) { button.paintButton (g, highlighted, down); });
}

// Exact pixel-by-pixel equality. Both images come from the same button, so their sizes agree.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The editor's 220 x 26 bar over a headroom parameter without steps, at its default of -18.
struct ContinuousBar
{
    ContinuousBar() { bar.setSize (220, 26); }

    void show (float headroomDb)
    {
        host->setHeadroom (headroomDb);
        bar.refresh();
    }

    // Heap-owned, so the ParameterHost keeps its address while the bar, declared after it, holds
    // its apvts.
    std::unique_ptr<ParameterHost> host = ParameterHost::withContinuousHeadroom();
    KavrinHeadroomPresetBar bar { host->apvts };
};

class KavrinHeadroomPresetBarTests : public ::testing::Test
{
protected:
    void SetUp() override { metertest::loadEmbeddedFaces(); }
};
} // namespace

//==============================================================================
struct LayoutCase
{
    // barWidth is the bar's width; xs and widths are the expected left edge and width of each of
    // the five buttons.
    int barWidth;
    std::array<int, 5> xs;
    std::array<int, 5> widths;
};

class KavrinHeadroomPresetLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// Each x is i * barWidth / 5, truncated; each width is barWidth / 5, truncated; the last button
// widens to reach the right edge. At 223: x is 0, 44, 89, 133, 178, widths are 44, and the last is
// 223 - 178 = 45. At 4: widths are 0, and the last is 4 - 3 = 1.
TEST_P (KavrinHeadroomPresetLayout, TruncatedCellsAndTheLastEndsAtTheRightEdge)
{
    const auto c = GetParam();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (KavrinHeadroomPresetBar::buttonBounds (i, c.barWidth, 26),
                   juce::Rectangle<int> (c.xs[(size_t) i], 0, c.widths[(size_t) i], 26))
            << "button " << i << " of a " << c.barWidth << " px bar";
}

INSTANTIATE_TEST_SUITE_P (Widths, KavrinHeadroomPresetLayout,
                          ::testing::Values (LayoutCase { 220, { 0, 44, 88, 132, 176 }, { 44, 44, 44, 44, 44 } },
                                             LayoutCase { 223, { 0, 44, 89, 133, 178 }, { 44, 44, 44, 44, 45 } },
                                             LayoutCase { 4, { 0, 0, 1, 2, 3 }, { 0, 0, 0, 0, 1 } }));

// resized must place each button exactly where buttonBounds puts it.
TEST_F (KavrinHeadroomPresetBarTests, ResizedPlacesTheButtons)
{
    ContinuousBar fixture;
    auto& bar = fixture.bar;
    bar.setSize (223, 26);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (bar.buttons[(size_t) i].getBounds(), KavrinHeadroomPresetBar::buttonBounds (i, 223, 26));
}

//==============================================================================
struct MatchCase
{
    float headroomDb;
    // Index of the preset that should match, or -1 when none should.
    int lit; // index of the lit preset, -1 for none
};

class KavrinHeadroomPresetMatch : public ::testing::TestWithParam<MatchCase>
{
protected:
    void SetUp() override { metertest::loadEmbeddedFaces(); }
};

// matchesPreset is pure: for each row, only the preset at index lit may match.
TEST_P (KavrinHeadroomPresetMatch, PureMatch)
{
    const auto c = GetParam();
    for (size_t i = 0; i < KavrinHeadroomPresetBar::presetValues.size(); ++i)
        EXPECT_EQ (KavrinHeadroomPresetBar::matchesPreset (c.headroomDb, KavrinHeadroomPresetBar::presetValues[i]),
                   (int) i == c.lit)
            << c.headroomDb << " against preset " << i;
}

// The same table, run through refresh on a real bar.
TEST_P (KavrinHeadroomPresetMatch, RefreshLightsAtMostTheMatchingButton)
{
    const auto c = GetParam();
    ContinuousBar fixture;
    fixture.show (c.headroomDb);
    EXPECT_EQ (litIndex (fixture.bar), c.lit) << c.headroomDb;
}

// -17.9 and -18.1 match -18, while -17.85 and -18.15 do not, so the tolerance lies between 0.1 and
// 0.15 dB. Values between presets (-16, -20) and outside them (-24, 0) match nothing.
INSTANTIATE_TEST_SUITE_P (Values, KavrinHeadroomPresetMatch,
                          ::testing::Values (MatchCase { -18.0f, 0 }, MatchCase { -14.0f, 1 },
                                             MatchCase { -12.0f, 2 }, MatchCase { -9.0f, 3 },
                                             MatchCase { -6.0f, 4 }, MatchCase { -17.9f, 0 },
                                             MatchCase { -18.1f, 0 }, MatchCase { -8.9f, 3 },
                                             MatchCase { -17.85f, -1 }, MatchCase { -18.15f, -1 },
                                             MatchCase { -5.85f, -1 }, MatchCase { -16.0f, -1 },
                                             MatchCase { -20.0f, -1 }, MatchCase { -24.0f, -1 },
                                             MatchCase { 0.0f, -1 }));

// A NaN headroom matches no preset.
TEST (KavrinHeadroomPresetBarPure, NotANumberMatchesNothing)
{
    for (const auto preset : KavrinHeadroomPresetBar::presetValues)
        EXPECT_FALSE (KavrinHeadroomPresetBar::matchesPreset (std::numeric_limits<float>::quiet_NaN(), preset));
}

//==============================================================================
TEST_F (KavrinHeadroomPresetBarTests, ButtonsCarryTheirTextsAndColoursAndStayUnlitUntilTheFirstRefresh)
{
    ContinuousBar fixture; // at -18, the first preset
    auto& bar = fixture.bar;

    const char* texts[] = { "-18", "-14", "-12", "-9", "-6" };
    for (size_t i = 0; i < 5; ++i)
    {
        auto& button = bar.buttons[i];
        EXPECT_EQ (button.getButtonText(), texts[i]);
        EXPECT_EQ (button.getParentComponent(), &bar);
        EXPECT_TRUE (button.isVisible());
        EXPECT_FALSE (button.getClickingTogglesState());
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), muted);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), gold);
    }
    // The headroom already equals the first preset, yet nothing is lit before the first refresh.
    EXPECT_EQ (litIndex (bar), -1);

    bar.refresh();
    EXPECT_EQ (litIndex (bar), 0);
}

// Checks that a click writes the value and notifies the host without a gesture.
TEST_F (KavrinHeadroomPresetBarTests, ClickSetsTheValueAndNotifiesTheHostWithoutAGesture)
{
    KavrinAudioProcessor processor;
    HostRecorder host;
    processor.addListener (&host);

    KavrinHeadroomPresetBar bar (processor.apvts);
    bar.setSize (220, 26);
    auto* headroom = processor.apvts.getParameter ("headroom_db");
    const auto index = headroom->getParameterIndex();

    // Clicking -6, then clicking it again while it is lit: the host hears both.
    for (int round = 0; round < 2; ++round)
    {
        // triggerClick runs the click asynchronously, so messages are pumped before checking.
        bar.buttons[4].triggerClick();
        pumpMessages();

        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("headroom_db")->load(), -6.0f);
        // Clicking a button that is already lit still sends one change to the host.
        ASSERT_EQ (host.changes.size(), (size_t) round + 1);
        EXPECT_EQ (host.changes.back().first, index);
        EXPECT_FLOAT_EQ (host.changes.back().second, headroom->convertTo0to1 (-6.0f));
        EXPECT_EQ (litIndex (bar), 4);
        // Being lit is the active flag, not the toggle state, which stays off.
        EXPECT_FALSE (bar.buttons[4].getToggleState());
    }
    // Clicks set the value without any begin or end gesture.
    EXPECT_EQ (host.gestures, 0);

    // 0.1 dB steps on the real parameter: one step from a preset still lights it, two do not.
    processor.apvts.getParameter ("headroom_db")->setValueNotifyingHost (headroom->convertTo0to1 (-12.1f));
    bar.refresh();
    EXPECT_EQ (litIndex (bar), 2);
    processor.apvts.getParameter ("headroom_db")->setValueNotifyingHost (headroom->convertTo0to1 (-12.2f));
    bar.refresh();
    EXPECT_EQ (litIndex (bar), -1);

    processor.removeListener (&host);
}

TEST_F (KavrinHeadroomPresetBarTests, MissingHeadroomReadsAsMinusEighteenAndClicksChangeNothing)
{
    // An empty layout gives an apvts with no headroom parameter. Refresh then reads -18 and lights
    // the first button.
    ParameterHost host ({});
    KavrinHeadroomPresetBar bar (host.apvts);
    bar.refresh();
    EXPECT_EQ (litIndex (bar), 0);

    // The click has no parameter to write, so the first button stays lit.
    bar.buttons[3].triggerClick();
    pumpMessages();
    EXPECT_EQ (litIndex (bar), 0);
}

TEST_F (KavrinHeadroomPresetBarTests, HeadroomThatIsNotAFloatParameterReadsAsMinusEighteen)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // An integer parameter with a default of -6. Refresh reads -18 instead of -6, so the first
    // button lights.
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "headroom_db", 1 }, "Headroom", -24, 0, -6));
    ParameterHost host (std::move (layout));
    KavrinHeadroomPresetBar bar (host.apvts);

    bar.refresh();
    EXPECT_EQ (litIndex (bar), 0);

    // A click still writes the value through the generic parameter.
    bar.buttons[2].triggerClick();
    pumpMessages();
    // The click still writes -12, yet the lit button stays at the first, because the value is read
    // back as -18.
    EXPECT_EQ ((int) host.apvts.getRawParameterValue ("headroom_db")->load(), -12);
    EXPECT_EQ (litIndex (bar), 0);
}

//==============================================================================
TEST_F (KavrinHeadroomPresetBarTests, UnlitButtonDrawsOnlyMutedText)
{
    ContinuousBar fixture;
    auto& button = fixture.bar.buttons[1];

    const auto image = paintButton (button);
    // With a transparent button colour, the edges stay the black background; only the middle
    // carries the muted text.
    EXPECT_TRUE (areaIsPlain (image, { 0, 0, 44, 4 }, juce::Colours::black));
    EXPECT_TRUE (areaIsPlain (image, { 0, 0, 4, 26 }, juce::Colours::black));
    EXPECT_TRUE (areaHasInk (image, { 8, 6, 28, 14 }, juce::Colours::black, muted));

    // Hover and press change nothing.
    EXPECT_TRUE (sameImage (image, paintButton (button, true, false)));
    EXPECT_TRUE (sameImage (image, paintButton (button, true, true)));
}

// Checks that a lit button draws a gold outline and gold text.
TEST_F (KavrinHeadroomPresetBarTests, LitButtonDrawsAGoldOutlineAndGoldTextWhateverTheMouseDoes)
{
    ContinuousBar fixture;
    fixture.show (-14.0f);
    auto& button = fixture.bar.buttons[1];
    ASSERT_TRUE (button.active);

    const auto image = paintButton (button);
    // Outline along the edges, nothing filled inside it.
    EXPECT_TRUE (areaHasInk (image, { 10, 0, 24, 1 }, juce::Colours::black, gold));
    EXPECT_TRUE (areaHasInk (image, { 10, 25, 24, 1 }, juce::Colours::black, gold));
    EXPECT_TRUE (areaHasInk (image, { 0, 8, 1, 10 }, juce::Colours::black, gold));
    EXPECT_TRUE (areaHasInk (image, { 43, 8, 1, 10 }, juce::Colours::black, gold));
    // An area just inside the outline stays background, so the outline is not filled.
    EXPECT_TRUE (areaIsPlain (image, { 3, 3, 6, 20 }, juce::Colours::black));
    EXPECT_TRUE (areaHasInk (image, { 8, 6, 28, 14 }, juce::Colours::black, gold));

    // Hover and press leave the lit drawing unchanged.
    EXPECT_TRUE (sameImage (image, paintButton (button, true, false)));
    EXPECT_TRUE (sameImage (image, paintButton (button, false, true)));
}

TEST_F (KavrinHeadroomPresetBarTests, BarPaintsOnlyTheLitButtonsOutline)
{
    ContinuousBar fixture;
    fixture.show (-9.0f);

    const auto image = paintComponent (fixture.bar);
    for (int i = 0; i < 5; ++i)
    {
        // The middle 28 px of each button's top edge, at x = 44 * i + 8. Only button 3 (-9) may
        // carry gold there.
        const auto top = juce::Rectangle<int> (44 * i + 8, 0, 28, 1);
        if (i == 3)
            EXPECT_TRUE (areaHasInk (image, top, juce::Colours::black, gold));
        else
            EXPECT_TRUE (areaIsPlain (image, top, juce::Colours::black)) << "button " << i;
    }
}
