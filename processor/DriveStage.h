#pragma once

#include <juce_dsp/juce_dsp.h>

/** One pedal stage (drive and mode). Stand-in: passes audio through until the stage is built. */
class DriveStage
{
public:
    void prepare (const juce::dsp::ProcessSpec&) {}
    void reset() {}
    void process (const juce::dsp::ProcessContextReplacing<float>&) noexcept {}

    float targetDrive = 5.0f;
    int targetMode = 0;
};
