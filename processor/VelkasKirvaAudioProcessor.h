#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "processor/dsp/DriveStage.h"
#include "Parameters.h"
#include "processor/presets/PresetStore.h"

namespace kirva::test
{
    class ProcessorTestAccess;
}

//==============================================================================
/**
    The processor the host creates for each instance of KIRVA.

    It owns the parameter state, the two A/B slots with their names, baselines and dirty flags,
    the preset store and every object of the audio path. The class is implemented across several
    files by concern:
    - VelkasKirvaAudioProcessor.cpp: life cycle, buses, change notification and the meter timer
    - VelkasKirvaAudioProcessorAudio.cpp: prepareToPlay and processBlock
    - VelkasKirvaAudioProcessorState.cpp: the host state and slot-state encoding
    - VelkasKirvaAudioProcessorSlots.cpp: A/B operations, slot names, baselines and dirty tracking

    Threads: the host calls prepare/process/release on its audio thread; everything the editor
    calls runs on the message thread; parameterChanged runs on whichever thread set the parameter.
    Members that cross threads without a lock are atomics read and written with relaxed order.
*/
class VelkasKirvaAudioProcessor  : public juce::AudioProcessor,
                                   public juce::ChangeBroadcaster,
                                   private juce::Timer,
                                   private juce::AsyncUpdater,
                                   private juce::AudioProcessorValueTreeState::Listener
{
public:
    //==============================================================================
    VelkasKirvaAudioProcessor();
    ~VelkasKirvaAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Asks for one change message to the listeners (the editor). Any thread. */
    void requestChangeNotification();

    /** Asks the message thread to re-evaluate the meter timer's rate. Any thread, the audio
        thread included: it only sets a flag and triggers the asynchronous update.
    */
    void requestMeterRefresh();

    //==============================================================================
    /** @name A/B slots
        The operations the editor calls on the message thread. A slot index is 0 for A and 1 for
        B; every operation limits it into 0..1. The bypass belongs to no slot: every operation
        keeps its current value. Each operation excludes a concurrent getStateInformation or
        setStateInformation on a host thread (and the host may call back into them from inside an
        operation on the same thread without deadlock).
    */
    ///@{
    /** Makes slot A (B) active: the live values go into the slot that is left, the target's state
        (a copy of the live values if it has none yet) becomes live, the target gets a baseline if
        it has none and its dirty flag is recomputed. Nothing happens when it already is active.
    */
    void switchToSlotA();
    void switchToSlotB();

    /** Copies slot state, preset name, dirty flag, has-baseline flag and baseline from one slot to
        the other; copying into the active slot replaces the live values. True on success (and for
        from == to, which changes nothing).
    */
    bool copySlot (int from, int to);

    /** copySlot from the active slot to the other one. */
    bool copyActiveSlotToOther();

    /** Gives the slot every tracked parameter's default, names it "Factory/Default" and gives it a
        clean default baseline; the live values change only when the slot is active.
    */
    bool resetSlotToDefaults (int slot);

    /** Stores a slot state (for instance one pasted from the clipboard) into a slot and applies it
        when the slot is active. The slot's name, baseline and flags are left alone. False, with
        nothing changed, when the state is empty, too large, unreadable or of another type.
    */
    bool setSlotState (int slot, const juce::MemoryBlock& slotState);

    /** The slot's state: for the active slot a fresh capture of the live values. False when the
        slot holds no valid state.
    */
    bool getSlotState (int slot, juce::MemoryBlock& slotState);

    /** Records that a preset was applied to the slot: names it, takes a clean baseline from the
        live values and ends any tracking hold-off.
    */
    void markSlotPresetLoaded (int slot, const juce::String& presetName);

    /** 0 while slot A is active, else 1. */
    int getActiveSlot() const noexcept     { return isStateA.load (std::memory_order_relaxed) ? 0 : 1; }
    ///@}

    //==============================================================================
    /** @name Slot names, baselines and dirty flags
        Names are preset paths without extension ("Factory/Default", "User/Crunch"); a blank name
        is stored as "Factory/Default". A baseline holds the normalised values of the 13 tracked
        parameters in the order of kirva::trackedParameterOrder.
    */
    ///@{
    void getSlotPresetNames (juce::String& nameA, juce::String& nameB) const;
    void setSlotPresetNames (const juce::String& nameA, const juce::String& nameB);
    void setSlotPresetName (int slot, const juce::String& name);

    /** Fills the vector with exactly the slot's 13 baseline values. */
    void getSlotBaseline (int slot, std::vector<float>& values) const;

    /** Sets the name, the flags and the baseline in one call (missing values count as 0, values
        are limited to 0..1; a slot without a baseline is never dirty). Notifies the editor.
    */
    void setSlotPresetAndBaseline (int slot, const juce::String& name, bool dirty, bool hasBaseline,
                                   const std::vector<float>& values);

    /** The slot's baseline becomes the live values and the slot becomes clean. */
    void captureBaselineFromLiveValues (int slot);

    /** Recomputes the slot's dirty flag from the live values (no allocation, no lock: it also runs
        on the audio thread during automation). A slot without a baseline keeps its flag.
    */
    void updateSlotDirty (int slot);

    bool isSlotDirty (int slot) const noexcept;

    /** Holds dirty tracking off for the given time; a later deadline is never shortened.
        Returns the deadline as it was before (0 = none). Deadlines are milliseconds on
        kirva::ProcessorClock, 64 bits wide, so they never wrap.
    */
    juce::int64 suppressTrackingFor (int milliseconds);

    /** True while the deadline (0 = none) lies in the future. */
    bool isTrackingSuppressed (juce::int64 deadline) const noexcept;
    ///@}

    /** Limits of what is read from outside. A slot preset name longer than the limit (only a
        crafted state carries one) is stored as "Factory/Default". A slot state holds
        1..maximumSlotStateBytes bytes; a host state at most maximumHostStateBytes; the text of
        a slot state inside it at most maximumSlotTextLength characters.
    */
    static constexpr int maximumSlotPresetNameLength = 1024;
    static constexpr size_t maximumSlotStateBytes = 1048576;
    static constexpr size_t maximumHostStateBytes = 4194304;
    static constexpr int maximumSlotTextLength = 2097152;

    //==============================================================================
    /** @name Slot-state transforms
        Pure functions on a parameter-state tree, used on every slot state that is stored or
        applied.
    */
    ///@{
    /** Removes what belongs to no slot: the root properties "isStateA" and "presetName" and the
        bypass PARAM.
    */
    static void stripNonSlotData (juce::ValueTree& tree);

    /** Removes every direct "PARAM" child with that id. */
    static void removeParamById (juce::ValueTree& tree, const juce::String& id);

    /** Carries the live tree's PARAM of that id (the bypass) into a tree about to be applied;
        false when the live tree has none.
    */
    static bool keepCurrentBypass (const juce::ValueTree& liveTree, juce::ValueTree& newTree, const juce::String& id);

    /** A tree written before the filter-off values existed (without "filterOffSentinelsVersion")
        gets hpfHz 10 as 0 and lpfHz 20000 as 20001 (within 0.0001), and the marker.
    */
    static void migrateFilterOffSentinels (juce::ValueTree& tree);
    ///@}

    //==============================================================================
    // Read by the editor directly (message thread, no locks).
    juce::AudioProcessorValueTreeState parameters;

private:
    //==============================================================================
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Starts, keeps or stops the meter timer: 30 Hz while the meters are active, a slow poll for
        requests made off the message thread while prepared, else stopped. Message thread.
    */
    void applyMeterTimerRate();

    /** Posts the asynchronous update unless this may be the audio thread (any other thread while
        prepared); a request left unposted is delivered by the poll.
    */
    void wakeMessageThread();

    /** Delivers the pending change message and meter refresh. Message thread. */
    void handlePendingRequests();

    /** Starts the slow poll after prepareToPlay (any thread but the audio thread: it posts). */
    void startRequestPoll();

    /** Stops the timer and drops pending asynchronous work; run on the message thread when it
        can be reached, so that no callback is left running when the destructor goes on.
    */
    void stopCallbacks();

    /** How the destructor had the callbacks stopped. */
    enum class CallbackShutdown
    {
        onThisThread,           // the message thread, a thread holding its lock, or no message thread: no wait
        byTheMessageThread,     // the message thread stopped them while this thread waited
        withoutAnswer           // the message thread did not answer within the wait
    };

    /** Has the message thread stop the callbacks, unless this thread cannot or need not wait for
        it; waits for its answer at most messageThreadWaitMilliseconds. Run by the destructor.
    */
    CallbackShutdown stopCallbacksOnTheMessageThread();

    /** How long the destructor waits for the message thread: long enough for any message thread
        that dispatches at all.
    */
    int messageThreadWaitMilliseconds = 2000;

    /** Where the destructor writes how it had the callbacks stopped (null, the default: nowhere). */
    CallbackShutdown* callbackShutdownReport = nullptr;

    /** The preset store's callbacks: hold dirty tracking off before a load; record a loaded preset. */
    void onBeforeLoad (int holdOffMilliseconds);
    void onPresetLoaded (const juce::String& presetName);

    //==============================================================================
    // Host state and slot-state encoding (VelkasKirvaAudioProcessorState.cpp).
    // A slot state is the parameter tree without bypass, as the framework's binary XML,
    // 1..maximumSlotStateBytes bytes; an empty block means the slot holds no state.

    /** Replaces the block with a slot state captured from the live parameters (flushed first).
        Emptied when that gives nothing. Takes the parameter state's lock, no slot lock.
    */
    void captureLiveState (juce::MemoryBlock& slotState);

    /** Replaces the live parameter state with a slot state (migrated, bypass kept); the counter
        moves and the editor is notified. False, with nothing changed, when the state is invalid.
    */
    bool applySlotState (const juce::MemoryBlock& slotState);

    /** applySlotState without the loading flag, the hold-off clear, the counter and the
        notification: the replacement alone, shared by the switch, the paste and the restore.
    */
    bool replaceLiveStateWith (const juce::MemoryBlock& slotState);

    /** 1..maximumSlotStateBytes bytes of binary XML that make a valid tree of the parameter
        state's type (exact case).
    */
    static bool isValidSlotState (const juce::MemoryBlock& slotState);

    /** Of the tree held in a slot state, what the parameters read (kirva::parameterStateFromOutside),
        or an invalid tree when the block is not a valid slot state.
    */
    static juce::ValueTree readSlotStateTree (const juce::MemoryBlock& slotState);

    /** A deep copy of the parameter tree, the parameters' current values flushed into it first
        (both under the parameter state's own lock).
    */
    juce::ValueTree copyLiveTree();

    /** Rewrites a slot state read from a host state with only what the parameters read and
        without what belongs to no slot; unchanged when it is no valid slot state.
    */
    static void stripNonSlotDataFromBlob (juce::MemoryBlock& slotState);
    static void decodeSlotBlob (const juce::String& text, juce::MemoryBlock& slotState);
    static bool stateToBinary (const juce::ValueTree& tree, juce::MemoryBlock& block);

    bool parseBaseline (int slot, const juce::String& text);
    juce::String formatBaseline (int slot) const;
    void readSlotMeta (int slot, const juce::XmlElement& presetMeta, const juce::String& tag,
                       const juce::String& nameAlreadyRead);
    static bool readDirtyAttribute (const juce::XmlElement& root, const juce::String& maskAttribute,
                                    const juce::String& flagAttribute);

    //==============================================================================
    // A/B helpers (VelkasKirvaAudioProcessorSlots.cpp).
    void switchToSlot (int target);
    void storeSlotState (int slot, const juce::MemoryBlock& slotState);
    void storeSlotPresetName (int slot, const juce::String& name);
    void clearTrackingHoldOff() noexcept;
    static void setParametersToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state);

    /** Serialises the A/B operations, the host state's save and its restore. Re-entrant, so that
        a host calling back on the same thread from inside an operation does not deadlock. Taken
        before any other lock of the processor.
    */
    juce::CriticalSection slotOperationLock;

    /** slotOperationLock, for a save to take: first signals saveWaitSignal when the save will
        have to wait for an operation on another thread.
    */
    juce::CriticalSection& slotOperationLockForSave() noexcept;

    /** Signalled whenever a save has to wait for an operation (null, the default: nothing is). */
    juce::WaitableEvent* saveWaitSignal = nullptr;

    /** Set while a switch replaces the live state: a save made then (a host calling back from
        inside the switch) must not take the incoming slot's values for the slot being left.
    */
    bool slotSwitchInProgress = false;

    //==============================================================================
    // Audio path helpers (VelkasKirvaAudioProcessorAudio.cpp). All run on the audio thread (or
    // in prepareToPlay) and none allocates, locks or waits.

    /** Every parameter of one block, read once from its raw value, defaulted and clamped. */
    struct BlockParameters
    {
        float inputGain = 1.0f, outputGain = 1.0f, levelGain = 1.0f;    // linear factors
        float drive = 5.0f;
        int mode = 0;
        bool bypassed = false;
        float mix = 1.0f;                                                // 0..1
        int limiterMode = 0, channelMode = 0;
        bool postPlacement = false;
        float hpfHz = 0.0f, lpfHz = 20001.0f;
        bool polarityFlipped = false;
        float delayMilliseconds = 0.0f;
    };

    BlockParameters readBlockParameters() const noexcept;
    float readParameter (kirva::RawParameter, float defaultValue, float minimum, float maximum) const noexcept;
    float readInputGainFactor() const noexcept;

    void captureInitialSlotState();
    void prepareFilters (const juce::dsp::ProcessSpec&, const BlockParameters&);
    void prepareRamps (double sampleRate, const BlockParameters&) noexcept;
    void prepareLimiter (double sampleRate, const BlockParameters&) noexcept;
    void prepareGainStages (const juce::dsp::ProcessSpec&, const BlockParameters&) noexcept;

    void pollPlayHead (int numSamples) noexcept;
    void passThroughBlock (juce::AudioBuffer<float>&, int numChannels, int numSamples, double sampleRate) noexcept;
    void processPreparedBlock (juce::AudioBuffer<float>&, int numChannels, int numSamples, double sampleRate) noexcept;
    void setBlockTargets (const BlockParameters&, int numChannels, double sampleRate) noexcept;
    void updateFilterTargets (double sampleRate, float hpfHz, float lpfHz) noexcept;
    void updateLimiterTargets (const BlockParameters&, int numChannels, double sampleRate) noexcept;
    bool anySubBlockRampMoving() const noexcept;
    bool isLimiterActive() const noexcept;
    void resetChain (bool post) noexcept;

    /** Runs one sub-block through the wet path; false when its output turned non-finite. */
    bool processSubBlock (juce::AudioBuffer<float>&, int numChannels, int offset, int numSamples, bool limiterActive) noexcept;
    void runFilterChain (juce::dsp::AudioBlock<float>, bool post, float highPassWeight, float lowPassWeight) noexcept;
    void applyOutputLimiter (juce::dsp::AudioBlock<float>, bool active) noexcept;
    void applyPhaseDelay (juce::dsp::AudioBlock<float>) noexcept;
    void mixWithDry (juce::dsp::AudioBlock<float>, bool wetIsValid) noexcept;
    void recoverFromNonFiniteOutput() noexcept;

    void updateOutputMeters (const juce::AudioBuffer<float>&, int numChannels, int numSamples, double sampleRate) noexcept;
    void finishAudioCallback() noexcept;

    /** Called with the size of every sub-block processBlock runs (function pointer and context,
        so that setting it allocates nothing). Null, the default, costs one branch.
    */
    using SubBlockObserver = void (*) (void* context, int subBlockSize);
    void setSubBlockObserver (SubBlockObserver observer, void* context) noexcept;

    SubBlockObserver subBlockObserver = nullptr;
    void* subBlockObserverContext = nullptr;

    //==============================================================================
    // Members, in declaration (and so reverse destruction) order. The editor reads the public
    // ones directly on the message thread, without locks; their meaning and units are fixed.
    // The rest are the processor's own.
    std::array<std::atomic<float>*, kirva::numParameters> rawParameterValues {};
    bool parametersValid = false;
    int preparedBlockSize = 0;

public:
    /** Meter positions 0..1, already on the meter curve. */
    std::atomic<float> inputMeterPosition { 0.0f }, outputMeterPosition { 0.0f };

private:
    std::atomic<float> inputLevel { 0.0f }, outputLevel { 0.0f };
    std::atomic<double> lastAudioCallbackSeconds { 0.0 };
    double lastMeterDecaySeconds = 0.0;

    juce::SpinLock slotStateLock;
    juce::MemoryBlock slotStateA, slotStateB;

public:
    /** Slot A is the active slot (see getActiveSlot). */
    std::atomic<bool> isStateA { true };

private:
    bool initialSlotCaptured = false;
    std::atomic<bool> isLoadingState { false };

public:
    /** Moves whenever a slot state or a preset replaces the parameter state. */
    std::atomic<int> stateChangeCounter { 0 };

private:
    juce::SpinLock slotNameLock;
    juce::String slotPresetNames[2] { "Factory/Default", "Factory/Default" };

public:
    /** The editor's keyboard shortcuts are on; the editor toggles it, the host state keeps it. */
    std::atomic<bool> uiShortcutsEnabled { true };

    /** Per slot: the baseline (normalised, tracked order), whether it differs from the live
        values, and whether it has a baseline at all.
    */
    std::atomic<float> slotBaselines[2][kirva::numTrackedParameters] {};
    std::atomic<bool> slotDirty[2] { false, false };
    std::atomic<bool> slotHasBaseline[2] { false, false };

private:
    juce::RangedAudioParameter* trackedParameters[kirva::numTrackedParameters] {};
    juce::String trackedParameterIds[kirva::numTrackedParameters];
    std::atomic<juce::int64> trackingHoldOffUntilMs { 0 };

    std::atomic<bool> changePending { false };
    std::atomic<bool> meterRefreshPending { false };
    std::atomic<bool> metersActive { false };
    int meterTimerRateHz = 0;

    /** While prepared, requests made off the message thread only raise flags, since the audio
        thread may be the one asking and posting a message can lock and allocate inside the
        framework's message queue; the timer polls those flags at pollRateHz when the meters do
        not need it faster. Without a prepare there is no audio thread, and requests post.
    */
    std::atomic<bool> pollingForRequests { false };
    static constexpr int meterRateHz = 30;
    static constexpr int pollRateHz = 10;

    //==============================================================================
    // The audio path (prepared in prepareToPlay, run in processBlock).
    DriveStage driveStages[2];
    juce::dsp::StateVariableTPTFilter<float> preHighPass, preLowPass, postHighPass, postLowPass;
    juce::SmoothedValue<float> hpfCutoffRamp, lpfCutoffRamp, hpfEnableRamp, lpfEnableRamp, placementRamp;
    bool currentPlacement = false;
    float lastHpfCutoff = 10.0f, lastLpfCutoff = 20000.0f;
    juce::AudioBuffer<float> dryBuffer;
    juce::dsp::Gain<float> inputGainStage, levelGainStage, outputGainStage;
    juce::SmoothedValue<float> mixRamp, wetRamp;
    float placementRampValues[128] {};
    juce::AudioBuffer<float> preChainBuffer, postChainBuffer;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine { 8192 };
    int maxDelaySamples = 0;
    juce::SmoothedValue<float> delayRamp;
    juce::dsp::Gain<float> polarityGainStage;
    int currentChannelMode = 0;
    juce::SmoothedValue<float> channelModeRamp;

public:
    /** The preset store; the editor keeps a plain pointer to it. Destroyed before the audio path. */
    std::unique_ptr<PresetStore> presetStore;

private:
    float limiterGainLeft = 1.0f, limiterGainRight = 1.0f, limiterGainLinked = 1.0f;
    float releaseCoefficient = 0.0f;
    juce::SmoothedValue<float> limiterEnableRamp, limiterReleaseRamp;
    int currentLimiterMode = -1;
    int playHeadPollInterval = 0;
    int playHeadPollCountdown = 0;

public:
    /** The host's transport plays or records; cleared when no audio arrived for 0.2 s. */
    std::atomic<bool> hostIsPlaying { false };

private:
    /** prepareToPlay has completed and releaseResources has not run since. Read on any thread. */
    std::atomic<bool> isPrepared { false };

    friend class kirva::test::ProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkasKirvaAudioProcessor)
};
