/*
 * Steps SimpleVUMeter frame by frame with ManualKitClock and tick(), then reads getLevel() and
 * paints it to images to check the ballistics and the drawing. The fixture feeds a level and an
 * activity flag through the two callbacks given to setSources, and tests change those fields
 * between ticks. The last test swaps in a cached component image to count the repaint requests the
 * ticks make.
 */
#include <gtest/gtest.h>

#include "kit/KitTestHelpers.h"
#include "TestHelpers.h"
#include "ui/kit/controls/SimpleVUMeter.h"

using namespace kirva::test;

namespace
{
// One 60 Hz frame, about 16.67 ms, the default step for tick().
constexpr double frame = 1000.0 / 60.0;

struct MeterFixture : public ::testing::Test
{
    ManualKitClock clock;
    SimpleVUMeter meter;
    float source = 0.0f;
    bool activity = false;

    void SetUp() override
    {
        meter.setBounds (0, 0, 10, 200);
        meter.setVisible (true);
        meter.setSources ([this] { return source; }, [this] { return activity; });
    }

    void tick (double milliseconds = frame)
    {
        clock.advance (milliseconds);
        meter.tick();
    }
};
} // namespace

TEST_F (MeterFixture, RisesWithTheAttackTimeConstantAt60Hz)
{
    source = 1.0f;
    // These follow 1 - exp(-n dt / 0.04) with dt = 1/60 s: one frame gives 1 - exp(-0.4167) =
    // 0.34076, two give 0.56540.
    const float expected[] = { 0.34076f, 0.56540f, 0.71350f, 0.81112f };

    for (auto value : expected)
    {
        tick();
        EXPECT_NEAR (meter.getLevel(), value, 2.0e-5f);
    }
}

TEST_F (MeterFixture, HoldsThenReleasesNoFasterThanTheSlewLimit)
{
    source = 1.0f;
    for (int i = 0; i < 60; ++i)
        tick();
    ASSERT_NEAR (meter.getLevel(), 1.0f, 1.0e-3f);
    // The reference for the hold: the level after 60 frames of full input, within 0.001 of 1.
    const auto top = meter.getLevel();

    activity = true;
    source = 0.0f;
    tick (50.0);
    tick (49.0);
    EXPECT_EQ (meter.getLevel(), top) << "peak hold for 0.1 s";

    tick (2.0);     // hold runs out on this tick: the bar still holds
    tick (16.0);
    const auto fall = top - meter.getLevel();
    EXPECT_GT (fall, 0.0f);
    // The slew limit is 5 full bars per second, so a 16 ms tick may lower the bar by at most 0.08.
    EXPECT_LE (fall, 5.0f * 0.016f + 1.0e-5f);
}

TEST_F (MeterFixture, BadSourceValuesAndLongPauses)
{
    activity = true;
    // Negative, NaN and infinite readings all give an empty bar, even with activity set.
    for (auto bad : { -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        source = bad;
        tick();
        EXPECT_EQ (meter.getLevel(), 0.0f) << bad;
    }

    source = 5.0f;
    tick (10000.0);      // a pause counts as 0.25 s, and a level above 1 as a full bar
    // With the step clamped to 0.25 s and the input to 1, one attack step gives 1 - exp(-6.25),
    // about 0.998.
    EXPECT_NEAR (meter.getLevel(), 1.0f - std::exp (-0.25f / 0.04f), 1.0e-5f);
}

TEST_F (MeterFixture, QuietSignalGatesToZeroFromTheThirdTick)
{
    source = 4.0e-4f;        // at or below the floor, no activity
    tick();
    EXPECT_EQ (meter.getLevel(), 0.0f) << "right after setSources the count already stands at 3";

    activity = true;
    // Activity lifts the gate, so the same tiny input now raises the bar.
    tick();
    EXPECT_GT (meter.getLevel(), 0.0f);
    const auto afterActive = meter.getLevel();

    activity = false;
    tick();
    tick();
    EXPECT_GT (meter.getLevel(), afterActive) << "two quiet ticks still follow the level";
}

TEST_F (MeterFixture, GradientAndFillAlpha)
{
    source = 1.0f;
    for (int i = 0; i < 60; ++i)
        tick();
    ASSERT_FLOAT_EQ (meter.getLevel(), 1.0f);

    const auto image = paintToImage (meter);
    const auto top = image.getPixelAt (5, 4);
    const auto bottom = image.getPixelAt (5, 190);
    EXPECT_EQ (top.getARGB(), 0xffc01c2cu) << "red in the top 8 pixels at full alpha";
    EXPECT_EQ (bottom.getARGB(), 0xffffffffu) << "white from 24 pixels down";

    // At level 0.25: s = 0.15625, alpha = 0.18 + 0.82 s = 0.308 -> 79 over the dark body.
    SimpleVUMeter quarter;
    quarter.setBounds (0, 0, 10, 200);
    quarter.setVisible (true);
    float level = 0.25f;
    quarter.setSources ([&level] { return level; }, {});
    // 200 frames settle the quarter meter; its empty activity callback is passed as {}.
    for (int i = 0; i < 200; ++i)
    {
        clock.advance (frame);
        quarter.tick();
    }
    ASSERT_NEAR (quarter.getLevel(), 0.25f, 1.0e-4f);

    juce::Image fill (juce::Image::ARGB, 10, 200, true);
    {
        juce::Graphics g (fill);
        quarter.paint (g);
    }
    const auto alpha = juce::roundToInt ((0.18f + 0.82f * 0.15625f) * 255.0f);
    const auto expected = juce::Colour (0xff2d2d2d).overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) alpha));
    // At level 0.25 the bar covers the bottom 50 of 200 rows (150 to 199), so row 180 is inside
    // the fill and row 100 above it.
    const auto pixel = fill.getPixelAt (5, 180);
    EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 2);
    EXPECT_EQ (fill.getPixelAt (5, 100).getARGB(), 0xff2d2d2du) << "above the bar: the body only";
}

TEST_F (MeterFixture, BarsLowerThanHalfAPixelAreNotDrawn)
{
    source = 0.002f;        // 0.4 pixels of 200
    activity = true;
    for (int i = 0; i < 100; ++i)
        tick();

    juce::Image image (juce::Image::ARGB, 10, 200, true);
    {
        juce::Graphics g (image);
        meter.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (5, 199).getARGB(), 0xff2d2d2du);
}

namespace
{
/** Counts the repaints a component asks for: the framework passes each request to the
    component's cached image before it goes to the window. Counting requests instead of the
    window's paints leaves out what the window system exposes, whenever it gets round to it.
*/
struct RepaintRequests : public juce::CachedComponentImage
{
    // Counts whole and partial invalidations alike.
    int count = 0;

    void paint (juce::Graphics&) override                       {}
    bool invalidateAll() override                               { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override      { ++count; return true; }
    void releaseResources() override                            {}
};
} // namespace

TEST (SimpleVUMeter, TickingWhileNothingMovesDoesNotRepaint)
{
    ManualKitClock clock;
    SimpleVUMeter meter;
    meter.setBounds (0, 0, 10, 200);
    meter.setVisible (true);
    auto* requests = new RepaintRequests();
    meter.setCachedComponentImage (requests);     // the meter owns it

    float level = 0.5f;
    meter.setSources ([&level] { return level; }, {});

    // 200 frames, about 3.3 s, are enough for the level to reach its target and stop moving.
    auto settle = [&]
    {
        for (int i = 0; i < 200; ++i)
        {
            clock.advance (frame);
            meter.tick();
        }
    };

    settle();
    ASSERT_GT (requests->count, 0);
    const auto requestsBefore = requests->count;

    settle();     // the level no longer moves
    EXPECT_EQ (requests->count, requestsBefore);

    // A new target makes the very next tick ask for a repaint.
    level = 0.8f;
    clock.advance (frame);
    meter.tick();
    EXPECT_GT (requests->count, requestsBefore);
}
