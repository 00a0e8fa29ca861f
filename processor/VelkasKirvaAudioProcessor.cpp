#include "VelkasKirvaAudioProcessor.h"

#include "processor/dsp/LevelMeter.h"
#include "ProcessorClock.h"

#include <cmath>
#include <mutex>

namespace
{
    bool haveMessageManager() noexcept
    {
        return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    }
}

//==============================================================================
VelkasKirvaAudioProcessor::VelkasKirvaAudioProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("KIRVAParamsV1"), kirva::createParameterLayout())
{
    parameters.state.setProperty (kirva::stateNames::filterOffMarker, 1, nullptr);

    parametersValid = true;

    for (size_t i = 0; i < rawParameterValues.size(); ++i)
    {
        rawParameterValues[i] = parameters.getRawParameterValue (kirva::rawParameterOrder[i]);
        parametersValid = parametersValid && rawParameterValues[i] != nullptr;
    }

    for (int i = 0; i < kirva::numTrackedParameters; ++i)
    {
        trackedParameterIds[i] = kirva::trackedParameterOrder[(size_t) i];
        trackedParameters[i] = parameters.getParameter (trackedParameterIds[i]);
    }

    for (auto& id : trackedParameterIds)
        parameters.addParameterListener (id, this);

    // The framework's listener lists (JUCE 8's at least) allocate their iteration state on their
    // first call. Left to the host, that call is its first automation of each parameter, on the
    // audio thread. So each tracked parameter's listeners are called once here, while no host
    // listens yet; the loading flag keeps this call out of the dirty tracking.
    isLoadingState.store (true);

    for (auto* parameter : trackedParameters)
        if (parameter != nullptr)
            parameter->sendValueChangedMessageToListeners (parameter->getValue());

    isLoadingState.store (false);

    presetStore = std::make_unique<PresetStore> (parameters, "KIRVA", &isLoadingState,
                                                 [this] (int holdOffMs) { onBeforeLoad (holdOffMs); },
                                                 [this] (const juce::String& name) { onPresetLoaded (name); });
    presetStore->setStateReplacementLock (&slotOperationLock);

    const auto now = kirva::ProcessorClock::nowSeconds();
    lastAudioCallbackSeconds.store (now, std::memory_order_relaxed);
    lastMeterDecaySeconds = now;

    requestMeterRefresh();
}

VelkasKirvaAudioProcessor::~VelkasKirvaAudioProcessor()
{
    const auto shutdown = stopCallbacksOnTheMessageThread();

    if (callbackShutdownReport != nullptr)
        *callbackShutdownReport = shutdown;

    stopCallbacks();

    for (auto& id : trackedParameterIds)
        if (id.isNotEmpty())
            parameters.removeParameterListener (id, this);
}

VelkasKirvaAudioProcessor::CallbackShutdown VelkasKirvaAudioProcessor::stopCallbacksOnTheMessageThread()
{
    // Hosts may destroy the processor on a thread other than the one that runs the message loop
    // (on Linux the framework runs its own message thread until the host attaches its run loop).
    // A timer or asynchronous callback could then be running on the message thread right now, so
    // the callbacks are stopped there, and this thread waits until that has happened. If the
    // message thread does not answer in time it is not dispatching anything, and stopping the
    // callbacks from here is safe.
    //
    // A thread that holds the message manager's lock (the framework's VST3 wrapper on Linux
    // releases its instances under it) has the message thread stopped already: nothing can run
    // there, and a request posted to it would only be answered after the wait had timed out.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
        return CallbackShutdown::onThisThread;

    struct Handshake
    {
        std::mutex mutex;
        VelkasKirvaAudioProcessor* owner = nullptr;
        juce::WaitableEvent done;
    };

    auto handshake = std::make_shared<Handshake>();
    handshake->owner = this;

    const auto posted = juce::MessageManager::callAsync ([handshake]
    {
        const std::lock_guard<std::mutex> lock (handshake->mutex);

        if (handshake->owner != nullptr)
            handshake->owner->stopCallbacks();

        handshake->done.signal();
    });

    if (posted && handshake->done.wait (messageThreadWaitMilliseconds))
        return CallbackShutdown::byTheMessageThread;

    const std::lock_guard<std::mutex> lock (handshake->mutex);
    handshake->owner = nullptr;
    return CallbackShutdown::withoutAnswer;
}

void VelkasKirvaAudioProcessor::stopCallbacks()
{
    stopTimer();
    cancelPendingUpdate();
    changePending.store (false);
    meterRefreshPending.store (false);

    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        dispatchPendingMessages();     // delivers or drops a queued change message now, not later
}

//==============================================================================
const juce::String VelkasKirvaAudioProcessor::getName() const     { return "KIRVA"; }
double VelkasKirvaAudioProcessor::getTailLengthSeconds() const     { return 0.0; }
bool VelkasKirvaAudioProcessor::acceptsMidi() const                { return false; }
bool VelkasKirvaAudioProcessor::producesMidi() const               { return false; }
bool VelkasKirvaAudioProcessor::isMidiEffect() const               { return false; }
bool VelkasKirvaAudioProcessor::hasEditor() const                  { return true; }

int VelkasKirvaAudioProcessor::getNumPrograms()                    { return 1; }
int VelkasKirvaAudioProcessor::getCurrentProgram()                 { return 0; }
void VelkasKirvaAudioProcessor::setCurrentProgram (int)            {}
void VelkasKirvaAudioProcessor::changeProgramName (int, const juce::String&) {}

// Hosts and the VST3 validator expect the single program to have a name.
const juce::String VelkasKirvaAudioProcessor::getProgramName (int) { return "Default"; }

bool VelkasKirvaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output.size() != 1 && output.size() != 2)
        return false;

    // A missing or disabled input bus is an empty set, which never equals the output.
    return layouts.getMainInputChannelSet() == output;
}

void VelkasKirvaAudioProcessor::releaseResources()
{
    // Cleared first: a request made from here on posts, and is then either dropped below with
    // the other pending work or delivered, never left behind a flag that nothing polls.
    isPrepared.store (false);
    pollingForRequests.store (false);
    cancelPendingUpdate();
    changePending.store (false);
    meterRefreshPending.store (false);

    // A meter refresh dropped here would leave the meters frozen with the timer stopped.
    metersActive.store (false);
    inputLevel.store (0.0f, std::memory_order_relaxed);
    outputLevel.store (0.0f, std::memory_order_relaxed);
    inputMeterPosition.store (0.0f, std::memory_order_relaxed);
    outputMeterPosition.store (0.0f, std::memory_order_relaxed);
}

//==============================================================================
void VelkasKirvaAudioProcessor::requestChangeNotification()
{
    if (! haveMessageManager())
        return;

    // The asynchronous update coalesces the posts of one burst into one change message, so a
    // request that may post always does: a flag raised earlier by a request nobody delivered
    // yet never swallows this one.
    changePending.store (true);
    wakeMessageThread();
}

void VelkasKirvaAudioProcessor::requestMeterRefresh()
{
    meterRefreshPending.store (true);

    if (haveMessageManager())
        wakeMessageThread();
}

void VelkasKirvaAudioProcessor::wakeMessageThread()
{
    // The audio thread runs only while prepared. Before the first prepare and after a release,
    // a request from another thread (a host restoring state on its loading thread) may post.
    if (juce::MessageManager::existsAndIsCurrentThread() || ! isPrepared.load())
        triggerAsyncUpdate();
}

void VelkasKirvaAudioProcessor::startRequestPoll()
{
    pollingForRequests.store (true);

    // prepareToPlay never runs on the audio thread, so it may post; the timer itself is only
    // ever started and stopped on the message thread.
    if (haveMessageManager())
        triggerAsyncUpdate();
}

void VelkasKirvaAudioProcessor::handleAsyncUpdate()
{
    handlePendingRequests();
}

void VelkasKirvaAudioProcessor::handlePendingRequests()
{
    if (meterRefreshPending.exchange (false))
        applyMeterTimerRate();

    if (changePending.exchange (false))
        sendChangeMessage();

    applyMeterTimerRate();
}

void VelkasKirvaAudioProcessor::applyMeterTimerRate()
{
    if (! haveMessageManager())
        return;

    const auto wantedRateHz = metersActive.load() ? meterRateHz
                                                  : (pollingForRequests.load() ? pollRateHz : 0);

    if (wantedRateHz == 0)
    {
        stopTimer();
        meterTimerRateHz = 0;
        return;
    }

    if (isTimerRunning() && meterTimerRateHz == wantedRateHz)
        return;

    startTimer (1000 / wantedRateHz);
    meterTimerRateHz = wantedRateHz;
}

void VelkasKirvaAudioProcessor::timerCallback()
{
    if (meterRefreshPending.load() || changePending.load())
        handlePendingRequests();

    // The slow poll only looks for requests; the meters decay at the meter rate.
    if (meterTimerRateHz != meterRateHz)
    {
        applyMeterTimerRate();
        return;
    }

    constexpr double transportTimeoutSeconds = 0.2;
    constexpr double audioRunningSeconds = 0.05;
    constexpr double meterDecaySeconds = 0.15;

    const auto now = kirva::ProcessorClock::nowSeconds();
    const auto sinceAudio = now - lastAudioCallbackSeconds.load (std::memory_order_relaxed);

    if (sinceAudio >= transportTimeoutSeconds)
        hostIsPlaying.store (false, std::memory_order_relaxed);

    // While blocks arrive the audio thread drives the meters itself.
    if (sinceAudio < audioRunningSeconds)
    {
        lastMeterDecaySeconds = now;
        applyMeterTimerRate();
        return;
    }

    auto dt = lastMeterDecaySeconds > 0.0 ? now - lastMeterDecaySeconds : 1.0 / 60.0;
    lastMeterDecaySeconds = now;

    dt = juce::jlimit (0.0, meterDecaySeconds, dt);
    const auto factor = (float) std::exp (-dt / meterDecaySeconds);

    const auto newInputLevel = inputLevel.load (std::memory_order_relaxed) * factor;
    const auto newOutputLevel = outputLevel.load (std::memory_order_relaxed) * factor;

    if (newInputLevel < kirva::meterActivityThreshold && newOutputLevel < kirva::meterActivityThreshold)
    {
        inputLevel.store (0.0f, std::memory_order_relaxed);
        outputLevel.store (0.0f, std::memory_order_relaxed);
        inputMeterPosition.store (0.0f, std::memory_order_relaxed);
        outputMeterPosition.store (0.0f, std::memory_order_relaxed);
        metersActive.store (false);
        requestMeterRefresh();
    }
    else
    {
        inputLevel.store (newInputLevel, std::memory_order_relaxed);
        outputLevel.store (newOutputLevel, std::memory_order_relaxed);
        inputMeterPosition.store (kirva::meterPositionFromLevel (newInputLevel), std::memory_order_relaxed);
        outputMeterPosition.store (kirva::meterPositionFromLevel (newOutputLevel), std::memory_order_relaxed);
    }

    applyMeterTimerRate();
}
