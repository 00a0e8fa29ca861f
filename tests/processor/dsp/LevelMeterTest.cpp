/*
 * Checks the meter curve that maps decibels or linear levels to a 0..1 position, how it treats
 * NaN, negative, zero and infinite input, and the follower that jumps up to a new peak and decays
 * block by block.
 */
#include <gtest/gtest.h>

#include "processor/dsp/LevelMeter.h"

#include <cmath>
#include <limits>

using namespace kirva;

TEST (LevelMeter, PositionsOnTheCurve)
{
    struct Case { float decibels, position; };

    // Below -80 dB the position is 0 and above 0 dB it is 1; the low line gains 1/112 per dB (-40
    // dB: 40/112 = 0.3571), the high one 1/48 per dB (-12 dB: 0.5 + 12/48 = 0.75).
    const Case cases[] {
        { -90.0f, 0.0f }, { -80.0f, 0.0f }, { -60.0f, 0.1786f }, { -40.0f, 0.3571f }, { -30.0f, 0.4464f },
        { -24.0f, 0.5f }, { -18.0f, 0.625f }, { -12.0f, 0.75f }, { -6.0f, 0.875f }, { 0.0f, 1.0f }, { 6.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.decibels);
        EXPECT_NEAR (meterPositionFromDb (c.decibels), c.position, 1.0e-4f);
        // Each case again through the linear entry point, converted by 10^(dB/20), so both paths
        // must agree.
        EXPECT_NEAR (meterPositionFromLevel (std::pow (10.0f, c.decibels / 20.0f)), c.position, 1.0e-4f);
    }

    // The smoothstep joins the two lines between -30 and -18 dB: the curve rises throughout.
    for (float db = -79.5f; db <= 0.0f; db += 0.5f)
        EXPECT_GT (meterPositionFromDb (db), meterPositionFromDb (db - 0.5f)) << db;
}

TEST (LevelMeter, OddLevelsGiveSafePositions)
{
    EXPECT_EQ (meterPositionFromLevel (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (meterPositionFromLevel (-1.0f), 0.0f);
    EXPECT_EQ (meterPositionFromLevel (0.0f), 0.0f);
    EXPECT_EQ (meterPositionFromLevel (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (meterPositionFromLevel (std::pow (10.0f, -79.99f / 20.0f)), 0.0f);    // below the 0.0005 floor
    EXPECT_GT (meterPositionFromLevel (std::pow (10.0f, -79.5f / 20.0f)), 0.0005f);
    EXPECT_EQ (meterPositionFromDb (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (LevelMeter, FollowerRisesAtOnceAndFallsWithATenthOfASecond)
{
    std::atomic<float> level { 0.0f }, position { 0.0f };

    updateLevelFollower (level, position, 0.5f, 44100.0, 512);
    EXPECT_EQ (level.load(), 0.5f);
    EXPECT_NEAR (position.load(), meterPositionFromLevel (0.5f), 1.0e-7f);

    updateLevelFollower (level, position, 0.0f, 44100.0, 512);
    // One 512-sample block at 44100 Hz spans 0.0116 s; exp(-0.0116 / 0.1) is about 0.8904, the
    // decay per block for a 0.1 s time constant.
    EXPECT_NEAR (level.load() / 0.5f, 0.8904, 1.0e-4);

    const auto before = level.load();
    updateLevelFollower (level, position, std::numeric_limits<float>::quiet_NaN(), 44100.0, 512);
    EXPECT_NEAR (level.load(), before * 0.8904f, 1.0e-4f);      // a NaN peak counts as 0

    updateLevelFollower (level, position, 0.1f, 0.0, 512);       // no rate: the level holds
    EXPECT_NEAR (level.load(), before * 0.8904f, 1.0e-4f);
}
