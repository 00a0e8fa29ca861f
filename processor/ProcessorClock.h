#pragma once

#include <juce_core/juce_core.h>

namespace kirva
{
/**
    The clock the processor reads for its meter decay, transport timeout and tracking hold-off.

    It is the system's high-resolution millisecond counter unless a test installs its own source,
    so that timing behaviour can be tested without sleeping.
*/
struct ProcessorClock
{
    using Source = double (*)();

    /** Milliseconds on the process-wide counter (juce::Time::getMillisecondCounterHiRes). */
    static double nowMilliseconds() noexcept;

    /** The same clock in seconds. */
    static double nowSeconds() noexcept        { return nowMilliseconds() / 1000.0; }

    /** The same clock as the 32-bit millisecond counter that wraps after about 49.7 days. */
    static juce::uint32 nowMillisecondCounter() noexcept;

    /** Replaces the clock; nullptr restores the system counter. For tests only. */
    static void setSourceForTesting (Source source) noexcept;
};
} // namespace kirva
