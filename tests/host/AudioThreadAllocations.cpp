#include "AudioThreadAllocations.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define KIRVA_SANITIZED_BUILD 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define KIRVA_SANITIZED_BUILD 1
 #endif
#endif

namespace
{
    constexpr int maximumRecordedStacks = 4;
    constexpr int maximumFrames = 24;

    struct RecordedStack
    {
        void* frames[maximumFrames];
        int numFrames;
    };

    thread_local bool countingOnThisThread = false;
    thread_local bool insideHook = false;

    std::atomic<int> allocationCount { 0 };
    RecordedStack recordedStacks[maximumRecordedStacks];
    std::atomic<int> numRecordedStacks { 0 };

    /** Called for every allocation; cheap unless this thread is counting. */
    inline void noteAllocation()
    {
        if (! countingOnThisThread || insideHook)
            return;

        insideHook = true;
        allocationCount.fetch_add (1, std::memory_order_relaxed);

        const auto slot = numRecordedStacks.load (std::memory_order_relaxed);

        if (slot < maximumRecordedStacks)
        {
            auto& stack = recordedStacks[slot];
            stack.numFrames = ::backtrace (stack.frames, maximumFrames);
            numRecordedStacks.store (slot + 1, std::memory_order_relaxed);
        }

        insideHook = false;
    }

    /** The C library's allocator, without counting the same allocation twice. */
    template <typename Allocate>
    void* uncounted (Allocate&& allocate)
    {
        const auto wasInsideHook = insideHook;
        insideHook = true;
        auto* p = allocate();
        insideHook = wasInsideHook;
        return p;
    }

    void* allocateOrThrow (std::size_t size)
    {
        noteAllocation();

        if (auto* p = uncounted ([size] { return std::malloc (size == 0 ? 1 : size); }))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        noteAllocation();
        const auto align = juce::jmax ((std::size_t) alignment, sizeof (void*));
        auto* p = uncounted ([=]() -> void*
        {
            void* result = nullptr;
            return ::posix_memalign (&result, align, size == 0 ? 1 : size) == 0 ? result : nullptr;
        });

        if (p != nullptr)
            return p;

        throw std::bad_alloc();
    }

    /** backtrace() loads its unwinder (and allocates) on first use: do that before any counting. */
    struct UnwinderPreload
    {
        UnwinderPreload()
        {
            void* frames[2];
            ::backtrace (frames, 2);
        }
    } unwinderPreload;
}

//==============================================================================
// The replaced global allocation functions. Deallocation goes to the C library's free.
void* operator new (std::size_t size)                                          { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                        { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept          { try { return allocateOrThrow (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept        { try { return allocateOrThrow (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)                      { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                    { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept    { try { return allocateAlignedOrThrow (size, a); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept  { try { return allocateAlignedOrThrow (size, a); } catch (...) { return nullptr; } }

void operator delete (void* p) noexcept                                        { std::free (p); }
void operator delete[] (void* p) noexcept                                      { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                           { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                         { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                 { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept               { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept                      { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                    { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept         { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept       { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept    { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept  { std::free (p); }

#if ! KIRVA_SANITIZED_BUILD
//==============================================================================
// The C library's allocator, counted and passed on to its own entry points. The sanitizers
// replace these themselves, so sanitized builds count operator new only.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)                       { noteAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t count, std::size_t size)    { noteAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* p, std::size_t size)             { noteAllocation(); return __libc_realloc (p, size); }
    void* memalign (std::size_t align, std::size_t size)  { noteAllocation(); return __libc_memalign (align, size); }
    void* aligned_alloc (std::size_t align, std::size_t size)  { noteAllocation(); return __libc_memalign (align, size); }

    int posix_memalign (void** result, std::size_t align, std::size_t size)
    {
        if (align < sizeof (void*) || (align & (align - 1)) != 0)
            return EINVAL;

        noteAllocation();

        if (auto* p = __libc_memalign (align, size))
        {
            *result = p;
            return 0;
        }

        return ENOMEM;
    }
}
#endif

namespace kirva::test
{
AudioThreadAllocations::ScopedAudioThread::ScopedAudioThread()     { countingOnThisThread = true; }
AudioThreadAllocations::ScopedAudioThread::~ScopedAudioThread()    { countingOnThisThread = false; }

void AudioThreadAllocations::reset()
{
    allocationCount = 0;
    numRecordedStacks = 0;
}

int AudioThreadAllocations::count()
{
    return allocationCount.load();
}

bool AudioThreadAllocations::countsMalloc()
{
   #if KIRVA_SANITIZED_BUILD
    return false;
   #else
    return true;
   #endif
}

juce::String AudioThreadAllocations::describeFirstAllocations()
{
    juce::String text;
    const auto numStacks = numRecordedStacks.load();

    for (int s = 0; s < numStacks; ++s)
    {
        const auto& stack = recordedStacks[s];
        text << "allocation " << (s + 1) << " on the audio thread:\n";

        for (int f = 1; f < stack.numFrames; ++f)     // frame 0 is the hook itself
        {
            Dl_info info {};
            const auto found = ::dladdr (stack.frames[f], &info) != 0;
            const auto* symbol = found && info.dli_sname != nullptr ? info.dli_sname : "?";
            const auto* file = found && info.dli_fname != nullptr ? info.dli_fname : "?";

            int status = 0;
            char* demangled = abi::__cxa_demangle (symbol, nullptr, nullptr, &status);
            text << "    " << (status == 0 && demangled != nullptr ? demangled : symbol)
                 << "  (" << juce::File (file).getFileName() << ")\n";
            std::free (demangled);
        }
    }

    return text;
}

bool AudioThreadAllocations::anyAllocationCalledFrom (const juce::String& moduleFileName)
{
    const auto numStacks = numRecordedStacks.load();

    for (int s = 0; s < numStacks; ++s)
    {
        const auto& stack = recordedStacks[s];

        for (int f = 1; f < stack.numFrames; ++f)
        {
            Dl_info info {};

            if (::dladdr (stack.frames[f], &info) != 0 && info.dli_fname != nullptr
                && juce::String (info.dli_fname).endsWith ("/" + moduleFileName))
                return true;
        }
    }

    return false;
}
} // namespace kirva::test
