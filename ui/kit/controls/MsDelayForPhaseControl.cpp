/*
 * Edits a delay of 0 to 6 ms that belongs to an owner, read and written through the getValue and
 * setValue callbacks. Every value passes through quantiseDelayMs. Drags, wheel turns, Alt-clicks
 * and double-clicks each bracket their writes with onGestureStart and onGestureEnd. endAnyGesture
 * closes any gesture still open when the callbacks change, the box loses its parent, or it is
 * destroyed. A 33 ms timer eases the hover highlight and closes a wheel gesture after a pause.
 * While no gesture is open, it also copies in the owner's value so the box follows changes made
 * elsewhere.
 */
#include "ui/kit/controls/MsDelayForPhaseControl.h"
#include "ui/kit/text/Fonts.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Palette.h"

#include <cmath>

float quantiseDelayMs (float ms) noexcept
{
    // Clamps to 0..6 ms and rounds to hundredths: 1.234 gives 123.4 steps, rounded to 123, so
    // 1.23; 7 gives 6.
    const auto steps = std::round (juce::jlimit (0.0f, 6.0f, ms) * 100.0f);
    const auto result = steps * 0.01f;
    return std::isfinite (result) ? result : 0.0f;
}

namespace
{
const juce::Font& getDelayBoxFont()
{
    static const juce::Font font = makeRegularFont (15.0f);
    return font;
}

void callIfSet (const std::function<void()>& callback)
{
    // Used for the gesture callbacks; an empty one is skipped.
    if (callback != nullptr)
    {
        const auto copy = callback;   // the call may replace or destroy the original
        copy();
    }
}
} // namespace

//==============================================================================
MsDelayForPhaseControl::MsDelayForPhaseControl()
{
    setOpaque (false);
    setWantsKeyboardFocus (false);
    // The timer runs for the box's whole life, for hover easing, the wheel timeout and polling the
    // owner.
    startTimer (33);
}

MsDelayForPhaseControl::~MsDelayForPhaseControl()
{
    // Sends the owner the end of any open drag or wheel gesture while the callbacks are still set,
    // then releases them.
    endAnyGesture();

    getValue = nullptr;
    setValue = nullptr;
    onGestureStart = nullptr;
    onGestureEnd = nullptr;
    stopTimer();
}

void MsDelayForPhaseControl::setCallbacks (std::function<float()> newGetValue,
                                           std::function<void (float)> newSetValue,
                                           std::function<void()> newOnGestureStart,
                                           std::function<void()> newOnGestureEnd)
{
    // A gesture begun through the old callbacks is ended through them.
    endAnyGesture();

    getValue = std::move (newGetValue);
    setValue = std::move (newSetValue);
    onGestureStart = std::move (newOnGestureStart);
    onGestureEnd = std::move (newOnGestureEnd);

    // Starts from the owner's current value.
    if (getValue != nullptr)
        valueMs = quantiseDelayMs (getValue());

    repaint();
}

void MsDelayForPhaseControl::setValueMs (float ms)
{
    const auto v = quantiseDelayMs (ms);

    // Drag events that land on the same 0.01 ms step change nothing, so setValue is not called
    // again.
    if (std::abs (v - valueMs) <= 1.0e-6f)
        return;

    valueMs = v;

    if (setValue != nullptr)
        setValue (v);

    repaint();
}

void MsDelayForPhaseControl::animateHoverTo (float target)
{
    // Starting from the current amount keeps a hover reversed mid-animation continuous.
    hoverFrom = hoverAmount;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = kirva::KitClock::millisecondCounter();
    hoverAnimating = true;
}

void MsDelayForPhaseControl::endWheelGesture()
{
    if (wheelGestureActive)
    {
        // The flag is cleared before the callback so a re-entrant call cannot end the gesture
        // twice.
        wheelGestureActive = false;
        callIfSet (onGestureEnd);
    }
}

void MsDelayForPhaseControl::endAnyGesture()
{
    if (dragging)
    {
        dragging = false;
        callIfSet (onGestureEnd);
    }

    endWheelGesture();
}

//==============================================================================
void MsDelayForPhaseControl::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    animateHoverTo (1.0f);
}

void MsDelayForPhaseControl::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    animateHoverTo (0.0f);
}

void MsDelayForPhaseControl::mouseDown (const juce::MouseEvent& e)
{
    // A press closes an open wheel gesture so the two never overlap.
    endWheelGesture();

    // Refreshes from the owner, since the timer's poll can lag by up to one tick.
    if (getValue != nullptr)
        valueMs = quantiseDelayMs (getValue());

    if (e.mods.isAltDown())
    {
        if (setValue == nullptr)
            return;

        // On a nonzero value, Alt-click sends 0 inside its own gesture; at zero it only resets the
        // shown value, with no gesture.
        if (std::abs (valueMs) > 1.0e-6f)
        {
            callIfSet (onGestureStart);
            setValueMs (0.0f);
            callIfSet (onGestureEnd);
            return;
        }

        valueMs = 0.0f;
        repaint();
        return;
    }

    // A second press during a drag does not restart it.
    if (dragging)
        return;

    dragStartValue = valueMs;
    dragStartY = e.getPosition().y;
    // Sensitivity is fixed at the press; Shift pressed later has no effect until the next press.
    dragPixels = e.mods.isShiftDown() ? finePixels : normalPixels;
    dragging = true;
    callIfSet (onGestureStart);
    repaint();
}

void MsDelayForPhaseControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Moving up increases the value. From 1.00 ms, 125 px up with 750 pixels adds 125 * 6 / 750 =
    // 1.00, giving 2.00. With 6000 pixels it adds 0.125, which rounds to 0.13.
    setValueMs (quantiseDelayMs (dragStartValue + (float) (dragStartY - e.getPosition().y) * 6.0f / (float) dragPixels));
}

void MsDelayForPhaseControl::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;

    // The final value is sent again, even if unchanged, before the gesture ends.
    if (setValue != nullptr)
        setValue (quantiseDelayMs (valueMs));

    callIfSet (onGestureEnd);
    repaint();
}

void MsDelayForPhaseControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (setValue == nullptr)
        return;

    // Resets inside a gesture even when the value is already 0; setValueMs then sends nothing.
    callIfSet (onGestureStart);
    setValueMs (0.0f);
    callIfSet (onGestureEnd);
}

void MsDelayForPhaseControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (setValue == nullptr)
        return;

    // Only the sign of the wheel movement counts; a reversed wheel flips it.
    auto direction = wheel.deltaY >= 0.0f ? 1.0f : -1.0f;

    if (wheel.isReversed)
        direction = -direction;

    // The first wheel event opens a gesture and fixes its step size; the timer closes it
    // wheelGestureTimeoutMs after the last event.
    if (! wheelGestureActive)
    {
        wheelGestureActive = true;
        wheelPixels = e.mods.isShiftDown() ? finePixels : normalPixels;
        callIfSet (onGestureStart);
    }

    lastWheelMs = kirva::KitClock::millisecondCounter();
    // Each event moves 6 / wheelPixels ms before rounding: with 750 pixels, 1.00 plus 0.008 rounds
    // to 1.01.
    setValueMs (quantiseDelayMs (valueMs + direction * 6.0f / (float) wheelPixels));
}

void MsDelayForPhaseControl::parentHierarchyChanged()
{
    // Removal from the parent ends any open gesture so the owner is not left mid-gesture.
    if (getParentComponent() == nullptr)
        endAnyGesture();
}

void MsDelayForPhaseControl::timerCallback()
{
    const auto now = kirva::KitClock::millisecondCounter();

    if (hoverAnimating)
    {
        const auto p = juce::jlimit (0.0f, 1.0f, (float) (now - hoverStartMs) / 150.0f);
        // Smoothstep easing over 150 ms: at 75 ms the amount is halfway, at 37.5 ms about 16 % of
        // the way.
        hoverAmount = hoverFrom + (hoverTo - hoverFrom) * p * p * (3.0f - 2.0f * p);

        if (p >= 1.0f)
        {
            hoverAmount = hoverTo;
            hoverAnimating = false;
        }

        repaint();
    }

    if (wheelGestureActive && (juce::int64) (now - lastWheelMs) > (juce::int64) wheelGestureTimeoutMs)
        endWheelGesture();

    // Follows outside changes only while no gesture is open, so polling never fights the user; the
    // 5e-4 threshold ignores float noise.
    if (! dragging && ! wheelGestureActive && getValue != nullptr)
    {
        const auto v = quantiseDelayMs (getValue());

        if (std::abs (v - valueMs) > 5.0e-4f)
        {
            valueMs = v;
            repaint();
        }
    }
}

//==============================================================================
juce::String MsDelayForPhaseControl::getDisplayText() const
{
    const auto v = std::round (valueMs * 100.0f) * 0.01f;
    // Always two decimals, so 0.6 shows as "0.60ms".
    return juce::String (v, 2) + "ms";
}

void MsDelayForPhaseControl::paint (juce::Graphics& g)
{
    const auto v = std::round (valueMs * 100.0f) * 0.01f;
    // Zero is judged on the rounded value, the same one the text shows.
    const auto zero = std::abs (v) <= 1.0e-6f;

    juce::Colour fill;

    // While dragging the fill is fixed. Otherwise the base colour blends towards a lighter one by
    // hoverAmount, using a dark scheme at zero and the knob face otherwise.
    if (dragging)
        fill = Palette::surfaceLight;
    else
        fill = (zero ? Palette::surfaceDark : Palette::knobFace)
                   .interpolatedWith (zero ? Palette::surfaceLight : juce::Colours::white,
                                      juce::jlimit (0.0f, 1.0f, hoverAmount));

    const auto bounds = getLocalBounds().toFloat();

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, 12.0f);

    // White text on the dragging and zero fills, black on the knob face.
    g.setColour (dragging || zero ? juce::Colours::white : juce::Colours::black);
    g.setFont (getDelayBoxFont());
    g.drawText (getDisplayText(), bounds, juce::Justification::centred, false);
}
