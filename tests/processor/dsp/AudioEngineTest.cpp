/*
 * Checks the audio engine against a double-precision reference model and against exact
 * expectations for ramps, bypass, mix, sub-block sizes, phase delay, non-finite input, overflow
 * recovery, state loading and metering. The model comparisons all go through
 * largestDifferenceFromModel, which drives an EngineRig and a model::Engine with the same
 * settings, input and block partition and reports the worst sample. The other tests use EngineRig
 * alone. Setting a parameter before prepare makes it the starting value, and setting it afterwards
 * makes it a change that ramps; rig.access reads internal state. The last group calls the free
 * functions for the low-pass cutoff, the sample-rate fallback and non-finite detection directly.
 */
#include <gtest/gtest.h>

#include "EngineTestRig.h"
#include "JuceCompat.h"
#include "processor/dsp/AudioEngine.h"
#include "processor/dsp/LevelMeter.h"

#include <cstring>
#include <limits>

using namespace kirva;
using namespace kirva::test;

namespace
{
    /** One stretch of a scenario: settings applied before it, the block size used, its length. */
    struct Step
    {
        // Applied through the rig before the first block of the stretch; both sides then read the
        // same raw settings for the whole stretch.
        model::Settings settings;
        // Size of each buffer; the last one is shorter when numSamples is not a multiple of it,
        // e.g. 3000 in blocks of 333 gives nine of 333 and one of 3.
        int blockSize;
        // Total samples in the stretch, not a count of blocks.
        int numSamples;
    };

    /** The largest difference between processor and model, and where it was. */
    struct Difference
    {
        double largest = 0.0;
        // Stays -1 when no sample differs at all, since only a difference above the current
        // largest is recorded.
        long long sample = -1;
        int channel = 0;
        double actual = 0.0, expected = 0.0;

        // Lets EXPECT_LT take a Difference on the left and a plain tolerance on the right,
        // comparing only the largest value.
        bool operator< (double tolerance) const     { return largest < tolerance; }

        // Printed by a failing EXPECT_LT, so the message shows where processor and model parted
        // and both values there.
        friend std::ostream& operator<< (std::ostream& out, const Difference& d)
        {
            return out << d.largest << " at sample " << d.sample << " of channel " << d.channel
                       << " (processor " << d.actual << ", model " << d.expected << ")";
        }
    };

    /** Runs the processor and the model side by side; returns the largest sample difference. */
    Difference largestDifferenceFromModel (double sampleRate, int preparedBlockSize, int numChannels,
                                       const model::Settings& initial, const std::vector<Step>& steps,
                                       bool compareSubBlocks = true)
    {
        EngineRig rig;
        // The initial settings go in before prepare, and the model is prepared from the rig's raw
        // settings afterwards, so both sides start from the same values.
        rig.apply (initial);
        rig.prepare (sampleRate, preparedBlockSize, numChannels);

        model::Engine engine;
        engine.prepare (sampleRate, preparedBlockSize, rig.rawSettings());

        std::vector<int> sizes;
        // The rig appends each sub-block size it processes to sizes; it is cleared before every
        // buffer, so each comparison covers one buffer only.
        rig.access.recordSubBlockSizes (&sizes);

        long long position = 0;
        Difference difference;

        for (const auto& step : steps)
        {
            rig.apply (step.settings);
            const auto settings = rig.rawSettings();

            // Walks the stretch in blocks of step.blockSize; the position counter runs on across
            // steps, so the test signal never restarts.
            for (int done = 0; done < step.numSamples; done += step.blockSize)
            {
                const auto n = std::min (step.blockSize, step.numSamples - done);
                juce::AudioBuffer<float> buffer (numChannels, n);
                // Room for two channels only, so numChannels must be 1 or 2; each starts as a copy
                // of the input and the model overwrites it in place.
                std::vector<double> expected[2];

                for (int c = 0; c < numChannels; ++c)
                {
                    expected[c].resize ((size_t) n);

                    for (int i = 0; i < n; ++i)
                    {
                        // The same sample of the test signal, indexed by absolute position, feeds
                        // the processor buffer and the model.
                        const auto x = testSignal (c, position + i, sampleRate);
                        buffer.setSample (c, i, x);
                        expected[c][(size_t) i] = x;
                    }
                }

                sizes.clear();
                rig.process (buffer);
                // The model gets the settings snapshot taken once for the step, the same values
                // the processor was given.
                engine.process (expected, numChannels, n, settings);

                if (compareSubBlocks)
                {
                    // Sub-block sizes must match exactly, separate from the sample tolerance;
                    // skipped when compareSubBlocks is false.
                    EXPECT_EQ (sizes, engine.subBlockSizes) << "at sample " << position;
                }

                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < n; ++i)
                    {
                        const auto actual = (double) buffer.getSample (c, i);
                        const auto d = std::abs (actual - expected[c][(size_t) i]);

                        // Strict comparison keeps the earliest sample among equal largest
                        // differences.
                        if (d > difference.largest)
                            difference = { d, position + i, c, actual, expected[c][(size_t) i] };
                    }

                position += n;
            }
        }

        return difference;
    }

    // A busy setting: gains, level, drive, mode, limiter, channel mode, placement, both filters,
    // polarity, delay and mix all given values, shared by several tests below.
    model::Settings everythingSet()
    {
        model::Settings s;
        s.inputGain = 6.0f;
        s.outputGain = -3.0f;
        s.level = 4.0f;
        s.drive = 7.3f;
        s.mode = 1.0f;
        s.limiter = 1.0f;
        s.channelMode = 1.0f;
        s.placement = 1.0f;
        s.hpf = 120.0f;
        s.lpf = 20000.0f;
        s.polarity = 1.0f;
        s.delayMs = 2.5f;
        s.mix = 70.0f;
        return s;
    }

    // Well above the rounding of a single-precision path (the pedal's biquads and the drive make
    // the plug-in and the double-precision parts of the model drift apart by up to about 2e-4),
    // well below any slip of logic: a misplaced ramp step or sub-block shows as 1e-2 and more.
    // Exact timing (ramp lengths, sub-block sizes, bypass and mix) is checked bit for bit below.
    constexpr double modelTolerance = 5.0e-4;
}

//==============================================================================
TEST (AudioEngine, MatchesTheModelWithDefaultSettings)
{
    const model::Settings defaults;
    // One step with the initial settings unchanged, 30 blocks of 512 (15360 samples), so nothing
    // moves after prepare.
    EXPECT_LT (largestDifferenceFromModel (44100.0, 512, 2, defaults, { { defaults, 512, 512 * 30 } }), modelTolerance);
}

TEST (AudioEngine, MatchesTheModelWithEverythingSet)
{
    const auto s = everythingSet();
    // 48 kHz, 40 blocks of 256, 10240 samples with the busy setting from the start.
    EXPECT_LT (largestDifferenceFromModel (48000.0, 256, 2, s, { { s, 256, 256 * 40 } }), modelTolerance);
}

TEST (AudioEngine, MatchesTheModelWhileEverythingMoves)
{
    model::Settings loud;
    // High output gain and level with the limiter on; each later step starts from here.
    loud.outputGain = 14.0f;
    loud.level = 6.0f;
    loud.limiter = 1.0f;

    // Each setting copies the one before, so a step changes only the fields named on its line.
    auto a = loud;      a.mode = 1.0f;  a.placement = 1.0f;  a.mix = 60.0f;  a.hpf = 200.0f;  a.lpf = 3000.0f;
    auto b = a;         b.bypass = 1.0f;  b.limiter = 2.0f;  b.channelMode = 1.0f;  b.delayMs = 3.0f;  b.drive = 9.0f;
    auto c = b;         c.bypass = 0.0f;  c.mode = 0.0f;  c.placement = 0.0f;  c.hpf = 0.0f;  c.lpf = 20001.0f;  c.polarity = 1.0f;
    auto d = c;         d.mode = 1.0f;  d.limiter = 0.0f;  d.channelMode = 0.0f;  d.drive = 2.0f;  d.mix = 100.0f;
    auto e = d;         e.mode = 0.0f;  e.inputGain = -12.0f;  e.limiter = 1.0f;     // switched back within the crossfade

    // Block sizes change between steps (100, 333, 64, 1000), and d lasts only 200 samples, about
    // 4.5 ms at 44100 Hz, so e arrives while d's changes are still in flight.
    const std::vector<Step> steps {
        { loud, 100, 3000 }, { a, 100, 2000 }, { b, 333, 3000 }, { c, 64, 2500 }, { d, 1000, 200 }, { e, 1000, 4000 }
    };

    // Prepared with 1000 so that the largest block used still fits.
    EXPECT_LT (largestDifferenceFromModel (44100.0, 1000, 2, loud, steps), modelTolerance);
}

TEST (AudioEngine, MatchesTheModelInMono)
{
    auto s = everythingSet();
    auto t = s;
    t.limiter = 2.0f;
    t.placement = 0.0f;
    t.outputGain = 20.0f;

    // One channel; the second stretch uses blocks of 77: 53 full ones (4081 samples) and one of
    // 15.
    EXPECT_LT (largestDifferenceFromModel (44100.0, 128, 1, s, { { s, 128, 4096 }, { t, 77, 4096 } }), modelTolerance);
}

TEST (AudioEngine, MatchesTheModelAtEverySampleRateAndBlockSize)
{
    auto s = everythingSet();
    auto t = s;
    t.hpf = 20000.0f;       // on, and above what the lowest rates allow (so is the low-pass in s)
    t.lpf = 20001.0f;
    t.placement = 0.0f;

    for (const auto rate : { 8000.0, 44100.0, 48000.0, 96000.0 })
        for (const auto blockSize : { 1, 31, 32, 33, 128, 129, 1000, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            // Each stretch lasts 4096 samples or one block, whichever is longer: blocks of 4096
            // give one call per stretch, blocks of 1 give 4096 calls.
            const auto half = std::max (blockSize, 4096);
            // The prepared block size equals the size used, so no buffer exceeds it.
            EXPECT_LT (largestDifferenceFromModel (rate, blockSize, 2, s, { { s, blockSize, half }, { t, blockSize, half } }), modelTolerance);
        }
}

//==============================================================================
TEST (AudioEngine, RampLengthsFollowTheirPrecision)
{
    // 30 ms as a float constant gives 1322 steps at 44100 Hz: the mix ramp reaches its target
    // after 1322 samples, not 1323.
    EngineRig rig;
    rig.set (ids::kirvaSwitch, 1.0f);
    rig.set (ids::kirvaDrive, 0.0f);
    // Drive 0 with the mode switch on is set before prepare; the 2048-sample warm-up then lets the
    // 1322-sample fade after the first prepare finish before mix moves.
    rig.prepare (44100.0, 2048);

    juce::AudioBuffer<float> warmUp (2, 2048);
    warmUp.clear();
    rig.process (warmUp);

    // Mix changes only after the warm-up, so this change alone ramps over the next buffer.
    rig.set (ids::globalMix, 0.0f);
    juce::AudioBuffer<float> buffer (2, 2048);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, testSignal (c, i, 44100.0));

    // Copy of the input taken before processing overwrites the buffer; later checks need exact
    // equality with it.
    const auto input = buffer;
    rig.process (buffer);

    // Sample 1322 of the ramp (index 1321) reaches the target: from there on the output is the
    // dry input; one sample earlier it is not.
    EXPECT_NE (buffer.getSample (0, 1320), input.getSample (0, 1320));

    // Every sample from index 1321 to the end must equal the dry input bit for bit.
    for (int i = 1321; i < 2048; ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << i;
}

TEST (AudioEngine, FirstPrepareFadesTheProcessedPathIn)
{
    EngineRig rig;
    rig.prepare (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 2048);
    fillWithSine (buffer, 44100.0, 1000.0, 0.5f);
    rig.process (buffer);

    // The gains start at 0: the processed signal rises from silence over 1322 samples.
    EXPECT_LT (buffer.getMagnitude (0, 0, 32), 0.01f);
    // The level near sample 300 lies below that near 900 because the gain is still rising across
    // the 1322-sample fade.
    EXPECT_LT (buffer.getMagnitude (0, 300, 32), buffer.getMagnitude (0, 900, 32));
    // From sample 1400 the fade is over and the 0.5 sine comes through above 0.3.
    EXPECT_GT (buffer.getMagnitude (0, 1400, 600), 0.3f);
}

TEST (AudioEngine, BypassGivesTheInputBitForBitAfterItsFade)
{
    EngineRig rig;
    rig.set (ids::inputGain, 9.0f);
    rig.set (ids::limiterButton, 1.0f);
    rig.prepare (44100.0, 256);
    // Input gain and limiter make the processed path differ from the input; bypass set after
    // prepare makes its fade run in the first blocks.
    rig.set (ids::bypassOn, 1.0f);

    for (int block = 0; block < 20; ++block)
    {
        const auto start = block * 256;
        juce::AudioBuffer<float> buffer (2, 256);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, testSignal (c, start + i, 44100.0, 0.9f));

        const auto input = buffer;
        rig.process (buffer);

        // With 256-sample blocks, blocks 0 to 5 (starting at 0 to 1280) lie inside the fade and
        // are skipped; block 6, starting at 1536, is the first compared.
        if (start < 1322)      // the wet share fades out over 30 ms
            continue;

        // memcmp demands identical bits, not merely close values.
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), 256 * sizeof (float)), 0) << "block " << block;
    }
}

TEST (AudioEngine, MixZeroGivesTheInputExactly)
{
    EngineRig rig;
    rig.set (ids::globalMix, 0.0f);
    rig.set (ids::kirvaDrive, 10.0f);
    rig.set (ids::outputGain, 30.0f);
    // Mix 0 is set before prepare and checked from block 0, so no fade is allowed; full drive and
    // +30 dB output would show in any sample where wet signal leaked through.
    rig.prepare (48000.0, 128);

    for (int block = 0; block < 10; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 128);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
                buffer.setSample (c, i, testSignal (c, block * 128 + i, 48000.0));

        const auto input = buffer;
        rig.process (buffer);

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), 128 * sizeof (float)), 0);
    }
}

//==============================================================================
TEST (AudioEngine, SubBlockSizesFollowTheMovingRamps)
{
    // Each case changes parameters after prepare, then one 1000-sample buffer is processed and its
    // sub-block sizes recorded.
    struct Case { const char* what; std::function<void (EngineRig&)> change; std::vector<int> expected; };

    // While a ramp moves the buffer is cut into 32-sample sub-blocks: 31 of them make 992, and a
    // last one of 8 completes the 1000.
    std::vector<int> moving (31, 32);
    moving.push_back (8);

    // Steady settings give 128-sample sub-blocks: seven make 896 and one of 104 completes 1000.
    // Output gain, drive, mode switch and polarity keep that steady pattern even when changed.
    const std::vector<Case> cases {
        { "steady",                  [] (EngineRig&) {},                                         { 128, 128, 128, 128, 128, 128, 128, 104 } },
        { "mix moves",               [] (EngineRig& r) { r.set (ids::globalMix, 50.0f); },        moving },
        { "bypass moves",            [] (EngineRig& r) { r.set (ids::bypassOn, 1.0f); },          moving },
        { "placement moves",         [] (EngineRig& r) { r.set (ids::filterButton, 1.0f); },      moving },
        { "limiter moves",           [] (EngineRig& r) { r.set (ids::limiterButton, 2.0f); },     moving },
        { "channel mode moves",      [] (EngineRig& r) { r.set (ids::channelMode, 1.0f); },       moving },
        { "delay moves",             [] (EngineRig& r) { r.set (ids::msDelayForPhase, 1.0f); },   moving },
        { "high-pass moves",         [] (EngineRig& r) { r.set (ids::hpfHz, 300.0f); },           moving },
        { "gains do not count",      [] (EngineRig& r) { r.set (ids::outputGain, 6.0f); r.set (ids::kirvaDrive, 9.0f); r.set (ids::kirvaSwitch, 1.0f); r.set (ids::wetPolarity, 1.0f); },
                                                                                                  { 128, 128, 128, 128, 128, 128, 128, 104 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineRig rig;
        rig.prepare (44100.0, 1000);

        std::vector<int> sizes;
        rig.access.recordSubBlockSizes (&sizes);

        // Applied after prepare, so any ramp it starts falls inside the recorded buffer.
        c.change (rig);
        juce::AudioBuffer<float> buffer (2, 1000);
        buffer.clear();
        rig.process (buffer);

        EXPECT_EQ (sizes, c.expected);
    }
}

TEST (AudioEngine, SubBlocksNeverExceedThePreparedBlockSize)
{
    EngineRig rig;
    rig.prepare (44100.0, 20);

    std::vector<int> sizes;
    rig.access.recordSubBlockSizes (&sizes);

    juce::AudioBuffer<float> buffer (2, 50);     // a host that sends more than it announced
    buffer.clear();
    rig.process (buffer);

    // 50 samples with a prepared size of 20 split as 20, 20 and the remaining 10.
    EXPECT_EQ (sizes, (std::vector<int> { 20, 20, 10 }));
}

TEST (AudioEngine, MonoDualMonoLetsTheChannelModeRampSettle)
{
    EngineRig rig;
    rig.set (ids::channelMode, 1.0f);
    rig.set (ids::limiterButton, 1.0f);
    // One channel, with dual-mono channel mode and the limiter set before prepare.
    rig.prepare (44100.0, 512, 1);

    std::vector<int> sizes;
    rig.access.recordSubBlockSizes (&sizes);

    for (int block = 0; block < 10; ++block)
    {
        juce::AudioBuffer<float> buffer (1, 512);
        buffer.clear();
        // Cleared for every block, so only the tenth block's sizes are checked.
        sizes.clear();
        rig.process (buffer);
    }

    // Four sub-blocks of 128 fill the 512 samples, the steady pattern: the channel-mode ramp has
    // settled by the tenth block even with a single channel.
    EXPECT_EQ (sizes, (std::vector<int> { 128, 128, 128, 128 }));
}

//==============================================================================
TEST (AudioEngine, PhaseDelayOfSixMillisecondsIs264Point6Samples)
{
    // The delay sits after everything non-linear, so the delayed output is the undelayed one
    // shifted by 264.6 samples with linear interpolation.
    auto run = [] (float delayMs)
    {
        EngineRig rig;
        rig.set (ids::msDelayForPhase, delayMs);
        rig.prepare (44100.0, 256);

        std::vector<float> out;

        for (int block = 0; block < 16; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 256);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, testSignal (c, block * 256 + i, 44100.0));

            rig.process (buffer);
            // Collects channel 0 of 16 blocks of 256, 4096 samples in all.
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
        }

        return out;
    };

    const auto plain = run (0.0f);
    // 6 ms at 44100 Hz is 264.6 samples: whole part 264, fraction 0.6, which gives the 0.4 and 0.6
    // weights checked below.
    const auto delayed = run (6.0f);

    // Nothing has passed the delay yet, so the first 264 delayed samples are exactly zero.
    for (int i = 0; i < 264; ++i)
        ASSERT_EQ (delayed[(size_t) i], 0.0f);

    // Compared once the polarity gain after the delay has faded in for both.
    for (size_t i = 1700; i < plain.size(); ++i)
        ASSERT_NEAR (delayed[i], 0.4f * plain[i - 264] + 0.6f * plain[i - 265], 1.0e-5f) << i;
}

TEST (AudioEngine, NonFiniteInputInEveryLanePositionBecomesZero)
{
    // A quiet NaN and both infinities, each tried at every position and channel below.
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };

    // The two processors see the same input except for the bad sample, which must become 0.
    EngineRig withBad, withZero;
    withBad.prepare (44100.0, 64);
    // Two rigs prepared alike and fed the same stream; they differ only in the one bad sample
    // against its zero.
    withZero.prepare (44100.0, 64);
    long long start = 0;

    // 3 values times 17 positions times 2 channels gives 102 blocks of 64; start carries the
    // signal on from block to block.
    for (const auto value : bad)
        for (int position = 0; position < 17; ++position)
            for (int channel = 0; channel < 2; ++channel)
            {
                SCOPED_TRACE (juce::String (value) + " at " + juce::String (position) + " on channel " + juce::String (channel));

                juce::AudioBuffer<float> a (2, 64), b (2, 64);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 64; ++i)
                        a.setSample (c, i, testSignal (c, start + i, 44100.0));

                start += 64;
                b.makeCopyOf (a);
                a.setSample (channel, position, value);
                b.setSample (channel, position, 0.0f);

                withBad.process (a);
                withZero.process (b);

                // Outputs must agree bit for bit, so the bad sample acted exactly like a zero.
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), 64 * sizeof (float)), 0);

                // The input meter must also ignore the bad sample.
                ASSERT_EQ (withBad.access.inputLevel(), withZero.access.inputLevel());
            }
}

TEST (AudioEngine, RecoversWhenTheWetPathOverflows)
{
    struct Case { const char* what; float mix; bool bypass; };

    // The overflow is tried with the wet signal heard, with mix at 0, and with bypass on.
    for (const auto& c : { Case { "processed", 100.0f, false }, Case { "mix 0", 0.0f, false }, Case { "bypassed", 100.0f, true } })
    {
        SCOPED_TRACE (c.what);
        EngineRig rig;
        rig.set (ids::inputGain, 30.0f);
        rig.set (ids::kirvaSwitch, 1.0f);
        // Input gain of 30 dB with drive 0 on the processed path, set before prepare.
        rig.set (ids::kirvaDrive, 0.0f);
        rig.set (ids::globalMix, c.mix);
        rig.set (ids::bypassOn, c.bypass ? 1.0f : 0.0f);
        rig.prepare (44100.0, 256);

        // 10 blocks of 256 make 2560 samples, past the 1322-sample fade.
        for (int block = 0; block < 10; ++block)      // let the gains arrive
        {
            juce::AudioBuffer<float> quiet (2, 256);
            quiet.clear();
            rig.process (quiet);
        }

        juce::AudioBuffer<float> huge (2, 256);

        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                huge.setSample (ch, i, (i % 2 == 0 ? 1.0e38f : -1.0e38f));

        const auto input = huge;
        rig.process (huge);

        // The overflowing block gives the dry input; nothing non-finite leaves the plug-in.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (huge.getSample (ch, i), input.getSample (ch, i));

        // The next ordinary block is processed again, from a clean state.
        juce::AudioBuffer<float> normal (2, 256);

        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                normal.setSample (ch, i, testSignal (ch, i, 44100.0, 0.01f));

        const auto normalInput = normal;
        rig.process (normal);

        auto differs = false;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
            {
                ASSERT_TRUE (std::isfinite (normal.getSample (ch, i)));
                differs = differs || ! exactlyEqual (normal.getSample (ch, i), normalInput.getSample (ch, i));
            }

        // Output differs from input only when wet signal reaches it, mix above 0 and not bypassed;
        // in the other two cases it equals the input exactly.
        EXPECT_EQ (differs, c.mix > 0.0f && ! c.bypass);
    }
}

//==============================================================================
TEST (AudioEngine, PassesThroughWhileAStateIsApplied)
{
    EngineRig rig;
    rig.set (ids::inputGain, -6.0f);
    rig.prepare (44100.0, 128);
    // Loading state is switched on after prepare and stays on for the processed block.
    rig.access.setLoadingState (true);

    juce::AudioBuffer<float> buffer (2, 128);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (i * 0.1));

    buffer.setSample (1, 5, std::numeric_limits<float>::quiet_NaN());
    auto expected = buffer;
    // The NaN sits on channel 1 at sample 5; the expected output is the input with that sample
    // zeroed.
    expected.setSample (1, 5, 0.0f);

    std::vector<int> sizes;
    rig.access.recordSubBlockSizes (&sizes);
    rig.process (buffer);

    for (int c = 0; c < 2; ++c)
        ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), expected.getReadPointer (c), 128 * sizeof (float)), 0);

    // No sub-blocks are recorded, as nothing goes through the processing path while loading.
    EXPECT_TRUE (sizes.empty());
    EXPECT_NEAR (rig.access.outputLevel(), expected.getMagnitude (0, 128), 1.0e-6f);
    // The meters still run: output level is the cleaned block's peak, and input level is that peak
    // scaled by -6 dB, about 0.501.
    EXPECT_NEAR (rig.access.inputLevel(), expected.getMagnitude (0, 128) * juce::Decibels::decibelsToGain (-6.0f), 1.0e-6f);
    // The loading block also wakes the meters.
    EXPECT_TRUE (rig.access.metersActive());
}

TEST (AudioEngine, MetersFollowTheBlockPeaks)
{
    EngineRig rig;
    rig.set (ids::inputGain, 6.0f);
    // Bypass set before prepare makes the output meter see the input unchanged.
    rig.set (ids::bypassOn, 1.0f);
    rig.prepare (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    fillWithSine (buffer, 44100.0, 1000.0, 0.5f);
    // Peak read before processing, which overwrites the buffer.
    const auto peak = buffer.getMagnitude (0, 512);
    rig.process (buffer);

    // The input meter weighs the input peak with the gain read in this block.
    const auto gain = juce::Decibels::decibelsToGain (6.0f);
    EXPECT_NEAR (rig.access.inputLevel(), peak * gain, 1.0e-6f);
    EXPECT_NEAR (rig.access.outputLevel(), peak, 1.0e-6f);
    // The meter position stored for the display comes from the same output peak.
    EXPECT_NEAR (rig.processor->outputMeterPosition.load(), kirva::meterPositionFromLevel (peak), 1.0e-6f);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    rig.process (silence);

    // After a silent 512-sample block the output level decays by exp(-512 / 44100 / 0.1), a 0.1 s
    // time constant, leaving about 0.890 of the peak.
    EXPECT_NEAR (rig.access.outputLevel(), peak * std::exp (-512.0 / 44100.0 / 0.1), 1.0e-6f);
}

TEST (AudioEngine, MeterActivityWakesTheTimerOnce)
{
    EngineRig rig;
    rig.prepare (44100.0, 256);
    // Waits until any pending refresh has been handled, so later checks see only what processing
    // asks for.
    ASSERT_TRUE (pumpMessagesUntil ([&rig] { return ! rig.access.isMeterRefreshPending(); }));
    EXPECT_FALSE (rig.access.metersActive());

    juce::AudioBuffer<float> buffer (2, 256);
    fillWithSine (buffer, 44100.0, 440.0, 0.25f);
    rig.process (buffer);

    // The first loud block wakes the timer ...
    EXPECT_TRUE (rig.access.metersActive());
    EXPECT_TRUE (rig.access.isMeterRefreshPending());
    // Pumps messages until the timer runs at the meter rate, which also clears the pending
    // request.
    ASSERT_TRUE (pumpMessagesUntil ([&rig] { return rig.access.timerRateHz() == ProcessorTestAccess::meterRateHz; }));
    ASSERT_FALSE (rig.access.isMeterRefreshPending());

    // ... and the blocks that follow while the meters are active never ask again.
    for (int block = 1; block < 20; ++block)
    {
        // Continues the sine from block * 256, so each block stays loud with no jump.
        fillWithSine (buffer, 44100.0, 440.0, 0.25f, block * 256);
        rig.process (buffer);
        ASSERT_FALSE (rig.access.isMeterRefreshPending()) << "block " << block;
    }

    EXPECT_TRUE (rig.access.metersActive());
}

TEST (AudioEngine, BlocksWithoutSamplesOrChannelsStillStampTheTime)
{
    EngineRig rig;
    // The clock starts at 5000 ms; after advancing 100 ms the stamp read below is 5.1 seconds.
    ManualProcessorClock clock (5000.0);
    rig.prepare (44100.0, 256);
    clock.advanceMilliseconds (100.0);

    // Two channels but zero samples; the stamp must still be taken.
    juce::AudioBuffer<float> empty (2, 0);
    rig.process (empty);

    EXPECT_DOUBLE_EQ (rig.access.lastAudioCallbackSeconds(), 5.1);
}

//==============================================================================
TEST (AudioEngineFunctions, LowPassCutoffAtPrepare)
{
    struct Case { float value; double rate; float expected; };

    const Case cases[] {
        { 20001.0f, 44100.0, 20000.0f },     // off
        { 20000.4f, 44100.0, 20000.0f },
        { 20000.5f, 44100.0, 20000.0f },     // rounds to 20001: off
        { 1000.5f,  44100.0, 1001.0f },      // halves away from zero
        { 3.0f,     44100.0, 10.0f },
        { 20000.0f, 8000.0,  3920.0f },      // never above 0.49 x the rate
        { 20000.0f, 7999.0,  20000.0f },     // below 8000 Hz the rate counts as 44100
        { 5000.0f,  std::numeric_limits<double>::quiet_NaN(), 5000.0f },
    };

    // Each case gives the cutoff applied at prepare for a control value and a rate; a NaN rate
    // leaves 5000 untouched.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (engineLpfCutoff (c.value, c.rate), c.expected) << c.value << " at " << c.rate;
}

TEST (AudioEngineFunctions, SampleRateRule)
{
    EXPECT_EQ (engineSampleRate (8000.0), 8000.0);
    // Rates below 8000, zero and infinity all fall back to 44100; 8000 itself and higher finite
    // rates pass unchanged.
    EXPECT_EQ (engineSampleRate (7999.9), 44100.0);
    EXPECT_EQ (engineSampleRate (0.0), 44100.0);
    EXPECT_EQ (engineSampleRate (std::numeric_limits<double>::infinity()), 44100.0);
    EXPECT_EQ (engineSampleRate (96000.0), 96000.0);
}

TEST (AudioEngineFunctions, FinitePeakSeesEveryNonFiniteSample)
{
    // The NaN moves over 19 positions, on channel 0 for even positions and channel 1 for odd ones.
    for (int position = 0; position < 19; ++position)
    {
        juce::AudioBuffer<float> buffer (2, 19);
        buffer.clear();
        // The last sample of channel 1 is the only finite non-zero value, so the peak is 0.75
        // wherever the NaN is; at position 18 the NaN lands on channel 0 and leaves it alone.
        buffer.setSample (1, 18, -0.75f);
        buffer.setSample (position % 2, position, std::numeric_limits<float>::quiet_NaN());

        auto sawNonFinite = false;
        EXPECT_FLOAT_EQ (finitePeak (buffer, 2, 19, sawNonFinite), 0.75f);
        EXPECT_TRUE (sawNonFinite) << position;

        zeroNonFiniteSamples (buffer, 2, 19);
        // sawNonFinite was true going in, so finitePeak must write false itself when no bad sample
        // is left.
        finitePeak (buffer, 2, 19, sawNonFinite);
        EXPECT_FALSE (sawNonFinite) << position;
    }
}
