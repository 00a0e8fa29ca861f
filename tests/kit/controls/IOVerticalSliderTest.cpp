/*
 * Tests IOVerticalSlider's layout geometry, hit area, click and drag handling and value-text fade,
 * plus the free function stripNegativeZero. The fixture gives a -24 to 24 range, thumb size 16 and
 * 60 x 266 bounds, and tick advances ManualKitClock before running the fader's timer once, so each
 * fade stage can be read at exact times. getFadeState goes from 1 (holding the value) to 2 (value
 * fading out) to 3 (label fading in) and back to 0 when idle.
 */
#include <gtest/gtest.h>

#include "kit/KitTestHelpers.h"
#include "ui/kit/controls/IOVerticalSlider.h"

using namespace kirva::test;

namespace
{
struct FaderFixture : public ::testing::Test
{
    ManualKitClock clock;
    IOVerticalSlider fader { "IN" };

    void SetUp() override
    {
        fader.setRange (-24.0, 24.0);
        fader.setThumbSize (16);
        fader.setBounds (0, 0, 60, 266);
    }

    void tick (double milliseconds)
    {
        clock.advance (milliseconds);
        fader.timerCallback();
    }
};
} // namespace

TEST_F (FaderFixture, GeometryOfA60By266Fader)
{
    // The track runs from y 14 down 176 px to y 190, with a 60 px label strip below it; the value
    // maps linearly onto it, -24 at y 190 and +24 at y 14, centred at x 30 of the 60 px width.
    const auto geometry = fader.getGeometry();
    EXPECT_EQ (geometry.labelHeight, 60);
    EXPECT_EQ (geometry.thumbRadius, 14);
    EXPECT_EQ (geometry.top, 14);
    EXPECT_EQ (geometry.trackHeight, 176);

    fader.setValue (-24.0);
    EXPECT_FLOAT_EQ (fader.getThumbCentre().y, 190.0f);
    fader.setValue (24.0);
    EXPECT_FLOAT_EQ (fader.getThumbCentre().y, 14.0f);
    EXPECT_FLOAT_EQ (fader.getThumbCentre().x, 30.0f);

    // The white thumb is painted where the geometry says (diameter 24).
    fader.setValue (-24.0);
    const auto image = paintToImage (fader);
    // The thumb is painted opaque white at the bottom of the track, and nothing is drawn at the
    // top when the value is at its minimum.
    EXPECT_EQ (image.getPixelAt (30, 190).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (30, 14).getAlpha(), 0);

    IOVerticalSlider::IoInteractionLnf lnf;
    // The look-and-feel's slider bounds are exactly the track rectangle, and its thumb radius
    // matches the geometry.
    EXPECT_EQ (lnf.getSliderLayout (fader).sliderBounds, juce::Rectangle<int> (0, 14, 60, 176));
    EXPECT_EQ (lnf.getSliderThumbRadius (fader), 14);
}

TEST_F (FaderFixture, ShortFaderHasNoTrack)
{
    // At 50 px tall nothing is left for a track, so it collapses to 0 and the thumb sits at y 0
    // whatever the value.
    fader.setBounds (0, 0, 60, 50);
    EXPECT_EQ (fader.getGeometry().trackHeight, 0);
    fader.setValue (12.0);
    EXPECT_FLOAT_EQ (fader.getThumbCentre().y, 0.0f);
}

TEST_F (FaderFixture, HitTestCoversTheTrackPlusTheThumbRadius)
{
    // The hit area spans the track height plus a thumb radius above and below (0 + 176 + 28 = 204,
    // exclusive), within the width only and never the label strip.
    EXPECT_TRUE (fader.hitTest (30, 0));
    EXPECT_TRUE (fader.hitTest (0, 203));
    EXPECT_FALSE (fader.hitTest (30, 204));    // 0 + 176 + 28
    EXPECT_FALSE (fader.hitTest (60, 100));
    EXPECT_FALSE (fader.hitTest (30, 240));    // label strip
}

TEST_F (FaderFixture, ClickJumpsAndShiftDragIsFine)
{
    fader.setValue (0.0);
    // A plain press at y 14, the top of the track, jumps straight to the maximum of 24.
    fader.mouseDown (mouseEventAt (fader, { 30, 14 }, leftButton, { 30, 14 }));
    EXPECT_NEAR (fader.getValue(), 24.0, 0.01) << "a click jumps to the pressed position";
    EXPECT_TRUE (fader.isShowingValue());
    fader.mouseUp (mouseEventAt (fader, { 30, 14 }, leftButton, { 30, 14 }));

    fader.setValue (0.0);
    // A press with Shift held does not jump; dragging 400 px up with Shift moves a tenth of the 48
    // dB range, 4.8.
    fader.mouseDown (mouseEventAt (fader, { 30, 150 }, shiftLeftButton, { 30, 150 }));
    EXPECT_NEAR (fader.getValue(), 0.0, 1.0e-9) << "Shift press does not jump";
    fader.mouseDrag (mouseEventAt (fader, { 30, 150 - 400 }, shiftLeftButton, { 30, 150 }, 1, true));
    EXPECT_NEAR (fader.getValue(), 4.8, 0.01) << "a tenth of the range";
    // Without Shift the drag is measured again from the press point at 500 px for the full range:
    // 100 px up gives 100 / 500 * 48 = 9.6.
    fader.mouseDrag (mouseEventAt (fader, { 30, 150 - 100 }, leftButton, { 30, 150 }, 1, true));
    EXPECT_NEAR (fader.getValue(), 9.6, 0.01) << "releasing Shift rescales to 500 pixels";
    fader.mouseUp (mouseEventAt (fader, { 30, 50 }, leftButton, { 30, 150 }));
}

TEST_F (FaderFixture, ValueTextHoldsForOneAndAHalfSecondsThenFadesOutAndTheLabelIn)
{
    // Releasing starts the hold stage, 1 in getFadeState.
    fader.mouseDown (mouseEventAt (fader, { 30, 100 }, leftButton, { 30, 100 }));
    fader.mouseUp (mouseEventAt (fader, { 30, 100 }, leftButton, { 30, 100 }));
    EXPECT_EQ (fader.getFadeState(), 1);

    // The hold lasts 1500 ms: at 1499 ms the value is still shown, and the next millisecond starts
    // the fade-out.
    tick (1499.0);
    EXPECT_EQ (fader.getFadeState(), 1);
    EXPECT_TRUE (fader.isShowingValue());
    tick (1.0);
    EXPECT_EQ (fader.getFadeState(), 2);
    EXPECT_EQ (fader.getTextAlpha(), 1.0f);

    // The value fades out over 250 ms, so 125 ms gives 0.5; at 250 ms the label shows instead.
    tick (125.0);
    EXPECT_NEAR (fader.getTextAlpha(), 0.5f, 1.0e-4f);
    tick (125.0);
    EXPECT_FALSE (fader.isShowingValue());
    EXPECT_EQ (fader.getFadeState(), 3);

    // The label then fades in over 250 ms: 100 ms gives 0.4, and the full 250 ms returns to idle
    // with the timer stopped.
    tick (100.0);
    EXPECT_NEAR (fader.getTextAlpha(), 0.4f, 1.0e-4f);
    tick (150.0);
    EXPECT_EQ (fader.getTextAlpha(), 1.0f);
    EXPECT_EQ (fader.getFadeState(), 0);
    EXPECT_FALSE (fader.isTimerRunning());

    // A new press shows the value at once, at full strength.
    fader.mouseDown (mouseEventAt (fader, { 30, 100 }, leftButton, { 30, 100 }));
    EXPECT_TRUE (fader.isShowingValue());
    EXPECT_EQ (fader.getTextAlpha(), 1.0f);
    fader.mouseUp (mouseEventAt (fader, { 30, 100 }, leftButton, { 30, 100 }));
}

TEST (StripNegativeZero, Cases)
{
    // Only a zero magnitude loses its sign, with "." or "," as the decimal point; "-0.01", "-.0",
    // a bare "-" and "-inf" keep theirs, and the empty string passes through.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "-0.0 dB", "0.0 dB" }, { "-0,00", "0,00" }, { "-0", "0" },
        { "-0.01 dB", "-0.01 dB" }, { "-0.1 dB", "-0.1 dB" }, { "-.0", "-.0" }, { "-", "-" },
        { "-inf", "-inf" }, { "0.0 dB", "0.0 dB" }, { "-12.0 dB", "-12.0 dB" }, { "", "" },
    };

    for (const auto& [in, out] : cases)
        EXPECT_EQ (stripNegativeZero (in), juce::String (out)) << in;
}
