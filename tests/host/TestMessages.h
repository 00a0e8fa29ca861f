#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
    // The message loop's own single-step function (declared in the framework's sources only).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kirva::test
{
/** Delivers the host's pending messages on this (the message) thread for the given time. */
inline void pumpMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace kirva::test
