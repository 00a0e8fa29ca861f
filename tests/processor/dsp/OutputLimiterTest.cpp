#include <gtest/gtest.h>

#include "processor/dsp/OutputLimiter.h"
#include "EngineTestRig.h"

#include <cmath>

using namespace kirva;
using namespace kirva::test;

TEST (OutputLimiter, Constants)
{
    EXPECT_NEAR (limiterThreshold, std::pow (10.0, -0.0005), 1.0e-7);
    EXPECT_NEAR (limiterCeiling, std::pow (10.0, -0.00015), 1.0e-7);

    struct Case { float rate; int mode; double expected; };

    const Case cases[] {
        { 44100.0f, limiterOff,   0.999849 },
        { 44100.0f, limiterSafe,  0.999849 },
        { 44100.0f, limiterAggro, 0.997735 },
        { 48000.0f, limiterSafe,  std::exp (-1.0 / (48000.0 * 0.15)) },
        { 0.0f,     limiterAggro, std::exp (-1.0 / 0.01) },      // the rate counts as at least 1
    };

    for (const auto& c : cases)
        EXPECT_NEAR (limiterReleaseCoefficient (c.rate, c.mode), c.expected, 1.0e-6) << c.rate << " " << c.mode;
}

TEST (OutputLimiter, GainDropsAtOnceAndRecoversWithItsTimeConstant)
{
    for (const auto mode : { limiterSafe, limiterAggro })
    {
        SCOPED_TRACE (mode);
        const auto release = limiterReleaseCoefficient (44100.0f, mode);
        auto gain = 1.0f;

        updateLimiterGain (gain, 2.0f, release);
        EXPECT_FLOAT_EQ (gain, limiterThreshold / 2.0f);
        EXPECT_LE (std::abs (limitSample (gain, 2.0f)), limiterCeiling);

        // One time constant of quiet input recovers 1 - 1/e of the way back to 1.
        const auto samples = (int) std::lround (44100.0 * limiterReleaseSeconds (mode));

        for (int i = 0; i < samples; ++i)
            updateLimiterGain (gain, 0.1f, release);

        const auto expected = 1.0 - (1.0 - limiterThreshold / 2.0) * std::exp (-1.0);
        EXPECT_NEAR (gain, expected, 1.0e-3);
    }
}

namespace
{
    /** A linear voicing (mode 1 at drive 0) made loud by the output gain, with the limiter on. */
    struct LimiterRig  : EngineRig
    {
        explicit LimiterRig (int channelMode, int limiterMode = limiterSafe)
        {
            set (ids::kirvaSwitch, 1.0f);
            set (ids::kirvaDrive, 0.0f);
            set (ids::outputGain, 12.0f);
            set (ids::limiterButton, (float) limiterMode);
            set (ids::channelMode, (float) channelMode);
            prepare (44100.0, 512);
        }

        /** Processes a second of left and right sines at the given peaks; returns the last block. */
        juce::AudioBuffer<float> play (float leftPeak, float rightPeak)
        {
            juce::AudioBuffer<float> buffer (2, 512);

            for (int block = 0; block < 86; ++block)
            {
                for (int i = 0; i < 512; ++i)
                {
                    const auto s = (float) std::sin (2.0 * model::pi * 100.0 * (block * 512 + i) / 44100.0);
                    buffer.setSample (0, i, leftPeak * s);
                    buffer.setSample (1, i, rightPeak * s);
                }

                process (buffer);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        EXPECT_LE (std::abs (buffer.getSample (c, i)), limiterCeiling) << "block " << block;
            }

            return buffer;
        }
    };
}

TEST (OutputLimiter, FullScaleStereoStaysWithinTheCeiling)
{
    LimiterRig rig (0);
    const auto last = rig.play (1.0f, 1.0f);
    EXPECT_GT (last.getMagnitude (0, 0, 512), 0.99f);
}

TEST (OutputLimiter, StereoSharesOneGainAndDualMonoDoesNot)
{
    // The right channel alone would stay well below the threshold (0.05 x 4 at +12 dB).
    LimiterRig stereo (0), dualMono (1), unlimited (0, limiterOff);

    const auto linked = stereo.play (1.0f, 0.05f);
    const auto separate = dualMono.play (1.0f, 0.05f);
    const auto reference = unlimited.play (0.2f, 0.05f);     // left kept quiet: nothing limited

    const auto rightStereo = linked.getMagnitude (1, 0, 512);
    const auto rightDual = separate.getMagnitude (1, 0, 512);
    const auto rightFree = reference.getMagnitude (1, 0, 512);

    EXPECT_NEAR (rightDual, rightFree, 1.0e-4f);
    EXPECT_LT (rightStereo, 0.4f * rightFree);       // reduced by the left channel's gain
}

TEST (OutputLimiter, SwitchedOffItFadesOutAndStops)
{
    LimiterRig rig (0);
    rig.play (1.0f, 1.0f);

    rig.set (ids::limiterButton, (float) limiterOff);
    juce::AudioBuffer<float> buffer (2, 2048);
    fillWithSine (buffer, 44100.0, 100.0, 1.0f);
    rig.process (buffer);

    // After the 23 ms fade the loud signal passes unlimited.
    EXPECT_GT (buffer.getMagnitude (0, 1100, 900), 3.0f);
    EXPECT_LT (buffer.getMagnitude (0, 0, 200), 2.0f);
}
