#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Draws the large knobs from the embedded knob image, rotated to the value and fitted into the
    slider's box. A slider whose "knob_image" property is "velkas_white" gets the white image.
*/
class PhatLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PhatLookAndFeel();
    ~PhatLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Image knobImage;
    juce::Image whiteKnobImage;

    /** The transform that draws an image rotated by the angle and centred in the box. */
    static juce::AffineTransform knobTransform (const juce::Image& image, juce::Rectangle<int> box, float angle);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhatLookAndFeel)
};
