#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/**
    Shows a small knob's value label in place of its name label while the knob is turned, and
    cross-fades back to the name 650 ms after the gesture ends (a newer gesture cancels that).
    Both the cross-fade and the delay run on the controller's own timer and read the kit clock.

    The editor's nested SmallKnobLabelController derives from this and binds gestureStarted,
    valueChanged and gestureEnded to the knob's drag-start, value-change and drag-end callbacks.
    Call shutdown() before destroying it; every hook does nothing afterwards.
*/
class SmallKnobLabelControllerBase : public juce::Timer
{
public:
    /** valueStyle 1 shows a percentage; any other value a frequency. */
    SmallKnobLabelControllerBase (juce::Slider& slider, juce::Label& nameLabel, juce::Label& valueLabel,
                                  const juce::String& name, int valueStyle);
    ~SmallKnobLabelControllerBase() override;

    void gestureStarted();
    void valueChanged();
    void gestureEnded();

    /** Starts a 150 ms cross-fade from the labels' current alphas, towards the value or the name. */
    void startCrossFade (bool toValue);

    /** The value text: "50%" or "440Hz", "OFF" for a filter that is off. */
    juce::String makeValueText() const;

    /** One cross-fade step; starts the fade back to the name once it is due. */
    void timerCallback() override;
    void shutdown();

    /** Delay between a gesture's end and the fade back to the name. */
    static constexpr int fadeBackDelayMs = 650;
    static constexpr int crossFadeMs = 150;

protected:
    juce::Slider& slider;
    juce::Label& nameLabel;
    juce::Label& valueLabel;
    juce::String name;
    int valueStyle = 0;
    bool enabled = true;
    std::atomic<int> gestureCount { 0 };
    float nameAlphaFrom = 1.0f, valueAlphaFrom = 0.0f;
    float nameAlphaTo = 1.0f, valueAlphaTo = 0.0f;
    juce::uint32 fadeStartMs = 0;

private:
    bool crossFading = false;
    bool fadeBackPending = false;
    int fadeBackGesture = 0;
    juce::uint32 fadeBackDueMs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SmallKnobLabelControllerBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallKnobLabelControllerBase)
};
