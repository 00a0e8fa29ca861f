#pragma once

#include <juce_core/juce_core.h>

namespace kirva::test
{
/**
    Counts the heap allocations made on threads that declare themselves audio threads, in this
    process and in every module it loads.

    The host executable replaces the global operator new (and, in builds without a sanitizer, the
    C library's malloc family, which the framework's buffers use). The plug-in module is a shared
    object in the same process whose calls to these functions are bound to the executable's
    definitions when it is loaded, so its allocations are counted too; moduleAllocationsAreCounted
    checks that they are.
*/
struct AudioThreadAllocations
{
    /** While an instance lives on a thread, allocations on that thread are counted. */
    class ScopedAudioThread
    {
    public:
        ScopedAudioThread();
        ~ScopedAudioThread();

        JUCE_DECLARE_NON_COPYABLE (ScopedAudioThread)
    };

    /** Clears the count and the recorded call stacks. Call while no audio thread is counting. */
    static void reset();

    /** Allocations counted since the last reset. */
    static int count();

    /** The call stacks of the first few counted allocations, symbolised, one frame a line. */
    static juce::String describeFirstAllocations();

    /** True when at least one counted allocation was made by code in the shared object of that
        file name (for example "KIRVA.so").
    */
    static bool anyAllocationCalledFrom (const juce::String& moduleFileName);

    /** True when the malloc family is counted as well as operator new (builds without a sanitizer). */
    static bool countsMalloc();
};
} // namespace kirva::test
