/*
 * Turns linear peak levels into 0..1 meter positions: updateLevelFollower smooths each block's
 * peak and stores it, then meterPositionFromLevel converts it to dB and maps it with the curve of
 * meterPositionFromDb.
 */
#include "LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace kirva
{
namespace
{
    float limitPosition (float position) noexcept
    {
        if (! std::isfinite (position) || position < 0.0f)
            return 0.0f;

        return std::min (position, 1.0f);
    }
}

float meterPositionFromDb (float decibels) noexcept
{
    if (std::isnan (decibels))
        return 0.0f;

    // The smoothstep weight t blends the two lines; at -24 dB, low = high = 0.5, so the result is
    // 0.5.
    const auto a = std::clamp (decibels, -80.0f, 0.0f);
    const auto low = 0.5f * (a + 80.0f) / 56.0f;
    const auto high = 0.5f + 0.5f * (a + 24.0f) / 24.0f;
    const auto t = std::clamp ((a + 30.0f) / 12.0f, 0.0f, 1.0f);

    return limitPosition (low + t * t * (3.0f - 2.0f * t) * (high - low));
}

float meterPositionFromLevel (float level) noexcept
{
    if (std::isnan (level))
        return 0.0f;

    // The 1e-7 floor (-140 dB) keeps log10 away from zero and negative values.
    const auto decibels = 20.0f * std::log10 (std::max (level, 1.0e-7f));

    if (decibels <= -80.0f)
        return 0.0f;

    const auto position = limitPosition (meterPositionFromDb (decibels));
    return position < 0.0005f ? 0.0f : position;
}

void updateLevelFollower (std::atomic<float>& level, std::atomic<float>& position,
                          float blockPeak, double sampleRate, int blockLength) noexcept
{
    const auto peak = (std::isfinite (blockPeak) && blockPeak > 0.0f) ? blockPeak : 0.0f;
    // Per-block release factor: 512 samples at 48 kHz gives exp(-0.107) ≈ 0.90. A bad rate or
    // length gives 1, which holds the level until a higher peak arrives.
    const auto factor = (sampleRate > 1.0 && blockLength > 0)
                            ? (float) std::exp (-((double) blockLength / sampleRate) / 0.1)
                            : 1.0f;

    auto current = level.load (std::memory_order_relaxed);
    current = peak >= current ? peak : (1.0f - factor) * peak + factor * current;

    // The stores are relaxed, so a reader may see level and position from different blocks.
    level.store (current, std::memory_order_relaxed);
    position.store (meterPositionFromLevel (current), std::memory_order_relaxed);
}
} // namespace kirva
