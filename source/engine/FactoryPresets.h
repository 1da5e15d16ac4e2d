#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace kavrin
{
/** One row of the factory preset table. */
struct FactoryPreset
{
    juce::String name;
    int displayMode;
    float windowSec;
    float floorDb;
    float ceilDb;
    float headroomDb;
    bool showGrid;
    bool showFill;
    bool showPeakHold;
    bool stereoLink;
    float attackMs;
    float releaseMs;
    float holdTimeSec;
    int loudnessTarget;
};

/** Parameter identifier to plain (not normalised) parameter value. */
using ParameterValueMap = std::map<juce::String, float>;

/** The seven factory presets, in index order. */
const std::vector<FactoryPreset>& getFactoryPresets();

/** The thirteen identifier/value entries of a factory row. The index must be 0 to 6; any other
    index gives an empty map. */
ParameterValueMap getFactoryPresetValues (int index);

/** "voPresetFactory": index of the factory preset last applied. */
const juce::Identifier& presetFactoryPropertyId();

/** "voPresetFile": full path of the user preset file last loaded or saved. */
const juce::Identifier& presetFilePropertyId();
} // namespace kavrin
