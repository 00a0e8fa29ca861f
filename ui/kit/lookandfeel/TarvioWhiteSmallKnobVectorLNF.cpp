/*
 * Draws small knobs as vectors: a filled disc as large as the box's shorter side, and a dark dot
 * on a circle inside it whose angle follows the value. smallKnobLookAndFeel hands out one shared
 * instance.
 */
#include "ui/kit/lookandfeel/TarvioWhiteSmallKnobVectorLNF.h"
#include "ui/kit/Palette.h"

juce::Point<float> TarvioWhiteSmallKnobVectorLNF::dotCentre (juce::Rectangle<float> box, float sliderPos,
                                                            float rotaryStartAngle, float rotaryEndAngle)
{
    const auto r = juce::jmin (box.getWidth(), box.getHeight()) / 2.0f;
    const auto centre = box.getCentre();
    // Subtracting the middle of the range and a quarter turn (π/2) puts the mid value at -π/2.
    // With y pointing down on screen, that aims the dot straight up. Example sliderPos 0.5: the
    // angle is -π/2, cos is 0 and sin is -1, so the dot sits directly above the centre.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle)
                     - (rotaryStartAngle + rotaryEndAngle) / 2.0f - 1.5707964f;
    // The dot sits at 5/8 of the knob radius.
    const auto distance = r * 0.625f;

    return { centre.x + std::cos (angle) * distance, centre.y + std::sin (angle) * distance };
}

void TarvioWhiteSmallKnobVectorLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float rotaryStartAngle,
                                                     float rotaryEndAngle, juce::Slider&)
{
    const juce::Rectangle<float> box ((float) x, (float) y, (float) width, (float) height);
    const auto d = juce::jmin (box.getWidth(), box.getHeight());
    const auto centre = box.getCentre();

    g.setColour (Palette::knobFace);
    g.fillEllipse (centre.x - d / 2.0f, centre.y - d / 2.0f, d, d);

    // The dot radius is 1/8 of the knob radius. Example: a 40 px box gives a knob radius of 20, a
    // dot radius of 2.5 and a dot centre 12.5 px from the knob centre.
    const auto dotRadius = d / 2.0f * 0.125f;
    const auto dot = dotCentre (box, sliderPos, rotaryStartAngle, rotaryEndAngle);

    g.setColour (Palette::surfaceDark);
    g.fillEllipse (dot.x - dotRadius, dot.y - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);
}

TarvioWhiteSmallKnobVectorLNF& smallKnobLookAndFeel()
{
    // Built on first call and kept until static destruction.
    static TarvioWhiteSmallKnobVectorLNF instance;
    return instance;
}
