#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The invisible button over the part of the editor that opens the information panel. While
    the mouse is over it a dark tint fades in over 150 ms (drawn by TarvioHitboxLNF).
*/
class TarvioPanelToggleHitboxButton : public juce::TextButton,
                                      public juce::Timer
{
public:
    TarvioPanelToggleHitboxButton() = default;
    ~TarvioPanelToggleHitboxButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void animateHoverTo (float target);
    void timerCallback() override;

    float hoverAmount = 0.0f;
    float hoverFrom = 0.0f;
    float hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvioPanelToggleHitboxButton)
};
