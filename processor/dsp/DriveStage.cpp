/*
 * Shapes up to two channels through one of two non-linear voicings, gliding the drive and
 * cross-fading both voicings when the mode changes. prepare builds one coefficients object per
 * filter bank, shared by every channel's filter; reset and process do nothing until it has run.
 * Each process call takes targetDrive and targetMode, turns the ramped drive into DriveLaw values
 * (per sample while it glides, once otherwise) and runs every channel through the active voicing
 * in 64-sample chunks. The tone, high peak and low shelf coefficients are rewritten in place as
 * the drive moves.
 */
#include "DriveStage.h"

#include <algorithm>
#include <cmath>

namespace
{
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    // Centre or corner frequency and Q of each filter; the tone and high peaks take their centre
    // from highPeakFrequency instead of highPeakHz directly.
    constexpr float rumbleHz = 15.0f, rumbleQ = 1.0f;
    constexpr float lowBumpHz = 45.0f, lowBumpQ = 0.1f;
    constexpr float lowShelfHz = 90.0f, lowShelfQ = 0.3f;
    constexpr float midPeakHz = 1500.0f, midPeakQ = 0.707f;
    constexpr float highPeakHz = 5000.0f, highPeakQ = 0.707f;
    constexpr float toneQ = 0.3f;

    float decibelsToFactor (float decibels) noexcept     { return std::pow (10.0f, decibels / 20.0f); }

    // Maps drive 0..10 onto 0..1: 4.5 gives 0.45, and anything past 10 stays 1.
    float driveAmount (float drive) noexcept             { return juce::jlimit (0.0f, 1.0f, drive / 10.0f); }

    /** tanh to within a few parts in 1e7 of the value, several times faster than the library's:
        an odd polynomial near 0, (e^2x - 1) / (e^2x + 1) beyond, 1 where float rounds to it.
    */
    inline float tanhOf (float x) noexcept
    {
        const auto a = std::abs (x);

        if (a < 0.0625f)
        {
            const auto x2 = x * x;
            return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f - x2 * (17.0f / 315.0f))));
        }

        if (a >= 9.0f)
            return x > 0.0f ? 1.0f : -1.0f;

        const auto e = std::exp (2.0f * x);
        return (e - 1.0f) / (e + 1.0f);
    }

    /** Runs one filter over one channel's samples in place. */
    inline void runFilter (juce::dsp::IIR::Filter<float>& filter, float* samples, size_t numSamples) noexcept
    {
        float* channels[] { samples };
        juce::dsp::AudioBlock<float> block (channels, 1, numSamples);
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // Length of the stack arrays in process: a 100-sample block runs as chunks of 64 and 36.
    constexpr size_t chunkLength = 64;
}

//==============================================================================
float DriveStage::clampedDrive (float drive) noexcept
{
    // NaN, infinities and -3 give 0; 12 gives 10.
    if (! std::isfinite (drive) || drive < 0.0f)
        return 0.0f;

    return std::min (drive, 10.0f);
}

float DriveStage::highPeakFrequency (float sampleRate) noexcept
{
    // At 44100 Hz the limit is 19845, so 5000 stays; at 8000 Hz the peaks move to 3600 Hz.
    return std::min (highPeakHz, 0.45f * sampleRate);
}

DriveStage::DriveLaw DriveStage::computeDriveLaw (float drive) noexcept
{
    // u reaches 1 near drive 4.5; up to there it sets the amount a, beyond it the excess e raises
    // boost. Drive 0 gives k 0, boost 1, both gains 1, slewStep 0.5 and compensation 1; drive 10
    // gives u about 2.22, k 1, boost about 2.49 and mode0Gain about 32.
    const auto u = driveAmount (drive) / 0.45f;
    const auto a = juce::jlimit (0.0f, 1.0f, u);
    const auto e = std::max (u - 1.0f, 0.0f);
    const auto boost = 1.0f + 1.1f * e * std::sqrt (e);
    // k is continuous at a = 0.5 (both sides give 0.25) and reaches 1 at a = 1; it is the shaped
    // path's share of the mode-1 output.
    const auto k = a < 0.5f ? 0.5f * a : 1.5f * (a - 0.5f) + 0.25f;

    DriveLaw law;
    law.k = k;
    law.boost = boost;
    law.mode0Gain = (12.0f * k + 1.0f) * boost;
    law.mode1Gain = (7.0f * k + 1.0f) * boost;
    law.slewStep = 0.5f / (20.0f * k * boost + 1.0f);
    law.compensation = 1.0f / (0.4f * k * boost + 1.0f);
    return law;
}

//==============================================================================
void DriveStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // At least one channel is sized, so the per-channel vectors are never empty.
    const auto rate = (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;
    stageSampleRate = (float) rate;
    stageChannels = std::max (1, (int) processSpec.numChannels);

    const auto channels = (size_t) stageChannels;
    slewState.assign (channels, 0.0f);

    for (auto* bank : { &rumbleFilters, &lowBumpFilters, &toneFilters, &lowShelfFilters, &midPeakFilters, &highPeakFilters })
        bank->resize (channels);

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // The drive-dependent coefficients start from the drive already in targetDrive, and
    // lastToneDrive is set to match, so process needs no rewrite for an unchanged drive.
    const auto b = driveAmount (clampedDrive (targetDrive));
    const auto peakHz = highPeakFrequency (stageSampleRate);

    rumbleCoefficients   = Coefficients::makeHighPass (rate, rumbleHz, rumbleQ);
    // As gains, 10^0.25 is +5 dB for the low bump and 10^0.1 is +2 dB for the mid peak; the high
    // peak always sits 2 dB above the tone peak.
    lowBumpCoefficients  = Coefficients::makePeakFilter (rate, lowBumpHz, lowBumpQ, std::pow (10.0f, 0.25f));
    toneCoefficients     = Coefficients::makePeakFilter (rate, peakHz, toneQ, decibelsToFactor (3.0f * b));
    highPeakCoefficients = Coefficients::makePeakFilter (rate, peakHz, highPeakQ, decibelsToFactor (3.0f * b + 2.0f));
    lowShelfCoefficients = Coefficients::makeLowShelf (rate, lowShelfHz, lowShelfQ, decibelsToFactor (6.0f * b));
    midPeakCoefficients  = Coefficients::makePeakFilter (rate, midPeakHz, midPeakQ, std::pow (10.0f, 0.1f));

    const std::pair<std::vector<Filter>*, CoefficientsPtr*> banks[] {
        { &rumbleFilters, &rumbleCoefficients },   { &lowBumpFilters, &lowBumpCoefficients },
        { &toneFilters, &toneCoefficients },       { &lowShelfFilters, &lowShelfCoefficients },
        { &midPeakFilters, &midPeakCoefficients }, { &highPeakFilters, &highPeakCoefficients }
    };

    for (auto& [filters, coefficients] : banks)
        for (auto& filter : *filters)
        {
            // Every filter of a bank refers to the bank's one coefficients object, so writing
            // through the pointer later changes all channels at once.
            filter.coefficients = *coefficients;
            filter.reset();     // sizes the state for the coefficients' order, here and not later
        }

    // 10^0.025 is +0.5 dB after mode 1; 10^-0.25 is -5 dB, about 0.562, after mode 0.
    mode1OutputTrim = std::pow (10.0f, 0.025f);
    mode0OutputTrim = std::pow (10.0f, -0.25f);

    const auto drive = clampedDrive (targetDrive);
    // 1323 samples at 44100 Hz, 1440 at 48000. Both ramps jump to their targets, so no glide or
    // crossfade follows prepare.
    rampLengthInSamples = (int) std::floor (0.03 * (double) stageSampleRate);
    driveRamp.reset (rampLengthInSamples);
    driveRamp.setCurrentAndTargetValue (drive);
    crossfadeRamp.reset (rampLengthInSamples);
    crossfadeRamp.setCurrentAndTargetValue (1.0f);

    currentMode = fromMode = toMode = targetMode;
    crossfading = false;
    lastToneDrive = drive;
    ready = true;

    resetMode0State();
    resetMode1State();
}

void DriveStage::reset() noexcept
{
    if (! ready)
        return;

    currentMode = fromMode = toMode = targetMode;
    crossfading = false;
    crossfadeRamp.setCurrentAndTargetValue (1.0f);

    resetMode0State();
    resetMode1State();

    const auto drive = clampedDrive (targetDrive);
    driveRamp.setCurrentAndTargetValue (drive);
    // The jumped drive needs matching tone coefficients at once; this also updates lastToneDrive.
    updateToneFilters (drive);
}

void DriveStage::resetMode0State() noexcept
{
    for (auto* bank : { &rumbleFilters, &lowBumpFilters })
        for (auto& filter : *bank)
            filter.reset();
}

void DriveStage::resetMode1State() noexcept
{
    for (auto* bank : { &toneFilters, &lowShelfFilters, &midPeakFilters, &highPeakFilters })
        for (auto& filter : *bank)
            filter.reset();

    // From a zeroed state the limiter rises by at most slewStep per sample after a reset.
    std::fill (slewState.begin(), slewState.end(), 0.0f);
}

void DriveStage::updateToneFilters (float drive) noexcept
{
    if (stageSampleRate <= 0.0f || toneCoefficients == nullptr || highPeakCoefficients == nullptr || lowShelfCoefficients == nullptr)
        return;

    const auto b = driveAmount (drive);
    const auto rate = (double) stageSampleRate;
    const auto peakHz = highPeakFrequency (stageSampleRate);

    // Copied into the existing objects: the filters keep their state and nothing is allocated.
    *toneCoefficients     = ArrayCoefficients::makePeakFilter (rate, peakHz, toneQ, decibelsToFactor (3.0f * b));
    *highPeakCoefficients = ArrayCoefficients::makePeakFilter (rate, peakHz, highPeakQ, decibelsToFactor (3.0f * b + 2.0f));
    *lowShelfCoefficients = ArrayCoefficients::makeLowShelf (rate, lowShelfHz, lowShelfQ, decibelsToFactor (6.0f * b));

    lastToneDrive = drive;
}

const juce::dsp::IIR::Coefficients<float>* DriveStage::getCoefficients (Bank bank) const noexcept
{
    switch (bank)
    {
        case Bank::rumble:   return rumbleCoefficients.get();
        case Bank::lowBump:  return lowBumpCoefficients.get();
        case Bank::tone:     return toneCoefficients.get();
        case Bank::lowShelf: return lowShelfCoefficients.get();
        case Bank::midPeak:  return midPeakCoefficients.get();
        case Bank::highPeak: return highPeakCoefficients.get();
    }

    return nullptr;
}

//==============================================================================
void DriveStage::processMode0 (size_t channel, const float* input, float* output, size_t numSamples, const DriveLaw* laws, bool lawPerSample) noexcept
{
    if (input != output)
        std::copy (input, input + numSamples, output);

    // Filtering happens before the clamp to ±1, so the gain sees at most mode0Gain in magnitude.
    runFilter (rumbleFilters[channel], output, numSamples);
    runFilter (lowBumpFilters[channel], output, numSamples);

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto& law = laws[lawPerSample ? i : 0];
        // At drive 0 an input of 0.5 gives w 0.5, a polynomial of 0.4875, tanh about 0.452 and,
        // after the trim, about 0.254.
        const auto w = juce::jlimit (-1.0f, 1.0f, output[i]) * law.mode0Gain;
        const auto w2 = w * w;
        const auto w3 = w2 * w;
        output[i] = tanhOf (w + 0.2f * w2 - 0.6f * w3 + 0.4f * w3 * w2) * mode0OutputTrim;
    }
}

void DriveStage::processMode1 (size_t channel, const float* input, float* output, size_t numSamples, const DriveLaw* laws, bool lawPerSample) noexcept
{
    if (input != output)
        std::copy (input, input + numSamples, output);

    runFilter (lowShelfFilters[channel], output, numSamples);
    runFilter (midPeakFilters[channel], output, numSamples);
    runFilter (highPeakFilters[channel], output, numSamples);

    // The slew limiter moves towards v by at most the slew step; the clean path takes v itself.
    auto state = slewState[channel];

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto& law = laws[lawPerSample ? i : 0];
        const auto v = output[i];
        // At drive 10 the step is about 0.0099, so state 0 with input 0.5 moves only to 0.0099; a
        // change within ±slewStep is taken whole.
        state = std::max (state - law.slewStep, std::min (state + law.slewStep, v));

        const auto shaped = state > 0.0f ? tanhOf (law.mode1Gain * state)
                                         : tanhOf (0.7f * law.mode1Gain * state);

        // At drive 0, k is 0 and the output is the filtered v; from about drive 4.5 up, k is 1 and
        // only the shaped path remains.
        output[i] = shaped * law.compensation * law.k + (1.0f - law.k) * v;
    }

    slewState[channel] = state;
    runFilter (toneFilters[channel], output, numSamples);

    for (size_t i = 0; i < numSamples; ++i)
        output[i] *= mode1OutputTrim;
}

void DriveStage::processMode (int mode, size_t channel, const float* input, float* output, size_t numSamples, const DriveLaw* laws, bool lawPerSample) noexcept
{
    if (mode == 1)
        processMode1 (channel, input, output, numSamples, laws, lawPerSample);
    else
        processMode0 (channel, input, output, numSamples, laws, lawPerSample);
}

void DriveStage::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    const auto numChannels = std::min ({ (size_t) stageChannels, block.getNumChannels(), (size_t) 2 });

    if (! ready || numChannels == 0 || numSamples == 0)
        return;

    // Switched back while the old mode still weighs more: snap back at once.
    if (crossfading && toMode != targetMode)
    {
        // If toMode's weight is below 0.5, fromMode becomes current; otherwise toMode does, and
        // when that differs from targetMode the block below starts a fresh crossfade from it.
        currentMode = crossfadeRamp.getCurrentValue() < 0.5f ? fromMode : toMode;
        crossfading = false;
        crossfadeRamp.setCurrentAndTargetValue (1.0f);
    }

    if (! crossfading && targetMode != currentMode)
    {
        fromMode = currentMode;
        toMode = targetMode;
        crossfading = true;
        crossfadeRamp.setCurrentAndTargetValue (0.0f);
        crossfadeRamp.setTargetValue (1.0f);

        // The incoming mode has not run since it was last left, so its filters and slew state are
        // cleared before it is mixed in.
        if (toMode == 1)
            resetMode1State();
        else
            resetMode0State();
    }

    driveRamp.setTargetValue (targetDrive);

    // The tone coefficients matter only when mode 1 is the target or one side of a crossfade.
    const auto modeOneRuns = targetMode == 1 || (crossfading && (fromMode == 1 || toMode == 1));

    // At most one rewrite per call, from the drive at the block's start, once it differs from the
    // last rewrite by more than 0.01; during a glide the tone filters lag by up to one block.
    if (modeOneRuns && std::abs (driveRamp.getCurrentValue() - lastToneDrive) > 0.01f)
        updateToneFilters (driveRamp.getCurrentValue());

    // The drive law and the crossfade weight are shared by all channels; each channel then runs
    // its filters a chunk at a time, which keeps every filter's state and order of operations.
    const auto driveGlides = driveRamp.isSmoothing();
    DriveLaw laws[chunkLength];
    float weights[chunkLength], from[chunkLength], to[chunkLength];

    if (! driveGlides)
        laws[0] = computeDriveLaw (driveRamp.getCurrentValue());

    for (size_t start = 0; start < numSamples; start += chunkLength)
    {
        const auto length = std::min (chunkLength, numSamples - start);

        // The ramps advance once per sample here, before the channel loop, so every channel gets
        // the same drive and weight for a sample.
        if (driveGlides)
            for (size_t i = 0; i < length; ++i)
                laws[i] = computeDriveLaw (driveRamp.getNextValue());

        if (crossfading)
            for (size_t i = 0; i < length; ++i)
                weights[i] = crossfadeRamp.getNextValue();

        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = block.getChannelPointer (channel) + start;

            if (crossfading)
            {
                // Both modes read the untouched samples into separate buffers, and the block is
                // overwritten only by the mix, so toMode never sees fromMode's output.
                processMode (fromMode, channel, samples, from, length, laws, driveGlides);
                processMode (toMode, channel, samples, to, length, laws, driveGlides);

                for (size_t i = 0; i < length; ++i)
                    samples[i] = from[i] + weights[i] * (to[i] - from[i]);
            }
            else
            {
                processMode (currentMode, channel, samples, samples, length, laws, driveGlides);
            }
        }
    }

    // A crossfade longer than the block carries on in the next call; once the ramp reaches 1 the
    // target mode runs alone.
    if (crossfading && ! crossfadeRamp.isSmoothing())
    {
        currentMode = toMode;
        crossfading = false;
        crossfadeRamp.setCurrentAndTargetValue (1.0f);
    }
}
