#pragma once

#include <atomic>

namespace kirva
{
/** Level below which a meter counts as silent and the meter timer may stop. */
inline constexpr float meterActivityThreshold = 1.0e-5f;

/** Maps a meter level in dB onto 0..1: a straight line from -80 dB (0) to -24 dB (0.5), another
    from -24 dB to 0 dB (1), joined by a smoothstep between -30 and -18 dB.
*/
float meterPositionFromDb (float decibels) noexcept;

/** Maps a linear level onto the meter curve; -80 dB and below (and positions under 0.0005) give 0. */
float meterPositionFromLevel (float level) noexcept;

/** Peak follower with an instant rise and a 0.1 s release; writes the level and its position.
    Real-time safe: it only reads and writes the two atomics.
*/
void updateLevelFollower (std::atomic<float>& level, std::atomic<float>& position,
                          float blockPeak, double sampleRate, int blockLength) noexcept;
} // namespace kirva
