#pragma once

#include <juce_core/juce_core.h>

namespace kirva
{
/**
    The clock every animation and timing of the interface kit reads: hover fades, the fader's
    text hold, the meter ballistics, the label cross-fades and the delay box's wheel gesture.

    It is the system's millisecond counter (and the wall clock for the knob's value-text fade)
    unless a test installs its own source, so that timing can be tested without sleeping.
*/
struct KitClock
{
    using Source = double (*)();

    /** Milliseconds on the high-resolution counter, or the test source. */
    static double nowMilliseconds() noexcept;

    /** The 32-bit millisecond counter (juce::Time::getMillisecondCounter), or the test source. */
    static juce::uint32 millisecondCounter() noexcept;

    /** Wall-clock milliseconds (juce::Time::currentTimeMillis), or the test source. */
    static juce::int64 wallClockMilliseconds() noexcept;

    /** Replaces the clock; nullptr restores the system's. For tests only. */
    static void setSourceForTesting (Source source) noexcept;
};
} // namespace kirva
