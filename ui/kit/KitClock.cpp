/*
 * Reads time from one of three system clocks, or from a single test source that all three share
 * once one is installed; the atomic lets the source be swapped while other threads read it.
 */
#include "ui/kit/KitClock.h"

#include <atomic>

namespace kirva
{
namespace
{
    std::atomic<KitClock::Source> testSource { nullptr };
}

double KitClock::nowMilliseconds() noexcept
{
    if (auto source = testSource.load (std::memory_order_relaxed))
        return source();

    return juce::Time::getMillisecondCounterHiRes();
}

juce::uint32 KitClock::millisecondCounter() noexcept
{
    // The test value is truncated to an integer and then wrapped to 32 bits, which matches the
    // system counter's range.
    if (auto source = testSource.load (std::memory_order_relaxed))
        return (juce::uint32) (juce::int64) source();

    return juce::Time::getMillisecondCounter();
}

juce::int64 KitClock::wallClockMilliseconds() noexcept
{
    if (auto source = testSource.load (std::memory_order_relaxed))
        return (juce::int64) source();

    return juce::Time::currentTimeMillis();
}

void KitClock::setSourceForTesting (Source source) noexcept
{
    testSource.store (source, std::memory_order_relaxed);
}
} // namespace kirva
