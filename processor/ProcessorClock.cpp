/*
 * Serves the processor's millisecond clock from an installable function pointer, falling back to
 * the high-resolution system counter, and derives a wrapping 32-bit counter from it.
 */
#include "ProcessorClock.h"

#include <atomic>
#include <cmath>

namespace kirva
{
namespace
{
    std::atomic<ProcessorClock::Source> clockSource { nullptr };
}

double ProcessorClock::nowMilliseconds() noexcept
{
    if (auto* source = clockSource.load (std::memory_order_acquire))
        return source();

    return juce::Time::getMillisecondCounterHiRes();
}

juce::uint32 ProcessorClock::nowMillisecondCounter() noexcept
{
    const auto ms = nowMilliseconds();

    // NaN, infinite or negative readings become 0 instead of reaching the cast.
    if (! std::isfinite (ms) || ms < 0.0)
        return 0;

    // Taken modulo 2^32, so 4294967396.0 ms gives 100.
    return (juce::uint32) (juce::uint64) std::fmod (ms, 4294967296.0);
}

void ProcessorClock::setSourceForTesting (Source source) noexcept
{
    clockSource.store (source, std::memory_order_release);
}
} // namespace kirva
