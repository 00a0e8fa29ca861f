#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Free functions of the audio path that the processor and its tests share. All are real-time
    safe: none allocates, locks or waits.
*/
namespace kirva
{
/** The sample rate the engine works at: a rate that is not finite or below 8000 Hz counts as
    44100 Hz. One rule for prepare and for every block.
*/
double engineSampleRate (double sampleRate) noexcept;

/** The highest cut-off either filter may take at a sample rate: 0.49 x the rate. */
float maximumFilterCutoff (double sampleRate) noexcept;

/** The low-pass cut-off used at prepare: the rounded value (at least 10 Hz) while the low-pass
    is on, 20000 Hz while it is off, never above 0.49 x the sample rate.
*/
float engineLpfCutoff (float value, double sampleRate) noexcept;

/** The high-pass cut-off used at prepare: the rounded value while on, 10 Hz while off, at most
    20000 Hz and never above 0.49 x the sample rate.
*/
float engineHpfCutoffAt (float value, double sampleRate) noexcept;

/** Replaces every non-finite sample of the first numChannels channels by 0. */
void zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

/** The largest absolute finite sample of the first numChannels channels (0 for a buffer marked
    clear). Every sample is tested with std::isfinite, so no NaN or infinity can hide; whether one
    was seen is reported through sawNonFinite.
*/
float finitePeak (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool& sawNonFinite) noexcept;

/** True when every sample of the first numChannels channels is finite. */
bool allSamplesFinite (const juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept;
} // namespace kirva
