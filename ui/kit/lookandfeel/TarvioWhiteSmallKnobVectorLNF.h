#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small knobs: a light disc with a dark dot that points up at the middle of the range. */
class TarvioWhiteSmallKnobVectorLNF : public juce::LookAndFeel_V4
{
public:
    TarvioWhiteSmallKnobVectorLNF() = default;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** The centre of the dot for a box and a value position. */
    static juce::Point<float> dotCentre (juce::Rectangle<float> box, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvioWhiteSmallKnobVectorLNF)
};

/**
    The module's one small-knob look-and-feel, made on first use (on the message thread) and kept
    until the module unloads. Editors use it and own none.
*/
TarvioWhiteSmallKnobVectorLNF& smallKnobLookAndFeel();
