/*
 * Swaps a knob's name label for its value label while the knob is turned, then fades back to the
 * name. One 16 ms timer drives both the cross-fade and the wait before the fade back.
 * gestureStarted counts the gesture and fades to the value, and gestureEnded records which gesture
 * the fade back belongs to and when it is due. timerCallback advances the fade and, once the fade
 * back is due, starts it only if no newer gesture has begun. shutdown turns every hook into a
 * no-op and stops the timer.
 */
#include "ui/kit/controls/SmallKnobLabelControllerBase.h"
#include "ui/kit/KitClock.h"

#include <cmath>

SmallKnobLabelControllerBase::SmallKnobLabelControllerBase (juce::Slider& s, juce::Label& nameL, juce::Label& valueL,
                                                            const juce::String& nameText, int style)
    : slider (s), nameLabel (nameL), valueLabel (valueL), name (nameText), valueStyle (style)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setAlpha (1.0f);
    // Both labels stay visible and only their alphas change, so the cross-fade never has to toggle
    // visibility.
    valueLabel.setAlpha (0.0f);
    nameLabel.setVisible (true);
    valueLabel.setVisible (true);
}

SmallKnobLabelControllerBase::~SmallKnobLabelControllerBase()
{
    stopTimer();
    masterReference.clear();
}

void SmallKnobLabelControllerBase::gestureStarted()
{
    if (! enabled)
        return;

    // The count lets a pending fade back see that it has been overtaken: gestureEnded stores it
    // and timerCallback compares against it.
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

    // The fade back to the name is due 650 ms from now, unless a newer gesture starts first.
    fadeBackGesture = gestureCount.load();
    // The unsigned sum may wrap; timerCallback compares through a signed difference, so the
    // deadline still works across the wrap.
    fadeBackDueMs = kirva::KitClock::millisecondCounter() + (juce::uint32) fadeBackDelayMs;
    fadeBackPending = true;

    if (! isTimerRunning())
        startTimer (16);
}

void SmallKnobLabelControllerBase::startCrossFade (bool toValue)
{
    // Starting from the current alphas lets a fade reversed midway carry on smoothly instead of
    // jumping.
    nameAlphaFrom = nameLabel.getAlpha();
    valueAlphaFrom = valueLabel.getAlpha();
    nameAlphaTo = toValue ? 0.0f : 1.0f;
    valueAlphaTo = toValue ? 1.0f : 0.0f;
    fadeStartMs = kirva::KitClock::millisecondCounter();
    crossFading = true;
    startTimer (16);
}

juce::String SmallKnobLabelControllerBase::makeValueText() const
{
    const auto value = slider.getValue();

    // Style 1 rounds to a whole percentage, e.g. 49.6 becomes "50%".
    if (valueStyle == 1)
        return juce::String ((juce::int64) std::nearbyint (value)) + "%";

    if (slider.textFromValueFunction != nullptr)
    {
        const auto text = slider.textFromValueFunction (value).trim();

        // The formatter's text is normalised: "off" in any case becomes "OFF", text already ending
        // in hz is kept, and anything else gets "Hz", e.g. "440" gives "440Hz".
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
    const auto now = kirva::KitClock::millisecondCounter();

    if (crossFading)
    {
        // Progress from 0 to 1 over crossFadeMs, e.g. 75 ms into 150 ms gives p = 0.5.
        const auto p = juce::jlimit (0.0f, 1.0f, (float) (now - fadeStartMs) / (float) crossFadeMs);
        // Smoothstep easing: p = 0.25 gives 0.0625 × 2.5 = 0.15625, and p = 0.5 gives 0.5.
        const auto e = p * p * (3.0f - 2.0f * p);

        nameLabel.setAlpha (nameAlphaFrom + (nameAlphaTo - nameAlphaFrom) * e);
        valueLabel.setAlpha (valueAlphaFrom + (valueAlphaTo - valueAlphaFrom) * e);

        if (p >= 1.0f)
            crossFading = false;
    }

    // The signed difference turns non-negative once the due time is reached, even if the
    // millisecond counter wrapped in between.
    if (fadeBackPending && (juce::int32) (now - fadeBackDueMs) >= 0)
    {
        fadeBackPending = false;

        // A gesture started after the recorded one makes the counts differ, so the stale fade back
        // is dropped.
        if (enabled && gestureCount.load() == fadeBackGesture)
            startCrossFade (false);
    }

    // The timer stops only when nothing is left to animate and nothing is waiting.
    if (! crossFading && ! fadeBackPending)
        stopTimer();
}

void SmallKnobLabelControllerBase::shutdown()
{
    enabled = false;
    // Bumping the count also invalidates any fade back recorded before.
    ++gestureCount;
    crossFading = false;
    fadeBackPending = false;
    stopTimer();
    masterReference.clear();
}
