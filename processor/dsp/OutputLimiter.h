#pragma once

namespace kirva
{
/** Peaks above the threshold (-0.01 dBFS, 10^-0.0005) are brought down to it. */
inline constexpr float limiterThreshold = 0.99884937f;

/** Every limited sample is clamped into -ceiling..ceiling (-0.003 dBFS, 10^-0.00015). */
inline constexpr float limiterCeiling = 0.99965467f;

/** The limiter runs in a block only while its enable ramp's current or target value exceeds this. */
inline constexpr float limiterActivityBound = 1.0e-6f;

/** Limiter modes, as the rounded limiterButton value. */
enum LimiterMode { limiterOff = 0, limiterSafe = 1, limiterAggro = 2 };

/** Release time of a mode: 0.01 s for Aggro, 0.15 s for Off and Safe. */
float limiterReleaseSeconds (int limiterMode) noexcept;

/** The per-sample release coefficient exp (-1 / (max (1, rate) x time)), in single precision. */
float limiterReleaseCoefficient (float sampleRate, int limiterMode) noexcept;

/** One gain update for one absolute sample value: an instant drop to the gain that brings the
    sample to the threshold, or a one-pole recovery towards it.
*/
inline void updateLimiterGain (float& gain, float absoluteSample, float release) noexcept
{
    const auto wanted = absoluteSample > limiterThreshold ? limiterThreshold / absoluteSample : 1.0f;
    gain = gain > wanted ? wanted : (1.0f - release) * wanted + release * gain;
}

/** Applies a limiter gain and the ceiling clamp. */
inline float limitSample (float gain, float sample) noexcept
{
    const auto y = gain * sample;
    return y > limiterCeiling ? limiterCeiling : (y < -limiterCeiling ? -limiterCeiling : y);
}
} // namespace kirva
