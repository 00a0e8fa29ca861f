#include "VelkasKirvaAudioProcessor.h"

// Stand-in slot tracking: nothing is tracked until the A/B slots are built.

void VelkasKirvaAudioProcessor::parameterChanged (const juce::String&, float) {}
void VelkasKirvaAudioProcessor::onBeforeLoad (int) {}
void VelkasKirvaAudioProcessor::onPresetLoaded (const juce::String&) {}
