/*
 * Checks how the processor decides whether a slot has drifted from its baseline. After
 * captureBaselineFromLiveValues, each parameter change made through setPlain is compared with the
 * stored baseline, and isSlotDirty reports the result. The DirtyTracking fixture starts every test
 * with slot 0 clean. The hold-off tests drive a ManualProcessorClock so that changes land before
 * or after the deadline set by suppressTrackingFor. The last tests cover how slot names are
 * trimmed and how setSlotPresetAndBaseline limits and pads baseline values.
 */
#include <gtest/gtest.h>

#include "SlotStateTestSupport.h"

using namespace kirva;
using namespace kirva::test;

namespace
{
    /** A processor whose active slot A has just taken its baseline from the live values. */
    struct DirtyTracking  : ProcessorFixture
    {
        // Capturing here makes slot 0 clean, so each test starts from a known flag; the assert
        // stops a test whose starting point already failed.
        void SetUp() override
        {
            ProcessorFixture::SetUp();
            processor->captureBaselineFromLiveValues (0);
            ASSERT_FALSE (processor->isSlotDirty (0));
        }
    };
}

TEST_F (DirtyTracking, ChangesAreComparedByTheirCanonicalTexts)
{
    // Each case stores the baseline value, captures it and moves to the live value; the flag
    // follows the texts, not the raw floats.
    struct Case { const char* id; float baseline, live; bool dirty; };

    // Worked cases: globalMix 99.6 and 100 both read as 100, so clean, while 99.4 drops to 99 and
    // is dirty; 2.5 rounds to 2 like its baseline, but 2.51 rounds to 3. hpfHz 0 and 5 both read
    // as off, while 11 does not; lpfHz 20001 and 19999 differ.
    const Case cases[] {
        { ids::globalMix,       100.0f, 99.6f,  false },    // still 100 %
        { ids::globalMix,       100.0f, 99.4f,  true },
        { ids::globalMix,       2.0f,   2.5f,   false },    // halves go to the even neighbour
        { ids::globalMix,       2.0f,   2.51f,  true },
        { ids::inputGain,       0.0f,   0.01f,  true },     // any step of 0.01 dB
        { ids::kirvaDrive,      5.0f,   5.004f, false },
        { ids::msDelayForPhase, 0.0f,   0.01f,  true },
        { ids::hpfHz,           0.0f,   5.0f,   false },    // still off
        { ids::hpfHz,           0.0f,   11.0f,  true },
        { ids::hpfHz,           120.0f, 120.4f, false },
        { ids::lpfHz,           20001.0f, 19999.0f, true },
        { ids::kirvaSwitch,     0.0f,   1.0f,   true },
    };

    for (const auto& c : cases)
    {
        // The trace names the parameter and both values, so a failing case can be found within the
        // loop.
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.baseline) + " -> " + juce::String (c.live));

        setPlain (*processor, c.id, c.baseline);
        // Capturing again for each case keeps a previous case's values from leaking into this one.
        processor->captureBaselineFromLiveValues (0);
        setPlain (*processor, c.id, c.live);
        EXPECT_EQ (processor->isSlotDirty (0), c.dirty);

        // Back to the baseline value: clean again.
        setPlain (*processor, c.id, c.baseline);
        // Returning to the baseline must clear the flag, so dirty is recomputed from values each
        // time rather than latched.
        EXPECT_FALSE (processor->isSlotDirty (0));
    }
}

TEST_F (DirtyTracking, BypassNeverMarksASlotDirty)
{
    // bypassOn is left out of the comparison: switching it either way keeps slot 0 clean.
    setPlain (*processor, ids::bypassOn, 1.0f);
    EXPECT_FALSE (processor->isSlotDirty (0));
    setPlain (*processor, ids::bypassOn, 0.0f);
    EXPECT_FALSE (processor->isSlotDirty (0));
}

TEST_F (DirtyTracking, ASlotWithoutBaselineNeverBecomesDirty)
{
    // Asks for a dirty slot 0 while passing no baseline values.
    processor->setSlotPresetAndBaseline (0, "User/X", true, false, {});
    EXPECT_FALSE (processor->isSlotDirty (0));     // dirty without a baseline is refused

    // With nothing to compare against, even a large change keeps the slot clean and does not
    // create a baseline.
    setPlain (*processor, ids::kirvaDrive, 9.0f);
    EXPECT_FALSE (processor->isSlotDirty (0));
    EXPECT_FALSE (processor->slotHasBaseline[0].load());
}

TEST_F (DirtyTracking, ChangesWithinAHoldOffAreIgnored)
{
    // The test advances this clock to reach a hold-off deadline instead of waiting in real time.
    ManualProcessorClock clock;

    processor->suppressTrackingFor (60);
    // At 59 ms of a 60 ms hold-off the change is still inside the window and is ignored.
    clock.advanceMilliseconds (59);
    setPlain (*processor, ids::kirvaDrive, 9.0f);
    EXPECT_FALSE (processor->isSlotDirty (0));

    // Two more milliseconds put the clock at 61 ms, past the deadline, so this change is tracked
    // and the expired deadline is reset to 0.
    clock.advanceMilliseconds (2);
    setPlain (*processor, ids::kirvaDrive, 8.0f);
    EXPECT_TRUE (processor->isSlotDirty (0));
    EXPECT_EQ (access.trackingHoldOffDeadline(), 0) << "a deadline that has passed is cleared";
}

TEST_F (DirtyTracking, ALaterHoldOffIsNeverShortened)
{
    // Starting at 5000 ms gives the deadline 5000 + 60 = 5060 checked below.
    ManualProcessorClock clock (5000.0);

    // suppressTrackingFor returns the deadline in force before the call, here 0 since none was
    // set.
    EXPECT_EQ (processor->suppressTrackingFor (60), 0);
    const auto deadline = access.trackingHoldOffDeadline();
    EXPECT_EQ (deadline, 5060);

    // A 20 ms request would end at 5020, before 5060, so the later deadline stays and is what the
    // call returns.
    EXPECT_EQ (processor->suppressTrackingFor (20), deadline);
    EXPECT_EQ (access.trackingHoldOffDeadline(), deadline);
    EXPECT_TRUE (processor->isTrackingSuppressed (deadline));

    // A hold-off of 0 ms holds nothing off.
    access.setTrackingHoldOffDeadline (0);
    // With the deadline cleared by hand, a 0 ms request leaves no running hold-off, so the next
    // change marks the slot dirty at once.
    processor->suppressTrackingFor (0);
    EXPECT_FALSE (processor->isTrackingSuppressed (access.trackingHoldOffDeadline()));
    setPlain (*processor, ids::kirvaDrive, 9.0f);
    EXPECT_TRUE (processor->isSlotDirty (0));
}

TEST_F (DirtyTracking, AStaleHoldOffDoesNotSilenceTrackingWeeksLater)
{
    // A hold-off left to run out (a failed preset load) and then nothing touched for longer
    // than half the 32-bit millisecond counter's range.
    ManualProcessorClock clock (1000.0);
    processor->suppressTrackingFor (60);

    // 25 days is 2,160,000,000 ms, more than half the 32-bit range (2,147,483,648 ms), so the
    // expired deadline must not be read as lying in the future.
    clock.advanceMilliseconds (25.0 * 24.0 * 3600.0 * 1000.0);
    setPlain (*processor, ids::kirvaDrive, 9.0f);
    EXPECT_TRUE (processor->isSlotDirty (0));

    // And once more past a full wrap of the 32-bit counter.
    processor->captureBaselineFromLiveValues (0);
    processor->suppressTrackingFor (60);
    // 4294967296 ms is exactly 2^32, so a 32-bit counter reads just 30 ms past the new hold-off's
    // start, inside its 60 ms; the change must still be tracked.
    clock.advanceMilliseconds (4294967296.0 + 30.0);
    setPlain (*processor, ids::kirvaDrive, 8.0f);
    EXPECT_TRUE (processor->isSlotDirty (0));
}

TEST_F (DirtyTracking, TakingABaselineLeavesNoHoldOffBehind)
{
    ManualProcessorClock clock;
    processor->suppressTrackingFor (1000);
    // The 1000 ms hold-off is still running here; taking the baseline clears it, so the change
    // right after counts without advancing the clock.
    processor->captureBaselineFromLiveValues (0);

    setPlain (*processor, ids::kirvaLevel, 3.0f);
    EXPECT_TRUE (processor->isSlotDirty (0));
}

TEST_F (DirtyTracking, OnlyTheActiveSlotFollowsChanges)
{
    // Slot 1 gets a clean baseline of thirteen 0.5 values while slot 0 stays active.
    processor->setSlotPresetAndBaseline (1, "User/B", false, true, std::vector<float> (13, 0.5f));
    setPlain (*processor, ids::kirvaDrive, 9.0f);

    // Only the active slot compares live changes; slot 1 keeps the flag it was given.
    EXPECT_TRUE (processor->isSlotDirty (0));
    EXPECT_FALSE (processor->isSlotDirty (1));
}

TEST_F (DirtyTracking, FlagChangesNotifyTheEditor)
{
    struct Counter  : juce::ChangeListener
    {
        // Counts each change broadcast delivered while messages are pumped.
        void changeListenerCallback (juce::ChangeBroadcaster*) override     { ++count; }
        int count = 0;
    } counter;

    // Pumping first lets broadcasts still pending from setup run before the counter is attached.
    pumpMessagesFor (20);
    processor->addChangeListener (&counter);

    setPlain (*processor, ids::kirvaDrive, 9.0f);
    // Going from clean to dirty flips the flag once and must arrive as exactly one callback.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.count == 1; }));

    // A change that keeps the flag as it is sends nothing.
    setPlain (*processor, ids::kirvaDrive, 8.0f);
    // 50 ms of pumping gives any stray broadcast time to arrive before the count is checked.
    pumpMessagesFor (50);
    EXPECT_EQ (counter.count, 1);

    // Removing the listener before the local counter goes out of scope keeps the processor from
    // calling a destroyed object.
    processor->removeChangeListener (&counter);
}

//==============================================================================
TEST_F (ProcessorFixture, SlotNamesAreTrimmedAndNeverBlank)
{
    struct Case { const char* given; const char* stored; };

    // Surrounding whitespace is trimmed, and a name that is empty after trimming is stored as
    // Factory/Default.
    const Case cases[] {
        { "  User/Crunch \t", "User/Crunch" },
        { "   ",             "Factory/Default" },
        { "",                "Factory/Default" },
        { "Factory/Warm",    "Factory/Warm" },
    };

    for (const auto& c : cases)
    {
        processor->setSlotPresetName (1, c.given);
        juce::String a, b;
        processor->getSlotPresetNames (a, b);
        EXPECT_EQ (b, c.stored) << "given '" << c.given << "'";
    }

    // Both slots are set at once under the same trimming and default rules.
    processor->setSlotPresetNames (" A ", "");
    juce::String a, b;
    processor->getSlotPresetNames (a, b);
    EXPECT_EQ (a, "A");
    EXPECT_EQ (b, "Factory/Default");

    // An implausibly long name (only crafted states carry one) is not kept.
    processor->setSlotPresetName (7, "User/" + juce::String::repeatedString ("x", 2000));
    processor->getSlotPresetNames (a, b);
    EXPECT_EQ (b, "Factory/Default");
}

TEST_F (ProcessorFixture, BaselinesAreStoredLimitedAndPadded)
{
    // Slot -3 is clamped to slot 0; values are limited to 0..1 (-1 gives 0, 2 gives 1), NaN
    // becomes 0, and the nine missing entries of the thirteen are padded with 0.
    processor->setSlotPresetAndBaseline (-3, "User/X", true, true, { 0.25f, -1.0f, 2.0f, std::nanf ("") });

    std::vector<float> baseline;
    processor->getSlotBaseline (0, baseline);
    ASSERT_EQ (baseline.size(), 13u);
    EXPECT_EQ (baseline[0], 0.25f);
    EXPECT_EQ (baseline[1], 0.0f);
    EXPECT_EQ (baseline[2], 1.0f);
    EXPECT_EQ (baseline[3], 0.0f);
    EXPECT_EQ (baseline[12], 0.0f);
    EXPECT_TRUE (processor->isSlotDirty (0));
    EXPECT_TRUE (processor->slotHasBaseline[0].load());
}
