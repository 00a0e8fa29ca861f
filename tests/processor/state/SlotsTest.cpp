/*
 * Exercises the processor's two parameter slots: switching, copying, resetting, pasting a state
 * with setSlotState, refusing states that cannot be applied, filter-off migration and bypass
 * handling. Dirty tracking compares live values with a per-slot baseline, and stateChangeCounter
 * rises by one for each operation that replaces the live values. Stored slot states are read
 * through the test access object and edited as XML with the shared helpers, then turned back into
 * binary for pasting. The last tests call the static tree transforms directly, without a running
 * slot.
 */
#include <gtest/gtest.h>

#include "SlotStateTestSupport.h"

using namespace kirva;
using namespace kirva::test;

namespace
{
    // Gives slot A a baseline before each test, so dirty checks in slot A compare with the values
    // a fresh processor starts with.
    struct Slots  : ProcessorFixture
    {
        void SetUp() override
        {
            ProcessorFixture::SetUp();
            processor->captureBaselineFromLiveValues (0);
        }

        juce::String names (int slot)
        {
            juce::String a, b;
            // Both names are filled in one call; any slot other than 0 yields slot B's name.
            processor->getSlotPresetNames (a, b);
            return slot == 0 ? a : b;
        }

        /** The active slot's state with one parameter's stored value replaced. */
        juce::MemoryBlock activeStateWith (const char* id, const juce::String& value)
        {
            // Reads the active slot's state, edits the value of the first PARAM with the given id,
            // and returns the binary form setSlotState accepts; the id must be present in that
            // state.
            juce::MemoryBlock state;
            EXPECT_TRUE (processor->getSlotState (processor->getActiveSlot(), state));
            auto xml = slotStateXml (state);
            findParam (*xml, id)->setAttribute ("value", value);
            return toBinary (*xml);
        }
    };
}

TEST_F (Slots, FirstSwitchCopiesTheLiveStateAndSwitchingBackRestoresIt)
{
    setPlain (*processor, ids::kirvaDrive, 7.5f);
    setPlain (*processor, ids::globalMix, 40.0f);
    // The first switch must raise the counter by exactly one, the same as any later switch.
    const auto counterBefore = processor->stateChangeCounter.load();

    processor->switchToSlotB();
    EXPECT_FALSE (processor->isStateA.load());
    EXPECT_EQ (processor->stateChangeCounter.load(), counterBefore + 1);
    EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 7.5f);     // B starts as a copy of A
    EXPECT_TRUE (processor->slotHasBaseline[1].load());
    EXPECT_FALSE (processor->isSlotDirty (1));

    // Slot A's flag is recorded rather than asserted, because only its staying unchanged while B
    // is live matters here.
    const auto dirtyA = processor->isSlotDirty (0);
    setPlain (*processor, ids::kirvaDrive, 2.0f);
    EXPECT_TRUE (processor->isSlotDirty (1));
    EXPECT_EQ (processor->isSlotDirty (0), dirtyA) << "the inactive slot does not follow changes";

    processor->switchToSlotA();
    EXPECT_TRUE (processor->isStateA.load());
    EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 7.5f);
    EXPECT_FLOAT_EQ (getPlain (*processor, ids::globalMix), 40.0f);
    // Drive 7.5 and mix 40 were set after SetUp took A's baseline, so A reads dirty once it is
    // live again.
    EXPECT_TRUE (processor->isSlotDirty (0)) << "A's values differ from the baseline taken at the start";

    processor->switchToSlotB();
    // B's drive of 2.0, captured when B was left, comes back on the second switch.
    EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 2.0f);
    EXPECT_TRUE (processor->isSlotDirty (1));
}

TEST_F (Slots, SwitchingToTheActiveSlotChangesNothing)
{
    const auto counter = processor->stateChangeCounter.load();
    setPlain (*processor, ids::kirvaDrive, 6.0f);

    processor->switchToSlotA();

    EXPECT_TRUE (processor->isStateA.load());
    EXPECT_EQ (processor->stateChangeCounter.load(), counter);
    // Both stored states stay empty, which shows that a switch to the active slot captures
    // nothing.
    EXPECT_TRUE (access.storedSlotState (0).isEmpty()) << "nothing was captured";
    EXPECT_TRUE (access.storedSlotState (1).isEmpty());
}

TEST_F (Slots, BypassIsKeptByEveryOperation)
{
    // Run once with bypass on and once with it off, so a result that merely matches one fixed
    // bypass value cannot pass.
    for (const auto bypass : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (bypass);
        setPlain (*processor, ids::bypassOn, bypass);
        const auto expected = bypass > 0.5f;

        // A pasted state that carries the opposite bypass.
        juce::MemoryBlock state;
        // The pasted state is slot A's own state with an extra bypass PARAM appended that holds
        // the opposite value.
        ASSERT_TRUE (processor->getSlotState (processor->getActiveSlot(), state));
        auto xml = slotStateXml (state);
        auto* bypassParam = xml->createNewChildElement ("PARAM");
        bypassParam->setAttribute ("id", ids::bypassOn);
        bypassParam->setAttribute ("value", expected ? 0.0 : 1.0);

        // Switch, copy, paste and reset each replace the live values, and after each one the
        // bypass must still be the one set before.
        processor->switchToSlotB();
        EXPECT_EQ (isBypassed (*processor), expected);
        processor->switchToSlotA();
        EXPECT_EQ (isBypassed (*processor), expected);
        EXPECT_TRUE (processor->copySlot (1, 0));
        EXPECT_EQ (isBypassed (*processor), expected);
        EXPECT_TRUE (processor->setSlotState (0, toBinary (*xml)));
        EXPECT_EQ (isBypassed (*processor), expected);
        EXPECT_TRUE (processor->resetSlotToDefaults (0));
        EXPECT_EQ (isBypassed (*processor), expected);

        // Saved slot states never carry the bypass.
        processor->switchToSlotB();
        // Leaving slot A stores its state; that stored state must hold no bypass entry at all.
        auto stored = slotStateXml (access.storedSlotState (0));
        EXPECT_EQ (findParam (*stored, ids::bypassOn), nullptr);
        // Returns to slot A so that the next loop pass starts from the same slot.
        processor->switchToSlotA();
    }
}

TEST_F (Slots, CopySlotClampsIndicesAndCopiesNameFlagsAndBaseline)
{
    // Copying a slot onto itself reports success and fills nothing, as B's empty stored state
    // shows.
    EXPECT_TRUE (processor->copySlot (0, 0));
    EXPECT_TRUE (access.storedSlotState (1).isEmpty());

    processor->setSlotPresetName (0, "User/Lead");
    setPlain (*processor, ids::kirvaDrive, 9.0f);
    ASSERT_TRUE (processor->isSlotDirty (0));

    // The indices are clamped to 0 and 1, so -5 and 7 copy A into B.
    EXPECT_TRUE (processor->copySlot (-5, 7));     // A to B
    EXPECT_EQ (names (1), "User/Lead");
    EXPECT_TRUE (processor->isSlotDirty (1));
    EXPECT_TRUE (processor->slotHasBaseline[1].load());

    // A copy carries the baseline as well, so the copy is dirty by the same comparison as its
    // source.
    std::vector<float> a, b;
    processor->getSlotBaseline (0, a);
    processor->getSlotBaseline (1, b);
    EXPECT_EQ (a, b);

    EXPECT_TRUE (processor->isStateA.load()) << "copying to the inactive slot does not switch";
    processor->switchToSlotB();
    EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 9.0f);
    EXPECT_TRUE (processor->isSlotDirty (1));
}

TEST_F (Slots, CopyIntoTheActiveSlotReplacesTheLiveValues)
{
    // Slot A keeps level 6 and slot B gets level -6 and a name of its own, so the copy back from A
    // below shows in both.
    setPlain (*processor, ids::kirvaLevel, 6.0f);
    processor->switchToSlotB();
    setPlain (*processor, ids::kirvaLevel, -6.0f);
    processor->setSlotPresetName (1, "User/Quiet");
    const auto counter = processor->stateChangeCounter.load();

    EXPECT_TRUE (processor->copySlot (0, 1));

    // The live level, B's name and the counter all show that a copy into the live slot replaces it
    // at once.
    EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaLevel), 6.0f);
    EXPECT_EQ (names (1), names (0));
    EXPECT_EQ (processor->stateChangeCounter.load(), counter + 1);
}

TEST_F (Slots, CopyToTheOtherSlotTakesTheLastValue)
{
    // The value reaches the tree only through the flush that the copy makes.
    setPlain (*processor, ids::outputGain, -12.5f);
    EXPECT_TRUE (processor->copyActiveSlotToOther());

    // Slot B was never live, so its stored state can have come only from the copy.
    auto copied = slotStateXml (access.storedSlotState (1));
    ASSERT_NE (copied, nullptr);
    EXPECT_FLOAT_EQ ((float) findParam (*copied, ids::outputGain)->getDoubleAttribute ("value"), -12.5f);
}

TEST_F (Slots, ResetOfTheActiveSlotGivesTheDefaults)
{
    // Bypass is turned on before the reset and must survive it, while every other parameter goes
    // back to its default.
    setPlain (*processor, ids::bypassOn, 1.0f);
    const std::pair<const char*, float> changed[] {
        { ids::inputGain, 5.0f }, { ids::kirvaDrive, 1.0f }, { ids::kirvaSwitch, 1.0f }, { ids::kirvaLevel, 3.0f },
        { ids::outputGain, -4.0f }, { ids::limiterButton, 2.0f }, { ids::channelMode, 1.0f }, { ids::hpfHz, 300.0f },
        { ids::lpfHz, 5000.0f }, { ids::filterButton, 1.0f }, { ids::wetPolarity, 1.0f }, { ids::msDelayForPhase, 2.5f },
        { ids::globalMix, 50.0f }
    };

    for (const auto& [id, value] : changed)
        setPlain (*processor, id, value);

    processor->setSlotPresetName (0, "User/Odd");
    EXPECT_TRUE (processor->resetSlotToDefaults (0));

    // The defaults include 0 Hz for the high-pass and 20001 Hz for the low-pass, which the
    // canonical filter texts show as "OFF".
    const std::pair<const char*, float> defaults[] {
        { ids::inputGain, 0.0f }, { ids::kirvaDrive, 5.0f }, { ids::kirvaSwitch, 0.0f }, { ids::kirvaLevel, 0.0f },
        { ids::outputGain, 0.0f }, { ids::limiterButton, 0.0f }, { ids::channelMode, 0.0f }, { ids::hpfHz, 0.0f },
        { ids::lpfHz, 20001.0f }, { ids::filterButton, 0.0f }, { ids::wetPolarity, 0.0f }, { ids::msDelayForPhase, 0.0f },
        { ids::globalMix, 100.0f }
    };

    for (const auto& [id, value] : defaults)
        EXPECT_FLOAT_EQ (getPlain (*processor, id), value) << id;

    EXPECT_TRUE (isBypassed (*processor));
    // The reset also renames the slot and takes a fresh baseline, so it starts clean.
    EXPECT_EQ (names (0), "Factory/Default");
    EXPECT_FALSE (processor->isSlotDirty (0));
    EXPECT_TRUE (processor->slotHasBaseline[0].load());

    // The default baseline matches the live defaults: a change away and back ends clean.
    setPlain (*processor, ids::kirvaDrive, 6.0f);
    EXPECT_TRUE (processor->isSlotDirty (0));
    setPlain (*processor, ids::kirvaDrive, 5.0f);
    EXPECT_FALSE (processor->isSlotDirty (0));
}

TEST_F (Slots, ResetOfTheInactiveSlotLeavesTheLiveValues)
{
    // Drive 8.0 is live in slot A; resetting slot B must leave it, and the counter, as they were.
    setPlain (*processor, ids::kirvaDrive, 8.0f);
    const auto counter = processor->stateChangeCounter.load();

    EXPECT_TRUE (processor->resetSlotToDefaults (1));

    EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 8.0f);
    EXPECT_EQ (processor->stateChangeCounter.load(), counter);

    processor->switchToSlotB();
    // Slot B comes up with the default drive of 5.0, and clean, which shows that the reset stored
    // both defaults and a baseline.
    EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 5.0f);
    EXPECT_FALSE (processor->isSlotDirty (1));
}

TEST_F (Slots, SlotStatesThatCannotBeAppliedAreRefused)
{
    juce::MemoryBlock state;
    // The failed read leaves state empty, and the loop below uses that empty block as a fourth
    // refused input.
    EXPECT_FALSE (processor->getSlotState (1, state)) << "a slot never filled has no state";

    juce::XmlElement otherType ("kirvaParamsV1");     // differs only in case
    otherType.createNewChildElement ("PARAM")->setAttribute ("id", ids::kirvaDrive);

    const auto wrongType = toBinary (otherType);
    // One zero byte over the size limit, refused by its size alone.
    const juce::MemoryBlock tooLarge (VelkasKirvaAudioProcessor::maximumSlotStateBytes + 1, true);
    const juce::MemoryBlock notXml ("garbage", 7);

    // Each input is refused for the live slot and for the idle slot; the live drive and slot B's
    // stored state show that nothing was applied or stored.
    for (const auto* block : std::initializer_list<const juce::MemoryBlock*> { &wrongType, &tooLarge, &notXml, &state })
    {
        setPlain (*processor, ids::kirvaDrive, 3.0f);
        EXPECT_FALSE (processor->setSlotState (0, *block));
        EXPECT_FALSE (processor->setSlotState (1, *block));
        EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 3.0f);
        EXPECT_TRUE (access.storedSlotState (1).isEmpty());
    }
}

TEST_F (Slots, PastingAnOldStateMigratesItsFilterValuesWhenApplied)
{
    // An old state is made by removing the migration marker and setting the filters to the values
    // older states used for off.
    juce::MemoryBlock state;
    ASSERT_TRUE (processor->getSlotState (0, state));
    auto xml = slotStateXml (state);
    xml->removeAttribute ("filterOffSentinelsVersion");
    findParam (*xml, ids::hpfHz)->setAttribute ("value", 10.0);
    findParam (*xml, ids::lpfHz)->setAttribute ("value", 20000.0);
    const auto oldState = toBinary (*xml);

    // Stored in the inactive slot it keeps its old values ...
    ASSERT_TRUE (processor->setSlotState (1, oldState));
    // Stored in the idle slot, the state keeps its text "10.0" and gains no marker, since
    // migration runs only when a state is applied.
    auto stored = slotStateXml (access.storedSlotState (1));
    EXPECT_EQ (paramValueText (*stored, ids::hpfHz), juce::String ("10.0"));
    EXPECT_FALSE (stored->hasAttribute ("filterOffSentinelsVersion"));

    // ... and is migrated when it becomes live: by a switch and by a paste into the active slot.
    // (The live tree gains the marker only through the migration.)
    processor->switchToSlotB();
    EXPECT_TRUE (processor->parameters.state.hasProperty ("filterOffSentinelsVersion"));

    // The marker is removed first, so that its return below can come only from the paste.
    processor->parameters.state.removeProperty ("filterOffSentinelsVersion", nullptr);
    ASSERT_TRUE (processor->setSlotState (1, oldState));
    EXPECT_TRUE (processor->parameters.state.hasProperty ("filterOffSentinelsVersion"));
    // The migration turns the old 10 Hz into 0 and the old 20000 Hz into 20001, the current off
    // values.
    EXPECT_EQ (getPlain (*processor, ids::hpfHz), 0.0f);
    EXPECT_EQ (getPlain (*processor, ids::lpfHz), 20001.0f);
}

TEST_F (Slots, PasteIntoTheActiveSlotAppliesAndKeepsNameAndBaseline)
{
    // The slot's name and baseline are set before the paste, so their survival can be checked.
    processor->setSlotPresetName (0, "User/Mine");
    const auto pasted = activeStateWith (ids::kirvaDrive, "2.5");
    const auto counter = processor->stateChangeCounter.load();

    EXPECT_TRUE (processor->setSlotState (0, pasted));

    EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 2.5f);
    // The paste applies only the parameters: the counter rises once, while the slot keeps its name
    // and baseline.
    EXPECT_EQ (processor->stateChangeCounter.load(), counter + 1);
    EXPECT_EQ (names (0), "User/Mine");
    EXPECT_TRUE (processor->slotHasBaseline[0].load());
}

TEST_F (Slots, PresetLoadCallbacksHoldTrackingOffAndTakeABaseline)
{
    ManualProcessorClock clock;

    // The preset store's hold-off before a load: changes then are not tracked.
    processor->suppressTrackingFor (60);
    // The change comes within the hold-off set just before it, so slot A stays clean.
    setPlain (*processor, ids::kirvaDrive, 1.0f);
    EXPECT_FALSE (processor->isSlotDirty (0));

    const auto counter = processor->stateChangeCounter.load();
    // The name is trimmed of its spaces, the hold-off deadline is cleared to 0 and the counter is
    // left alone.
    processor->markSlotPresetLoaded (0, "  User/Loaded ");
    EXPECT_EQ (names (0), "User/Loaded");
    EXPECT_FALSE (processor->isSlotDirty (0));
    EXPECT_EQ (access.trackingHoldOffDeadline(), 0);
    EXPECT_EQ (processor->stateChangeCounter.load(), counter);

    // With the hold-off cleared, the next change is tracked again.
    setPlain (*processor, ids::kirvaDrive, 2.0f);
    EXPECT_TRUE (processor->isSlotDirty (0));
}

TEST (SlotStateTransforms, MigrationRewritesOldFilterOffValuesWithinItsTolerance)
{
    struct Case { const char* id; double value; double expected; };

    // Only a high-pass near 10 and a low-pass near 20000 are rewritten, within about 5e-5: for
    // example 10.00005 becomes 0, but 10.0002 and 19999.9998 stay as they are. Other ids, and each
    // filter's other end, are left alone.
    const Case cases[] {
        { ids::hpfHz, 10.0,         0.0 },
        { ids::hpfHz, 10.00005,     0.0 },
        { ids::hpfHz, 9.99995,      0.0 },
        { ids::hpfHz, 10.0002,      10.0002 },
        { ids::hpfHz, 20000.0,      20000.0 },
        { ids::lpfHz, 20000.0,      20001.0 },
        { ids::lpfHz, 20000.00005,  20001.0 },
        { ids::lpfHz, 19999.9998,   19999.9998 },
        { ids::lpfHz, 10.0,         10.0 },
        { ids::kirvaDrive, 10.0,    10.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value, 5));

        juce::ValueTree tree ("KIRVAParamsV1");
        juce::ValueTree group ("GROUP");     // PARAM nodes are found at any depth
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", c.id, nullptr).setProperty ("value", c.value, nullptr);
        group.appendChild (param, nullptr);
        tree.appendChild (group, nullptr);

        VelkasKirvaAudioProcessor::migrateFilterOffSentinels (tree);
        EXPECT_NEAR ((double) param.getProperty ("value"), c.expected, 1.0e-9);
        // Whether or not it rewrote a value, the migration leaves the marker set to 1.
        EXPECT_EQ ((int) tree.getProperty ("filterOffSentinelsVersion"), 1);

        // A tree that carries the marker is left as it is.
        param.setProperty ("value", c.value, nullptr);
        // The same value is written back and migrated again; with the marker present it must stay
        // unchanged.
        VelkasKirvaAudioProcessor::migrateFilterOffSentinels (tree);
        EXPECT_EQ ((double) param.getProperty ("value"), c.value);
    }
}

TEST (SlotStateTransforms, StripAndKeepBypass)
{
    juce::ValueTree live ("KIRVAParamsV1");
    live.appendChild (juce::ValueTree ("PARAM", { { "id", ids::bypassOn }, { "value", 1.0 } }), nullptr);

    juce::ValueTree incoming ("KIRVAParamsV1", { { "isStateA", 1 }, { "presetName", "x" }, { "keep", 2 } });
    incoming.appendChild (juce::ValueTree ("PARAM", { { "id", ids::bypassOn }, { "value", 0.0 } }), nullptr);
    incoming.appendChild (juce::ValueTree ("PARAM", { { "id", ids::kirvaDrive }, { "value", 3.0 } }), nullptr);
    incoming.appendChild (juce::ValueTree ("PARAM", { { "id", ids::bypassOn }, { "value", 0.0 } }), nullptr);

    auto stripped = incoming.createCopy();
    // Stripping removes the slot-selection and preset-name properties and both bypass entries, but
    // keeps other properties and the drive entry.
    VelkasKirvaAudioProcessor::stripNonSlotData (stripped);
    EXPECT_FALSE (stripped.hasProperty ("isStateA"));
    EXPECT_FALSE (stripped.hasProperty ("presetName"));
    EXPECT_TRUE (stripped.hasProperty ("keep"));
    EXPECT_EQ (stripped.getNumChildren(), 1);

    // The live bypass of 1.0 takes the place of both incoming bypass entries, so three children
    // become two, with the bypass last.
    EXPECT_TRUE (VelkasKirvaAudioProcessor::keepCurrentBypass (live, incoming, ids::bypassOn));
    ASSERT_EQ (incoming.getNumChildren(), 2);
    EXPECT_EQ (incoming.getChild (1).getProperty ("id").toString(), ids::bypassOn);
    EXPECT_EQ ((double) incoming.getChild (1).getProperty ("value"), 1.0);

    // With no bypass in the live tree, the call returns false and still removes the incoming
    // bypass, leaving one child.
    EXPECT_FALSE (VelkasKirvaAudioProcessor::keepCurrentBypass (juce::ValueTree ("KIRVAParamsV1"), incoming, ids::bypassOn));
    EXPECT_EQ (incoming.getNumChildren(), 1);
}
