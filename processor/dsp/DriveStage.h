#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

//==============================================================================
/**
    The pedal: a non-linear stage with a drive from 0 to 10 and two voicings (modes).

    Mode 0 bends the signal through a high-pass at 15 Hz, a broad low bump and a polynomial into
    tanh; mode 1 shapes it with a low shelf and two peaks, a slew limiter, an asymmetric tanh and
    a tone peak after the shaper. The drive glides over 30 ms; a mode change cross-fades the two
    voicings over 30 ms, both running meanwhile. Up to two channels are processed in place, each
    with its own filter and slew-limiter state.

    The owner writes targetDrive (already within 0..10) and targetMode before each process() and
    before reset(). process() never allocates: the drive-dependent coefficients are copied into
    the existing coefficient objects, at most once per call. No latency.
*/
class DriveStage
{
public:
    //==============================================================================
    DriveStage() = default;

    /** Sizes the per-channel state and makes every coefficient for the sample rate (a rate that
        is not finite or not positive counts as 44100). Allocates; leaves the stage ready and reset.
    */
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    /** Takes targetMode as the current mode, ends a crossfade, clears every filter and slew
        state and jumps the drive to targetDrive. Does nothing before prepare. Never allocates.
    */
    void reset() noexcept;

    /** Processes the first min(prepared channels, block channels, 2) channels in place. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    //==============================================================================
    /** Drive 0..10; a non-finite or negative value counts as 0 at prepare and reset. */
    float targetDrive = 0.0f;

    /** Mode 0 or 1. */
    int targetMode = 0;

    //==============================================================================
    /** The six filter banks; every channel's filter of a bank shares one coefficients object. */
    enum class Bank { rumble, lowBump, tone, lowShelf, midPeak, highPeak };

    /** The coefficients a bank currently uses (null before prepare). */
    const juce::dsp::IIR::Coefficients<float>* getCoefficients (Bank bank) const noexcept;

    bool isReady() const noexcept                  { return ready; }
    bool isCrossfading() const noexcept            { return crossfading; }
    int getCurrentMode() const noexcept            { return currentMode; }
    float getCurrentDrive() const noexcept         { return driveRamp.getCurrentValue(); }
    float getLastToneDrive() const noexcept        { return lastToneDrive; }

    /** Length of the drive glide and of the mode crossfade, in samples: floor (0.03 x rate). */
    int getRampLengthInSamples() const noexcept    { return rampLengthInSamples; }

    //==============================================================================
    /** The drive law: the values that depend on the drive alone, shared by all channels. */
    struct DriveLaw
    {
        float k, boost, mode0Gain, mode1Gain, slewStep, compensation;
    };

    static DriveLaw computeDriveLaw (float drive) noexcept;

    /** Centre of the 5 kHz peaks at a sample rate: at most 0.45 x the rate, so that they stay
        stable at low rates.
    */
    static float highPeakFrequency (float sampleRate) noexcept;

private:
    //==============================================================================
    void updateToneFilters (float drive) noexcept;
    void resetMode0State() noexcept;
    void resetMode1State() noexcept;

    /** One mode over one channel's samples (input and output may be the same), with one drive
        law per sample or, when lawPerSample is false, the first law for all.
    */
    void processMode0 (size_t channel, const float* input, float* output, size_t numSamples, const DriveLaw* laws, bool lawPerSample) noexcept;
    void processMode1 (size_t channel, const float* input, float* output, size_t numSamples, const DriveLaw* laws, bool lawPerSample) noexcept;
    void processMode (int mode, size_t channel, const float* input, float* output, size_t numSamples, const DriveLaw* laws, bool lawPerSample) noexcept;

    static float clampedDrive (float drive) noexcept;

    using Filter = juce::dsp::IIR::Filter<float>;
    using CoefficientsPtr = juce::dsp::IIR::Coefficients<float>::Ptr;

    //==============================================================================
    float stageSampleRate = 0.0f;
    int stageChannels = 0;
    bool ready = false;
    int currentMode = 0;
    juce::SmoothedValue<float> driveRamp;
    int fromMode = 0, toMode = 0;
    bool crossfading = false;
    juce::SmoothedValue<float> crossfadeRamp;
    std::vector<float> slewState;
    CoefficientsPtr rumbleCoefficients, lowBumpCoefficients;
    std::vector<Filter> rumbleFilters, lowBumpFilters, toneFilters, lowShelfFilters, midPeakFilters, highPeakFilters;
    CoefficientsPtr toneCoefficients, lowShelfCoefficients, midPeakCoefficients, highPeakCoefficients;
    float lastToneDrive = -1000.0f;
    float mode1OutputTrim = 1.0f;
    float mode0OutputTrim = 1.0f;
    int rampLengthInSamples = 0;

    JUCE_LEAK_DETECTOR (DriveStage)
};
