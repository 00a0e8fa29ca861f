/*
 * Counts heap allocations made on threads marked as the audio thread, by replacing the global
 * operator new and delete and, outside sanitized builds, the C library's malloc family. Every
 * allocation passes through noteAllocation, which on a counting thread takes a backtrace and sorts
 * it using the executable address ranges gathered by watchModule: the watched module's code, the
 * dynamic loader's code, or neither. Module allocations are counted and grouped into at most 16
 * sites; the rest are counted apart. The query functions read these shared counters and the site
 * table afterwards, naming frames through dladdr and addr2line.
 */
#include "AudioThreadAllocations.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <execinfo.h>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 // Sanitizers supply their own malloc, so these builds leave the C allocator alone and count
 // operator new only.
 #define KIRVA_SANITIZED_BUILD 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define KIRVA_SANITIZED_BUILD 1
 #endif
#endif

namespace
{
    // Fixed sizes let the hook record a stack without allocating anything itself.
    constexpr int maximumRecordedStacks = 16;
    constexpr int maximumFrames = 24;

    struct RecordedStack
    {
        void* frames[maximumFrames];
        // How many entries backtrace actually filled, at most maximumFrames.
        int numFrames;
    };

    // Set only by ScopedAudioThread, so allocations on every other thread leave after one flag
    // check.
    thread_local bool countingOnThisThread = false;
    // Re-entry guard: backtrace and the real allocator may allocate, and without this flag the
    // hook would count its own work or recurse.
    thread_local bool insideHook = false;

    // allocationCount holds allocations attributed to the watched module; otherAllocationCount
    // holds the host's and the loader's.
    std::atomic<int> allocationCount { 0 }, otherAllocationCount { 0 };
    std::atomic<int> numRecordedStacks { 0 };

    /** Names the function and source line of a code address. The framework and the plug-in keep
        their symbols hidden, so addr2line reads them from the file's own symbol tables.
    */
    juce::String describeCodeAddress (void* address)
    {
        Dl_info info {};

        if (::dladdr (address, &info) == 0 || info.dli_fname == nullptr)
            return "?";

        const juce::String file (info.dli_fname);
        // A stack frame holds a return address just past the call, so subtracting 1 keeps the
        // lookup on the calling line; subtracting dli_fbase gives the offset within the file.
        const auto offset = (juce::pointer_sized_uint) address - (juce::pointer_sized_uint) info.dli_fbase - 1;

        juce::ChildProcess addr2line;

        // -f prints function names, -C demangles them and -i adds inlined frames; only the first
        // function and file pair is used.
        if (addr2line.start (juce::StringArray { "addr2line", "-f", "-C", "-i", "-e", file,
                                                 "0x" + juce::String::toHexString ((juce::int64) offset) }))
        {
            auto lines = juce::StringArray::fromLines (addr2line.readAllProcessOutput().trim());

            if (lines.size() >= 2 && lines[0] != "??")
                return lines[0] + "  " + juce::File::createFileWithoutCheckingPath (lines[1]).getFileName()
                         + "  (" + file.fromLastOccurrenceOf ("/", false, false) + ")";
        }

        int status = 0;
        // __cxa_demangle returns a malloc'd buffer, which is freed below; a nonzero status means
        // the name was not mangled, so the raw symbol is shown.
        char* demangled = info.dli_sname != nullptr ? abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status) : nullptr;
        const juce::String name (status == 0 && demangled != nullptr ? demangled : (info.dli_sname != nullptr ? info.dli_sname : "?"));
        std::free (demangled);
        return name + "  (" + file.fromLastOccurrenceOf ("/", false, false) + ")";
    }

    /** The address ranges of the watched module's code, and of the dynamic loader's. */
    struct AddressRange
    {
        juce::pointer_sized_uint start = 0, end = 0;
        bool contains (const void* address) const noexcept
        {
            const auto a = (juce::pointer_sized_uint) address;
            return a >= start && a < end;
        }
    };

    constexpr int maximumRanges = 8;
    AddressRange moduleRanges[maximumRanges], loaderRanges[maximumRanges];
    std::atomic<int> numModuleRanges { 0 }, numLoaderRanges { 0 };

    /** The index of the first frame (from the allocation outwards) in one of the ranges, or -1. */
    int firstFrameIn (const RecordedStack& stack, const AddressRange* ranges, int numRanges)
    {
        // Frame 0 is the hook itself, so the search starts at frame 1.
        for (int f = 1; f < stack.numFrames; ++f)
            for (int r = 0; r < numRanges; ++r)
                if (ranges[r].contains (stack.frames[f]))
                    return f;

        return -1;
    }

    /** Distinct allocation sites, told apart by the innermost frame of the watched module. */
    struct Site
    {
        RecordedStack stack;
        // The address of the innermost module frame: allocations from the same call instruction
        // share a site, and allocations from different instructions get different sites.
        void* key;
        std::atomic<int> count;
    };

    Site sites[maximumRecordedStacks];
    std::atomic<int> unrecordedCount { 0 };

    juce::String functionAt (void* address)
    {
        return describeCodeAddress (address).upToFirstOccurrenceOf ("  ", false, false);
    }

    // Finds the site by key with a linear search. Once all 16 slots are taken, a new key only
    // increments unrecordedCount, so a 17th distinct site is counted but leaves no stack.
    void recordSite (const RecordedStack& stack, void* key)
    {
        const auto numSites = numRecordedStacks.load (std::memory_order_relaxed);

        for (int i = 0; i < numSites; ++i)
        {
            if (sites[i].key == key)
            {
                sites[i].count.fetch_add (1, std::memory_order_relaxed);
                return;
            }
        }

        if (numSites < maximumRecordedStacks)
        {
            sites[numSites].stack = stack;
            sites[numSites].key = key;
            sites[numSites].count = 1;
            numRecordedStacks.store (numSites + 1, std::memory_order_relaxed);
        }
        else
        {
            unrecordedCount.fetch_add (1, std::memory_order_relaxed);
        }
    }

    /** Called for every allocation; cheap unless this thread is counting. With a watched module,
        only allocations with the module's code on the call stack count; others (the host's own)
        are counted apart, and so are the dynamic loader's one-off allocations of a thread's
        storage for the module's thread-local variables.
    */
    inline void noteAllocation()
    {
        if (! countingOnThisThread || insideHook)
            return;

        insideHook = true;

        RecordedStack stack;
        stack.numFrames = ::backtrace (stack.frames, maximumFrames);

        const auto numRanges = numModuleRanges.load (std::memory_order_relaxed);
        // With no watched module, moduleFrame is 1, so every allocation on a counting thread is
        // attributed and keyed by frame 1.
        const auto moduleFrame = numRanges > 0 ? firstFrameIn (stack, moduleRanges, numRanges) : 1;
        const auto loaderFrame = firstFrameIn (stack, loaderRanges, numLoaderRanges.load (std::memory_order_relaxed));
        // A loader frame closer to the allocation than any module frame means the loader allocated
        // on the module's behalf. For example, with frames hook, malloc, loader, module,
        // loaderFrame is 2 and moduleFrame is 3, so the allocation counts as other.
        const bool byLoader = loaderFrame >= 0 && (moduleFrame < 0 || loaderFrame < moduleFrame);

        if (moduleFrame < 0 || byLoader)
        {
            otherAllocationCount.fetch_add (1, std::memory_order_relaxed);
        }
        else
        {
            allocationCount.fetch_add (1, std::memory_order_relaxed);
            // Guards the no-module case, where backtrace may have returned a single frame and
            // frames[1] would be unset.
            recordSite (stack, moduleFrame < stack.numFrames ? stack.frames[moduleFrame] : nullptr);
        }

        insideHook = false;
    }

    /** The C library's allocator, without counting the same allocation twice. */
    template <typename Allocate>
    void* uncounted (Allocate&& allocate)
    {
        // Restores the earlier value instead of clearing it, so a call made while noteAllocation
        // is already running keeps the guard on.
        const auto wasInsideHook = insideHook;
        insideHook = true;
        auto* p = allocate();
        insideHook = wasInsideHook;
        return p;
    }

    void* allocateOrThrow (std::size_t size)
    {
        noteAllocation();

        // The replaced malloc would count this same request again, hence uncounted. Size 0 becomes
        // 1 so that new returns a distinct non-null pointer.
        if (auto* p = uncounted ([size] { return std::malloc (size == 0 ? 1 : size); }))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        noteAllocation();
        // posix_memalign needs a multiple of sizeof (void*), so smaller alignments are raised; for
        // example, 4 becomes 8 on a 64-bit target.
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
        // A static object, constructed before any scope can turn counting on, so the unwinder's
        // first-use allocation is never counted.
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
// The nothrow forms turn bad_alloc into nullptr.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept          { try { return allocateOrThrow (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept        { try { return allocateOrThrow (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)                      { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                    { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept    { try { return allocateAlignedOrThrow (size, a); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept  { try { return allocateAlignedOrThrow (size, a); } catch (...) { return nullptr; } }

// Every form of new gets its memory from malloc or posix_memalign, so free matches all of them;
// size and alignment arguments are ignored.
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

    // Passing each call on to glibc's internal __libc_ entry points reaches the real allocator
    // without re-entering these replacements.
    void* malloc (std::size_t size)                       { noteAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t count, std::size_t size)    { noteAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* p, std::size_t size)             { noteAllocation(); return __libc_realloc (p, size); }
    void* memalign (std::size_t align, std::size_t size)  { noteAllocation(); return __libc_memalign (align, size); }
    // aligned_alloc is forwarded to the same internal memalign.
    void* aligned_alloc (std::size_t align, std::size_t size)  { noteAllocation(); return __libc_memalign (align, size); }

    int posix_memalign (void** result, std::size_t align, std::size_t size)
    {
        // Invalid requests are rejected before counting. The alignment must be a power of two and
        // at least pointer-sized: 12 gives 12 & 11 = 8, so EINVAL.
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
// Sets only the calling thread's flag. The destructor clears it unconditionally, so an inner scope
// ends counting for any enclosing scope too.
AudioThreadAllocations::ScopedAudioThread::ScopedAudioThread()     { countingOnThisThread = true; }
AudioThreadAllocations::ScopedAudioThread::~ScopedAudioThread()    { countingOnThisThread = false; }

// Module ranges are kept; old site slots are simply overwritten as new sites are recorded.
void AudioThreadAllocations::reset()
{
    allocationCount = 0;
    otherAllocationCount = 0;
    unrecordedCount = 0;
    numRecordedStacks = 0;
}

// Naming each frame allocates and starts addr2line, so calling this while counting would add those
// allocations to the counts.
std::vector<AudioThreadAllocations::Site> AudioThreadAllocations::sites()
{
    std::vector<Site> result;
    const auto numSites = numRecordedStacks.load();

    for (int i = 0; i < numSites; ++i)
    {
        Site site;
        const auto& recorded = ::sites[i];
        site.count = recorded.count.load();
        site.function = recorded.key != nullptr ? functionAt (recorded.key) : juce::String ("?");

        for (int f = 1; f < recorded.stack.numFrames; ++f)     // frame 0 is the hook itself
            site.callStack << "    " << describeCodeAddress (recorded.stack.frames[f]) << "\n";

        result.push_back (site);
    }

    return result;
}

// Allocations included in count() that arrived after all site slots were taken.
int AudioThreadAllocations::unattributedCount()
{
    return unrecordedCount.load();
}

int AudioThreadAllocations::count()
{
    return allocationCount.load();
}

int AudioThreadAllocations::otherCount()
{
    return otherAllocationCount.load();
}

// The module is matched by its path suffix "/" + name, so a file whose name merely ends with the
// same letters in another name does not match. The loader is matched by "/ld-linux". At most 8
// executable ranges are kept for each.
bool AudioThreadAllocations::watchModule (const juce::String& moduleFileName)
{
    struct Search
    {
        juce::String moduleSuffix;
        int numModule = 0, numLoader = 0;
    } search { "/" + moduleFileName };

    // Counts are zeroed before the arrays are rewritten and set again afterwards, so the hook
    // reads only entries of the new search.
    numModuleRanges = 0;
    numLoaderRanges = 0;

    ::dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* context) -> int
    {
        auto& s = *static_cast<Search*> (context);
        const juce::String name (info->dlpi_name != nullptr ? info->dlpi_name : "");
        const bool isModule = name.endsWith (s.moduleSuffix);
        const bool isLoader = name.contains ("/ld-linux");

        for (int h = 0; h < info->dlpi_phnum; ++h)
        {
            const auto& header = info->dlpi_phdr[h];

            if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
                continue;

            // The load bias dlpi_addr plus the segment's p_vaddr gives the runtime start; p_memsz
            // gives the length.
            const auto start = (juce::pointer_sized_uint) (info->dlpi_addr + header.p_vaddr);
            const AddressRange range { start, start + header.p_memsz };

            if (isModule && s.numModule < maximumRanges)
                moduleRanges[s.numModule++] = range;
            else if (isLoader && s.numLoader < maximumRanges)
                loaderRanges[s.numLoader++] = range;
        }

        // Returning 0 keeps dl_iterate_phdr going over all loaded objects.
        return 0;
    }, &search);

    numLoaderRanges = search.numLoader;
    numModuleRanges = search.numModule;
    // False when no loaded object matched; the loader ranges are set either way.
    return search.numModule > 0;
}

void AudioThreadAllocations::unwatchModule()
{
    numModuleRanges = 0;
    numLoaderRanges = 0;
}

// Tells tests whether malloc-family calls are counted or only operator new.
bool AudioThreadAllocations::countsMalloc()
{
   #if KIRVA_SANITIZED_BUILD
    return false;
   #else
    return true;
   #endif
}

// Lists each recorded site's count and its stack from frame 1 outwards.
juce::String AudioThreadAllocations::describeFirstAllocations()
{
    juce::String text;
    const auto numSites = numRecordedStacks.load();

    for (int i = 0; i < numSites; ++i)
    {
        const auto& stack = ::sites[i].stack;
        text << ::sites[i].count.load() << " allocation(s) on the audio thread from:\n";

        for (int f = 1; f < stack.numFrames; ++f)     // frame 0 is the hook itself
            text << "    " << describeCodeAddress (stack.frames[f]) << "\n";
    }

    return text;
}

// Searches every frame of each recorded site, not just the innermost one. Allocations beyond the
// recorded sites are not examined.
bool AudioThreadAllocations::anyAllocationCalledFrom (const juce::String& moduleFileName)
{
    const auto numStacks = numRecordedStacks.load();

    for (int s = 0; s < numStacks; ++s)
    {
        const auto& stack = ::sites[s].stack;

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
