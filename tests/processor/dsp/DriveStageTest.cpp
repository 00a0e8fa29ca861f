/*
 * Tests DriveStage directly and against the reference model: drive-law values, filter coefficients
 * at 44.1 kHz, how high its peak filters may sit at low rates, mode 0 saturation bounds, agreement
 * with model::Stage through glides and crossfades, the timing of the 30 ms drive glide and mode
 * crossfade, reset, and channel handling. PreparedStage sets the targets, then prepares and
 * resets, so a stage starts at its targets without a ramp. Its run feeds silence only to move the
 * ramps, and the timing tests read the stage's state between runs.
 */
#include <gtest/gtest.h>

#include "processor/dsp/DriveStage.h"
#include "EngineModel.h"

namespace model = kirva::test::model;

namespace
{
    struct PreparedStage
    {
        DriveStage stage;

        // Targets go in before prepare and reset; ResetTakesTheTargets shows reset moves current
        // drive and mode to them.
        PreparedStage (float drive, int mode, double sampleRate = 44100.0, int channels = 2)
        {
            stage.targetDrive = drive;
            stage.targetMode = mode;
            stage.prepare ({ sampleRate, 512, (juce::uint32) channels });
            stage.reset();
        }

        void process (juce::AudioBuffer<float>& buffer)
        {
            juce::dsp::AudioBlock<float> block (buffer);
            stage.process (juce::dsp::ProcessContextReplacing<float> (block));
        }

        /** Processes silence, only to move the stage's ramps. */
        void run (int numSamples)
        {
            juce::AudioBuffer<float> buffer (2, numSamples);
            buffer.clear();
            process (buffer);
        }
    };

    std::array<double, 5> normalisedCoefficients (const juce::dsp::IIR::Coefficients<float>& c)
    {
        const auto* raw = c.getRawCoefficients();     // b0 b1 b2 a1 a2, already divided by a0
        // Widened to double for comparison with the model's coefficient arrays.
        return { raw[0], raw[1], raw[2], raw[3], raw[4] };
    }
}

//==============================================================================
TEST (DriveStage, DriveLaw)
{
    // Published points of the law, and the law itself for each.
    struct Case { float drive; double k, boost; };

    // k rises from 0 to 0.25 at 2.25 and reaches 1 at 4.5; boost stays 1 up to 4.5. At 5 it is 1 +
    // 1.1 * (1/9) * sqrt(1/9); the same form with 5.5/4.5 gives 2.48634 at 10.
    const Case cases[] {
        { 0.0f,  0.0,  1.0 },
        { 2.25f, 0.25, 1.0 },
        { 4.5f,  1.0,  1.0 },
        { 5.0f,  1.0,  1.0 + 1.1 * (1.0 / 9.0) * std::sqrt (1.0 / 9.0) },
        { 10.0f, 1.0,  2.48634 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drive);
        const auto law = DriveStage::computeDriveLaw (c.drive);
        // Every derived field is also checked against the model's own law for the same drive.
        const auto expected = model::driveLaw (c.drive);

        EXPECT_NEAR (law.k, c.k, 1.0e-6);
        EXPECT_NEAR (law.boost, c.boost, 1.0e-5);
        EXPECT_NEAR (law.mode0Gain, expected.g0, 1.0e-4);
        EXPECT_NEAR (law.mode1Gain, expected.g1, 1.0e-4);
        EXPECT_NEAR (law.slewStep, expected.slew, 1.0e-6);
        EXPECT_NEAR (law.compensation, expected.compensation, 1.0e-6);
    }

    // Absolute anchors at full drive, plus a slew step of exactly 0.5 at drive 0.
    const auto top = DriveStage::computeDriveLaw (10.0f);
    EXPECT_NEAR (top.mode0Gain, 32.3, 0.05);
    EXPECT_NEAR (top.mode1Gain, 19.9, 0.05);
    EXPECT_NEAR (top.slewStep, 0.00986, 0.00001);
    EXPECT_FLOAT_EQ (DriveStage::computeDriveLaw (0.0f).slewStep, 0.5f);
}

TEST (DriveStage, FilterCoefficientsAt44100)
{
    using Bank = DriveStage::Bank;
    constexpr double rate = 44100.0;

    struct Case { Bank bank; float drive; std::array<double, 5> expected; };

    // Gains in dB: low shelf 0 to 6 from drive 0 to 10, high peak 2 to 5, tone 0, 1.5 and 3 at
    // drive 0, 5 and 10.
    const Case cases[] {
        { Bank::rumble,   5.0f,  model::highPass (rate, 15.0, 1.0) },
        { Bank::lowBump,  5.0f,  model::peak (rate, 45.0, 0.1, std::pow (10.0, 0.25)) },
        { Bank::midPeak,  5.0f,  model::peak (rate, 1500.0, 0.707, std::pow (10.0, 0.1)) },
        { Bank::lowShelf, 0.0f,  model::lowShelf (rate, 90.0, 0.3, 1.0) },
        { Bank::lowShelf, 10.0f, model::lowShelf (rate, 90.0, 0.3, std::pow (10.0, 6.0 / 20.0)) },
        { Bank::highPeak, 0.0f,  model::peak (rate, 5000.0, 0.707, std::pow (10.0, 2.0 / 20.0)) },
        { Bank::highPeak, 10.0f, model::peak (rate, 5000.0, 0.707, std::pow (10.0, 5.0 / 20.0)) },
        { Bank::tone,     0.0f,  model::peak (rate, 5000.0, 0.3, 1.0) },
        { Bank::tone,     5.0f,  model::peak (rate, 5000.0, 0.3, std::pow (10.0, 1.5 / 20.0)) },
        { Bank::tone,     10.0f, model::peak (rate, 5000.0, 0.3, std::pow (10.0, 3.0 / 20.0)) },
    };

    // The tolerance is 2e-5 relative for coefficients above 1 in size and absolute below that.
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("bank " + juce::String ((int) c.bank) + " at drive " + juce::String (c.drive));
        // Prepared in mode 1 at the case's drive, so the coefficients are those of the stage's
        // starting state.
        PreparedStage prepared (c.drive, 1, rate);
        const auto actual = normalisedCoefficients (*prepared.stage.getCoefficients (c.bank));

        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR (actual[i], c.expected[i], 2.0e-5 * std::max (1.0, std::abs (c.expected[i])));
    }
}

TEST (DriveStage, PeaksStayBelowNyquistAtLowRates)
{
    EXPECT_FLOAT_EQ (DriveStage::highPeakFrequency (44100.0f), 5000.0f);
    // 3600 is 0.45 of 8000 Hz, below the 4000 Hz Nyquist limit.
    EXPECT_FLOAT_EQ (DriveStage::highPeakFrequency (8000.0f), 3600.0f);

    // Mode 1 at 8 kHz stays bounded on a loud signal.
    PreparedStage prepared (10.0f, 1, 8000.0);
    juce::AudioBuffer<float> buffer (2, 8000);

    // A 3900 Hz sine, just under Nyquist at 8000 Hz, goes through drive 10 in mode 1; its peak
    // must stay below 4.
    for (int i = 0; i < 8000; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, (float) std::sin (i * 2.0 * model::pi * 3900.0 / 8000.0));

    prepared.process (buffer);
    EXPECT_LT (buffer.getMagnitude (0, 8000), 4.0f);
}

TEST (DriveStage, Mode0SaturatesWithinItsTrim)
{
    // Output trim of 10^-0.25, about 0.562.
    const auto trim = std::pow (10.0f, -0.25f);

    // At drive 0 the clamped input bends to tanh (1) at most; from 4.5 on the gain drives the
    // polynomial far into tanh's flat top.
    struct Case { float drive; float peak; };

    for (const auto& testCase : { Case { 0.0f, std::tanh (1.0f) * trim }, Case { 4.5f, trim }, Case { 10.0f, trim } })
    {
        const auto drive = testCase.drive;
        SCOPED_TRACE (drive);
        PreparedStage prepared (drive, 0);
        juce::AudioBuffer<float> buffer (2, 44100);

        // A sine of amplitude 20, far beyond the clamp, for one second.
        for (int i = 0; i < 44100; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 20.0f * (float) std::sin (i * 2.0 * model::pi * 220.0 / 44100.0));

        prepared.process (buffer);

        EXPECT_LE (buffer.getMagnitude (0, 44100), testCase.peak + 1.0e-6f);
        // Measured from sample 4410 (0.1 s) to the end; the output must reach 99.9 % of the bound
        // there.
        EXPECT_GT (buffer.getMagnitude (4410, 44100 - 4410), 0.999f * testCase.peak);
    }
}

TEST (DriveStage, MatchesTheModelThroughGlidesAndCrossfades)
{
    // Drive and mode change between calls of varying length; both sides must agree throughout.
    PreparedStage prepared (3.0f, 0);
    model::Stage expected;
    expected.targetDrive = 3.0f;
    expected.targetMode = 0;
    // The model stage starts from the same drive and mode as the real one.
    expected.prepare (44100.0);

    struct Call { float drive; int mode; int length; };
    // Lengths from 64 to 3000 samples, so some changes land mid-glide or mid-crossfade and others
    // after they finish.
    const Call calls[] { { 3.0f, 0, 500 }, { 8.0f, 1, 300 }, { 8.0f, 1, 2000 }, { 1.0f, 0, 64 }, { 1.0f, 1, 700 },
                         { 6.0f, 1, 2000 }, { 6.0f, 0, 1000 }, { 6.0f, 1, 400 }, { 0.0f, 1, 3000 } };

    long long position = 0;
    double largest = 0.0;

    for (const auto& call : calls)
    {
        prepared.stage.targetDrive = expected.targetDrive = call.drive;
        prepared.stage.targetMode = expected.targetMode = call.mode;

        juce::AudioBuffer<float> buffer (2, call.length);
        std::vector<double> reference[2];

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < call.length; ++i)
            {
                // A slightly different frequency per channel, indexed by absolute position so it
                // runs on across calls.
                const auto x = 0.7f * (float) std::sin ((double) (position + i) * (0.031 + 0.01 * c));
                buffer.setSample (c, i, x);
                reference[c].push_back (x);
            }

        prepared.process (buffer);
        // The model works in place on the double-precision copy of the same input.
        expected.process (reference, 2, 0, call.length);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < call.length; ++i)
                largest = std::max (largest, std::abs (buffer.getSample (c, i) - reference[c][(size_t) i]));

        position += call.length;
    }

    // Largest difference over every call and channel.
    EXPECT_LT (largest, 1.0e-4);
}

TEST (DriveStage, CrossfadeAndSnapBack)
{
    PreparedStage prepared (5.0f, 0);
    auto& stage = prepared.stage;
    // 1323 samples at 44100 Hz.
    EXPECT_EQ (stage.getRampLengthInSamples(), 1323);

    // A full crossfade takes 1323 processed samples.
    stage.targetMode = 1;
    // After 1322 of the 1323 samples the crossfade is still running; the next sample ends it in
    // mode 1.
    prepared.run (1322);
    EXPECT_TRUE (stage.isCrossfading());
    prepared.run (1);
    EXPECT_FALSE (stage.isCrossfading());
    EXPECT_EQ (stage.getCurrentMode(), 1);

    // Back within the first half: snaps back at once.
    stage.targetMode = 0;
    // 600 of 1323 samples is within the first half (661.5), so switching back snaps at once.
    prepared.run (600);
    EXPECT_TRUE (stage.isCrossfading());
    stage.targetMode = 1;
    prepared.run (1);
    EXPECT_FALSE (stage.isCrossfading());
    EXPECT_EQ (stage.getCurrentMode(), 1);

    // Back after the first half: a new full crossfade from the mode that was coming in.
    stage.targetMode = 0;
    // 700 is past the half, so switching back starts a fresh 1323-sample crossfade: after 1 + 1321
    // samples it still runs, and one more ends it.
    prepared.run (700);
    stage.targetMode = 1;
    prepared.run (1);
    EXPECT_TRUE (stage.isCrossfading());
    prepared.run (1321);
    EXPECT_TRUE (stage.isCrossfading());
    prepared.run (1);
    EXPECT_FALSE (stage.isCrossfading());
    EXPECT_EQ (stage.getCurrentMode(), 1);
}

TEST (DriveStage, DriveGlidesOver30Milliseconds)
{
    PreparedStage prepared (0.0f, 1, 48000.0);
    auto& stage = prepared.stage;
    // 1440 samples is 30 ms at 48000 Hz.
    EXPECT_EQ (stage.getRampLengthInSamples(), 1440);

    stage.targetDrive = 10.0f;
    // Half the ramp, 720 samples, brings drive halfway to 5.
    prepared.run (720);
    EXPECT_NEAR (stage.getCurrentDrive(), 5.0f, 1.0e-4f);
    EXPECT_NEAR (stage.getLastToneDrive(), 0.0f, 1.0e-6f);      // coefficients follow once per call
    prepared.run (720);
    EXPECT_FLOAT_EQ (stage.getCurrentDrive(), 10.0f);
    // Tone drive lags one call: it holds the drive from the start of the latest call, 5 after the
    // second.
    EXPECT_NEAR (stage.getLastToneDrive(), 5.0f, 1.0e-4f);
}

TEST (DriveStage, ResetTakesTheTargets)
{
    PreparedStage prepared (2.0f, 0);
    auto& stage = prepared.stage;

    juce::AudioBuffer<float> loud (2, 256);
    loud.clear();
    // An impulse leaves filter state non-zero, so the silence test below shows reset cleared it.
    loud.setSample (0, 0, 1.0f);
    prepared.process (loud);

    // A NaN drive target; reset still gives current drive 0, takes mode 1 and leaves no crossfade.
    stage.targetDrive = std::numeric_limits<float>::quiet_NaN();
    stage.targetMode = 1;
    stage.reset();

    EXPECT_EQ (stage.getCurrentMode(), 1);
    EXPECT_FALSE (stage.isCrossfading());
    EXPECT_EQ (stage.getCurrentDrive(), 0.0f);

    // Reset clears every state: silence in gives silence out.
    stage.targetDrive = 0.0f;
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    prepared.process (silence);
    EXPECT_EQ (silence.getMagnitude (0, 256), 0.0f);
}

TEST (DriveStage, UnpreparedLeavesAudioAloneAndMonoTouchesOneChannel)
{
    DriveStage unprepared;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);

    juce::dsp::AudioBlock<float> block (buffer);
    unprepared.process (juce::dsp::ProcessContextReplacing<float> (block));
    // An unprepared stage leaves the sample untouched.
    EXPECT_EQ (buffer.getSample (0, 3), 0.5f);

    // Prepared for one channel but given three; only channel 0 changes.
    PreparedStage prepared (5.0f, 0, 44100.0, 1);
    juce::AudioBuffer<float> three (3, 16);

    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 16; ++i)
            three.setSample (c, i, 0.25f);

    prepared.process (three);
    EXPECT_NE (three.getSample (0, 15), 0.25f);
    EXPECT_EQ (three.getSample (1, 15), 0.25f);
    EXPECT_EQ (three.getSample (2, 15), 0.25f);
}
