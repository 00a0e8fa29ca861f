/*
 * Drives MsDelayForPhaseControl directly through its mouse, wheel and timer methods, with
 * ManualKitClock standing in for time, and checks quantiseDelayMs. The fixture's four callbacks
 * read the parameter, write it (logging each value in sent) and count gesture starts and ends, so
 * each test can check that an edit arrives as exactly one start/end pair. Tests call timerCallback
 * after advancing the clock because it polls the getter for the display and runs the wheel timeout
 * and the hover fade.
 */
#include <gtest/gtest.h>

#include "kit/KitTestHelpers.h"
#include "ui/kit/controls/MsDelayForPhaseControl.h"

using namespace kirva::test;

TEST (MsDelayForPhaseControl, Quantiser)
{
    // Results are rounded to hundredths with halves going up (1.235 gives 1.24) and clamped to
    // 0..6; NaN maps to 0 and infinity to the upper limit 6.
    const std::vector<std::pair<float, float>> cases {
        { 0.005f, 0.01f }, { 0.004f, 0.0f }, { 1.234f, 1.23f }, { 1.235f, 1.24f }, { -3.0f, 0.0f },
        { 7.0f, 6.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { std::numeric_limits<float>::infinity(), 6.0f },
    };

    for (const auto& [in, out] : cases)
        EXPECT_FLOAT_EQ (quantiseDelayMs (in), out) << in;
}

namespace
{
struct DelayBoxFixture : public ::testing::Test
{
    ManualKitClock clock;
    MsDelayForPhaseControl box;
    float parameter = 0.0f;
    int starts = 0, ends = 0;
    std::vector<float> sent;

    void SetUp() override
    {
        box.setBounds (0, 0, 80, 30);
        // The setter alone records into sent, which is how the Alt-click test sees that nothing
        // was written.
        box.setCallbacks ([this] { return parameter; },
                          [this] (float v) { parameter = v; sent.push_back (v); },
                          [this] { ++starts; },
                          [this] { ++ends; });
    }

    void wheel (float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        box.mouseWheelMove (mouseEventAt (box, { 40, 15 }, mods), details);
    }
};
} // namespace

TEST_F (DelayBoxFixture, AltClickSetsZeroInOneGesture)
{
    parameter = 2.35f;
    box.mouseDown (mouseEventAt (box, { 40, 15 }, altLeftButton, { 40, 15 }));
    box.mouseUp (mouseEventAt (box, { 40, 15 }, altLeftButton, { 40, 15 }));
    EXPECT_EQ (parameter, 0.0f);
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (ends, 1);

    // At 0 an Alt-click sends nothing.
    sent.clear();
    // A second Alt-click with the parameter already at 0 must neither write nor open a gesture, so
    // both counters stay at 1.
    box.mouseDown (mouseEventAt (box, { 40, 15 }, altLeftButton, { 40, 15 }));
    box.mouseUp (mouseEventAt (box, { 40, 15 }, altLeftButton, { 40, 15 }));
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (ends, 1);
    EXPECT_TRUE (sent.empty());
}

TEST_F (DelayBoxFixture, DoubleClickAtZeroStillSendsAGesturePair)
{
    box.mouseDoubleClick (mouseEventAt (box, { 40, 15 }, leftButton, { 40, 15 }, 2));
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (ends, 1);
    EXPECT_EQ (parameter, 0.0f);
}

TEST_F (DelayBoxFixture, DragStepsAndLimits)
{
    struct Case { juce::ModifierKeys mods; int pixelsUp; float expected; };
    // Worked rates: 75 px up gives 0.6 ms, so 0.008 ms per pixel; Shift needs 600 px for the same
    // 0.6, so 0.001 ms per pixel; 2000 px would give 16 and clamps to 6; 50 px downwards clamps at
    // 0.
    const std::vector<Case> cases {
        { leftButton, 75, 0.6f }, { shiftLeftButton, 600, 0.6f }, { leftButton, 2000, 6.0f }, { leftButton, -50, 0.0f },
    };

    for (const auto& c : cases)
    {
        parameter = 0.0f;
        starts = ends = 0;
        box.mouseDown (mouseEventAt (box, { 40, 15 }, c.mods, { 40, 15 }));
        box.mouseDrag (mouseEventAt (box, { 40, (float) (15 - c.pixelsUp) }, c.mods, { 40, 15 }, 1, true));
        EXPECT_TRUE (box.isDragging());
        box.mouseUp (mouseEventAt (box, { 40, (float) (15 - c.pixelsUp) }, c.mods, { 40, 15 }));
        EXPECT_FLOAT_EQ (parameter, c.expected) << c.pixelsUp;
        EXPECT_EQ (box.getDisplayText(), juce::String (c.expected, 2) + "ms");
        EXPECT_EQ (starts, 1);
        EXPECT_EQ (ends, 1);
    }
}

TEST_F (DelayBoxFixture, WheelNotchesFormOneGestureThatEndsAfter250Milliseconds)
{
    parameter = 1.0f;
    box.timerCallback();

    // Five upward notches 30 ms apart each add 0.01 (1.0 to 1.05) and all fall inside one gesture;
    // the last notch lands at 120 ms and the clock stands at 150 ms when the loop ends.
    for (int i = 0; i < 5; ++i)
    {
        wheel (0.1f);
        clock.advance (30.0);
        box.timerCallback();
    }

    EXPECT_FLOAT_EQ (parameter, 1.05f);
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (ends, 0);

    clock.advance (220.0);        // 250 ms after the last notch: not yet (strictly more)
    box.timerCallback();
    EXPECT_EQ (ends, 0);
    clock.advance (1.0);
    box.timerCallback();
    EXPECT_EQ (ends, 1);
    EXPECT_FALSE (box.isWheelGestureActive());

    // A notch without vertical movement counts as upwards; with Shift the step vanishes.
    wheel (0.0f);
    EXPECT_FLOAT_EQ (parameter, 1.06f);
    clock.advance (300.0);
    box.timerCallback();

    // These two Shift notches change nothing yet still open a new gesture, the third start after
    // the first run and the zero-delta notch.
    wheel (0.1f, juce::ModifierKeys::shiftModifier);
    wheel (0.1f, juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ (parameter, 1.06f);
    EXPECT_EQ (starts, 3);
}

TEST_F (DelayBoxFixture, APressEndsARunningWheelGesture)
{
    // The wheel opens a gesture; the press closes it on mouseDown before opening its own, so both
    // counters reach 2 on release.
    wheel (0.1f);
    box.mouseDown (mouseEventAt (box, { 40, 15 }, leftButton, { 40, 15 }));
    EXPECT_EQ (ends, 1);
    box.mouseUp (mouseEventAt (box, { 40, 15 }, leftButton, { 40, 15 }));
    EXPECT_EQ (starts, 2);
    EXPECT_EQ (ends, 2);
}

TEST_F (DelayBoxFixture, DestroyingOrDetachingMidGestureEndsTheGesture)
{
    {
        auto other = std::make_unique<MsDelayForPhaseControl>();
        other->setCallbacks ([this] { return parameter; }, [this] (float v) { parameter = v; },
                             [this] { ++starts; }, [this] { ++ends; });
        other->mouseDown (mouseEventAt (*other, { 10, 10 }, leftButton, { 10, 10 }));
        EXPECT_EQ (starts, 1);
        other.reset();
        EXPECT_EQ (ends, 1);
    }

    juce::Component parent;
    parent.addAndMakeVisible (box);
    wheel (0.1f);
    EXPECT_EQ (starts, 2);
    parent.removeChildComponent (&box);
    EXPECT_EQ (ends, 2);
}

TEST_F (DelayBoxFixture, FollowsTheOwnerAndPaintsItsStyle)
{
    // 0.004 quantises to 0 and shows the zero style; 0.005 rounds up to 0.01.
    parameter = 0.004f;
    box.timerCallback();
    EXPECT_EQ (box.getDisplayText(), "0.00ms");
    auto image = paintToImage (box);
    EXPECT_EQ (image.getPixelAt (4, 15).getARGB(), 0xff2d2d2du) << "dark at zero";

    parameter = 0.005f;
    box.timerCallback();
    EXPECT_EQ (box.getDisplayText(), "0.01ms");
    image = paintToImage (box);
    EXPECT_EQ (image.getPixelAt (4, 15).getARGB(), 0xffe6e7e8u) << "light above zero";

    // The hover fades over 150 ms with smoothstep.
    box.animateHoverTo (1.0f);
    // Halfway through, t = 0.5, and smoothstep 3t² - 2t³ gives 0.75 - 0.25 = 0.5.
    clock.advance (75.0);
    box.timerCallback();
    EXPECT_NEAR (box.getHoverAmount(), 0.5f, 1.0e-4f);
    clock.advance (75.0);
    box.timerCallback();
    EXPECT_EQ (box.getHoverAmount(), 1.0f);
    image = paintToImage (box);
    EXPECT_EQ (image.getPixelAt (4, 15).getARGB(), 0xffffffffu);
}
