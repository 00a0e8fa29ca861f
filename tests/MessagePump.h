#pragma once

#include "HangGuard.h"
#include "JuceCompat.h"

#include <functional>

namespace kirva::test
{
/** Delivers pending messages on this (the message) thread until the condition holds; false when
    it does not within the given time (a guard against a hang: give it minutes). Shared by the
    unit tests and the VST3 hosting tests.
*/
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = hangGuardMilliseconds)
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
