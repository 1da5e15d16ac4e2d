/*
 * Checks the processor's host-visible parameter list against a fixed table, then probes behaviour
 * the table implies: stepped ranges that only hold multiples of their interval, skewed ranges
 * whose middle knob position lands a quarter of the way along, and the kavrin reader functions
 * that fetch plain values with a fallback. Each test builds its own processor, so parameter
 * changes made in one never reach another. The table's row order matters because the first test
 * compares it index by index with getParameters().
 */
#include <gtest/gtest.h>

#include "engine/KavrinAudioProcessor.h"
#include "engine/ParameterReader.h"

namespace
{
// Picks which concrete JUCE parameter class a row must downcast to in the first test's switch.
enum class Kind { choice, floating, boolean };

struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    // These fields mirror juce::NormalisableRange members. A skew of 1 is linear; a skew below 1
    // spends more of the knob's travel on the low end of the range.
    float start, end, interval, skew;
    // This is the plain, not normalised, default: a choice's index, 0 or 1 for a boolean, or a
    // value inside the range for a float.
    float defaultValue;
    // Filled only for choice rows, in index order; other rows leave it empty.
    std::vector<const char*> choices;
};

// The host-visible table: identifiers, names, ranges and defaults in host order.
const std::vector<ParameterRow>& expectedTable()
{
    // A function-local static, so the table is built once on first call and shared by every test
    // in the file.
    static const std::vector<ParameterRow> rows {
        { "display_mode", "Display Mode", Kind::choice, 0, 3, 1, 1, 1, { "WAVE", "RMS", "PEAK", "LISSA" } },
        { "window_sec", "Window", Kind::floating, 0.5f, 30, 0.01f, 0.5f, 2.0f, {} },
        { "loudness_target", "Loudness Target", Kind::choice, 0, 2, 1, 1, 0, { "OFF", "-14 LUFS", "-23 LUFS" } },
        { "floor_db", "Floor", Kind::floating, -120, -20, 10, 1, -60, {} },
        { "ceil_db", "Ceiling", Kind::floating, 0, 12, 3, 1, 6, {} },
        { "headroom_db", "Headroom", Kind::floating, -24, 0, 0.1f, 1, -18, {} },
        { "show_grid", "Grid", Kind::boolean, 0, 1, 1, 1, 1, {} },
        { "show_fill", "Fill", Kind::boolean, 0, 1, 1, 1, 1, {} },
        { "show_peak_hold", "Peak Hold", Kind::boolean, 0, 1, 1, 1, 1, {} },
        { "stereo_link", "Stereo Link", Kind::boolean, 0, 1, 1, 1, 0, {} },
        { "attack_ms", "Attack", Kind::floating, 1, 500, 1, 0.5f, 300, {} },
        { "release_ms", "Release", Kind::floating, 50, 1000, 1, 0.5f, 300, {} },
        { "hold_time_sec", "Peak Hold Time", Kind::floating, 0.5f, 5, 0.01f, 0.5f, 2.0f, {} },
    };
    return rows;
}

// Looks a parameter up by identifier in the processor's value tree state. EXPECT is used rather
// than ASSERT because gtest's ASSERT macros only work in functions returning void. The streamed id
// names the parameter in any failure.
juce::RangedAudioParameter& parameter (KavrinAudioProcessor& p, const char* id)
{
    auto* param = p.apvts.getParameter (id);
    EXPECT_NE (param, nullptr) << id;
    return *param;
}
} // namespace

TEST (ParameterTable, ListsTheThirteenParametersInOrderWithTypesNamesRangesAndDefaults)
{
    KavrinAudioProcessor processor;
    const auto& params = processor.getParameters();
    const auto& rows = expectedTable();
    // ASSERT stops the test on a count mismatch before the loop indexes past the end of either
    // list.
    ASSERT_EQ ((size_t) params.size(), rows.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // Tags every failure inside this iteration with the row's identifier.
        SCOPED_TRACE (row.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // The generous length of 100 keeps getName from truncating any expected name.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_TRUE (ranged->getLabel().isEmpty());
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // getDefaultValue is normalised, so it is mapped back to plain. For example, window_sec's
        // stored default must convert back to 2.0 seconds.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);

        switch (row.kind)
        {
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (choice, nullptr);
                ASSERT_EQ ((size_t) choice->choices.size(), row.choices.size());
                for (size_t c = 0; c < row.choices.size(); ++c)
                    EXPECT_EQ (choice->choices[(int) c], row.choices[c]);
                // For choices the plain default is the index, so display_mode must start on index
                // 1, RMS.
                EXPECT_EQ (choice->getIndex(), (int) row.defaultValue);
                break;
            }
            case Kind::floating:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                break;
            case Kind::boolean:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                break;
        }
    }
}

TEST (ParameterTable, FloorAndCeilingOnlyEverHoldTheirSteps)
{
    KavrinAudioProcessor processor;
    auto& floorDb = parameter (processor, "floor_db");
    auto& ceilDb = parameter (processor, "ceil_db");
    auto* floorValue = dynamic_cast<juce::AudioParameterFloat*> (&floorDb);
    auto* ceilValue = dynamic_cast<juce::AudioParameterFloat*> (&ceilDb);
    ASSERT_NE (floorValue, nullptr);
    ASSERT_NE (ceilValue, nullptr);

    juce::Random random (1234);
    // The loop runs 1001 iterations. The first 201 step the position by 1/200 from 0 to exactly 1;
    // the other 800 use the fixed seed, so any failure reproduces.
    for (int i = 0; i <= 1000; ++i)
    {
        // Sweep evenly, then random positions, including the exact ends.
        const auto normalised = i <= 200 ? (float) i / 200.0f : random.nextFloat();
        floorDb.setValueNotifyingHost (normalised);
        ceilDb.setValueNotifyingHost (normalised);

        const auto f = floorValue->get();
        const auto c = ceilValue->get();
        EXPECT_GE (f, -120.0f);
        EXPECT_LE (f, -20.0f);
        // A zero remainder proves snapping. For example, position 0.37 gives -120 + 100 * 0.37 =
        // -83, which must land on -80. At -120 fmod returns -0, which compares equal to 0.
        EXPECT_EQ (std::fmod (f, 10.0f), 0.0f) << f << " at " << normalised;
        EXPECT_GE (c, 0.0f);
        EXPECT_LE (c, 12.0f);
        // The same check for the ceiling: position 0.37 gives 12 * 0.37 = 4.44, which must land on
        // 3.
        EXPECT_EQ (std::fmod (c, 3.0f), 0.0f) << c << " at " << normalised;
    }
}

TEST (ParameterTable, SkewedRangesMapTheMiddlePositionAsAQuarterOfTheSpan)
{
    KavrinAudioProcessor processor;
    struct Case { const char* id; float expected; };
    // start + span * 0.25, snapped to the interval: 125.75 -> 126, 287.5 -> 288 (rounds half up),
    // 7.875 -> 7.88, 1.625 -> 1.63.
    for (const auto& c : { Case { "attack_ms", 126.0f }, Case { "release_ms", 288.0f },
                           Case { "window_sec", 7.88f }, Case { "hold_time_sec", 1.63f } })
    {
        auto& p = parameter (processor, c.id);
        // JUCE's skewed mapping raises the position to the power 1 / skew. With skew 0.5 the
        // middle position gives 0.5 squared, a quarter of the span.
        p.setValueNotifyingHost (0.5f);
        // The tolerance absorbs float error, since values such as 7.88 have no exact float form.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), c.expected, 1.0e-4f) << c.id;
    }
}

TEST (ParameterReader, ReadsPlainValuesAndFallsBackWhenMissingOrMistyped)
{
    KavrinAudioProcessor processor;
    const auto& state = processor.apvts;

    // Defaults of the table as the engine reads them.
    EXPECT_FLOAT_EQ (kavrin::readFloatParameter (state, "attack_ms", -1.0f), 300.0f);
    EXPECT_FLOAT_EQ (kavrin::readFloatParameter (state, "release_ms", -1.0f), 300.0f);
    EXPECT_FLOAT_EQ (kavrin::readFloatParameter (state, "hold_time_sec", -1.0f), 2.0f);
    EXPECT_FALSE (kavrin::readBoolParameter (state, "stereo_link", true));
    EXPECT_EQ (kavrin::readChoiceParameter (state, "display_mode", -1), 1);

    // Missing identifiers and wrong types give the reader's default.
    EXPECT_FLOAT_EQ (kavrin::readFloatParameter (state, "no_such_param", 42.0f), 42.0f);
    // Reading a boolean with the float reader gives the fallback, so each reader accepts only its
    // own parameter type.
    EXPECT_FLOAT_EQ (kavrin::readFloatParameter (state, "stereo_link", 7.0f), 7.0f);
    EXPECT_TRUE (kavrin::readBoolParameter (state, "attack_ms", true));
    EXPECT_EQ (kavrin::readChoiceParameter (state, "show_grid", 9), 9);
    EXPECT_EQ (kavrin::readChoiceParameter (state, "", 3), 3);

    // Changed values are read back plain.
    parameter (processor, "display_mode").setValueNotifyingHost (1.0f);
    // 0.6 lies above the boolean's midpoint, so it reads back as true.
    parameter (processor, "stereo_link").setValueNotifyingHost (0.6f);
    // Position 1.0 on attack_ms reaches the range end of 500 ms; the skew does not affect the
    // ends.
    parameter (processor, "attack_ms").setValueNotifyingHost (1.0f);
    EXPECT_EQ (kavrin::readChoiceParameter (state, "display_mode", -1), 3);
    EXPECT_TRUE (kavrin::readBoolParameter (state, "stereo_link", false));
    EXPECT_FLOAT_EQ (kavrin::readFloatParameter (state, "attack_ms", -1.0f), 500.0f);
}
