/*
 * Turns a host sample rate and raw filter values into usable cut-offs, and scans buffers for NaN
 * and infinity to zero or report them. Each buffer helper caps the channel count at the buffer's
 * own, and the first two skip buffers flagged as cleared.
 */
#include "AudioEngine.h"

#include "processor/Parameters.h"

#include <algorithm>
#include <cmath>

namespace kirva
{
double engineSampleRate (double sampleRate) noexcept
{
    // A NaN, infinite, zero or 7999 Hz rate gives 44100; 8000 Hz and above pass unchanged.
    return (std::isfinite (sampleRate) && sampleRate >= 8000.0) ? sampleRate : 44100.0;
}

float maximumFilterCutoff (double sampleRate) noexcept
{
    // At 44100 Hz this is 21609 Hz; at 32000 Hz it is 15680 Hz, which then caps both cut-offs
    // below.
    return (float) (0.49 * engineSampleRate (sampleRate));
}

float engineLpfCutoff (float value, double sampleRate) noexcept
{
    const auto snapped = snapLpfValue (finiteOrFallback (value, lpfOffValue));
    // Snapped values above 20000 become 20000, the rest get a 10 Hz floor (3 gives 10); at a 32000
    // Hz rate the min then lowers 20000 to 15680.
    const auto cutoff = snapped <= 20000.0f ? std::max (snapped, 10.0f) : 20000.0f;
    return std::min (cutoff, maximumFilterCutoff (sampleRate));
}

float engineHpfCutoffAt (float value, double sampleRate) noexcept
{
    return std::min (engineHpfCutoff (finiteOrFallback (value, hpfOffValue)), maximumFilterCutoff (sampleRate));
}

void zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    numChannels = std::min (numChannels, buffer.getNumChannels());
    numSamples = std::min (numSamples, buffer.getNumSamples());

    if (buffer.hasBeenCleared())
        return;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

float finitePeak (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool& sawNonFinite) noexcept
{
    sawNonFinite = false;

    if (buffer.hasBeenCleared())
        return 0.0f;

    numChannels = std::min (numChannels, buffer.getNumChannels());
    numSamples = std::min (numSamples, buffer.getNumSamples());
    auto peak = 0.0f;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];

            // Non-finite samples are left out of the peak: channels {0.5, -0.8} and {NaN} give 0.8
            // with sawNonFinite set.
            if (std::isfinite (x))
                peak = std::max (peak, std::abs (x));
            else
                sawNonFinite = true;
        }
    }

    return peak;
}

bool allSamplesFinite (const juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept
{
    numChannels = std::min (numChannels, buffer.getNumChannels());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel, startSample);
        auto finite = true;

        // Each channel is tested to its end without an early exit; the function returns after the
        // first channel that fails.
        for (int i = 0; i < numSamples; ++i)
            finite &= (bool) std::isfinite (samples[i]);

        if (! finite)
            return false;
    }

    return true;
}
} // namespace kirva
