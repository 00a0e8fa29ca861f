#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kirva::test
{
/**
    Counts the heap allocations made on threads that declare themselves audio threads, in this
    process and in every module it loads.

    The host executable replaces the global operator new (and, in builds without a sanitizer, the
    C library's malloc family, which the framework's buffers use). The plug-in module is a shared
    object in the same process whose calls to these functions are bound to the executable's
    definitions when it is loaded, so its allocations are counted too (a test checks that they
    are). The framework's VST3 hosting layer allocates on the audio thread itself; watching the
    module tells the plug-in's allocations from the host's by the call stack.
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

    /** Allocations counted since the last reset: with a watched module, those made with the
        module's code on the call stack; otherwise every allocation on an audio thread.
    */
    static int count();

    /** With a watched module, the allocations on audio threads that the module's code did not
        make (the host's own hosting layer).
    */
    static int otherCount();

    /** From now on, count() holds only the allocations of the loaded shared object of that file
        name (for example "KIRVA.so"); false when no such object is loaded.
    */
    static bool watchModule (const juce::String& moduleFileName);
    static void unwatchModule();

    /** The call stacks of the first few counted allocation sites, symbolised, one frame a line. */
    static juce::String describeFirstAllocations();

    /** One place that allocated: the watched module's innermost function on the call stack. */
    struct Site
    {
        int count = 0;
        juce::String function;     ///< the module's innermost function, demangled
        juce::String callStack;    ///< the whole call stack, one frame a line
    };

    /** The counted allocations by site (the first 16 distinct sites). */
    static std::vector<Site> sites();

    /** Counted allocations from sites beyond the first 16: none of them can be told apart. */
    static int unattributedCount();

    /** True when at least one counted allocation was made by code in the shared object of that
        file name (for example "KIRVA.so").
    */
    static bool anyAllocationCalledFrom (const juce::String& moduleFileName);

    /** True when the malloc family is counted as well as operator new (builds without a sanitizer). */
    static bool countsMalloc();
};
} // namespace kirva::test
