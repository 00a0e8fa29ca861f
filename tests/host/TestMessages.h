#pragma once

#include "JuceCompat.h"
#include "MessagePump.h"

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
} // namespace kirva::test
