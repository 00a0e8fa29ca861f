/*
 * Tests EphemeralOverlay's fades and pulses, its hidden and click-through start, and its painting,
 * plus InfoPanel's raised panel. The overlay is driven by calling timerCallback directly, and each
 * tick moves its elapsed time by 1/60 s with no clock involved, so fade lengths are counted in
 * ticks. fadeIn keeps the overlay visible at its target alpha, fadeOut and a finished pulse hide
 * it, and paint draws either a flat colour honouring each corner flag or a raised panel when every
 * corner is round.
 */
#include <gtest/gtest.h>

#include "kit/KitTestHelpers.h"
#include "ui/kit/controls/EphemeralOverlay.h"
#include "ui/kit/panels/InfoPanel.h"

using namespace kirva::test;

namespace
{
// Alpha as a rounded 0 to 255 byte, so the comparisons are not thrown by float noise.
int alphaByte (const juce::Component& c)     { return juce::roundToInt (c.getAlpha() * 255.0f); }

// Runs timer ticks until the overlay stops its timer and returns how many ran; limit keeps a fade
// that never ends from hanging the test.
int ticksUntilStopped (EphemeralOverlay& overlay, int limit = 1000)
{
    int ticks = 0;
    while (overlay.isTimerRunning() && ticks < limit)
    {
        overlay.timerCallback();
        ++ticks;
    }
    return ticks;
}
} // namespace

TEST (EphemeralOverlay, StartsHiddenAndIgnoresTheMouse)
{
    EphemeralOverlay overlay;
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 0.0f);
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (EphemeralOverlay, AdvancesOneSixtiethOfASecondPerTick)
{
    EphemeralOverlay overlay;
    // 200 ms at 1/60 s per tick takes 12 ticks, so tick n sits at n / 12 of the way to the 0.72
    // target.
    overlay.fadeIn (200, 0.72f);

    // 200 ms at 1/60 s per tick: the alpha after n ticks is 0.72 * n / 12.
    for (int n = 1; n <= 11; ++n)
    {
        overlay.timerCallback();
        EXPECT_EQ (alphaByte (overlay), juce::roundToInt (0.72f * (float) n / 12.0f * 255.0f)) << n;
        EXPECT_NEAR (overlay.elapsed, (float) n / 60.0f, 1.0e-5f);
    }

    // The twelfth tick reaches the target and stops the timer.
    overlay.timerCallback();
    EXPECT_FALSE (overlay.isTimerRunning());
    EXPECT_TRUE (overlay.isVisible()) << "mode 1 stays at its target";
    EXPECT_EQ (alphaByte (overlay), juce::roundToInt (0.72f * 255.0f));
}

TEST (EphemeralOverlay, ZeroLengthFadeCompletesOnTheNextTick)
{
    EphemeralOverlay overlay;
    overlay.fadeIn (0, 0.5f);
    // A zero-length fade still needs one tick, which lands on the target: 0.5 * 255 = 127.5 rounds
    // to 128.
    EXPECT_EQ (ticksUntilStopped (overlay), 1);
    EXPECT_EQ (alphaByte (overlay), 128);
}

TEST (EphemeralOverlay, PulseTwiceEndsHidden)
{
    juce::Component parent;
    EphemeralOverlay overlay;
    parent.addChildComponent (overlay);
    // Added to a parent first; the pulse makes the overlay visible at once and must show exactly
    // two alpha peaks before it ends hidden.
    overlay.pulse (50, 300, 0.4f, 2);
    EXPECT_TRUE (overlay.isVisible());

    int peaks = 0;
    int previous = 0;
    bool rising = true;
    // A peak is counted when the alpha first falls after rising; the loop is capped at 200 ticks.
    for (int i = 0; i < 200 && overlay.isTimerRunning(); ++i)
    {
        overlay.timerCallback();
        const auto now = alphaByte (overlay);
        if (rising && now < previous)
        {
            ++peaks;
            rising = false;
        }
        if (! rising && now > previous)
            rising = true;
        previous = now;
    }

    EXPECT_EQ (peaks, 2);
    EXPECT_FALSE (overlay.isTimerRunning());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 0.0f);
}

TEST (EphemeralOverlay, FadeOutHides)
{
    EphemeralOverlay overlay;
    // A 1 ms fade completes in one tick, so the fade-out starts from 0.72.
    overlay.fadeIn (1, 0.72f);
    ticksUntilStopped (overlay);
    overlay.fadeOut (100);
    // 100 ms at 1/60 s per tick is 6 ticks, after which the overlay hides itself.
    EXPECT_EQ (ticksUntilStopped (overlay), 6);
    EXPECT_FALSE (overlay.isVisible());
}

TEST (EphemeralOverlay, PaintsFlatColourWithItsCornersOrARaisedPanel)
{
    EphemeralOverlay overlay;
    overlay.setBounds (0, 0, 60, 40);
    overlay.colour = juce::Colours::red;
    overlay.cornerRadius = 12.0f;
    overlay.roundTopLeft = false;

    juce::Image image (juce::Image::ARGB, 60, 40, true);
    {
        juce::Graphics g (image);
        overlay.paint (g);
    }
    // Only the top-left corner is square, so its corner pixel is solid red while the rounded
    // right-hand corners stay transparent.
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xffff0000u) << "square top-left corner";
    EXPECT_EQ (image.getPixelAt (59, 0).getAlpha(), 0) << "rounded top-right corner";
    EXPECT_EQ (image.getPixelAt (59, 39).getAlpha(), 0) << "rounded bottom-right corner";

    // With the panel style but one corner square it still paints the flat colour.
    overlay.usePanelStyle = true;
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        overlay.paint (g);
    }
    // The panel style is used only when all four corners are round; with one square corner the
    // flat red is painted.
    EXPECT_EQ (image.getPixelAt (30, 20).getARGB(), 0xffff0000u);

    overlay.roundTopLeft = true;
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        overlay.paint (g);
    }
    // With all corners round the centre is no longer the flat colour but a mostly opaque raised
    // panel.
    EXPECT_NE (image.getPixelAt (30, 20).getARGB(), 0xffff0000u);
    EXPECT_GT (image.getPixelAt (30, 20).getAlpha(), 150) << "a raised panel";
}

TEST (InfoPanel, PaintsARaisedPanelWithCornerRadius12)
{
    InfoPanel panel;
    panel.setBounds (0, 0, 240, 288);
    const auto image = paintToImage (panel);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (5, 5).getAlpha(), 0) << "radius 12, not 18";
    EXPECT_GT (image.getPixelAt (120, 144).getAlpha(), 180);
    // The panel's centre is mostly opaque and dark, with a red channel below 40.
    EXPECT_LT (image.getPixelAt (120, 144).getRed(), 40);
}
