#include <gtest/gtest.h>

#include "JuceCompat.h"
#include "SlotStateTestSupport.h"

#include <atomic>
#include <thread>
#include <utility>

using namespace kirva;
using namespace kirva::test;

namespace
{
    /** The level stored in one slot-state text of a saved host state; NaN when it has none. */
    float storedLevel (const juce::XmlElement& hostState, const char* tag)
    {
        juce::MemoryBlock slotState;

        if (auto* child = hostState.getChildByName (tag))
            slotState.fromBase64Encoding (child->getAllSubText());

        if (auto xml = slotStateXml (slotState))
            if (auto* param = findParam (*xml, ids::kirvaLevel))
                return (float) param->getDoubleAttribute ("value");

        return std::nanf ("");
    }
}

// Host automation on one thread, A/B switches on the message thread and host saves on a third:
// every save holds both slots, each with its own values, and nothing races (run under
// ThreadSanitizer).
TEST (ThreadingSlots, AutomationSwitchesAndSavesRunTogether)
{
    TemporaryHome home;
    auto processor = std::make_unique<VelkasKirvaAudioProcessor>();
    pumpMessagesFor (10);

    // The two slots are told apart by their level, which the automation leaves alone.
    setPlain (*processor, ids::kirvaLevel, -6.0f);
    processor->switchToSlotB();
    setPlain (*processor, ids::kirvaLevel, 6.0f);
    processor->switchToSlotA();

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 }, badSaves { 0 }, automationSteps { 0 };

    std::thread automation ([&]
    {
        auto* drive = processor->parameters.getParameter (ids::kirvaDrive);
        auto* mix = processor->parameters.getParameter (ids::globalMix);
        juce::Random random (1);

        while (! stop.load())
        {
            drive->setValueNotifyingHost (random.nextFloat());
            mix->setValueNotifyingHost (random.nextFloat());
            automationSteps.fetch_add (1);
        }
    });

    std::thread saver ([&]
    {
        while (! stop.load())
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            const auto xml = fromBinary (block);

            const auto levelA = xml != nullptr ? storedLevel (*xml, "STATE_A") : 0.0f;
            const auto levelB = xml != nullptr ? storedLevel (*xml, "STATE_B") : 0.0f;

            if (! exactlyEqual (levelA, -6.0f) || ! exactlyEqual (levelB, 6.0f))
                badSaves.fetch_add (1);

            saves.fetch_add (1);
        }
    });

    // Switch until the saver has run often enough to meet the switches mid-way (the time limit
    // only guards against a hang: a slow machine takes longer to get there, not fewer saves).
    const auto end = juce::Time::getMillisecondCounterHiRes() + hangGuardMilliseconds;
    int switches = 0;

    while ((switches < 200 || saves.load() < 300 || automationSteps.load() < 1000)
           && juce::Time::getMillisecondCounterHiRes() < end)
    {
        const auto toB = switches % 2 == 0;

        if (toB)
            processor->switchToSlotB();
        else
            processor->switchToSlotA();

        EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaLevel), toB ? 6.0f : -6.0f);

        if (++switches % 50 == 0)
            pumpMessagesFor (1);
    }

    stop = true;
    automation.join();
    saver.join();

    EXPECT_GE (saves.load(), 300);
    EXPECT_EQ (badSaves.load(), 0);

    // The last state loads into a fresh instance with both slots.
    const auto saved = saveState (*processor);
    auto restored = std::make_unique<VelkasKirvaAudioProcessor>();
    loadState (*restored, saved);
    EXPECT_FALSE (ProcessorTestAccess (*restored).storedSlotState (0).isEmpty());
    EXPECT_FALSE (ProcessorTestAccess (*restored).storedSlotState (1).isEmpty());
    pumpMessagesFor (10);
}

//==============================================================================
namespace
{
    /** Runs a function the first time the level parameter changes, as a host's parameter
        notification would, from inside whatever set the parameter.
    */
    struct OnLevelChange  : juce::AudioProcessorParameter::Listener
    {
        std::function<void()> action;

        void parameterValueChanged (int, float) override
        {
            if (auto once = std::exchange (action, nullptr))
                once();
        }

        void parameterGestureChanged (int, bool) override {}
    };

    struct ThreadingSwitchWithHostCallback  : ProcessorFixture
    {
        OnLevelChange onLevelChange;
        juce::AudioProcessorParameter* level = nullptr;

        void SetUp() override
        {
            ProcessorFixture::SetUp();
            setPlain (*processor, ids::kirvaLevel, -6.0f);
            processor->switchToSlotB();
            setPlain (*processor, ids::kirvaLevel, 6.0f);
            processor->switchToSlotA();

            level = processor->parameters.getParameter (ids::kirvaLevel);
            level->addListener (&onLevelChange);
        }

        void TearDown() override     { level->removeListener (&onLevelChange); }
    };
}

// A host that saves from inside the parameter notification of a switch, on the same thread:
// no deadlock, and the slot being left keeps its own values.
TEST_F (ThreadingSwitchWithHostCallback, ThreadingSaveFromInsideASwitchOnTheSameThread)
{
    juce::MemoryBlock savedInside;
    onLevelChange.action = [&] { processor->getStateInformation (savedInside); };

    processor->switchToSlotB();

    const auto xml = fromBinary (savedInside);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (storedLevel (*xml, "STATE_A"), -6.0f);
    EXPECT_EQ (storedLevel (*xml, "STATE_B"), 6.0f);
    EXPECT_EQ (storedLevel (*fromBinary (saveState (*processor)), "STATE_A"), -6.0f);
}

// A save on another thread that arrives while a switch replaces the live values waits for the
// switch and then stores the values where they belong. The switch goes on only once the save has
// got as far as it can meanwhile: waiting (the processor signals that), or, were it not to wait,
// done.
TEST_F (ThreadingSwitchWithHostCallback, ThreadingSaveOnAnotherThreadWaitsForASwitch)
{
    juce::WaitableEvent saveUnderWay;
    access.signalWhenASaveWaits (&saveUnderWay);

    juce::MemoryBlock savedDuring;
    std::thread saver;
    bool saveWasUnderWay = false;

    onLevelChange.action = [&]
    {
        saver = std::thread ([&]
        {
            processor->getStateInformation (savedDuring);
            saveUnderWay.signal();
        });

        saveWasUnderWay = saveUnderWay.wait (hangGuardMilliseconds);
    };

    processor->switchToSlotB();
    ASSERT_TRUE (saver.joinable());
    saver.join();
    access.signalWhenASaveWaits (nullptr);
    EXPECT_TRUE (saveWasUnderWay);

    // The save shows slot B active, as the switch left it.
    const auto xml = fromBinary (savedDuring);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("isStateA").toStdString(), "0");
    EXPECT_EQ (storedLevel (*xml, "STATE_A"), -6.0f);
    EXPECT_EQ (storedLevel (*xml, "STATE_B"), 6.0f);
}

// A host that saves from inside a parameter notification (on the thread that loads a preset)
// while another host thread saves too: the load holds the processor's state lock before the
// parameter state's own, as the save does, so the two never wait on each other.
TEST (ThreadingSlots, PresetLoadsAndSavesOnTwoThreadsNeverDeadlock)
{
    TemporaryHome home;
    auto processor = std::make_unique<VelkasKirvaAudioProcessor>();
    pumpMessagesFor (10);

    auto* store = processor->presetStore.get();
    const auto presets = { store->getPresetFile ("Factory/Grindy Pedal"), store->getPresetFile ("Factory/Slight Push") };

    struct SavingListener  : juce::AudioProcessorValueTreeState::Listener
    {
        explicit SavingListener (VelkasKirvaAudioProcessor& p) : processor (p) {}

        void parameterChanged (const juce::String&, float) override
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            saves.fetch_add (1);
        }

        VelkasKirvaAudioProcessor& processor;
        std::atomic<int> saves { 0 };
    } listener (*processor);

    processor->parameters.addParameterListener (ids::kirvaDrive, &listener);

    std::atomic<bool> stop { false }, finished { false };
    std::thread otherHostThread ([&]
    {
        while (! stop.load())
        {
            juce::MemoryBlock state;
            processor->getStateInformation (state);
        }
    });

    std::thread watchdog ([&]
    {
        for (int i = 0; i < hangGuardMilliseconds / 100 && ! finished.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));

        if (! finished.load())
        {
            std::fprintf (stderr, "preset loads and saves deadlocked\n");
            std::_Exit (1);
        }
    });

    for (int round = 0; round < 200; ++round)
        for (const auto& preset : presets)
            store->loadPreset (preset);

    stop = true;
    otherHostThread.join();
    finished = true;
    watchdog.join();

    processor->parameters.removeParameterListener (ids::kirvaDrive, &listener);
    EXPECT_GT (listener.saves.load(), 0);
}
