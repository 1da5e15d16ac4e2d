/*
 * Holds the factory preset table and turns one of its rows into plain parameter values keyed by
 * the processor's parameter identifiers; the state property identifiers are built once and shared.
 */
#include "engine/FactoryPresets.h"

namespace kavrin
{
// Built on the first call and kept. Each row's fields follow FactoryPreset's order. The mode and
// loudness target are choice indices, so mode 1 is RMS and target 1 is -14 LUFS.
const std::vector<FactoryPreset>& getFactoryPresets()
{
    // name, mode, window, floor, ceil, headroom, grid, fill, hold, link, attack, release, hold time, target
    static const std::vector<FactoryPreset> presets {
        { "DEFAULT",            1, 2.0f,  -60.0f, 6.0f, -18.0f, true, true,  true,  false, 300.0f, 300.0f, 2.0f, 0 },
        { "STREAMING -14 LUFS", 1, 4.0f,  -40.0f, 3.0f, -14.0f, true, true,  true,  false, 300.0f, 300.0f, 2.0f, 1 },
        { "BROADCAST -23 LUFS", 1, 10.0f, -60.0f, 0.0f, -23.0f, true, true,  true,  false, 300.0f, 300.0f, 2.0f, 2 },
        { "PEAK WATCH",         2, 2.0f,  -40.0f, 3.0f, -6.0f,  true, true,  true,  false, 300.0f, 150.0f, 3.0f, 0 },
        { "VU -18 dBFS",        1, 4.0f,  -60.0f, 6.0f, -18.0f, true, true,  false, true,  300.0f, 300.0f, 2.0f, 0 },
        { "WAVEFORM",           0, 1.0f,  -60.0f, 6.0f, -18.0f, true, false, false, false, 300.0f, 300.0f, 2.0f, 0 },
        { "STEREO IMAGE",       3, 0.5f,  -60.0f, 6.0f, -18.0f, true, false, false, false, 300.0f, 300.0f, 2.0f, 0 },
    };
    return presets;
}

ParameterValueMap getFactoryPresetValues (int index)
{
    const auto& presets = getFactoryPresets();

    // Any index outside the table, negative or too large, yields an empty map rather than a
    // partial one.
    if (index < 0 || index >= (int) presets.size())
        return {};

    const auto& row = presets[(size_t) index];
    const auto flag = [] (bool on) { return on ? 1.0f : 0.0f; };

    // Booleans become 1 or 0, and the two choices become their index as a float.
    return {
        { "display_mode", (float) row.displayMode },
        { "window_sec", row.windowSec },
        { "floor_db", row.floorDb },
        { "ceil_db", row.ceilDb },
        { "headroom_db", row.headroomDb },
        { "show_grid", flag (row.showGrid) },
        { "show_fill", flag (row.showFill) },
        { "show_peak_hold", flag (row.showPeakHold) },
        { "stereo_link", flag (row.stereoLink) },
        { "attack_ms", row.attackMs },
        { "release_ms", row.releaseMs },
        { "hold_time_sec", row.holdTimeSec },
        { "loudness_target", (float) row.loudnessTarget },
    };
}

const juce::Identifier& presetFactoryPropertyId()
{
    // A function-local static, so each call returns the same identifier.
    static const juce::Identifier id ("voPresetFactory");
    return id;
}

const juce::Identifier& presetFilePropertyId()
{
    static const juce::Identifier id ("voPresetFile");
    return id;
}
} // namespace kavrin
