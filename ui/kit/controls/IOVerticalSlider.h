#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drops the minus sign of a negative zero: "-0.0 dB" becomes "0.0 dB"; "-0.1 dB" stays. */
juce::String stripNegativeZero (const juce::String& text);

//==============================================================================
/**
    The input and output fader: a white round thumb with soft shadows and no visible track, with
    a label under it that turns into the value text while the fader is touched and returns
    1.5 s after release (250 ms fade out, 250 ms fade in).
*/
class IOVerticalSlider : public juce::Slider,
                         public juce::Timer
{
public:
    /** The fader's own look-and-feel: it lays the value track out and sizes the thumb. */
    struct IoInteractionLnf : public juce::LookAndFeel_V4
    {
        int getSliderThumbRadius (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

    /** Sizes, in pixels, of the fader's label strip, track and thumb. */
    struct Geometry
    {
        int labelHeight, trackArea, thumbRadius, top, trackHeight;
    };

    explicit IOVerticalSlider (const juce::String& labelText);
    ~IOVerticalSlider() override;

    void setThumbSize (int pixels);
    void showValueText();

    Geometry getGeometry() const noexcept;

    /** The centre of the thumb at the current value. */
    juce::Point<float> getThumbCentre() const noexcept;

    bool isShowingValue() const noexcept     { return showingValue; }
    float getTextAlpha() const noexcept      { return textAlpha; }
    int getFadeState() const noexcept        { return fadeState; }

    //==============================================================================
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int holdMs = 1500;
    static constexpr int fadeMs = 250;

private:
    IoInteractionLnf interactionLnf;
    juce::String labelText;
    int thumbSize = 16;
    int dragDistance = 500;
    int fineDragDistance = 4000;
    bool showingValue = false;
    float textAlpha = 1.0f;
    int fadeState = 0;   // 0 idle, 1 holding the value, 2 fading the value out, 3 fading the label in
    juce::uint32 stateStartMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOVerticalSlider)
};
