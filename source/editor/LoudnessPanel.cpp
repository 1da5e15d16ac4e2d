/*
 * Draws the loudness column from a cache of the loudness meter's results. refreshFromProcessor()
 * reads each atomic result and the "loudness_target" choice, compares them exactly with the cache,
 * and on any difference stores them, relabels the pause button and repaints. paint() and
 * drawMeterRow() use only that cache and the static helpers, so a paint never touches the meter.
 * Card rectangles are kept in editor coordinates and shifted into panel coordinates by inPanel();
 * the hover areas, help texts and help entries all follow the same card order.
 */
#include "editor/LoudnessPanel.h"

#include "editor/PickHelpText.h"
#include "engine/KavrinAudioProcessor.h"
#include "kit/VeltharonTheme.h"

#include <cmath>

namespace
{
const juce::Colour panelBackground { 0xff10161e };
const juce::Colour cardFill { 0xff07090f };
const juce::Colour cardOutline { 0xff1e2a40 };
const juce::Colour mutedText { 0xff8a8890 };
const juce::Colour lightText { 0xffeef4fb };
const juce::Colour accentBlue { 0xff378add };
const juce::Colour warningOrange { 0xffe88a3d };
const juce::Colour overRed { 0xffe84b3d };
const juce::Colour onTargetGreen { 0xff3de87a };
const juce::Colour maximumWhite { 0xffc8d4f0 };
const juce::Colour targetLime { 0xffc5f636 };

// The bars run from -59 LUFS over 54 LU, so their right end is -5 LUFS.
constexpr float barFloorLufs = -59.0f;
constexpr float barSpanLu = 54.0f;
constexpr float barHeight = 8.0f;
// Until the measured time reaches this many whole seconds, the loudness range is drawn grey and
// flagged WAIT.
constexpr int lraSettleSeconds = 60;

// Moves a rectangle from editor to panel coordinates; for example, the integrated card at (882,
// 178) becomes (12, 58), so it lines up with the target box and the pause button at x 12.
juce::Rectangle<int> inPanel (juce::Rectangle<int> editorArea)
{
    return editorArea.translated (-LoudnessPanel::originX, -LoudnessPanel::originY);
}

// Infinite values come out as "---", so an empty meter reads "--- LU" or "--- dBTP" instead of an
// infinity.
juce::String withUnit (float value, const char* unit)
{
    return LoudnessPanel::valueText (value) + " " + unit;
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> card)
{
    g.setColour (cardFill);
    g.fillRoundedRectangle (card, 3.0f);
    g.setColour (cardOutline);
    g.drawRoundedRectangle (card, 3.0f, 1.0f);
}

// Negative widths or heights are clamped to 0, so a text area computed from a wide value never
// becomes an inverted rectangle.
juce::Rectangle<int> shrunk (int x, int y, int w, int h)
{
    return { x, y, std::max (0, w), std::max (0, h) };
}
} // namespace

// All five cards share the 206 px width of the target box and pause button. Their order
// (integrated, momentary, short-term, LRA, true peak) must match helpTexts entries 1 to 5 and the
// hover areas in resized().
const std::array<juce::Rectangle<int>, 5> LoudnessPanel::cardAreas { { { 882, 178, 206, 72 },
                                                                       { 882, 258, 206, 54 },
                                                                       { 882, 318, 206, 54 },
                                                                       { 882, 378, 206, 40 },
                                                                       { 882, 424, 206, 40 } } };

// Japanese texts are UTF-8 literals with full-width punctuation; every space is ASCII.
const std::array<LoudnessPanel::HelpText, 7> LoudnessPanel::helpTexts { {
    { "The target for where you publish. Aim for -14 LUFS / -1 dBTP on Spotify and -23 LUFS / -1 dBTP for broadcast (EBU R 128).",
      u8"配信先の基準値です。Spotify は -14 LUFS / -1 dBTP、放送（EBU R 128）は -23 LUFS / -1 dBTP を目安にします。" },
    { "Average loudness of the whole track, counting everything since the last reset. Also shows the difference from the target.",
      u8"曲全体の平均ラウドネスです。リセットからの音をすべて数えます。配信先の基準値との差も表示します。" },
    { "Loudness of the last 0.4 s, for checking momentary level. The white line is the maximum since the reset.",
      u8"直近 0.4 秒のラウドネスです。瞬間的な大きさの確認に使います。白い線はリセット後の最大値です。" },
    { "Loudness of the last 3 s, for checking each phrase. The white line is the maximum since the reset.",
      u8"直近 3 秒のラウドネスです。フレーズ単位の大きさの確認に使います。白い線はリセット後の最大値です。" },
    { "Loudness range. The bigger it is, the more the quiet and loud parts differ. It is not stable for the first 60 s of measuring.",
      u8"音量の幅（ラウドネスレンジ）です。大きいほど静かな所と大きな所の差があります。計測開始から 60 秒は値が安定しません。" },
    { "The maximum level, including peaks between samples. Turns red when it goes over the target.",
      u8"サンプルの間で起きるピークも含めた最大値です。基準値を超えると赤く表示します。" },
    { "Pauses or resumes the loudness measurement. Audio played while paused is not counted in the average.",
      u8"ラウドネスの計測を一時停止・再開します。停止中の音は平均に入りません。" },
} };

LoudnessPanel::LoudnessPanel (KavrinAudioProcessor& processor)
    : audioProcessor (processor)
{
    // The item order must follow targetLevels, because the raw parameter value read in
    // refreshFromProcessor() is used directly as an index into that table; index 0 is OFF.
    targetBox.addItem ("OFF", 1);
    targetBox.addItem ("-14 LUFS  (Spotify)", 2);
    targetBox.addItem ("-23 LUFS  (EBU R 128)", 3);
    targetBox.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (targetBox);

    // The attachment is created after the items exist, so it can select the item for the
    // parameter's current value.
    targetAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        audioProcessor.apvts, "loudness_target", targetBox);

    // The meter owns the pause state; the text follows at the next refresh.
    pauseButton.onClick = [this]
    {
        // Reads and then writes the flag. This flips it rather than setting it, so each click
        // inverts whatever state the meter currently has.
        auto& running = audioProcessor.loudnessMeter.running;
        running.store (! running.load (std::memory_order_relaxed), std::memory_order_relaxed);
    };
    addAndMakeVisible (pauseButton);

    // Invisible areas, so that the editor's hover listener sees the pointer over a card.
    for (auto* area : { &integratedArea, &momentaryArea, &shortTermArea, &lraArea, &truePeakArea })
    {
        area->setInterceptsMouseClicks (true, false);
        addAndMakeVisible (area);
    }
}

LoudnessPanel::~LoudnessPanel() = default;

void LoudnessPanel::resized()
{
    // A fixed layout in panel coordinates. The 12 px left margin and 206 px width match every
    // card.
    targetBox.setBounds (12, 24, 206, 26);
    integratedArea.setBounds (inPanel (cardAreas[0]));
    momentaryArea.setBounds (inPanel (cardAreas[1]));
    shortTermArea.setBounds (inPanel (cardAreas[2]));
    lraArea.setBounds (inPanel (cardAreas[3]));
    truePeakArea.setBounds (inPanel (cardAreas[4]));
    pauseButton.setBounds (12, 490, 206, 30);
}

void LoudnessPanel::refreshFromProcessor()
{
    const auto& meter = audioProcessor.loudnessMeter;
    constexpr auto relaxed = std::memory_order_relaxed;

    const auto momentary = meter.momentaryLufs.load (relaxed);
    const auto shortTerm = meter.shortTermLufs.load (relaxed);
    const auto integrated = meter.integratedLufs.load (relaxed);
    const auto lra = meter.loudnessRangeLu.load (relaxed);
    const auto momentaryMax = meter.maxMomentaryLufs.load (relaxed);
    const auto shortTermMax = meter.maxShortTermLufs.load (relaxed);
    const auto truePeakMax = meter.truePeakMaxDb.load (relaxed);
    // The time is truncated to whole seconds, so a running meter changes the cache (and triggers a
    // repaint) at most once per second through this field.
    const auto seconds = (int) meter.measuredSeconds.load (relaxed);
    const auto running = meter.running.load (relaxed);

    const auto* target = audioProcessor.apvts.getRawParameterValue ("loudness_target");
    // A missing parameter reads as index 0, which hasTarget() treats as no target. The cast
    // truncates the stored choice index.
    const auto targetIndex = target != nullptr ? (int) target->load (relaxed) : 0;

    // Exact comparison: any change at all is a new value to show; minus infinity equals itself.
    using juce::exactlyEqual;
    if (exactlyEqual (momentary, cachedMomentary) && exactlyEqual (shortTerm, cachedShortTerm)
        && exactlyEqual (integrated, cachedIntegrated) && exactlyEqual (lra, cachedLra)
        && exactlyEqual (momentaryMax, cachedMomentaryMax) && exactlyEqual (shortTermMax, cachedShortTermMax)
        && exactlyEqual (truePeakMax, cachedTruePeakMax) && seconds == cachedSeconds
        && running == cachedRunning && targetIndex == cachedTargetIndex)
        return;

    cachedMomentary = momentary;
    cachedShortTerm = shortTerm;
    cachedIntegrated = integrated;
    cachedLra = lra;
    cachedMomentaryMax = momentaryMax;
    cachedShortTermMax = shortTermMax;
    cachedTruePeakMax = truePeakMax;
    cachedSeconds = seconds;
    cachedRunning = running;
    cachedTargetIndex = targetIndex;

    // The label is set only here. It therefore follows the meter's flag whether the click handler
    // or something else changed it.
    pauseButton.setButtonText (running ? "PAUSE" : "RESUME");
    repaint();
}

std::vector<LoudnessPanel::HelpEntry> LoudnessPanel::getHelpEntries()
{
    const std::array<juce::Component*, 7> controls { &targetBox, &integratedArea, &momentaryArea, &shortTermArea,
                                                     &lraArea, &truePeakArea, &pauseButton };
    std::vector<HelpEntry> entries;
    entries.reserve (controls.size());

    for (size_t i = 0; i < controls.size(); ++i)
        entries.emplace_back (controls[i], pickHelpText (helpTexts[i].japanese, helpTexts[i].english));

    return entries;
}

//==============================================================================
bool LoudnessPanel::hasTarget (int targetIndex) noexcept
{
    // The parameter has three choices; anything else is treated as no target.
    return targetIndex > 0 && targetIndex < (int) targetLevels.size();
}

juce::String LoudnessPanel::valueText (float value)
{
    // isinf() catches both infinities. A finite value keeps one decimal, so -14.04 shows as
    // "-14.0".
    return std::isinf (value) ? juce::String ("---") : juce::String (value, 1);
}

juce::String LoudnessPanel::differenceText (float integratedLufs, float targetLufs)
{
    // The target is shown as a whole number, so -14.0 prints as "-14".
    const auto targetText = juce::String ((int) targetLufs);

    if (std::isinf (integratedLufs))
        return "--- LU vs " + targetText;

    const auto difference = integratedLufs - targetLufs;
    // A plus sign is added only for a positive difference; negative values carry their own minus.
    // For example, -12.97 against -14 gives "+1.0 LU vs -14", and -15.5 gives "-1.5 LU vs -14".
    return (difference > 0.0f ? "+" : "") + juce::String (difference, 1) + " LU vs " + targetText;
}

juce::Colour LoudnessPanel::differenceColour (float integratedLufs, float targetLufs)
{
    if (std::isinf (integratedLufs))
        return mutedText;

    const auto difference = integratedLufs - targetLufs;

    // The check is inclusive: -13.0 against -14 is exactly 1.0 and shows green. -12.9 is 1.1 above
    // and shows orange; -15.5 is 1.5 below and falls through to the pale colour.
    if (std::abs (difference) <= 1.0f)
        return onTargetGreen;

    return difference > 1.0f ? warningOrange : maximumWhite;
}

float LoudnessPanel::barPosition (float lufs, float left, float width) noexcept
{
    // Clamped to the bar. For example, -14 LUFS with left 8 and width 190 gives 8 + 190 * 45/54 ≈
    // 166.3. Anything below -59 sits at left, and anything above -5 sits at the right end.
    return left + width * juce::jlimit (0.0f, 1.0f, (lufs - barFloorLufs) / barSpanLu);
}

bool LoudnessPanel::isTruePeakOver (float truePeakMaxDb, int targetIndex) noexcept
{
    // Without a target the limit is 0 dBTP; both targets use -1. So -0.5 dBTP counts as over with
    // a target and not over with OFF.
    const auto limit = hasTarget (targetIndex) ? targetLevels[(size_t) targetIndex].truePeakLimitDb : 0.0f;
    // An infinite maximum means no peak has been measured yet, and it never counts as over.
    return std::isfinite (truePeakMaxDb) && truePeakMaxDb > limit;
}

juce::String LoudnessPanel::measuredTimeText (int seconds)
{
    // Negative counts become 0. For example, 59 s reads "MEASURED 00:59", and 3725 s gives m = 62,
    // which reads "MEASURED 1:02:05".
    const auto s = std::max (0, seconds);
    const auto m = s / 60;

    if (m < 60)
        return juce::String::formatted ("MEASURED %02d:%02d", m, s % 60);

    return juce::String::formatted ("MEASURED %d:%02d:%02d", m / 60, m % 60, s % 60);
}

//==============================================================================
void LoudnessPanel::paint (juce::Graphics& g)
{
    g.fillAll (panelBackground);

    // The card backgrounds are filled before any text, so the labels and values are drawn on top
    // of them.
    for (const auto& card : cardAreas)
        drawCard (g, inPanel (card).toFloat());

    g.setColour (mutedText);
    g.setFont (VeltharonTheme::mono (10.5f));
    g.drawText ("LOUDNESS  (BS.1770)", juce::Rectangle<int> (12, 4, 206, 16), juce::Justification::centredLeft, false);

    // Integrated value and unit, centred together on the card.
    g.drawText ("INTEGRATED", juce::Rectangle<int> (20, 64, 198, 66), juce::Justification::topLeft, false);
    {
        const auto value = valueText (cachedIntegrated);
        const juce::String unit (" LUFS");
        const auto valueFont = VeltharonTheme::bold (26.0f);
        const auto unitFont = VeltharonTheme::mono (12.0f);
        const auto valueWidth = juce::GlyphArrangement::getStringWidth (valueFont, value);
        const auto unitWidth = juce::GlyphArrangement::getStringWidth (unitFont, unit);
        // Centres value and unit together within the 206 px card starting at x 12. For example,
        // widths of 80 and 40 give x0 = 43 + 12 = 55.
        const auto x0 = (206.0f - (valueWidth + unitWidth)) * 0.5f + 12.0f;

        g.setFont (valueFont);
        g.setColour (lightText);
        // 104 is the text baseline, not its top. The unit follows at the measured value width on
        // the same baseline.
        g.drawSingleLineText (value, (int) x0, 104, juce::Justification::left);
        g.setFont (unitFont);
        g.setColour (mutedText);
        g.drawSingleLineText (unit, (int) (x0 + valueWidth), 104, juce::Justification::left);
    }

    if (hasTarget (cachedTargetIndex))
    {
        const auto target = targetLevels[(size_t) cachedTargetIndex].loudnessLufs;
        g.setFont (VeltharonTheme::mono (11.0f));
        g.setColour (differenceColour (cachedIntegrated, target));
        // The rectangle spans y 58 to 124, inside the integrated card (y 58 to 130). The
        // difference line therefore sits at the card's bottom, under the value.
        g.drawText (differenceText (cachedIntegrated, target), juce::Rectangle<int> (12, 58, 206, 66),
                    juce::Justification::centredBottom, false);
    }

    drawMeterRow (g, inPanel (cardAreas[1]), "MOMENTARY", cachedMomentary, cachedMomentaryMax);
    drawMeterRow (g, inPanel (cardAreas[2]), "SHORT-TERM", cachedShortTerm, cachedShortTermMax);

    // Loudness range: grey with WAIT to its left until it has settled.
    {
        const auto card = inPanel (cardAreas[3]);
        g.setColour (mutedText);
        g.setFont (VeltharonTheme::mono (10.5f));
        g.drawText ("LRA", card.withTrimmedLeft (8), juce::Justification::centredLeft, false);

        const auto value = withUnit (cachedLra, "LU");
        const auto valueArea = card.withWidth (198);
        const auto valueFont = VeltharonTheme::mono (13.0f);
        g.setFont (valueFont);

        // Once settled, the value is drawn plainly. Before that, it is drawn grey with WAIT beside
        // it.
        if (cachedSeconds >= lraSettleSeconds)
        {
            g.setColour (lightText);
            g.drawText (value, valueArea, juce::Justification::centredRight, false);
        }
        else
        {
            g.setColour (mutedText);
            g.drawText (value, valueArea, juce::Justification::centredRight, false);
            const auto valueWidth = juce::GlyphArrangement::getStringWidth (valueFont, value);
            g.setFont (VeltharonTheme::mono (10.5f));
            g.setColour (warningOrange);
            // The value is right-aligned in 198 px, which leaves an 8 px right margin. Subtracting
            // its width plus two 8 px gaps ends WAIT 8 px left of the value; a 60 px value leaves
            // WAIT a 130 px area.
            g.drawText ("WAIT", shrunk (card.getX(), card.getY(), 206 - (int) (valueWidth + 8.0f + 8.0f), card.getHeight()),
                        juce::Justification::centredRight, false);
        }
    }

    {
        const auto card = inPanel (cardAreas[4]);
        g.setColour (mutedText);
        g.setFont (VeltharonTheme::mono (10.5f));
        g.drawText ("TRUE PEAK MAX", card.withTrimmedLeft (8), juce::Justification::centredLeft, false);

        // Red uses the same limit rule as isTruePeakOver(), so switching the target can recolour
        // an unchanged maximum.
        g.setColour (isTruePeakOver (cachedTruePeakMax, cachedTargetIndex) ? overRed : lightText);
        g.setFont (VeltharonTheme::mono (13.0f));
        g.drawText (withUnit (cachedTruePeakMax, "dBTP"), card.withWidth (198), juce::Justification::centredRight, false);
    }

    {
        // y 350 lies just below the true-peak card, which ends at 344 in panel coordinates.
        const auto text = measuredTimeText (cachedSeconds);
        const auto font = VeltharonTheme::mono (10.5f);
        g.setFont (font);
        g.setColour (mutedText);
        g.drawText (text, juce::Rectangle<int> (12, 350, 206, 18), juce::Justification::centredLeft, false);

        if (! cachedRunning)
        {
            // PAUSED starts after the measured text plus two spaces. Its width of 218 - x keeps
            // its right edge at 218, the right edge of the cards.
            const auto x = (int) juce::GlyphArrangement::getStringWidth (font, text + "  ") + 12;
            g.setColour (warningOrange);
            g.drawText ("PAUSED", shrunk (x, 350, 218 - x, 18), juce::Justification::centredLeft, false);
        }
    }
}

// Lays out one card: name at top left, value at top right, an 8 px bar 26 px below the card top,
// and the maximum at bottom right. On a 54 px card, the bar occupies y + 26 to y + 34.
void LoudnessPanel::drawMeterRow (juce::Graphics& g, juce::Rectangle<int> card, const juce::String& name,
                                  float value, float maximum) const
{
    const auto x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();

    g.setColour (mutedText);
    g.setFont (VeltharonTheme::mono (10.5f));
    g.drawText (name, shrunk (x + 8, y + 6, w - 8, h - 6), juce::Justification::topLeft, false);

    g.setColour (lightText);
    g.setFont (VeltharonTheme::mono (13.0f));
    g.drawText (withUnit (value, "LUFS"), shrunk (x, y + 4, w - 8, h - 4), juce::Justification::topRight, false);

    const auto left = (float) x + 8.0f;
    const auto top = (float) y + 26.0f;
    const auto width = std::max (0.0f, (float) w - 16.0f);

    if (std::isfinite (value))
    {
        const auto position = barPosition (value, left, width);
        // At or below the floor the position equals left, so no zero-width rectangle is filled.
        if (position > left)
        {
            g.setColour (accentBlue);
            g.fillRect (left, top, position - left, barHeight);
        }
    }

    // The target marker is drawn before the maximum marker. Where they coincide, the maximum
    // marker is the one seen; each is 2 px wide and centred on its position by the -1 offset.
    if (hasTarget (cachedTargetIndex))
    {
        g.setColour (targetLime);
        g.fillRect (barPosition (targetLevels[(size_t) cachedTargetIndex].loudnessLufs, left, width) - 1.0f, top, 2.0f, barHeight);
    }

    if (std::isfinite (maximum))
    {
        g.setColour (maximumWhite);
        g.fillRect (barPosition (maximum, left, width) - 1.0f, top, 2.0f, barHeight);
    }

    g.setColour (mutedText);
    g.setFont (VeltharonTheme::mono (10.5f));
    // With no maximum yet this reads "MAX ---", and no maximum marker is drawn above it.
    g.drawText ("MAX " + valueText (maximum), shrunk (x, y, w - 8, h - 4), juce::Justification::bottomRight, false);
}
