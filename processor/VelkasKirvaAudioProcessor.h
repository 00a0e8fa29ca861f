#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "DriveStage.h"
#include "Parameters.h"
#include "PresetStore.h"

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
    // A/B slots (message thread). Slot indices are clamped into 0..1.
    void switchToSlotA();
    void switchToSlotB();
    bool copySlot (int from, int to);
    bool copyActiveSlotToOther();
    bool resetSlotToDefaults (int slot);
    bool setSlotState (int slot, const juce::MemoryBlock& slotState);
    bool getSlotState (int slot, juce::MemoryBlock& slotState);
    void markSlotPresetLoaded (int slot, const juce::String& presetName);

    //==============================================================================
    // Slot names, baselines and dirty flags.
    int getActiveSlot() const noexcept     { return isStateA.load (std::memory_order_relaxed) ? 0 : 1; }

    juce::String getSlotPresetName (int slot) const;
    std::array<juce::String, 2> getSlotPresetNames() const;
    void setSlotPresetName (int slot, const juce::String& name);
    void setSlotPresetNameAndBaseline (int slot, const juce::String& name);
    void captureBaselineFromLiveValues (int slot);
    void updateSlotDirty (int slot);
    void suppressTrackingFor (int milliseconds);
    bool isSlotDirty (int slot) const noexcept;
    bool slotHasBaselineFlag (int slot) const noexcept;

    //==============================================================================
    // Read by the editor directly (message thread, no locks).
    juce::AudioProcessorValueTreeState parameters;

private:
    //==============================================================================
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Starts, keeps or stops the meter timer to match metersActive. Message thread. */
    void applyMeterTimerRate();

    /** Stops the timer and drops pending asynchronous work; run on the message thread when it
        can be reached, so that no callback is left running when the destructor goes on.
    */
    void stopCallbacks();

    /** The preset store's callbacks: hold dirty tracking off before a load; record a loaded preset. */
    void onBeforeLoad (int holdOffMilliseconds);
    void onPresetLoaded (const juce::String& presetName);

    //==============================================================================
    // Host state and slot-state encoding (VelkasKirvaAudioProcessorState.cpp).

    //==============================================================================
    // Audio path helpers (VelkasKirvaAudioProcessorAudio.cpp).

public:
    //==============================================================================
    // Members, in declaration (and so reverse destruction) order. The editor reads those that
    // are public; their meaning and units are fixed.
    std::array<std::atomic<float>*, kirva::numParameters> rawParameterValues {};
    bool parametersValid = false;
    int preparedBlockSize = 0;

    std::atomic<float> inputMeterPosition { 0.0f }, outputMeterPosition { 0.0f };
    std::atomic<float> inputLevel { 0.0f }, outputLevel { 0.0f };
    std::atomic<double> lastAudioCallbackSeconds { 0.0 };
    double lastMeterDecaySeconds = 0.0;

    juce::SpinLock slotStateLock;
    juce::MemoryBlock slotStateA, slotStateB;
    std::atomic<bool> isStateA { true };
    bool initialSlotCaptured = false;
    std::atomic<bool> isLoadingState { false };
    std::atomic<int> stateChangeCounter { 0 };

    juce::SpinLock slotNameLock;
    juce::String slotPresetNames[2] { "Factory/Default", "Factory/Default" };
    std::atomic<bool> uiShortcutsEnabled { true };
    std::atomic<float> slotBaselines[2][kirva::numTrackedParameters] {};
    std::atomic<bool> slotDirty[2] { false, false };
    std::atomic<bool> slotHasBaseline[2] { false, false };
    juce::RangedAudioParameter* trackedParameters[kirva::numTrackedParameters] {};
    juce::String trackedParameterIds[kirva::numTrackedParameters];
    std::atomic<juce::uint32> trackingHoldOffUntilMs { 0 };

    std::atomic<bool> changePending { false };
    std::atomic<bool> meterRefreshPending { false };
    std::atomic<bool> metersActive { false };
    int meterTimerRateHz = 0;

private:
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
    bool isPrepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkasKirvaAudioProcessor)
};
