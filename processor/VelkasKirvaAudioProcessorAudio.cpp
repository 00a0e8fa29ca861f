/*
 * Runs the processor's audio-thread work: prepareToPlay builds the filters, both pedal stages, the
 * gain stages, the limiter state, the delay line and every ramp, and processBlock then routes each
 * callback. An unprepared processor only zeroes non-finite samples; while state is loading the
 * audio passes through; otherwise processPreparedBlock reads all parameters once, sets new ramp
 * targets, and walks the buffer in sub-blocks that processSubBlock renders and mixWithDry blends
 * with the dry copy. The ramps are shared between setBlockTargets, which sets their targets, and
 * the sub-block steps, which advance them. Meters and the callback timestamp are updated after
 * every block.
 */
#include "VelkasKirvaAudioProcessor.h"

#include "processor/dsp/AudioEngine.h"
#include "processor/dsp/LevelMeter.h"
#include "processor/dsp/OutputLimiter.h"
#include "ProcessorClock.h"

#include <algorithm>
#include <cmath>

// The audio path, per sub-block: dry copy; input gain; the filter chain (high-pass and low-pass
// before pedal stage 0, or pedal stage 1 before its own high-pass and low-pass, cross-faded while
// the placement changes); pedal level; output gain; output limiter; phase-alignment delay;
// polarity; dry/wet mix, which also carries the bypass.

namespace
{
    // Scratch buffers and the weight array in mixWithDry hold this many samples, so no sub-block
    // may be longer; processPreparedBlock never picks a size above it.
    constexpr int maximumSubBlock = 128;
    // Sub-block size while any ramp in anySubBlockRampMoving moves. Cut-off, filter enable and
    // delay ramps yield one value per sub-block, so a 1322-step ramp is applied as about 42 steps
    // here instead of about 11 at 128 samples.
    constexpr int movingSubBlock = 32;
    // About 1/sqrt(2), the resonance at which the TPT state-variable filter gives a flat, unpeaked
    // response.
    constexpr float filterResonance = 0.707f;

    // Ramp lengths. Those written as float literals are single-precision constants widened to
    // double, as the ramps have always been timed: 0.03f gives 1322 steps at 44100 Hz, not 1323.
    constexpr float parameterRampSeconds = 0.03f;
    // Shared by the limiter enable, release and channel-mode ramps.
    constexpr float limiterRampSeconds = 0.023f;
    // The filter enable times are double literals, so they are not widened from single precision
    // like the float lengths above.
    constexpr double highPassEnableSeconds = 0.04;
    constexpr double lowPassEnableSeconds = 0.02;

    // JUCE's conversion maps anything at or below -100 dB to 0; every caller here clamps to -30 dB
    // or above, so the result is never 0 (+6 dB gives about 1.995).
    float decibelsToGain (float decibels) noexcept
    {
        return juce::Decibels::decibelsToGain (decibels);
    }

    float nearest (float value) noexcept     { return kirva::nearestWhole (value); }

    // Rounds, then clamps into 0..maximum before the cast, so the cast never sees an out-of-range
    // float. With maximum 1, a stored 1.7 ends at 1 and -0.4 ends at 0.
    int roundedChoice (float value, int maximum) noexcept
    {
        return (int) juce::jlimit (0.0f, (float) maximum, nearest (value));
    }

    // reset sets the ramp length for this rate; the jump that follows leaves the ramp at rest on
    // the given value, so nothing glides after a prepare.
    void resetRamp (juce::SmoothedValue<float>& ramp, double sampleRate, double seconds, float value) noexcept
    {
        ramp.reset (sampleRate, seconds);
        ramp.setCurrentAndTargetValue (value);
    }

    // A view onto the buffer, not a copy: the first numChannels channels, samples offset to offset
    // + numSamples. The caller keeps both inside the buffer.
    juce::dsp::AudioBlock<float> channelsOf (juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples) noexcept
    {
        return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels)
                                                    .getSubBlock ((size_t) offset, (size_t) numSamples);
    }
}

//==============================================================================
float VelkasKirvaAudioProcessor::readParameter (kirva::RawParameter which, float defaultValue, float minimum, float maximum) const noexcept
{
    // Entries are indexed by the raw-parameter enum; a null entry falls back to the default.
    const auto* raw = rawParameterValues[(size_t) which];
    auto value = raw != nullptr ? raw->load (std::memory_order_relaxed) : defaultValue;

    // NaN or infinity also falls back to the default before clamping, so a missing drive reads 5
    // and a drive of 12 reads 10.
    if (! std::isfinite (value))
        value = defaultValue;

    return juce::jlimit (minimum, maximum, value);
}

float VelkasKirvaAudioProcessor::readInputGainFactor() const noexcept
{
    // Clamped to plus or minus 30 dB, giving a factor of about 0.0316 to 31.6.
    return decibelsToGain (readParameter (kirva::rawInputGain, 0.0f, -30.0f, 30.0f));
}

VelkasKirvaAudioProcessor::BlockParameters VelkasKirvaAudioProcessor::readBlockParameters() const noexcept
{
    BlockParameters p;
    p.inputGain = readInputGainFactor();
    p.outputGain = decibelsToGain (readParameter (kirva::rawOutputGain, 0.0f, -30.0f, 30.0f));
    p.levelGain = decibelsToGain (readParameter (kirva::rawKirvaLevel, 0.0f, -24.0f, 24.0f));
    p.drive = readParameter (kirva::rawKirvaDrive, 5.0f, 0.0f, 10.0f);
    p.mode = roundedChoice (readParameter (kirva::rawKirvaSwitch, 0.0f, 0.0f, 1.0f), 1);

    const auto* bypass = rawParameterValues[(size_t) kirva::rawBypassOn];
    // Read directly rather than through readParameter: a missing entry or a NaN both fail the
    // comparison, so either counts as not bypassed.
    p.bypassed = bypass != nullptr && bypass->load (std::memory_order_relaxed) > 0.5f;

    // Percent to a fraction: 50 becomes 0.5.
    p.mix = readParameter (kirva::rawGlobalMix, 100.0f, 0.0f, 100.0f) / 100.0f;
    // The wide clamp only filters out non-finite values; roundedChoice does the real limiting, so
    // the limiter mode is 0, 1 or 2.
    p.limiterMode = roundedChoice (readParameter (kirva::rawLimiterButton, 0.0f, -1.0e9f, 1.0e9f), 2);
    p.channelMode = roundedChoice (readParameter (kirva::rawChannelMode, 0.0f, -1.0e9f, 1.0e9f), 1);
    // Post placement only when the filter button rounds to 1.
    p.postPlacement = roundedChoice (readParameter (kirva::rawFilterButton, 0.0f, -1.0e9f, 1.0e9f), 1) == 1;
    p.hpfHz = readParameter (kirva::rawHpfHz, kirva::hpfOffValue, 0.0f, 20000.0f);
    // The range runs one above 20000 so a fully open control can sit past the point
    // updateFilterTargets treats as on.
    p.lpfHz = readParameter (kirva::rawLpfHz, kirva::lpfOffValue, 10.0f, 20001.0f);
    p.polarityFlipped = roundedChoice (readParameter (kirva::rawWetPolarity, 0.0f, -1.0e9f, 1.0e9f), 1) == 1;
    // 0 to 6 ms, matching the 0.006 s that sizes maxDelaySamples in prepareToPlay.
    p.delayMilliseconds = readParameter (kirva::rawMsDelayForPhase, 0.0f, 0.0f, 6.0f);
    return p;
}

//==============================================================================
void VelkasKirvaAudioProcessor::setSubBlockObserver (SubBlockObserver observer, void* context) noexcept
{
    // Called from processPreparedBlock with each sub-block's length, just before that sub-block is
    // rendered.
    subBlockObserver = observer;
    subBlockObserverContext = context;
}

//==============================================================================
void VelkasKirvaAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Cleared first so processBlock takes its zeroing path while the members below are rebuilt; an
    // early return leaves it false, so every later block only has non-finite samples zeroed.
    isPrepared.store (false);

    const auto sampleRate = kirva::engineSampleRate (newSampleRate);
    // A host that reports no block size gets 64.
    const auto hostBlockSize = maximumExpectedSamplesPerBlock > 0 ? maximumExpectedSamplesPerBlock : 64;

    if (! parametersValid)
        return;

    // Runs once per processor, on the first successful prepare.
    if (! initialSlotCaptured)
    {
        captureInitialSlotState();
        initialSlotCaptured = true;
    }

    inputLevel.store (0.0f, std::memory_order_relaxed);
    outputLevel.store (0.0f, std::memory_order_relaxed);
    inputMeterPosition.store (0.0f, std::memory_order_relaxed);
    outputMeterPosition.store (0.0f, std::memory_order_relaxed);

    const auto now = kirva::ProcessorClock::nowSeconds();
    lastAudioCallbackSeconds.store (now, std::memory_order_relaxed);
    lastMeterDecaySeconds = now;

    // About 50 ms in samples, at least 64: 44100 Hz gives 2205. A countdown of 0 makes the first
    // block poll.
    const auto pollSamples = 0.05 * sampleRate;
    playHeadPollInterval = (std::isfinite (pollSamples) && pollSamples >= 1.0) ? std::max (64, (int) std::lround (pollSamples)) : 64;
    playHeadPollCountdown = 0;

    const auto params = readBlockParameters();
    // Always two channels, so mono buffers run through stereo-prepared filters, stages and delay
    // line.
    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) hostBlockSize, 2 };

    // Both pedal stages are prepared, index 0 for the pre chain and 1 for the post chain, so
    // either can take over when the placement changes.
    for (auto& stage : driveStages)
    {
        stage.targetDrive = params.drive;
        stage.targetMode = params.mode;
        stage.prepare (processSpec);
        stage.reset();
    }

    // Caps the sub-block size in processPreparedBlock; kept at one or more.
    preparedBlockSize = std::max (1, hostBlockSize);

    // Two channels of maximumSubBlock samples each, cleared on resize.
    for (auto* scratch : { &preChainBuffer, &postChainBuffer, &dryBuffer })
        scratch->setSize (2, maximumSubBlock, false, true, false);

    // Must come before prepareRamps, which starts the cut-off ramps from the lastHpfCutoff and
    // lastLpfCutoff written here.
    prepareFilters (processSpec, params);
    prepareRamps (sampleRate, params);

    // The limiter starts with no gain reduction.
    limiterGainLeft = limiterGainRight = limiterGainLinked = 1.0f;
    prepareLimiter (sampleRate, params);

    prepareGainStages (processSpec, params);

    // ceil(0.006 * rate) clamped to 8192: 48000 Hz gives 288 samples.
    maxDelaySamples = juce::jlimit (0, 8192, (int) std::ceil (0.006f * (float) sampleRate));
    delayLine.prepare (processSpec);
    delayLine.reset();
    delayRamp.reset (sampleRate, (double) parameterRampSeconds);
    // The delay starts at its current setting with no glide: 2 ms at 48000 Hz is 96 samples.
    delayRamp.setCurrentAndTargetValue (juce::jlimit (0.0f, (float) maxDelaySamples,
                                                      params.delayMilliseconds * 0.001f * (float) sampleRate));

    isPrepared.store (true);
    startRequestPoll();
}

void VelkasKirvaAudioProcessor::captureInitialSlotState()
{
    // The first prepare gives the inactive slot the live state, so that switching to it for the
    // first time starts from what was playing.
    const juce::SpinLock::ScopedLockType lock (slotStateLock);
    // The inactive slot is B while A is active, and A otherwise.
    auto& inactiveSlot = isStateA.load (std::memory_order_relaxed) ? slotStateB : slotStateA;

    // A slot that already holds state keeps it.
    if (inactiveSlot.isEmpty())
        captureLiveState (inactiveSlot);
}

void VelkasKirvaAudioProcessor::prepareFilters (const juce::dsp::ProcessSpec& processSpec, const BlockParameters& params)
{
    // Both chains get the same cut-offs, so a later placement change needs no recomputation.
    const auto highPassCutoff = kirva::engineHpfCutoffAt (params.hpfHz, processSpec.sampleRate);
    const auto lowPassCutoff = kirva::engineLpfCutoff (params.lpfHz, processSpec.sampleRate);

    using Type = juce::dsp::StateVariableTPTFilterType;

    for (auto* highPass : { &preHighPass, &postHighPass })
    {
        highPass->prepare (processSpec);
        highPass->setType (Type::highpass);
        highPass->setResonance (filterResonance);
        highPass->setCutoffFrequency (highPassCutoff);
        highPass->reset();
    }

    for (auto* lowPass : { &preLowPass, &postLowPass })
    {
        lowPass->prepare (processSpec);
        lowPass->setType (Type::lowpass);
        lowPass->setResonance (filterResonance);
        lowPass->setCutoffFrequency (lowPassCutoff);
        lowPass->reset();
    }

    // These record what the filters hold; processSubBlock compares new ramp values against them.
    lastHpfCutoff = highPassCutoff;
    lastLpfCutoff = lowPassCutoff;
}

void VelkasKirvaAudioProcessor::prepareRamps (double sampleRate, const BlockParameters& params) noexcept
{
    resetRamp (hpfCutoffRamp, sampleRate, (double) parameterRampSeconds, lastHpfCutoff);
    resetRamp (lpfCutoffRamp, sampleRate, (double) parameterRampSeconds, lastLpfCutoff);
    resetRamp (hpfEnableRamp, sampleRate, highPassEnableSeconds, kirva::isHpfEnabled (params.hpfHz) ? 1.0f : 0.0f);
    resetRamp (lpfEnableRamp, sampleRate, lowPassEnableSeconds, kirva::isLpfEnabled (params.lpfHz) ? 1.0f : 0.0f);
    resetRamp (placementRamp, sampleRate, (double) parameterRampSeconds, params.postPlacement ? 1.0f : 0.0f);
    // Matching the ramp, so the first block does not see a placement change and reset a chain.
    currentPlacement = params.postPlacement;
    resetRamp (mixRamp, sampleRate, (double) parameterRampSeconds, params.mix);
    // The wet ramp is 0 when bypassed; mixWithDry multiplies it with the mix.
    resetRamp (wetRamp, sampleRate, (double) parameterRampSeconds, params.bypassed ? 0.0f : 1.0f);
}

void VelkasKirvaAudioProcessor::prepareLimiter (double sampleRate, const BlockParameters& params) noexcept
{
    releaseCoefficient = kirva::limiterReleaseCoefficient ((float) sampleRate, params.limiterMode);
    currentLimiterMode = params.limiterMode;
    currentChannelMode = params.channelMode;

    // The three limiter ramps start at rest on the current settings.
    resetRamp (limiterEnableRamp, sampleRate, (double) limiterRampSeconds, params.limiterMode != kirva::limiterOff ? 1.0f : 0.0f);
    resetRamp (limiterReleaseRamp, sampleRate, (double) limiterRampSeconds, releaseCoefficient);
    // Holds the raw channel mode here; updateLimiterTargets targets 0 whenever the buffer is not
    // stereo.
    resetRamp (channelModeRamp, sampleRate, (double) limiterRampSeconds, (float) params.channelMode);
}

void VelkasKirvaAudioProcessor::prepareGainStages (const juce::dsp::ProcessSpec& processSpec, const BlockParameters& params) noexcept
{
    // Preparing a gain jumps it to its previous target; the new target is then reached through
    // the ramp. A new processor's gains hold 0, so the first prepare fades the wet path in.
    for (auto* gain : { &inputGainStage, &levelGainStage, &outputGainStage, &polarityGainStage })
    {
        gain->prepare (processSpec);
        gain->setRampDurationSeconds ((double) parameterRampSeconds);
    }

    inputGainStage.setGainLinear (params.inputGain);
    levelGainStage.setGainLinear (params.levelGain);
    outputGainStage.setGainLinear (params.outputGain);
    // The gain stage ramps its gain, so flipping polarity glides through zero over the ramp time
    // instead of jumping.
    polarityGainStage.setGainLinear (params.polarityFlipped ? -1.0f : 1.0f);
}

//==============================================================================
void VelkasKirvaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    // At most two channels are processed; further channels are left as they are.
    const auto numChannels = std::min (buffer.getNumChannels(), 2);
    const auto sampleRate = kirva::engineSampleRate (getSampleRate());

    // An empty buffer skips processing but still reaches finishAudioCallback.
    if (numSamples >= 1 && numChannels >= 1)
    {
        if (! parametersValid || ! isPrepared.load (std::memory_order_relaxed))
        {
            kirva::zeroNonFiniteSamples (buffer, numChannels, numSamples);
        }
        else
        {
            // Polled before either path, so transport state keeps updating while state loads.
            pollPlayHead (numSamples);

            if (isLoadingState.load (std::memory_order_relaxed))
                passThroughBlock (buffer, numChannels, numSamples, sampleRate);
            else
                processPreparedBlock (buffer, numChannels, numSamples, sampleRate);
        }
    }

    // Runs on every callback, including empty and unprepared ones, so the callback timestamp stays
    // current.
    finishAudioCallback();
}

void VelkasKirvaAudioProcessor::pollPlayHead (int numSamples) noexcept
{
    // Guards an interval that was never set.
    if (playHeadPollInterval < 1)
        return;

    playHeadPollCountdown -= numSamples;

    // With an interval of 2205 and 512-sample blocks, the first call polls and leaves 1693; the
    // next poll comes four blocks later at -355, which becomes 1850.
    if (playHeadPollCountdown > 0)
        return;

    playHeadPollCountdown += playHeadPollInterval;

    // A block longer than the interval leaves the countdown negative even after the add (64
    // against 1024 gives -960); it restarts at a full interval rather than polling on every block.
    if (playHeadPollCountdown < 0)
        playHeadPollCountdown = playHeadPollInterval;

    auto playing = false;

    // No play head or no position leaves playing false.
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            playing = position->getIsPlaying() || position->getIsRecording();

    hostIsPlaying.store (playing, std::memory_order_relaxed);
}

void VelkasKirvaAudioProcessor::passThroughBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, double sampleRate) noexcept
{
    // A slot state or a preset is being applied: the audio passes untouched and no ramp moves.
    kirva::zeroNonFiniteSamples (buffer, numChannels, numSamples);

    auto sawNonFinite = false;
    const auto peak = kirva::finitePeak (buffer, numChannels, numSamples, sawNonFinite);

    // The input meter applies the input gain even though no gain is applied here, so it reads as
    // it would while processing.
    kirva::updateLevelFollower (inputLevel, inputMeterPosition, peak * readInputGainFactor(), sampleRate, numSamples);
    updateOutputMeters (buffer, numChannels, numSamples, sampleRate);
}

void VelkasKirvaAudioProcessor::processPreparedBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, double sampleRate) noexcept
{
    auto sawNonFinite = false;
    const auto inputPeak = kirva::finitePeak (buffer, numChannels, numSamples, sawNonFinite);

    // Zeroed only when the scan found a non-finite sample.
    if (sawNonFinite)
        kirva::zeroNonFiniteSamples (buffer, numChannels, numSamples);

    const auto params = readBlockParameters();
    // Scaled by the target input gain, not the gain stage's ramping value.
    const auto inputMeterPeak = inputPeak * params.inputGain;

    setBlockTargets (params, numChannels, sampleRate);

    // Fixed for the whole call, after the new targets were set.
    auto subBlockSize = anySubBlockRampMoving() ? movingSubBlock : maximumSubBlock;
    // A host that prepared smaller blocks caps the size too: 16 gives 16-sample sub-blocks even
    // when nothing moves. Both constants stay within maximumSubBlock.
    subBlockSize = std::min (subBlockSize, preparedBlockSize > 0 ? preparedBlockSize : numSamples);

    // Fixed for the whole block. It is taken after the new targets are set, so switching the
    // limiter on takes effect in this block.
    const auto limiterActive = isLimiterActive();
    auto wetIsValid = true;

    for (int offset = 0; offset < numSamples; offset += subBlockSize)
    {
        // The last piece may be shorter: 300 samples at 128 run as 128, 128 and 44.
        const auto length = std::min (subBlockSize, numSamples - offset);

        if (subBlockObserver != nullptr)
            subBlockObserver (subBlockObserverContext, length);

        // Once the wet path has failed in a block, the rest of that block is the dry signal.
        if (! processSubBlock (buffer, numChannels, offset, length, limiterActive))
            wetIsValid = false;

        // Runs even after a failure: mixWithDry then writes the dry copy.
        mixWithDry (channelsOf (buffer, numChannels, offset, length), wetIsValid);
    }

    // Meters are updated once, after all sub-blocks.
    kirva::updateLevelFollower (inputLevel, inputMeterPosition, inputMeterPeak, sampleRate, numSamples);
    updateOutputMeters (buffer, numChannels, numSamples, sampleRate);
}

//==============================================================================
void VelkasKirvaAudioProcessor::setBlockTargets (const BlockParameters& params, int numChannels, double sampleRate) noexcept
{
    mixRamp.setTargetValue (params.mix);
    wetRamp.setTargetValue (params.bypassed ? 0.0f : 1.0f);

    // New targets must be set before processPreparedBlock asks whether any ramp moves, or a fresh
    // change would start in long sub-blocks.
    updateLimiterTargets (params, numChannels, sampleRate);

    if (params.postPlacement != currentPlacement)
    {
        // The newly selected chain starts from rest; its stage still holds the previous block's
        // drive and mode, and reaches the new ones through its own ramps.
        resetChain (params.postPlacement);
        currentPlacement = params.postPlacement;
    }

    // The cross-fade runs from 0 for the pre chain to 1 for the post chain.
    placementRamp.setTargetValue (params.postPlacement ? 1.0f : 0.0f);

    updateFilterTargets (sampleRate, params.hpfHz, params.lpfHz);

    polarityGainStage.setGainLinear (params.polarityFlipped ? -1.0f : 1.0f);
    // Milliseconds to samples, clamped to the prepared maximum: 6 ms at 44100 Hz is 264.6 samples.
    delayRamp.setTargetValue (juce::jlimit (0.0f, (float) maxDelaySamples, params.delayMilliseconds * 0.001f * (float) sampleRate));

    // Both stages get the targets, so the idle one is current when it is next selected.
    for (auto& stage : driveStages)
    {
        stage.targetDrive = params.drive;
        stage.targetMode = params.mode;
    }

    inputGainStage.setGainLinear (params.inputGain);
    outputGainStage.setGainLinear (params.outputGain);
    levelGainStage.setGainLinear (params.levelGain);
}

// Clears one chain's filters and pedal stage; true is the post chain with stage 1.
void VelkasKirvaAudioProcessor::resetChain (bool post) noexcept
{
    if (post)
    {
        postHighPass.reset();
        postLowPass.reset();
        driveStages[1].reset();
    }
    else
    {
        preHighPass.reset();
        preLowPass.reset();
        driveStages[0].reset();
    }
}

void VelkasKirvaAudioProcessor::updateFilterTargets (double sampleRate, float hpfHz, float lpfHz) noexcept
{
    // Both cut-off ramps are kept at or below this rate-dependent limit.
    const auto cutoffLimit = kirva::maximumFilterCutoff (sampleRate);

    // While a filter is off its cut-off stays where it was; the filter fades out instead.
    const auto highPass = nearest (hpfHz);
    // On at 10 Hz and above after rounding: 9.4 rounds to 9 and fades the high-pass out.
    const auto highPassOn = highPass >= 10.0f;

    if (highPassOn)
        hpfCutoffRamp.setTargetValue (std::min ({ highPass, 20000.0f, cutoffLimit }));

    hpfEnableRamp.setTargetValue (highPassOn ? 1.0f : 0.0f);

    const auto lowPass = kirva::snapLpfValue (lpfHz);
    // Any snapped value above 20000 Hz counts as off.
    const auto lowPassOn = lowPass <= 20000.0f;

    if (lowPassOn)
        lpfCutoffRamp.setTargetValue (std::min (lowPass, cutoffLimit));

    lpfEnableRamp.setTargetValue (lowPassOn ? 1.0f : 0.0f);
}

void VelkasKirvaAudioProcessor::updateLimiterTargets (const BlockParameters& params, int numChannels, double sampleRate) noexcept
{
    limiterEnableRamp.setTargetValue (params.limiterMode != kirva::limiterOff ? 1.0f : 0.0f);
    currentLimiterMode = params.limiterMode;
    // Recomputed every block from the rate and mode; the release ramp glides to it over the
    // limiter ramp time.
    releaseCoefficient = kirva::limiterReleaseCoefficient ((float) sampleRate, currentLimiterMode);
    limiterReleaseRamp.setTargetValue (releaseCoefficient);

    // The channel mode acts on stereo buffers only; other buffers leave the stored gains alone.
    const auto dualMono = numChannels == 2 && params.channelMode == 1 ? 1 : 0;

    // On a stereo mode change the gain state carries over: going linked takes the smaller, more
    // reducing gain (left 0.5 and right 0.8 give 0.5); going dual mono starts both channels from
    // the linked gain. Non-finite gains become 1 first.
    if (numChannels == 2 && dualMono != currentChannelMode)
    {
        for (auto* gain : { &limiterGainLeft, &limiterGainRight, &limiterGainLinked })
            if (! std::isfinite (*gain))
                *gain = 1.0f;

        if (dualMono == 0)
            limiterGainLinked = std::min (limiterGainLeft, limiterGainRight);
        else
            limiterGainLeft = limiterGainRight = limiterGainLinked;

        currentChannelMode = dualMono;
    }

    channelModeRamp.setTargetValue ((float) dualMono);
}

// Covers the eleven ramps stepped in this file; the gain stages' own smoothing is not counted, so
// a gain change alone keeps long sub-blocks.
bool VelkasKirvaAudioProcessor::anySubBlockRampMoving() const noexcept
{
    for (auto* ramp : { &mixRamp, &wetRamp, &hpfCutoffRamp, &lpfCutoffRamp, &hpfEnableRamp, &lpfEnableRamp,
                        &placementRamp, &delayRamp, &limiterEnableRamp, &limiterReleaseRamp, &channelModeRamp })
        if (ramp->isSmoothing())
            return true;

    return false;
}

// True while the limiter fades in or out; only when both current and target are at or below the
// bound is it skipped and its gains reset.
bool VelkasKirvaAudioProcessor::isLimiterActive() const noexcept
{
    return limiterEnableRamp.getCurrentValue() > kirva::limiterActivityBound
        || limiterEnableRamp.getTargetValue() > kirva::limiterActivityBound;
}

//==============================================================================
bool VelkasKirvaAudioProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples, bool limiterActive) noexcept
{
    auto block = channelsOf (buffer, numChannels, offset, numSamples);

    // Copied before the input gain, so the mix blends against the untouched input.
    for (int channel = 0; channel < numChannels; ++channel)
        dryBuffer.copyFrom (channel, 0, buffer, channel, offset, numSamples);

    const auto placementMoves = placementRamp.isSmoothing();
    auto post = currentPlacement;

    if (placementMoves)
    {
        for (int i = 0; i < numSamples; ++i)
            placementRampValues[i] = placementRamp.getNextValue();
    }
    else
    {
        // When settled, the ramp's value picks the chain.
        post = placementRamp.getCurrentValue() > 0.5f;
        // Skipping keeps the ramp in step with audio time even though no value is used.
        placementRamp.skip (numSamples);
    }

    // One value of each filter ramp per sub-block.
    auto stepOnce = [numSamples] (juce::SmoothedValue<float>& ramp)
    {
        const auto value = ramp.getNextValue();
        ramp.skip (numSamples - 1);
        return value;
    };

    const auto highPassCutoff = stepOnce (hpfCutoffRamp);
    const auto lowPassCutoff = stepOnce (lpfCutoffRamp);
    const auto highPassWeight = stepOnce (hpfEnableRamp);
    const auto lowPassWeight = stepOnce (lpfEnableRamp);

    if (placementMoves)
    {
        // Both chains run during a cross-fade, so both get the cut-offs; this also brings the idle
        // chain up to date.
        preHighPass.setCutoffFrequency (highPassCutoff);
        postHighPass.setCutoffFrequency (highPassCutoff);
        preLowPass.setCutoffFrequency (lowPassCutoff);
        postLowPass.setCutoffFrequency (lowPassCutoff);
        lastHpfCutoff = highPassCutoff;
        lastLpfCutoff = lowPassCutoff;
    }
    else
    {
        // Changes of 0.05 Hz or less are ignored, sparing a coefficient update; only the chain in
        // use is updated.
        if (std::abs (highPassCutoff - lastHpfCutoff) > 0.05f)
        {
            (post ? postHighPass : preHighPass).setCutoffFrequency (highPassCutoff);
            lastHpfCutoff = highPassCutoff;
        }

        if (std::abs (lowPassCutoff - lastLpfCutoff) > 0.05f)
        {
            (post ? postLowPass : preLowPass).setCutoffFrequency (lowPassCutoff);
            lastLpfCutoff = lowPassCutoff;
        }
    }

    // Input gain comes after the dry copy and before either chain.
    inputGainStage.process (juce::dsp::ProcessContextReplacing<float> (block));

    if (placementMoves)
    {
        // Each chain renders its own copy of the gained input in the scratch buffers.
        auto preBlock = channelsOf (preChainBuffer, numChannels, 0, numSamples);
        auto postBlock = channelsOf (postChainBuffer, numChannels, 0, numSamples);
        preBlock.copyFrom (block);
        postBlock.copyFrom (block);

        runFilterChain (preBlock, false, highPassWeight, lowPassWeight);
        runFilterChain (postBlock, true, highPassWeight, lowPassWeight);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* out = block.getChannelPointer ((size_t) channel);
            const auto* pre = preBlock.getChannelPointer ((size_t) channel);
            const auto* postSamples = postBlock.getChannelPointer ((size_t) channel);

            // Linear blend by the placement ramp: a value of 0.25 gives 75% pre and 25% post.
            for (int i = 0; i < numSamples; ++i)
                out[i] = pre[i] + placementRampValues[i] * (postSamples[i] - pre[i]);
        }
    }
    else
    {
        runFilterChain (block, post, highPassWeight, lowPassWeight);
    }

    // Level, output gain, limiter, delay and polarity run in this order on the chain's output.
    levelGainStage.process (juce::dsp::ProcessContextReplacing<float> (block));
    outputGainStage.process (juce::dsp::ProcessContextReplacing<float> (block));
    applyOutputLimiter (block, limiterActive);
    applyPhaseDelay (block);
    polarityGainStage.process (juce::dsp::ProcessContextReplacing<float> (block));

    // Checks only this sub-block's range.
    if (kirva::allSamplesFinite (buffer, numChannels, offset, numSamples))
        return true;

    // Returning false makes processPreparedBlock output dry for the rest of the block.
    recoverFromNonFiniteOutput();
    return false;
}

void VelkasKirvaAudioProcessor::runFilterChain (juce::dsp::AudioBlock<float> block, bool post, float highPassWeight, float lowPassWeight) noexcept
{
    auto& highPass = post ? postHighPass : preHighPass;
    auto& lowPass = post ? postLowPass : preLowPass;
    // Stage 0 belongs to the pre chain and stage 1 to the post chain.
    auto& stage = driveStages[post ? 1 : 0];

    // In the post chain the stage comes before the filters.
    if (post)
        stage.process (juce::dsp::ProcessContextReplacing<float> (block));

    // A switched-off filter keeps running and is faded out by its weight.
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        const auto index = (int) channel;

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto x = samples[i];
            // A weight of 0 passes x and 1 passes the filtered sample; 0.5 gives half of each. The
            // low-pass then runs on this result. Both filters process every sample even at weight
            // 0, so their state is current when they fade in.
            const auto m = x + highPassWeight * (highPass.processSample (index, x) - x);
            samples[i] = m + lowPassWeight * (lowPass.processSample (index, m) - m);
        }
    }

    // In the pre chain the stage comes after the filters.
    if (! post)
        stage.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void VelkasKirvaAudioProcessor::applyOutputLimiter (juce::dsp::AudioBlock<float> block, bool active) noexcept
{
    const auto numSamples = (int) block.getNumSamples();

    if (! active)
    {
        // The ramps still advance with audio time, and unity gains mean the next activation starts
        // with no reduction.
        limiterEnableRamp.skip (numSamples);
        limiterReleaseRamp.skip (numSamples);
        channelModeRamp.skip (numSamples);
        limiterGainLeft = limiterGainRight = limiterGainLinked = 1.0f;
        return;
    }

    // Channel 0 always exists, as processBlock requires at least one channel.
    auto* left = block.getChannelPointer (0);

    if (block.getNumChannels() >= 2)
    {
        auto* right = block.getChannelPointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto enable = limiterEnableRamp.getNextValue();
            const auto release = limiterReleaseRamp.getNextValue();
            const auto perChannel = juce::jlimit (0.0f, 1.0f, channelModeRamp.getNextValue());
            const auto l = left[i], r = right[i];
            const auto absLeft = std::abs (l), absRight = std::abs (r);

            // All three gain states update every sample whatever the mode, so a cross-fade between
            // linked and per-channel limiting has both sides current. The linked gain follows the
            // louder channel.
            kirva::updateLimiterGain (limiterGainLinked, std::max (absLeft, absRight), release);
            kirva::updateLimiterGain (limiterGainLeft, absLeft, release);
            kirva::updateLimiterGain (limiterGainRight, absRight, release);

            // perChannel 0 gives linked limiting, 1 per-channel limiting; values between blend the
            // two.
            const auto limitedLeft = (1.0f - perChannel) * kirva::limitSample (limiterGainLinked, l)
                                   + perChannel * kirva::limitSample (limiterGainLeft, l);
            const auto limitedRight = (1.0f - perChannel) * kirva::limitSample (limiterGainLinked, r)
                                    + perChannel * kirva::limitSample (limiterGainRight, r);

            // The enable ramp blends the limited sample with the input, fading the limiter in and
            // out.
            left[i] = l + enable * (limitedLeft - l);
            right[i] = r + enable * (limitedRight - r);
        }

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto enable = limiterEnableRamp.getNextValue();
        const auto release = limiterReleaseRamp.getNextValue();
        const auto x = left[i];

        // Mono uses only the left gain state.
        kirva::updateLimiterGain (limiterGainLeft, std::abs (x), release);
        left[i] = x + enable * (kirva::limitSample (limiterGainLeft, x) - x);
    }

    // Mono material ignores the channel mode, but its ramp still settles: a ramp left moving
    // would keep every later block in short sub-blocks.
    channelModeRamp.skip (numSamples);
}

void VelkasKirvaAudioProcessor::applyPhaseDelay (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    // One delay value per sub-block, with the ramp advanced by the full length as in stepOnce.
    auto delay = delayRamp.getNextValue();
    delayRamp.skip (numSamples - 1);

    delay = juce::jlimit (0.0f, (float) maxDelaySamples, delay);
    // Kept below the delay line's own capacity as well as maxDelaySamples.
    delay = juce::jlimit (0.0f, (float) (delayLine.getMaximumDelayInSamples() - 1), delay);
    delayLine.setDelay (delay);

    // Sample by sample rather than DelayLine::process, which expects every prepared channel.
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        const auto index = (int) channel;

        for (int i = 0; i < numSamples; ++i)
        {
            // Each channel index keeps its own positions in the delay line, pushing and then
            // popping one sample at a time.
            delayLine.pushSample (index, samples[i]);
            samples[i] = delayLine.popSample (index);
        }
    }
}

void VelkasKirvaAudioProcessor::mixWithDry (juce::dsp::AudioBlock<float> block, bool wetIsValid) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    const auto numChannels = block.getNumChannels();

    if (mixRamp.isSmoothing() || wetRamp.isSmoothing())
    {
        // Sized by maximumSubBlock, so numSamples must not exceed it.
        float weights[maximumSubBlock];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto mix = juce::jlimit (0.0f, 1.0f, mixRamp.getNextValue());
            const auto wet = juce::jlimit (0.0f, 1.0f, wetRamp.getNextValue());
            // Mix times wet: mix 0.5 halfway through a bypass fade (wet 0.5) gives 0.25.
            weights[i] = juce::jlimit (0.0f, 1.0f, mix * wet);
        }

        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            auto* out = block.getChannelPointer (channel);
            const auto* dry = dryBuffer.getReadPointer ((int) channel);

            for (int i = 0; i < numSamples; ++i)
                out[i] = wetIsValid ? dry[i] + weights[i] * (out[i] - dry[i]) : dry[i];
        }

        return;
    }

    // Settled: both ramps skip ahead and one weight serves the whole sub-block.
    mixRamp.skip (numSamples);
    wetRamp.skip (numSamples);

    const auto weight = juce::jlimit (0.0f, 1.0f, juce::jlimit (0.0f, 1.0f, mixRamp.getCurrentValue())
                                                   * juce::jlimit (0.0f, 1.0f, wetRamp.getCurrentValue()));

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto* out = block.getChannelPointer (channel);
        const auto* dry = dryBuffer.getReadPointer ((int) channel);

        if (! wetIsValid || weight <= 0.0f)     // all dry
            std::copy (dry, dry + numSamples, out);
        else
            for (int i = 0; i < numSamples; ++i)
                out[i] = dry[i] + weight * (out[i] - dry[i]);
    }
}

void VelkasKirvaAudioProcessor::recoverFromNonFiniteOutput() noexcept
{
    // A chain whose output turned non-finite (an extreme input with a large gain) would keep
    // producing NaN from its state: clear the filters, the pedal stages and the delay line.
    resetChain (false);
    // Both chains are cleared, whichever was in use.
    resetChain (true);
    delayLine.reset();

    // Limiter gains that went non-finite restart at unity.
    for (auto* gain : { &limiterGainLeft, &limiterGainRight, &limiterGainLinked })
        if (! std::isfinite (*gain))
            *gain = 1.0f;
}

//==============================================================================
void VelkasKirvaAudioProcessor::updateOutputMeters (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, double sampleRate) noexcept
{
    auto sawNonFinite = false;
    const auto peak = kirva::finitePeak (buffer, std::min (numChannels, 2), numSamples, sawNonFinite);

    // Meters the buffer after mixing, so it shows what leaves the processor.
    kirva::updateLevelFollower (outputLevel, outputMeterPosition, peak, kirva::engineSampleRate (sampleRate), numSamples);
}

void VelkasKirvaAudioProcessor::finishAudioCallback() noexcept
{
    // Only the edge into activity wakes the meter timer; the message thread does the rest.
    if (inputLevel.load (std::memory_order_relaxed) > kirva::meterActivityThreshold
        || outputLevel.load (std::memory_order_relaxed) > kirva::meterActivityThreshold)
    {
        auto expected = false;

        // Only the change from inactive to active calls requestMeterRefresh; while metersActive
        // stays true, later callbacks do not.
        if (metersActive.compare_exchange_strong (expected, true))
            requestMeterRefresh();
    }

    // Stamped on every callback.
    lastAudioCallbackSeconds.store (kirva::ProcessorClock::nowSeconds(), std::memory_order_relaxed);
}
