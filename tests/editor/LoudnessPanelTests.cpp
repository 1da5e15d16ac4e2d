/*
 * Tests for LoudnessPanel, in three parts: its static text, colour and geometry helpers checked
 * against tables of cases; the placement and behaviour of its child components (target box, pause
 * button, hover areas); and pixel checks on painted images. PanelFixture supplies a processor and
 * a panel. Its show(values, target) is used to load meter values and a target index and return the
 * panel's image. Pixel checks compare against the named colours below and measure panel
 * coordinates, so any change to the layout constants or the palette has to be mirrored here.
 */
#include "editor/LoudnessPanel.h"
#include "editor/PickHelpText.h"

#include "editor/PanelTestSupport.h"

using namespace kittest;
using namespace paneltest;

namespace
{
// Expected colours, matched pixel by pixel or as text ink; each must equal the value the panel
// paints exactly.
const juce::Colour panelBackground { 0xff10161e };
const juce::Colour cardFill { 0xff07090f };
const juce::Colour mutedText { 0xff8a8890 };
const juce::Colour lightText { 0xffeef4fb };
const juce::Colour barBlue { 0xff378add };
const juce::Colour orange { 0xffe88a3d };
const juce::Colour red { 0xffe84b3d };
const juce::Colour green { 0xff3de87a };
const juce::Colour paleBlue { 0xffc8d4f0 };
const juce::Colour lime { 0xffc5f636 };

// Bars in panel coordinates: left 20, width 190, rows 164..171 (momentary) and 224..231.
constexpr int momentaryBarY = 167;
// Both rows are 8 pixels high, so these y values fall inside each bar.
constexpr int shortTermBarY = 227;

// Truncated to int so the result can index a pixel column. For example, -32 LUFS maps to x 115.
int xOf (float lufs) { return (int) LoudnessPanel::barPosition (lufs, 20.0f, 190.0f); }

// Panel-space rectangles that hold the difference text under the integrated value and the
// true-peak value text.
const juce::Rectangle<int> differenceLine { 14, 112, 202, 13 };
const juce::Rectangle<int> truePeakValue { 120, 304, 98, 40 };
const juce::Rectangle<int> pausedArea { 84, 350, 134, 18 }; // right of "MEASURED 03:05"
} // namespace

//==============================================================================
TEST (LoudnessPanelTests, MeasuredTimeText)
{
    // Negative time reads as zero. Below an hour it is mm:ss. From 3600 s the hours are added
    // unpadded, so 3725 s is 1 h 2 min 5 s, shown as "1:02:05".
    const std::pair<int, const char*> cases[] = {
        { -1, "MEASURED 00:00" },    { 0, "MEASURED 00:00" },     { 59, "MEASURED 00:59" },
        { 61, "MEASURED 01:01" },    { 3599, "MEASURED 59:59" },  { 3600, "MEASURED 1:00:00" },
        { 3725, "MEASURED 1:02:05" }, { 36000, "MEASURED 10:00:00" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (LoudnessPanel::measuredTimeText (seconds), juce::String (text)) << seconds << " s";
}

TEST (LoudnessPanelTests, DifferenceLineTextAndColour)
{
    struct Case
    {
        float integrated, target;
        const char* text;
        juce::Colour colour;
    };
    // A difference of exactly ±1.0 LU is still green. Above that it is orange when louder (+1.1)
    // and pale blue when quieter (-1.2). Zero prints without a sign, and an undefined integrated
    // value prints "---" in muted text.
    const Case cases[] = {
        { -15.0f, -14.0f, "-1.0 LU vs -14", green },   { -13.0f, -14.0f, "+1.0 LU vs -14", green },
        { -22.0f, -23.0f, "+1.0 LU vs -23", green },   { -24.0f, -23.0f, "-1.0 LU vs -23", green },
        { -14.0f, -14.0f, "0.0 LU vs -14", green },    { -12.9f, -14.0f, "+1.1 LU vs -14", orange },
        { -15.2f, -14.0f, "-1.2 LU vs -14", paleBlue }, { -5.0f, -23.0f, "+18.0 LU vs -23", orange },
        { undefined, -14.0f, "--- LU vs -14", mutedText }, { undefined, -23.0f, "--- LU vs -23", mutedText },
    };
    for (const auto& c : cases)
    {
        // Names the failing pair, because the cases share one loop.
        SCOPED_TRACE (juce::String (c.integrated) + " against " + juce::String (c.target));
        EXPECT_EQ (LoudnessPanel::differenceText (c.integrated, c.target), juce::String (c.text));
        EXPECT_EQ (LoudnessPanel::differenceColour (c.integrated, c.target), c.colour);
    }
}

TEST (LoudnessPanelTests, BarSpansMinus59ToMinus5)
{
    // -59 to -5 LUFS spans the 190 pixels from x 20; -32 lies halfway (27 of 54 LU), giving 20 +
    // 95 = 115. Values outside clamp to the ends, and undefined sits at the left end.
    const std::pair<float, float> cases[] = {
        { -80.0f, 20.0f }, { -59.0f, 20.0f }, { -32.0f, 115.0f }, { -5.0f, 210.0f }, { 3.0f, 210.0f }, { undefined, 20.0f },
    };
    for (const auto& [lufs, x] : cases)
        EXPECT_FLOAT_EQ (LoudnessPanel::barPosition (lufs, 20.0f, 190.0f), x) << lufs;
}

TEST (LoudnessPanelTests, TruePeakLimitFollowsTheTarget)
{
    struct Case
    {
        float truePeak;
        int target;
        bool over;
    };
    // Target index 1 and 2 both limit at -1.0 dBTP and index 0 at 0.0 dBTP, and only values
    // strictly above the limit count as over. So -1.0 and 0.0 pass, while -0.9, -0.95 and 0.1 do
    // not. Undefined is never over.
    const Case cases[] = {
        { -1.0f, 1, false },     { -0.9f, 1, true },  { -1.0f, 2, false }, { -0.95f, 2, true },
        { -0.5f, 0, false },     { 0.0f, 0, false },  { 0.1f, 0, true },   { undefined, 1, false },
        { undefined, 0, false }, { 12.0f, 2, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LoudnessPanel::isTruePeakOver (c.truePeak, c.target), c.over) << c.truePeak << " dBTP, target " << c.target;
}

TEST (LoudnessPanelTests, ValueTexts)
{
    EXPECT_EQ (LoudnessPanel::valueText (undefined), "---");
    EXPECT_EQ (LoudnessPanel::valueText (-14.0f), "-14.0");
    // One decimal, rounded: -23.46 becomes "-23.5". Positive values get no plus sign.
    EXPECT_EQ (LoudnessPanel::valueText (-23.46f), "-23.5");
    EXPECT_EQ (LoudnessPanel::valueText (6.0f), "6.0");
}

//==============================================================================
TEST (LoudnessPanelTests, ChildrenSitAtFixedPlaces)
{
    PanelFixture f;
    auto entries = f.panel.getHelpEntries();
    // Entry order: target box first, the five card hover areas, then the pause button last.
    ASSERT_EQ (entries.size(), 7u);

    const juce::Rectangle<int> expected[] = { { 12, 24, 206, 26 },  { 12, 58, 206, 72 },  { 12, 138, 206, 54 },
                                              { 12, 198, 206, 54 }, { 12, 258, 206, 40 }, { 12, 304, 206, 40 },
                                              { 12, 490, 206, 30 } };

    // The same bounds at heights 532 and 300 show that the layout does not stretch with the
    // panel's height.
    for (int size : { 532, 300 })
    {
        f.panel.setSize (230, size);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ (entries[i].first->getParentComponent(), &f.panel);
            EXPECT_EQ (entries[i].first->getBounds(), expected[i]) << "entry " << i;
        }
    }

    // cardAreas are stored offset by (870, 120) from panel coordinates. After shifting back, each
    // one must match the hover area at the next entry.
    for (size_t i = 0; i < LoudnessPanel::cardAreas.size(); ++i)
        EXPECT_EQ (LoudnessPanel::cardAreas[i].translated (-870, -120), expected[i + 1]);

    // The hover areas take the pointer but let nothing through to children.
    bool self = false, children = true;
    // The hover areas must catch the pointer to show help but let no clicks reach children.
    entries[1].first->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_FALSE (children);
}

TEST (LoudnessPanelTests, HelpEntriesCarryTheTextsInTheModuleLanguage)
{
    PanelFixture f;
    const auto entries = f.panel.getHelpEntries();
    ASSERT_EQ (entries.size(), LoudnessPanel::helpTexts.size());

    // The first and last entries are the only real controls, which later tests reach by casting.
    EXPECT_NE (dynamic_cast<juce::ComboBox*> (entries.front().first), nullptr);
    EXPECT_NE (dynamic_cast<juce::TextButton*> (entries.back().first), nullptr);

    // Each entry's text must be whatever pickHelpText selects from the Japanese and English pair
    // at the same index.
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ (entries[i].second, pickHelpText (LoudnessPanel::helpTexts[i].japanese, LoudnessPanel::helpTexts[i].english));
}

TEST (LoudnessPanelTests, TargetBoxFollowsTheParameterBothWays)
{
    PanelFixture f;
    auto& box = *dynamic_cast<juce::ComboBox*> (f.panel.getHelpEntries().front().first);

    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (0), "OFF");
    EXPECT_EQ (box.getItemText (1), "-14 LUFS  (Spotify)");
    EXPECT_EQ (box.getItemText (2), "-23 LUFS  (EBU R 128)");
    // Item ids are the target index plus one. So id 1 is OFF, the default selection.
    EXPECT_EQ (box.getItemId (2), 3);
    EXPECT_EQ (box.getSelectedId(), 1);

    // A parameter change must reach the box: index 2 selects id 3.
    setTargetIndex (f.processor, 2);
    EXPECT_EQ (box.getSelectedId(), 3);

    box.setSelectedId (2, juce::sendNotificationSync);
    // Selecting id 2 writes the raw index 1 back to the parameter, so the link runs both ways.
    EXPECT_FLOAT_EQ (f.processor.apvts.getRawParameterValue ("loudness_target")->load(), 1.0f);
}

TEST (LoudnessPanelTests, PauseAndResumeTheMeter)
{
    PanelFixture f;
    auto& button = *dynamic_cast<juce::TextButton*> (f.panel.getHelpEntries().back().first);
    EXPECT_EQ (button.getButtonText(), "PAUSE");

    auto values = typicalValues();
    auto image = f.show (values, 1);
    // While the meter runs, nothing is drawn right of the measured time.
    EXPECT_TRUE (areaIsPlain (image, pausedArea, panelBackground));

    // The click stops the meter once the message queue is pumped. The button text updates only on
    // the next refresh.
    button.triggerClick();
    pumpMessages();
    EXPECT_FALSE (f.processor.loudnessMeter.running.load());
    EXPECT_EQ (button.getButtonText(), "PAUSE"); // the text follows at the next refresh

    f.panel.refreshFromProcessor();
    EXPECT_EQ (button.getButtonText(), "RESUME");
    image = f.paintPanelOnly();
    EXPECT_TRUE (areaHasInk (image, pausedArea, panelBackground, orange));
    // "PAUSED" starts two spaces after the time.
    const auto font = VeltharonTheme::mono (10.5f);
    // The time text starts at x 12. The rounded-up width of the time alone gives where its ink
    // ends, and the width of the time plus two spaces gives where "PAUSED" begins. The gap between
    // them must stay blank.
    const auto timeEnd = 12 + (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, "MEASURED 03:05"));
    const auto pausedStart = 12 + (int) juce::GlyphArrangement::getStringWidth (font, "MEASURED 03:05  ");
    EXPECT_TRUE (areaIsPlain (image, { timeEnd + 1, 350, pausedStart - timeEnd - 2, 18 }, panelBackground));
    EXPECT_TRUE (areaHasInk (image, { pausedStart, 350, 8, 18 }, panelBackground, orange));

    // A second click resumes the meter, and after a refresh the label and the blank area return.
    button.triggerClick();
    pumpMessages();
    f.panel.refreshFromProcessor();
    EXPECT_TRUE (f.processor.loudnessMeter.running.load());
    EXPECT_EQ (button.getButtonText(), "PAUSE");
    EXPECT_TRUE (areaIsPlain (f.paintPanelOnly(), pausedArea, panelBackground));
}

// A new panel over a paused meter starts as "PAUSE" and corrects itself at the first refresh.
TEST (LoudnessPanelTests, NewPanelTakesThePauseStateFromTheMeter)
{
    PanelFixture f;
    // The new panel is built over a meter that is already stopped. Its button must still start as
    // "PAUSE" and take the state only at its first refresh.
    f.processor.loudnessMeter.running.store (false);
    LoudnessPanel second (f.processor);
    auto& button = *dynamic_cast<juce::TextButton*> (second.getHelpEntries().back().first);
    EXPECT_EQ (button.getButtonText(), "PAUSE");
    second.refreshFromProcessor();
    EXPECT_EQ (button.getButtonText(), "RESUME");
}

TEST (LoudnessPanelTests, RepaintsOnlyWhenAValueChanged)
{
    PanelFixture f;
    f.panel.setVisible (true);
    auto* counter = new RepaintCounter();
    // Counting whole-component repaints through the cached image shows whether a refresh repainted
    // anything.
    f.panel.setCachedComponentImage (counter); // owned by the panel, which repaints on taking it
    counter->wholeRepaints = 0;

    f.panel.refreshFromProcessor(); // the first refresh always differs from the initial cache
    EXPECT_EQ (counter->wholeRepaints, 1);
    f.panel.refreshFromProcessor();
    EXPECT_EQ (counter->wholeRepaints, 1);

    auto& meter = f.processor.loudnessMeter;
    // Each of these ten inputs, changed alone, must cause exactly one repaint, and an immediate
    // second refresh must cause none. This shows every displayed value takes part in the change
    // check, and nothing else does.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "momentary", [&] { meter.momentaryLufs.store (-20.0f); } },
        { "short-term", [&] { meter.shortTermLufs.store (-21.0f); } },
        { "integrated", [&] { meter.integratedLufs.store (-22.0f); } },
        { "range", [&] { meter.loudnessRangeLu.store (4.0f); } },
        { "momentary max", [&] { meter.maxMomentaryLufs.store (-10.0f); } },
        { "short-term max", [&] { meter.maxShortTermLufs.store (-11.0f); } },
        { "true peak", [&] { meter.truePeakMaxDb.store (-3.0f); } },
        { "whole second", [&] { meter.measuredSeconds.store (1.0); } },
        { "running", [&] { meter.running.store (false); } },
        { "target", [&] { setTargetIndex (f.processor, 2); } },
    };

    int expected = 1;
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        change();
        f.panel.refreshFromProcessor();
        EXPECT_EQ (counter->wholeRepaints, ++expected);
        f.panel.refreshFromProcessor();
        EXPECT_EQ (counter->wholeRepaints, expected);
    }

    // Time within the same whole second changes nothing on screen.
    meter.measuredSeconds.store (1.9);
    // Measured time is compared in whole seconds: 1.0 to 1.9 is the same displayed second, so no
    // repaint.
    f.panel.refreshFromProcessor();
    EXPECT_EQ (counter->wholeRepaints, expected);
}

//==============================================================================
TEST (LoudnessPanelTests, BackgroundCardsAndTitle)
{
    PanelFixture f;
    // Default MeterValues with target 0 give a panel with no measured values and no target.
    const auto image = f.show (MeterValues {}, 0);

    EXPECT_TRUE (pixelIs (image, 5, 5, panelBackground));
    EXPECT_TRUE (pixelIs (image, 225, 400, panelBackground));
    EXPECT_TRUE (pixelIs (image, 12, 57, panelBackground)); // between the combo box and the first card
    // The title strip above the combo box carries muted text.
    EXPECT_TRUE (areaHasInk (image, { 12, 4, 206, 16 }, panelBackground, mutedText));

    // Inside every card, its fill; just outside, the panel; the outline on the edge.
    for (const auto& editorCard : LoudnessPanel::cardAreas)
    {
        const auto card = editorCard.translated (-870, -120);
        SCOPED_TRACE (card.toString());
        EXPECT_TRUE (pixelIs (image, card.getX() + 2, card.getBottom() - 3, cardFill));
        EXPECT_TRUE (pixelIs (image, card.getX() - 2, card.getCentreY(), panelBackground));
        // The card's left edge differs visibly from the panel background, which shows an outline
        // is drawn there.
        EXPECT_GT (distance (image.getPixelAt (card.getX(), card.getCentreY()), panelBackground), 4);
    }
}

TEST (LoudnessPanelTests, UndefinedValuesShowNoBarsAndNoDifferenceWithoutTarget)
{
    PanelFixture f;
    const auto image = f.show (MeterValues {}, 0);

    EXPECT_TRUE (areaIsPlain (image, { 20, 164, 190, 8 }, cardFill));
    EXPECT_TRUE (areaIsPlain (image, { 20, 224, 190, 8 }, cardFill));
    // With target 0 the difference line stays empty even though the integrated value is undefined.
    EXPECT_TRUE (areaIsPlain (image, differenceLine, cardFill));
    // The integrated "---" and its unit, centred on the card.
    EXPECT_TRUE (areaHasInk (image, { 60, 80, 110, 26 }, cardFill, lightText));
    // Blank margins on both sides show the "---" and unit sit centred on the card, not
    // left-aligned.
    EXPECT_TRUE (areaIsPlain (image, { 14, 80, 40, 26 }, cardFill));
    EXPECT_TRUE (areaIsPlain (image, { 180, 80, 36, 26 }, cardFill));
    EXPECT_TRUE (areaHasInk (image, truePeakValue, cardFill, lightText));
}

TEST (LoudnessPanelTests, BarsWithTargetAndMaximumMarks)
{
    PanelFixture f;
    auto values = typicalValues();
    values.momentary = -32.0f;
    values.momentaryMax = -20.0f;
    values.shortTerm = -40.0f;
    values.shortTermMax = -8.0f;
    // Target index 1 places the lime mark at -14.
    const auto image = f.show (values, 1);

    // Momentary: blue up to -32, the maximum's white mark, the target's lime mark at -14.
    EXPECT_TRUE (pixelIs (image, 21, momentaryBarY, barBlue));
    // The blue fill stops at the value's column: blue one pixel left of it, card fill one pixel
    // right.
    EXPECT_TRUE (pixelIs (image, xOf (-32.0f) - 1, momentaryBarY, barBlue));
    EXPECT_TRUE (pixelIs (image, xOf (-32.0f) + 1, momentaryBarY, cardFill));
    EXPECT_TRUE (pixelIs (image, xOf (-20.0f), momentaryBarY, paleBlue));
    EXPECT_TRUE (pixelIs (image, xOf (-14.0f), momentaryBarY, lime));
    // The target mark spans exactly the bar's rows 164 to 171, checked one row beyond each end.
    EXPECT_TRUE (pixelIs (image, xOf (-14.0f), 163, cardFill)); // 8 pixels high: 164 to 171
    EXPECT_TRUE (pixelIs (image, xOf (-14.0f), 171, lime));
    EXPECT_TRUE (pixelIs (image, xOf (-14.0f), 172, cardFill));

    EXPECT_TRUE (pixelIs (image, xOf (-40.0f) - 1, shortTermBarY, barBlue));
    EXPECT_TRUE (pixelIs (image, xOf (-8.0f), shortTermBarY, paleBlue));
    EXPECT_TRUE (pixelIs (image, xOf (-14.0f), shortTermBarY, lime));

    // The -23 target moves the mark.
    const auto broadcast = f.show (values, 2);
    // Target index 2 moves the mark to -23 and removes it from -14.
    EXPECT_TRUE (pixelIs (broadcast, xOf (-23.0f), shortTermBarY, lime));
    EXPECT_TRUE (pixelIs (broadcast, xOf (-14.0f), shortTermBarY, cardFill));

    // Without a target there is no mark.
    const auto off = f.show (values, 0);
    EXPECT_TRUE (pixelIs (off, xOf (-14.0f), momentaryBarY, cardFill));
    EXPECT_TRUE (pixelIs (off, xOf (-23.0f), shortTermBarY, cardFill));
}

TEST (LoudnessPanelTests, BarsStopAtTheirEnds)
{
    PanelFixture f;
    auto values = typicalValues();
    values.momentary = -60.0f;     // below the bar: nothing
    values.momentaryMax = -75.0f;  // mark at the left end
    values.shortTerm = -2.0f;      // above the bar: full
    values.shortTermMax = 1.0f;    // mark at the right end
    const auto image = f.show (values, 0);

    // A maximum below the range draws its mark at the left end, covering x 19 and 20. A momentary
    // value below -59 leaves the rest of the row empty.
    EXPECT_TRUE (pixelIs (image, 19, momentaryBarY, paleBlue));
    EXPECT_TRUE (pixelIs (image, 20, momentaryBarY, paleBlue));
    EXPECT_TRUE (areaIsPlain (image, { 21, 164, 189, 8 }, cardFill));

    EXPECT_TRUE (pixelIs (image, 21, shortTermBarY, barBlue));
    // A value above -5 fills to the right end. The maximum's mark at x 210 covers the last fill
    // pixels, and x 212 is past the mark.
    EXPECT_TRUE (pixelIs (image, 207, shortTermBarY, barBlue));
    EXPECT_TRUE (pixelIs (image, 210, shortTermBarY, paleBlue));
    EXPECT_TRUE (pixelIs (image, 212, shortTermBarY, cardFill));
}

// One value of the typical set changed, and the colour its text takes with each target.
TEST (LoudnessPanelTests, DifferenceAndTruePeakColours)
{
    struct Case
    {
        // A pointer to member lets each case overwrite one field of the typical values.
        float MeterValues::*field;
        float value;
        int target;
        juce::Colour colour;
    };
    constexpr auto integrated = &MeterValues::integrated;
    constexpr auto truePeak = &MeterValues::truePeakMax;
    const Case cases[] = {
        { integrated, -13.0f, 1, green },        { integrated, -15.0f, 1, green },
        { integrated, -22.0f, 2, green },        { integrated, -12.5f, 1, orange },
        { integrated, -30.0f, 2, paleBlue },     { integrated, undefined, 1, mutedText },
        { integrated, undefined, 2, mutedText }, { truePeak, -1.0f, 1, lightText },
        { truePeak, -0.9f, 1, red },             { truePeak, -1.0f, 2, lightText },
        { truePeak, -0.5f, 2, red },             { truePeak, -0.5f, 0, lightText },
        { truePeak, 0.0f, 0, lightText },        { truePeak, 0.3f, 0, red },
    };

    PanelFixture f;
    for (const auto& c : cases)
    {
        // Integrated cases check the difference line's ink. True-peak cases check the true-peak
        // value text, which turns red only when over the target's limit.
        const auto isIntegrated = c.field == integrated;
        SCOPED_TRACE (juce::String (isIntegrated ? "integrated " : "true peak ") + juce::String (c.value)
                      + " with target " + juce::String (c.target));
        auto values = typicalValues();
        values.*c.field = c.value;
        EXPECT_TRUE (areaHasInk (f.show (values, c.target), isIntegrated ? differenceLine : truePeakValue, cardFill,
                                 c.colour));
    }
}

TEST (LoudnessPanelTests, LoudnessRangeWaitsForSixtySeconds)
{
    PanelFixture f;
    const auto valueFont = VeltharonTheme::mono (13.0f);

    // Before the first refresh the time is -1: waiting, too.
    EXPECT_TRUE (areaHasInk (f.paintPanelOnly(), { 50, 260, 100, 36 }, cardFill, orange));

    // 59.9 s with a defined range still waits. Waiting starts to end at exactly 60 s.
    const std::pair<double, float> cases[] = { { 0.0, undefined }, { 59.9, 6.2f }, { 60.0, 6.2f }, { 3725.0, 14.8f } };
    for (const auto& [seconds, lra] : cases)
    {
        SCOPED_TRACE (juce::String (seconds) + " s");
        auto values = typicalValues();
        values.seconds = seconds;
        values.lra = lra;
        const auto image = f.show (values, 1);

        const auto valueText = LoudnessPanel::valueText (lra) + " LU";
        // The value is right-aligned to end at x 210. Its left edge is found from its text width
        // in the same font the panel uses.
        const auto valueLeft = 210 - (int) juce::GlyphArrangement::getStringWidth (valueFont, valueText);
        const juce::Rectangle<int> valueArea { valueLeft, 260, 210 - valueLeft, 36 };
        const juce::Rectangle<int> waitArea { 50, 260, valueLeft - 8 - 50, 36 };

        if (seconds >= 60.0)
        {
            EXPECT_TRUE (areaHasInk (image, valueArea, cardFill, lightText));
            EXPECT_TRUE (areaIsPlain (image, waitArea, cardFill));
        }
        else
        {
            // While waiting, the value is muted rather than hidden.
            EXPECT_TRUE (areaHasInk (image, valueArea, cardFill, mutedText));
            // "WAIT" ends 8 pixels left of the value.
            EXPECT_TRUE (areaHasInk (image, { valueLeft - 14, 260, 6, 36 }, cardFill, orange));
            EXPECT_TRUE (areaIsPlain (image, { valueLeft - 7, 260, 6, 36 }, cardFill));
        }
    }
}

TEST (LoudnessPanelTests, PaintsWithItsChildren)
{
    PanelFixture f;
    f.panel.setVisible (true);
    f.show (typicalValues(), 1);
    // paintComponent renders the panel with its children, unlike the panel-only images used above.
    const auto image = paintComponent (f.panel);

    // The combo box over the panel background and the button over the panel's lower part.
    EXPECT_FALSE (areaIsPlain (image, { 12, 24, 206, 26 }, panelBackground));
    EXPECT_FALSE (areaIsPlain (image, { 12, 490, 206, 30 }, panelBackground));
    // The hover areas draw nothing over the cards.
    EXPECT_TRUE (pixelIs (image, 16, 190, cardFill));
}
