#include <gtest/gtest.h>

#include "processor/VelkasKirvaAudioProcessor.h"
#include "processor/dsp/LevelMeter.h"
#include "JuceCompat.h"
#include "ProcessorTestAccess.h"
#include "TestHelpers.h"

#include <thread>

using namespace kirva::test;

namespace
{
    struct ChangeCounter  : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override     { ++count; }
        int count = 0;
    };

    struct ProcessorShell  : ::testing::Test
    {
        TemporaryHome home;
        std::unique_ptr<VelkasKirvaAudioProcessor> processor = std::make_unique<VelkasKirvaAudioProcessor>();
        ProcessorTestAccess access { *processor };

        void SetUp() override     { pumpMessagesFor (20); }     // let construction's own requests settle
    };

    juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    }
}

TEST_F (ProcessorShell, Identity)
{
    EXPECT_EQ (processor->getName(), "KIRVA");
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getProgramName (0), "Default");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (access.parametersValid());
    EXPECT_EQ (processor->parameters.state.getType().toString(), "KIRVAParamsV1");
    EXPECT_EQ ((int) processor->parameters.state.getProperty ("filterOffSentinelsVersion"), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
}

TEST_F (ProcessorShell, BusLayouts)
{
    using Set = juce::AudioChannelSet;

    struct Case { Set in, out; bool accepted; };

    const Case cases[] {
        { Set::mono(),     Set::mono(),              true },
        { Set::stereo(),   Set::stereo(),            true },
        { Set::mono(),     Set::stereo(),            false },
        { Set::stereo(),   Set::mono(),              false },
        { Set::disabled(), Set::stereo(),            false },
        { Set::disabled(), Set::mono(),              false },
        { Set::createLCR(), Set::createLCR(),        false },
        { Set::quadraphonic(), Set::quadraphonic(),  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        EXPECT_EQ (processor->isBusesLayoutSupported (layout (c.in, c.out)), c.accepted);
    }
}

TEST_F (ProcessorShell, TwoRequestsGiveOneChangeMessage)
{
    ChangeCounter counter;
    processor->addChangeListener (&counter);

    processor->requestChangeNotification();
    processor->requestChangeNotification();
    pumpMessagesFor (100);
    EXPECT_EQ (counter.count, 1);

    processor->requestChangeNotification();
    pumpMessagesFor (100);
    EXPECT_EQ (counter.count, 2);

    processor->removeChangeListener (&counter);
}

TEST_F (ProcessorShell, ReleaseDropsAPendingChangeMessage)
{
    ChangeCounter counter;
    processor->addChangeListener (&counter);

    processor->requestChangeNotification();
    processor->releaseResources();
    pumpMessagesFor (100);
    EXPECT_EQ (counter.count, 0);
    EXPECT_FALSE (access.isChangePending());

    // Notifications work again afterwards.
    processor->requestChangeNotification();
    pumpMessagesFor (100);
    EXPECT_EQ (counter.count, 1);

    processor->removeChangeListener (&counter);
}

TEST_F (ProcessorShell, RequestsFromOtherThreadsArriveThroughThePoll)
{
    // Off the message thread a request only raises a flag (posting could allocate there); while
    // prepared, the timer's slow poll delivers it.
    processor->prepareToPlay (44100.0, 256);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return access.timerRateHz() == ProcessorTestAccess::requestPollRateHz; }));

    ChangeCounter counter;
    processor->addChangeListener (&counter);

    std::thread other ([&] { processor->requestChangeNotification(); processor->requestChangeNotification(); });
    other.join();
    EXPECT_FALSE (access.isUpdatePosted()) << "a thread that may be the audio thread posted";

    EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.count > 0; }));
    pumpMessagesFor (150);
    EXPECT_EQ (counter.count, 1);

    processor->releaseResources();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return access.timerRateHz() == 0; }));
    processor->removeChangeListener (&counter);
}

using ThreadingChangeNotification = ProcessorShell;

TEST_F (ThreadingChangeNotification, AnUnpreparedProcessorDeliversEveryBurstWhicheverThreadAsks)
{
    // A host that restores a project on its loading thread before audio starts (and again after
    // it stopped), then requests on the message thread: each burst gives one change message.
    ChangeCounter counter;
    processor->addChangeListener (&counter);

    auto expectOneMessagePerBurst = [&]
    {
        const auto before = counter.count;

        std::thread loader ([&] { processor->requestChangeNotification(); processor->requestChangeNotification(); });
        loader.join();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.count > before; })) << "the loading thread's request was lost";
        pumpMessagesFor (100);
        EXPECT_EQ (counter.count, before + 1);

        for (int burst = 1; burst <= 2; ++burst)
        {
            processor->requestChangeNotification();
            processor->requestChangeNotification();
            pumpMessagesFor (100);
            EXPECT_EQ (counter.count, before + 1 + burst) << "message-thread burst " << burst;
        }

        EXPECT_FALSE (access.isChangePending());
    };

    {
        SCOPED_TRACE ("never prepared");
        expectOneMessagePerBurst();
        EXPECT_EQ (access.timerRateHz(), 0) << "an unprepared processor runs no timer";
    }

    processor->prepareToPlay (44100.0, 256);
    pumpMessagesFor (20);
    processor->releaseResources();
    pumpMessagesFor (20);

    {
        SCOPED_TRACE ("released");
        expectOneMessagePerBurst();
    }

    processor->removeChangeListener (&counter);
}

TEST_F (ProcessorShell, IdleProcessorNeverStartsItsTimer)
{
    pumpMessagesFor (100);
    EXPECT_EQ (access.timerRateHz(), 0);
    EXPECT_FALSE (access.metersActive());
}

TEST_F (ProcessorShell, ReleaseClearsTheMeters)
{
    access.setLevels (0.5f, 0.5f);
    processor->inputMeterPosition = 0.9f;
    processor->outputMeterPosition = 0.9f;
    access.setMetersActive (true);

    processor->releaseResources();

    EXPECT_FALSE (access.metersActive());
    EXPECT_EQ (access.inputLevel(), 0.0f);
    EXPECT_EQ (access.outputLevel(), 0.0f);
    EXPECT_EQ (processor->inputMeterPosition.load(), 0.0f);
    EXPECT_EQ (processor->outputMeterPosition.load(), 0.0f);
}

//==============================================================================
namespace
{
    /** Starts the meter timer with both levels at the given value and audio stopped long ago. */
    void startDecay (VelkasKirvaAudioProcessor& processor, ManualProcessorClock& clock, float level)
    {
        ProcessorTestAccess access (processor);
        access.setLevels (level, level);
        access.setLastAudioCallbackSeconds (clock.nowMilliseconds() / 1000.0 - 10.0);
        access.setMetersActive (true);
        processor.requestMeterRefresh();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return access.timerRateHz() == ProcessorTestAccess::meterRateHz; }));
    }

    /** Waits for the next timer tick to change the input level; returns the new level. */
    float levelAfterNextTick (VelkasKirvaAudioProcessor& processor)
    {
        const ProcessorTestAccess access (processor);
        const auto before = access.inputLevel();
        pumpMessagesUntil ([&] { return ! exactlyEqual (access.inputLevel(), before); });
        return access.inputLevel();
    }
}

TEST_F (ProcessorShell, MetersDecayByElapsedTimeNotTicks)
{
    ManualProcessorClock clock;
    startDecay (*processor, clock, 1.0f);

    // The first tick after the start measures from the last decay time stamp.
    pumpMessagesFor (100);     // ticks with no time passing leave the level alone
    const auto settled = access.inputLevel();

    clock.advanceMilliseconds (75.0);
    EXPECT_NEAR (levelAfterNextTick (*processor), settled * std::exp (-0.5f), 1.0e-5f);

    // However long the gap, one tick decays by at most one 0.15 s step.
    const auto beforeGap = access.inputLevel();
    clock.advanceMilliseconds (5000.0);
    EXPECT_NEAR (levelAfterNextTick (*processor), beforeGap * std::exp (-1.0f), 1.0e-5f);
    EXPECT_NEAR (processor->inputMeterPosition.load(), kirva::meterPositionFromLevel (access.inputLevel()), 1.0e-6f);
}

TEST_F (ProcessorShell, MetersReachZeroAndTheTimerStops)
{
    ManualProcessorClock clock;
    startDecay (*processor, clock, 1.0e-4f);
    pumpMessagesFor (100);     // the first tick only moves the decay's time stamp onto this clock

    // 1e-4 falls below 1e-5 after three 0.15 s steps (e^-3 < 0.1).
    for (int step = 0; step < 4 && access.metersActive(); ++step)
    {
        clock.advanceMilliseconds (150.0);
        levelAfterNextTick (*processor);
    }

    EXPECT_FALSE (access.metersActive());
    EXPECT_EQ (access.inputLevel(), 0.0f);
    EXPECT_EQ (processor->outputMeterPosition.load(), 0.0f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return access.timerRateHz() == 0; }));
}

TEST_F (ProcessorShell, TransportTimesOutWithoutAudio)
{
    ManualProcessorClock clock;
    startDecay (*processor, clock, 0.5f);
    processor->hostIsPlaying = true;

    // Audio ended 0.1 s ago: still playing, and the meters are left to the audio thread.
    access.setLastAudioCallbackSeconds (clock.nowMilliseconds() / 1000.0 - 0.1);
    pumpMessagesFor (100);
    EXPECT_TRUE (processor->hostIsPlaying.load());

    clock.advanceMilliseconds (100.0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! processor->hostIsPlaying.load(); }));
}

TEST_F (ProcessorShell, AudioRunningLeavesTheMetersAlone)
{
    ManualProcessorClock clock;
    startDecay (*processor, clock, 0.5f);
    access.setLastAudioCallbackSeconds (clock.nowMilliseconds() / 1000.0);

    clock.advanceMilliseconds (20.0);
    pumpMessagesFor (150);
    EXPECT_EQ (access.inputLevel(), 0.5f);
    EXPECT_EQ (access.timerRateHz(), ProcessorTestAccess::meterRateHz);
}

TEST (ProcessorLifetime, DestroyedUnderTheMessageManagerLockWithoutDeadlock)
{
    // The framework's VST3 wrapper on Linux releases an instance on the host's thread while it
    // holds the message manager's lock, so the message thread cannot answer anything until the
    // destructor has returned: the destructor must not wait for it. Were it to wait, only the
    // wait's limit would end the deadlock, so the destructor's own account is what is checked.
    TemporaryHome home;
    auto processor = std::make_unique<VelkasKirvaAudioProcessor>();
    ProcessorTestAccess access (*processor);
    auto shutdown = ProcessorTestAccess::CallbackShutdown::withoutAnswer;
    access.reportCallbackShutdownTo (&shutdown);
    access.setLevels (1.0f, 0.0f);
    access.setMetersActive (true);
    processor->requestMeterRefresh();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return access.timerRateHz() == ProcessorTestAccess::meterRateHz; }));

    std::atomic<bool> done { false };
    std::thread destroyer ([&]
    {
        const juce::MessageManagerLock lock;
        processor.reset();
        done = true;
    });

    EXPECT_TRUE (pumpMessagesUntil ([&] { return done.load(); }));
    destroyer.join();
    EXPECT_TRUE (shutdown == ProcessorTestAccess::CallbackShutdown::onThisThread);
}

TEST (ProcessorLifetime, DestroyedOnAnotherThreadWhileTheTimerRuns)
{
    TemporaryHome home;

    for (int round = 0; round < 20; ++round)
    {
        auto processor = std::make_unique<VelkasKirvaAudioProcessor>();
        ProcessorTestAccess access (*processor);
        auto shutdown = ProcessorTestAccess::CallbackShutdown::onThisThread;
        access.reportCallbackShutdownTo (&shutdown);
        access.setMessageThreadWait (hangGuardMilliseconds);
        access.setLevels (1.0f, 1.0f);
        access.setMetersActive (true);
        processor->requestMeterRefresh();
        processor->requestChangeNotification();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return access.timerRateHz() == ProcessorTestAccess::meterRateHz; }));

        std::atomic<bool> done { false };
        std::thread destroyer ([&] { processor.reset(); done = true; });

        // Keep the message loop running while the other thread destroys the processor: the
        // message thread stops the callbacks, however long a busy machine takes to get there.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return done.load(); }));
        destroyer.join();
        EXPECT_TRUE (shutdown == ProcessorTestAccess::CallbackShutdown::byTheMessageThread);
        pumpMessagesFor (50);
    }
}
