#include "ModuleProcessor.h"

#include "ModuleProcessorLayout.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wpedantic",
                                     "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wextra")
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace kirva::test
{
namespace
{
    /** The address ranges this process may read, from the kernel's list of its mappings. */
    class ReadableMemory
    {
    public:
        ReadableMemory()
        {
            std::ifstream maps ("/proc/self/maps");
            std::string line;

            while (std::getline (maps, line))
            {
                std::istringstream fields (line);
                std::string range, permissions;
                fields >> range >> permissions;
                const auto dash = range.find ('-');

                if (dash == std::string::npos || permissions.empty() || permissions[0] != 'r')
                    continue;

                ranges.push_back ({ std::stoull (range.substr (0, dash), nullptr, 16),
                                    std::stoull (range.substr (dash + 1), nullptr, 16) });
            }
        }

        bool contains (std::uintptr_t address, std::size_t size) const
        {
            if (address == 0 || address + size < address)
                return false;

            for (const auto& r : ranges)
                if (address >= r.start && address + size <= r.end)
                    return true;

            return false;
        }

    private:
        struct Range { std::uintptr_t start, end; };
        std::vector<Range> ranges;
    };

    /** Reads a word that ReadableMemory has vouched for. The sanitizers are told to stay out of
        it: the word may lie in memory the module owns, outside any object of this executable.
    */
    __attribute__ ((noinline, no_sanitize ("address", "thread")))
    std::uintptr_t readWord (std::uintptr_t address)
    {
        std::uintptr_t word;
        std::memcpy (&word, reinterpret_cast<const void*> (address), sizeof (word));
        return word;
    }

    __attribute__ ((noinline, no_sanitize ("address", "thread")))
    bool textAtEquals (std::uintptr_t address, const std::string& text, const ReadableMemory& memory)
    {
        if (! memory.contains (address, text.size() + 1))
            return false;

        const auto* characters = reinterpret_cast<const char*> (address);

        for (size_t i = 0; i < text.size(); ++i)
            if (characters[i] != text[i])
                return false;

        return characters[text.size()] == 0;
    }

    /** True when the address holds a complete object whose dynamic type has that mangled name. */
    bool isObjectOfType (std::uintptr_t object, const std::string& typeName, const ReadableMemory& memory)
    {
        constexpr auto word = sizeof (std::uintptr_t);

        if (object % alignof (std::max_align_t) != 0 || ! memory.contains (object, word))
            return false;

        // The virtual table's address point: before it the offset to the complete object (zero
        // for the complete object itself) and the type information's address.
        const auto table = readWord (object);

        if (table % word != 0 || ! memory.contains (table - 2 * word, 2 * word))
            return false;

        if (readWord (table - 2 * word) != 0)
            return false;

        // The type information: its own table pointer, then the name's address ("*" in front
        // marks a name that is compared by address).
        const auto typeInfo = readWord (table - word);

        if (typeInfo % word != 0 || ! memory.contains (typeInfo, 2 * word))
            return false;

        const auto name = readWord (typeInfo + word);
        return textAtEquals (name, typeName, memory) || textAtEquals (name, "*" + typeName, memory);
    }

    struct ComponentOf  : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override     { component = client.getIComponentPtr(); }

        Steinberg::Vst::IComponent* component = nullptr;
    };
}

void* findProcessorInModule (juce::AudioPluginInstance& plugin, std::string& whyNotFound)
{
    ComponentOf visitor;
    plugin.getExtensions (visitor);

    if (visitor.component == nullptr)
    {
        whyNotFound = "the instance is no VST3 plug-in";
        return nullptr;
    }

    const auto id = moduleLayout::processorHolderInterfaceId();
    const Steinberg::TUID holderId = INLINE_UID (id[0], id[1], id[2], id[3]);
    void* holder = nullptr;

    if (visitor.component->queryInterface (holderId, &holder) != Steinberg::kResultOk || holder == nullptr)
    {
        whyNotFound = "the component does not answer with its processor holder";
        return nullptr;
    }

    // The holder stays alive with the instance; the reference the query added is given back.
    static_cast<Steinberg::FUnknown*> (holder)->release();

    // The holder is small: a table pointer, a few containers and numbers, and the processor.
    constexpr int wordsSearched = 64;
    const ReadableMemory memory;
    const auto typeName = moduleLayout::processorTypeName();
    const auto start = reinterpret_cast<std::uintptr_t> (holder);

    for (int i = 1; i < wordsSearched; ++i)
    {
        const auto address = start + (std::uintptr_t) i * sizeof (std::uintptr_t);

        if (! memory.contains (address, sizeof (std::uintptr_t)))
            break;

        const auto candidate = readWord (address);

        if (isObjectOfType (candidate, typeName, memory))
            return reinterpret_cast<void*> (candidate);
    }

    whyNotFound = "no pointer to a " + typeName + " in the processor holder's first "
                    + std::to_string (wordsSearched) + " words";
    return nullptr;
}
} // namespace kirva::test
