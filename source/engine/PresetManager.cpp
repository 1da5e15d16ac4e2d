#include "engine/PresetManager.h"

#include "engine/KavrinAudioProcessor.h"

namespace kavrin
{
PresetManager::PresetManager (KavrinAudioProcessor& owner) : processor (owner) {}

void PresetManager::loadPreset (int) {}

void PresetManager::syncFromState() {}
} // namespace kavrin
