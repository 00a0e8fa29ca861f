#pragma once

#include "JuceCompat.h"

#include <functional>

namespace kirva::test
{
/** Delivers the host's pending messages on this (the message) thread for the given time. */
inline void pumpMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! dispatchNextMessage (true))
            juce::Thread::sleep (1);
}

/** Delivers the host's messages until the condition holds; false when it does not within the
    given time (a guard against a hang: give it minutes).
*/
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        if (! dispatchNextMessage (true))
            juce::Thread::sleep (1);
    }

    return true;
}
} // namespace kirva::test
