#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A layer that ignores the mouse and fades: in and hold (the bypass dimming), pulse (the
    flashes over buttons), or out and hide. Its strength is the component's own alpha; each
    timer tick advances it by 1/60 s. The owner writes the public members directly to set up
    a pulse's look or a fade-out.
*/
class EphemeralOverlay : public juce::Component,
                         public juce::Timer
{
public:
    EphemeralOverlay();
    ~EphemeralOverlay() override;

    /** Fades in over the given time to the alpha and stays. */
    void fadeIn (int milliseconds, float alpha);

    /** Brings the overlay to the front and flashes it count times, then hides it. */
    void pulse (int fadeInMilliseconds, int fadeOutMilliseconds, float alpha, int count);

    /** Fades out from the current alpha over the given time, then hides. */
    void fadeOut (int milliseconds);

    void timerCallback() override;
    void paint (juce::Graphics&) override;

    //==============================================================================
    int mode = 0;            ///< 0 pulse, 1 fade in and hold, 2 fade out and hide
    int fadeInMs = 50;
    int fadeOutMs = 300;
    float targetAlpha = 0.2f;
    float startAlpha = 0.0f;
    float elapsed = 0.0f;    ///< seconds since the current phase began
    int phase = 0;           ///< 0 rising, 1 falling
    int pulsesLeft = 0;
    bool roundTopLeft = true, roundTopRight = true, roundBottomRight = true, roundBottomLeft = true;
    float cornerRadius = 12.0f;
    bool usePanelStyle = false;
    juce::Colour colour { 0x33ffffff };

private:
    void applyAlpha (float alpha);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EphemeralOverlay)
};
