#pragma once

#include "processor/VelkasKirvaAudioProcessor.h"

#include <vector>

namespace kirva::test
{
/**
    The tests' one way into the processor's private members: what a test must read or set that
    neither a host nor the editor can reach. Each call reads or writes one member the way the
    processor itself does (atomics as whole values, the slot states under their lock) and changes
    nothing else.

    @code
    ProcessorTestAccess access (*processor);
    access.setLevels (0.5f, 0.5f);
    EXPECT_TRUE (access.metersActive());
    @endcode
*/
class ProcessorTestAccess
{
public:
    explicit ProcessorTestAccess (VelkasKirvaAudioProcessor& processorToAccess) noexcept
        : processor (processorToAccess) {}

    //==============================================================================
    // Parameters

    /** All 14 raw parameter values were found at construction. */
    bool parametersValid() const noexcept                    { return processor.parametersValid; }

    /** The parameter object of a tracked parameter, in baseline order (null when missing). */
    juce::RangedAudioParameter* trackedParameter (int index) const noexcept
    {
        return processor.trackedParameters[juce::jlimit (0, kirva::numTrackedParameters - 1, index)];
    }

    //==============================================================================
    // Slots

    /** A copy of the slot's stored state (0 = A, 1 = B), empty while it holds none. */
    juce::MemoryBlock storedSlotState (int slot) const
    {
        const juce::SpinLock::ScopedLockType lock (processor.slotStateLock);
        return slot == 0 ? processor.slotStateA : processor.slotStateB;
    }

    /** The dirty tracking's hold-off deadline in milliseconds on kirva::ProcessorClock (0 = none). */
    juce::int64 trackingHoldOffDeadline() const noexcept     { return processor.trackingHoldOffUntilMs.load(); }
    void setTrackingHoldOffDeadline (juce::int64 deadline) noexcept { processor.trackingHoldOffUntilMs.store (deadline); }

    /** Marks a state as being applied: the audio path passes its input through meanwhile. */
    void setLoadingState (bool loading) noexcept             { processor.isLoadingState.store (loading); }

    //==============================================================================
    // Change notification and meters

    bool isChangePending() const noexcept                    { return processor.changePending.load(); }
    bool isMeterRefreshPending() const noexcept              { return processor.meterRefreshPending.load(); }

    /** A message is on its way to the message thread to deliver pending requests. */
    bool isUpdatePosted() const noexcept                     { return processor.isUpdatePending(); }

    /** The timer's current rate: the meter rate, the slow poll for requests, or 0 while stopped. */
    int timerRateHz() const noexcept                         { return processor.meterTimerRateHz; }
    static constexpr int meterRateHz = VelkasKirvaAudioProcessor::meterRateHz;
    static constexpr int requestPollRateHz = VelkasKirvaAudioProcessor::pollRateHz;

    bool metersActive() const noexcept                       { return processor.metersActive.load(); }
    void setMetersActive (bool active) noexcept              { processor.metersActive.store (active); }

    /** The linear peak-follower levels behind the meter positions. */
    float inputLevel() const noexcept                        { return processor.inputLevel.load(); }
    float outputLevel() const noexcept                       { return processor.outputLevel.load(); }

    void setLevels (float input, float output) noexcept
    {
        processor.inputLevel.store (input);
        processor.outputLevel.store (output);
    }

    /** When the last processBlock ended, in seconds on kirva::ProcessorClock. */
    double lastAudioCallbackSeconds() const noexcept         { return processor.lastAudioCallbackSeconds.load(); }
    void setLastAudioCallbackSeconds (double seconds) noexcept { processor.lastAudioCallbackSeconds.store (seconds); }

    //==============================================================================
    // Audio path

    /** Appends the size of every sub-block processBlock runs to the vector (which must outlive
        the processing; it allocates, so not for tests that count audio-thread allocations).
        Null stops the recording.
    */
    void recordSubBlockSizes (std::vector<int>* sizes) noexcept
    {
        if (sizes == nullptr)
        {
            processor.setSubBlockObserver (nullptr, nullptr);
            return;
        }

        processor.setSubBlockObserver ([] (void* context, int size) { static_cast<std::vector<int>*> (context)->push_back (size); },
                                       sizes);
    }

    //==============================================================================
    // Destruction

    using CallbackShutdown = VelkasKirvaAudioProcessor::CallbackShutdown;

    /** The destructor writes how it had the callbacks stopped into the variable, which must
        outlive the processor.
    */
    void reportCallbackShutdownTo (CallbackShutdown* report) noexcept  { processor.callbackShutdownReport = report; }

    /** How long the destructor waits for the message thread's answer (give a hang guard, so that
        only a message thread that never answers runs it out).
    */
    void setMessageThreadWait (int milliseconds) noexcept   { processor.messageThreadWaitMilliseconds = milliseconds; }

    //==============================================================================
    // Locks

    /** The event is signalled whenever a save (getStateInformation) is about to wait for an A/B
        operation on another thread. Null stops the signalling.
    */
    void signalWhenASaveWaits (juce::WaitableEvent* event) noexcept   { processor.saveWaitSignal = event; }

    /** Takes every lock the processor owns, in the order its own operations take them: the slot
        operation lock (which the preset store's loads hold as theirs), then the slot state and the
        slot name locks. The same thread gives them back with releaseEveryLock.
    */
    void takeEveryLock() const noexcept
    {
        processor.slotOperationLock.enter();
        processor.slotStateLock.enter();
        processor.slotNameLock.enter();
    }

    void releaseEveryLock() const noexcept
    {
        processor.slotNameLock.exit();
        processor.slotStateLock.exit();
        processor.slotOperationLock.exit();
    }

private:
    VelkasKirvaAudioProcessor& processor;
};
} // namespace kirva::test
