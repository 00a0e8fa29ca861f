/*
 * Animates a layer that ignores the mouse through a rising phase and a falling phase by writing
 * the component's alpha. fadeIn, pulse and fadeOut set the mode, phase and timings, then start a
 * 16 ms timer. Each tick advances elapsed by a fixed 1/60 s, so timing counts ticks, not real
 * time. paint draws either a raised panel or a filled, optionally rounded shape in the chosen
 * colour.
 */
#include "ui/kit/controls/EphemeralOverlay.h"
#include "ui/kit/panels/RaisedPanel.h"

EphemeralOverlay::EphemeralOverlay()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    setAlpha (0.0f);
}

EphemeralOverlay::~EphemeralOverlay()
{
    stopTimer();
}

void EphemeralOverlay::fadeIn (int milliseconds, float alpha)
{
    mode = 1;
    fadeOutMs = 1;
    // Zero or negative durations are raised to 1 ms. At 50 ms the fade completes on the third
    // tick, since 3/60 s is 0.05 s.
    fadeInMs = juce::jmax (milliseconds, 1);
    targetAlpha = juce::jlimit (0.0f, 1.0f, alpha);
    pulsesLeft = 1;
    startAlpha = 0.0f;
    elapsed = 0.0f;
    phase = 0;
    setAlpha (0.0f);
    setVisible (true);
    startTimer (16);
}

void EphemeralOverlay::pulse (int fadeInMilliseconds, int fadeOutMilliseconds, float alpha, int count)
{
    toFront (false);
    mode = 0;
    fadeInMs = fadeInMilliseconds;
    fadeOutMs = fadeOutMilliseconds;
    targetAlpha = juce::jlimit (0.0f, 1.0f, alpha);
    pulsesLeft = count;
    startAlpha = 0.0f;
    elapsed = 0.0f;
    phase = 0;
    setAlpha (0.0f);
    setVisible (true);
    toFront (false);
    startTimer (16);
}

void EphemeralOverlay::fadeOut (int milliseconds)
{
    mode = 2;
    phase = 1;
    // The fall starts from whatever alpha is showing, including partway through a fade.
    startAlpha = getAlpha();
    elapsed = 0.0f;
    fadeOutMs = milliseconds;
    setVisible (true);
    startTimer (16);
}

void EphemeralOverlay::applyAlpha (float alpha)
{
    // Alpha is quantised to 1/255 steps, and setAlpha is skipped when the step is unchanged.
    const auto byte = juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f));

    if (byte != juce::roundToInt (getAlpha() * 255.0f))
        setAlpha ((float) byte / 255.0f);
}

void EphemeralOverlay::timerCallback()
{
    elapsed += 1.0f / 60.0f;

    if (phase == 0)
    {
        // The duration is clamped to at least 1 ms here as well, since pulse and direct member
        // writes do not clamp it.
        const auto p = juce::jlimit (0.0f, 1.0f, elapsed / ((float) juce::jmax (fadeInMs, 1) / 1000.0f));
        applyAlpha (startAlpha + (targetAlpha - startAlpha) * p);

        if (p >= 1.0f)
        {
            if (mode == 0)
            {
                // In a pulse, the fall starts from the peak just reached.
                startAlpha = targetAlpha;
                phase = 1;
                elapsed = 0.0f;
            }
            else if (mode == 1)
            {
                stopTimer();
                applyAlpha (targetAlpha);
            }
            else
            {
                stopTimer();
            }
        }
    }
    else
    {
        const auto p = juce::jlimit (0.0f, 1.0f, elapsed / ((float) juce::jmax (fadeOutMs, 1) / 1000.0f));
        applyAlpha ((1.0f - p) * startAlpha);

        if (p >= 1.0f)
        {
            if (mode == 0)
            {
                // A count of 1 gives one flash; a count of 0 or less also ends after one, because
                // the decrement leaves it below 1.
                if (--pulsesLeft > 0)
                {
                    elapsed = 0.0f;
                    phase = 0;
                    startAlpha = 0.0f;
                    applyAlpha (0.0f);
                    setVisible (true);
                }
                else
                {
                    stopTimer();
                    applyAlpha (0.0f);
                    setVisible (false);
                }
            }
            else if (mode == 2)
            {
                stopTimer();
                applyAlpha (0.0f);
                setVisible (false);
            }
            else
            {
                stopTimer();
            }
        }
    }

    repaint();
}

void EphemeralOverlay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto allRounded = roundTopLeft && roundTopRight && roundBottomRight && roundBottomLeft;
    const auto anyRounded = roundTopLeft || roundTopRight || roundBottomRight || roundBottomLeft;

    // The raised-panel style applies only when every corner is rounded and the radius is positive;
    // otherwise the plain colour is used.
    if (usePanelStyle && cornerRadius > 0.0f && allRounded)
    {
        auto style = defaultPanelStyle();
        style.cornerRadius = cornerRadius;
        drawRaisedPanel (g, bounds, style);
        return;
    }

    g.setColour (colour);

    if (cornerRadius <= 0.0f || ! anyRounded)
    {
        g.fillRect (bounds);
        return;
    }

    juce::Path shape;
    // JUCE expects the corner flags as top-left, top-right, bottom-left, bottom-right.
    shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                               cornerRadius, cornerRadius,
                               roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
    g.fillPath (shape);
}
