/*
 * Swaps a small knob's name label for its value label while the knob moves. A gesture cross-fades
 * to the value, each value change rewrites it, and the end of a gesture schedules a fade back
 * after a delay. A gesture counter and a weak reference let a later gesture, shutdown or
 * destruction cancel that pending fade back.
 */
#include "SmallKnobLabelControllerBase.h"
#include "KitClock.h"

#include <cmath>

SmallKnobLabelControllerBase::SmallKnobLabelControllerBase (juce::Slider& s, juce::Label& nameL, juce::Label& valueL,
                                                            const juce::String& nameText, int style)
    : slider (s), nameLabel (nameL), valueLabel (valueL), name (nameText), valueStyle (style)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setAlpha (1.0f);
    valueLabel.setAlpha (0.0f);
    nameLabel.setVisible (true);
    valueLabel.setVisible (true);
}

SmallKnobLabelControllerBase::~SmallKnobLabelControllerBase()
{
    // Clearing the master reference makes any pending delayed callback find null and do nothing.
    stopTimer();
    masterReference.clear();
}

void SmallKnobLabelControllerBase::gestureStarted()
{
    if (! enabled)
        return;

    ++gestureCount;
    valueLabel.setText (makeValueText(), juce::dontSendNotification);
    startCrossFade (true);
}

void SmallKnobLabelControllerBase::valueChanged()
{
    if (enabled)
        valueLabel.setText (makeValueText(), juce::dontSendNotification);
}

void SmallKnobLabelControllerBase::gestureEnded()
{
    if (! enabled)
        return;

    valueLabel.setText (makeValueText(), juce::dontSendNotification);

    // This snapshot tags the fade back; a newer gesture or shutdown raises the count, so the stale
    // callback is ignored.
    const int gesture = gestureCount.load();
    juce::WeakReference<SmallKnobLabelControllerBase> weakThis (this);

    juce::Timer::callAfterDelay (fadeBackDelayMs, [weakThis, gesture]
    {
        if (auto* controller = weakThis.get())
            if (controller->enabled && controller->gestureCount.load() == gesture)
                controller->startCrossFade (false);
    });
}

void SmallKnobLabelControllerBase::startCrossFade (bool toValue)
{
    // Starting from the current alphas lets an interrupted fade reverse smoothly instead of
    // jumping.
    nameAlphaFrom = nameLabel.getAlpha();
    valueAlphaFrom = valueLabel.getAlpha();
    nameAlphaTo = toValue ? 0.0f : 1.0f;
    valueAlphaTo = toValue ? 1.0f : 0.0f;
    fadeStartMs = kirva::KitClock::millisecondCounter();
    startTimer (16);
}

juce::String SmallKnobLabelControllerBase::makeValueText() const
{
    const auto value = slider.getValue();

    // Style 1 shows a rounded percentage, so 42.6 gives "43%". Otherwise "off" becomes "OFF",
    // "440" becomes "440Hz", and text already ending in hz is kept.
    if (valueStyle == 1)
        return juce::String ((juce::int64) std::nearbyint (value)) + "%";

    if (slider.textFromValueFunction != nullptr)
    {
        const auto text = slider.textFromValueFunction (value).trim();

        if (text.equalsIgnoreCase ("off"))
            return "OFF";

        if (text.endsWithIgnoreCase ("hz"))
            return text;

        return text + "Hz";
    }

    return juce::String ((juce::int64) std::nearbyint (value)) + "Hz";
}

void SmallKnobLabelControllerBase::timerCallback()
{
    // The unsigned subtraction happens before the float cast, so elapsed time stays right across a
    // counter wrap.
    const auto elapsed = (float) (kirva::KitClock::millisecondCounter() - fadeStartMs);
    const auto p = juce::jlimit (0.0f, 1.0f, elapsed / (float) crossFadeMs);
    // Smoothstep easing: p = 0.25 gives e = 0.15625, and p = 0.5 gives 0.5.
    const auto e = p * p * (3.0f - 2.0f * p);

    nameLabel.setAlpha (nameAlphaFrom + (nameAlphaTo - nameAlphaFrom) * e);
    valueLabel.setAlpha (valueAlphaFrom + (valueAlphaTo - valueAlphaFrom) * e);

    if (p >= 1.0f)
        stopTimer();
}

void SmallKnobLabelControllerBase::shutdown()
{
    enabled = false;
    ++gestureCount;
    stopTimer();
    masterReference.clear();
}
