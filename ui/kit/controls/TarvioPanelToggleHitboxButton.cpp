/*
 * Eases hoverAmount between 0 and 1 over 150 ms on a 16 ms timer when the mouse enters, leaves or
 * presses the button, repainting on every tick so the drawing can read the current amount.
 */
#include "ui/kit/controls/TarvioPanelToggleHitboxButton.h"
#include "ui/kit/KitClock.h"

TarvioPanelToggleHitboxButton::~TarvioPanelToggleHitboxButton()
{
    stopTimer();
}

void TarvioPanelToggleHitboxButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::TextButton::mouseEnter (e);
    animateHoverTo (1.0f);
}

void TarvioPanelToggleHitboxButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit (e);
    animateHoverTo (0.0f);
}

void TarvioPanelToggleHitboxButton::mouseDown (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown (e);
    animateHoverTo (1.0f);
}

void TarvioPanelToggleHitboxButton::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
}

void TarvioPanelToggleHitboxButton::animateHoverTo (float target)
{
    // Starting from the current amount lets a hover reversed midway continue without a jump.
    hoverFrom = hoverAmount;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = kirva::KitClock::millisecondCounter();
    startTimer (16);
}

void TarvioPanelToggleHitboxButton::timerCallback()
{
    const auto elapsed = kirva::KitClock::millisecondCounter() - hoverStartMs;
    const auto p = juce::jlimit (0.0f, 1.0f, (float) elapsed / 150.0f);
    // Smoothstep easing: at 75 ms p is 0.5 and the amount is halfway between hoverFrom and
    // hoverTo.
    hoverAmount = hoverFrom + (hoverTo - hoverFrom) * p * p * (3.0f - 2.0f * p);

    if (p >= 1.0f)
        stopTimer();

    repaint();
}
