#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Clamps a delay to 0..6 ms and rounds it to 0.01 ms (non-finite values give 0). */
float quantiseDelayMs (float ms) noexcept;

/**
    The drag box for the phase-alignment delay, 0 to 6 ms in 0.01 ms steps, shown as "1.25ms".

    Drag up to increase (750 pixels for the full range, 6000 with Shift at the press), turn the
    wheel for single steps, Alt-click or double-click for 0. Every change gesture it starts is
    ended, also when the box is destroyed mid-gesture. It follows the owner's value while idle.
*/
class MsDelayForPhaseControl : public juce::Component,
                               public juce::Timer
{
public:
    MsDelayForPhaseControl();
    ~MsDelayForPhaseControl() override;

    /** Binds the box to its owner's value and gesture calls. */
    void setCallbacks (std::function<float()> getValue,
                       std::function<void (float)> setValue,
                       std::function<void()> onGestureStart,
                       std::function<void()> onGestureEnd);

    /** Shows (and sends to the owner) a new value, quantised. */
    void setValueMs (float ms);

    float getValueMs() const noexcept            { return valueMs; }
    bool isDragging() const noexcept             { return dragging; }
    bool isWheelGestureActive() const noexcept   { return wheelGestureActive; }
    float getHoverAmount() const noexcept        { return hoverAmount; }

    void animateHoverTo (float target);

    //==============================================================================
    bool hitTest (int, int) override            { return true; }
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void parentHierarchyChanged() override;
    void timerCallback() override;
    void paint (juce::Graphics&) override;

    /** The text the box shows for its value, e.g. "0.60ms". */
    juce::String getDisplayText() const;

private:
    std::function<float()> getValue;
    std::function<void (float)> setValue;
    std::function<void()> onGestureStart;
    std::function<void()> onGestureEnd;

    float valueMs = 0.0f;
    bool hovered = false;
    bool dragging = false;
    float hoverAmount = 0.0f;
    float hoverFrom = 0.0f, hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;
    bool hoverAnimating = false;
    float dragStartValue = 0.0f;
    int dragStartY = 0;
    int dragPixels = 750;
    bool wheelGestureActive = false;
    juce::uint32 lastWheelMs = 0;
    int wheelPixels = 750;
    int wheelGestureTimeoutMs = 250;
    int normalPixels = 750;
    int finePixels = 6000;

    void endWheelGesture();
    void endAnyGesture();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MsDelayForPhaseControl)
};
