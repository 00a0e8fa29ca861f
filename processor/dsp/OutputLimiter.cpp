/*
 * Gives the limiter's release time for each mode and the per-sample one-pole coefficient derived
 * from it.
 */
#include "OutputLimiter.h"

#include <algorithm>
#include <cmath>

namespace kirva
{
float limiterReleaseSeconds (int limiterMode) noexcept
{
    return limiterMode >= limiterAggro ? 0.01f : 0.15f;
}

float limiterReleaseCoefficient (float sampleRate, int limiterMode) noexcept
{
    // Safe mode at 48 kHz gives exp(-1/7200) ≈ 0.99986.
    return std::exp (-1.0f / (std::max (1.0f, sampleRate) * limiterReleaseSeconds (limiterMode)));
}
} // namespace kirva
