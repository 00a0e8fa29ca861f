/*
 * A two-mode drive effect for up to two channels, driven by targetDrive and targetMode. prepare
 * must run first: it builds six banks of per-channel IIR filters, each bank sharing one
 * coefficient object, along with slew state and 30 ms ramps. Each block, process glides the drive
 * and turns every ramp value into a DriveLaw of gains and steps. A mode change is crossfaded by
 * running both modes on every sample and blending them. Mode 0 is filtering plus a clipped
 * polynomial tanh. Mode 1 is filtering, a slew limiter and an asymmetric tanh mixed with its clean
 * input, and its tone coefficients are rewritten in place as the drive moves.
 */
#include "DriveStage.h"

#include <algorithm>
#include <cmath>

namespace
{
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    constexpr float rumbleHz = 15.0f, rumbleQ = 1.0f;
    constexpr float lowBumpHz = 45.0f, lowBumpQ = 0.1f;
    constexpr float lowShelfHz = 90.0f, lowShelfQ = 0.3f;
    constexpr float midPeakHz = 1500.0f, midPeakQ = 0.707f;
    constexpr float highPeakHz = 5000.0f, highPeakQ = 0.707f;
    constexpr float toneQ = 0.3f;

    float decibelsToFactor (float decibels) noexcept     { return std::pow (10.0f, decibels / 20.0f); }

    // Maps the 0..10 drive scale onto 0..1 and saturates outside it: drive 5 gives 0.5 and drive
    // 12 gives 1.
    float driveAmount (float drive) noexcept             { return juce::jlimit (0.0f, 1.0f, drive / 10.0f); }
}

//==============================================================================
float DriveStage::clampedDrive (float drive) noexcept
{
    // NaN, infinities and negative drives all become 0, and larger values are capped, so 12.5
    // gives 10.
    if (! std::isfinite (drive) || drive < 0.0f)
        return 0.0f;

    return std::min (drive, 10.0f);
}

float DriveStage::highPeakFrequency (float sampleRate) noexcept
{
    // Keeps the peak below the Nyquist frequency at low rates: it stays 5000 Hz at 48 kHz but
    // falls to 3600 Hz at 8 kHz.
    return std::min (highPeakHz, 0.45f * sampleRate);
}

DriveStage::DriveLaw DriveStage::computeDriveLaw (float drive) noexcept
{
    // u reaches 1 at drive 4.5. Its clamped copy a sets k, while e, the excess of u over 1, only
    // grows the boost.
    const auto u = driveAmount (drive) / 0.45f;
    const auto a = juce::jlimit (0.0f, 1.0f, u);
    const auto e = std::max (u - 1.0f, 0.0f);
    const auto boost = 1.0f + 1.1f * e * std::sqrt (e);
    // k is piecewise linear and continuous at a = 0.5, where both sides give 0.25. Every drive
    // from 4.5 up gives k = 1.
    const auto k = a < 0.5f ? 0.5f * a : 1.5f * (a - 0.5f) + 0.25f;

    DriveLaw law;
    law.k = k;
    law.boost = boost;
    // At drive 5: boost ≈ 1.041 and k = 1, so mode0Gain ≈ 13.5, mode1Gain ≈ 8.3, slewStep ≈ 0.023
    // and compensation ≈ 0.71. At drive 0 both gains and the compensation are 1 and slewStep is
    // 0.5.
    law.mode0Gain = (12.0f * k + 1.0f) * boost;
    law.mode1Gain = (7.0f * k + 1.0f) * boost;
    law.slewStep = 0.5f / (20.0f * k * boost + 1.0f);
    law.compensation = 1.0f / (0.4f * k * boost + 1.0f);
    return law;
}

//==============================================================================
void DriveStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A non-finite or non-positive rate falls back to 44100 Hz, and at least one channel is kept,
    // so every bank has an entry to index.
    const auto rate = (std::isfinite (spec.sampleRate) && spec.sampleRate > 0.0) ? spec.sampleRate : 44100.0;
    stageSampleRate = (float) rate;
    stageChannels = std::max (1, (int) spec.numChannels);

    const auto channels = (size_t) stageChannels;
    slewState.assign (channels, 0.0f);

    for (auto* bank : { &rumbleFilters, &lowBumpFilters, &toneFilters, &lowShelfFilters, &midPeakFilters, &highPeakFilters })
        bank->resize (channels);

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const auto b = driveAmount (clampedDrive (targetDrive));
    const auto peakHz = highPeakFrequency (stageSampleRate);

    // In decibels: lowBump adds 5 at 45 Hz, tone adds 3b, high peak 3b + 2, low shelf 6b and mid
    // peak 2. At the default drive 5, b = 0.5, giving tone +1.5, high peak +3.5 and shelf +3.
    rumbleCoefficients   = Coefficients::makeHighPass (rate, rumbleHz, rumbleQ);
    lowBumpCoefficients  = Coefficients::makePeakFilter (rate, lowBumpHz, lowBumpQ, std::pow (10.0f, 0.25f));
    toneCoefficients     = Coefficients::makePeakFilter (rate, peakHz, toneQ, decibelsToFactor (3.0f * b));
    highPeakCoefficients = Coefficients::makePeakFilter (rate, peakHz, highPeakQ, decibelsToFactor (3.0f * b + 2.0f));
    lowShelfCoefficients = Coefficients::makeLowShelf (rate, lowShelfHz, lowShelfQ, decibelsToFactor (6.0f * b));
    midPeakCoefficients  = Coefficients::makePeakFilter (rate, midPeakHz, midPeakQ, std::pow (10.0f, 0.1f));

    // Every channel's filter in a bank gets the same shared coefficient object, so rewriting that
    // object later retunes all channels at once.
    const std::pair<std::vector<Filter>*, CoefficientsPtr*> banks[] {
        { &rumbleFilters, &rumbleCoefficients },   { &lowBumpFilters, &lowBumpCoefficients },
        { &toneFilters, &toneCoefficients },       { &lowShelfFilters, &lowShelfCoefficients },
        { &midPeakFilters, &midPeakCoefficients }, { &highPeakFilters, &highPeakCoefficients }
    };

    for (auto& [filters, coefficients] : banks)
        for (auto& filter : *filters)
        {
            filter.coefficients = *coefficients;
            filter.reset();     // sizes the state for the coefficients' order, here and not later
        }

    mode1OutputTrim = std::pow (10.0f, 0.025f);
    mode0OutputTrim = std::pow (10.0f, -0.25f);

    const auto drive = clampedDrive (targetDrive);
    // Both ramps last 30 ms, which is 1440 samples at 48 kHz. crossfadeRamp resting at 1 means no
    // fade is running.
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

    // Cancels any fade and jumps to the target mode and drive without a ramp, clearing both modes'
    // state. The tone coefficients are then rebuilt, because process may have left them at an
    // earlier ramp value.
    currentMode = fromMode = toMode = targetMode;
    crossfading = false;
    crossfadeRamp.setCurrentAndTargetValue (1.0f);

    resetMode0State();
    resetMode1State();

    const auto drive = clampedDrive (targetDrive);
    driveRamp.setCurrentAndTargetValue (drive);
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

// Hands out the bank's shared coefficients without taking a reference. It returns nullptr before
// prepare and for values outside Bank.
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
float DriveStage::processMode0 (size_t channel, float x, const DriveLaw& law) noexcept
{
    // The filtered signal is hard-clipped to ±1 before the gain, so the shaper's input stays
    // within ±mode0Gain.
    const auto v = lowBumpFilters[channel].processSample (rumbleFilters[channel].processSample (x));
    const auto w = juce::jlimit (-1.0f, 1.0f, v) * law.mode0Gain;
    const auto w2 = w * w;
    const auto w3 = w2 * w;
    // The even w² term makes the curve asymmetric. At drive 5 with v = 0.1: w ≈ 1.353, the
    // polynomial ≈ 2.047, tanh ≈ 0.967, and the trim brings it to about 0.544.
    const auto y = std::tanh (w + 0.2f * w2 - 0.6f * w3 + 0.4f * w3 * w2);

    return y * mode0OutputTrim;
}

float DriveStage::processMode1 (size_t channel, float x, const DriveLaw& law) noexcept
{
    const auto v = highPeakFilters[channel].processSample (midPeakFilters[channel].processSample (lowShelfFilters[channel].processSample (x)));

    auto& state = slewState[channel];
    // Clamps v into state ± slewStep, so the state moves at most one step per sample. At drive 5,
    // a jump from 0 to 0.5 takes about 22 samples to follow.
    state = std::max (state - law.slewStep, std::min (state + law.slewStep, v));
    const auto z = state;

    // The negative half gets 0.7 of the gain, so the two halves saturate unequally.
    const auto shaped = z > 0.0f ? std::tanh (law.mode1Gain * z)
                                 : std::tanh (0.7f * law.mode1Gain * z);

    // k mixes the compensated shaped signal with the clean v: at drive 0 only the filtering is
    // heard, and from drive 4.5 up only the shaped signal. The tone peak then filters the mix.
    return toneFilters[channel].processSample (shaped * law.compensation * law.k + (1.0f - law.k) * v) * mode1OutputTrim;
}

float DriveStage::processMode (int mode, size_t channel, float x, const DriveLaw& law) noexcept
{
    return mode == 1 ? processMode1 (channel, x, law) : processMode0 (channel, x, law);
}

void DriveStage::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    // Channels after the second are left as they are.
    const auto numChannels = std::min ({ (size_t) stageChannels, block.getNumChannels(), (size_t) 2 });

    if (! ready || numChannels == 0 || numSamples == 0)
        return;

    // Switched back while the old mode still weighs more: snap back at once.
    if (crossfading && toMode != targetMode)
    {
        // Example: during a 0 to 1 fade, if the target returns to 0 at t = 0.3, mode 0 becomes
        // current and nothing more happens. If it returns at t = 0.7, mode 1 becomes current and
        // the check below starts a fade from 1 to 0.
        currentMode = crossfadeRamp.getCurrentValue() < 0.5f ? fromMode : toMode;
        crossfading = false;
        crossfadeRamp.setCurrentAndTargetValue (1.0f);
    }

    if (! crossfading && targetMode != currentMode)
    {
        // The incoming mode's state is cleared first, because its filters and slew still hold
        // values from its last use.
        fromMode = currentMode;
        toMode = targetMode;
        crossfading = true;
        crossfadeRamp.setCurrentAndTargetValue (0.0f);
        crossfadeRamp.setTargetValue (1.0f);

        if (toMode == 1)
            resetMode1State();
        else
            resetMode0State();
    }

    // Not clamped here; driveAmount saturates values outside 0..10 wherever the drive is used.
    driveRamp.setTargetValue (targetDrive);

    const auto modeOneRuns = targetMode == 1 || (crossfading && (fromMode == 1 || toMode == 1));

    // Tone coefficients follow the ramp once per block, only after a move of more than 0.01, and
    // only while mode 1 is heard, alone or in a fade.
    if (modeOneRuns && std::abs (driveRamp.getCurrentValue() - lastToneDrive) > 0.01f)
        updateToneFilters (driveRamp.getCurrentValue());

    float* channels[2] { block.getChannelPointer (0), numChannels > 1 ? block.getChannelPointer (1) : nullptr };

    // While the drive rests, the law is the same for every sample of the call.
    const auto driveGlides = driveRamp.isSmoothing();
    auto law = computeDriveLaw (driveRamp.getCurrentValue());

    for (size_t i = 0; i < numSamples; ++i)
    {
        if (driveGlides)
            law = computeDriveLaw (driveRamp.getNextValue());

        if (crossfading)
        {
            // Both modes run on the same input and are blended linearly, so t = 0.25 gives 75% of
            // the old mode.
            const auto t = crossfadeRamp.getNextValue();

            for (size_t channel = 0; channel < numChannels; ++channel)
            {
                const auto x = channels[channel][i];
                const auto from = processMode (fromMode, channel, x, law);
                const auto to = processMode (toMode, channel, x, law);
                channels[channel][i] = from + t * (to - from);
            }
        }
        else if (currentMode == 1)
        {
            for (size_t channel = 0; channel < numChannels; ++channel)
                channels[channel][i] = processMode1 (channel, channels[channel][i], law);
        }
        else
        {
            for (size_t channel = 0; channel < numChannels; ++channel)
                channels[channel][i] = processMode0 (channel, channels[channel][i], law);
        }
    }

    // Once the ramp has arrived, the new mode becomes current and crossfadeRamp rests at 1 again.
    if (crossfading && ! crossfadeRamp.isSmoothing())
    {
        currentMode = toMode;
        crossfading = false;
        crossfadeRamp.setCurrentAndTargetValue (1.0f);
    }
}
