// Compiled as the module is (see ModuleProcessorLayout.h): the one place in this executable that
// sees the processor class.

#include "ModuleProcessorLayout.h"

#include "ProcessorTestAccess.h"

#include <cstddef>
#include <malloc.h>

namespace kirva::test::moduleLayout
{
namespace
{
    VelkasKirvaAudioProcessor& asProcessor (void* processor)
    {
        return *static_cast<VelkasKirvaAudioProcessor*> (processor);
    }
}

std::array<std::uint32_t, 4> processorHolderInterfaceId()
{
    // As the wrapper declares its processor holder's class id.
    return { 0x0101ABABu, 0xABCDEF01u, (std::uint32_t) JucePlugin_ManufacturerCode, (std::uint32_t) JucePlugin_PluginCode };
}

std::string processorTypeName()
{
    // A class at namespace scope: its name's length, then the name.
    const std::string name ("VelkasKirvaAudioProcessor");
    return std::to_string (name.size()) + name;
}

std::string checkLayout (void* object)
{
    auto& processor = asProcessor (object);
    const juce::AudioProcessor& base = processor;

    if (&processor.parameters.processor != &base)
        return "the parameter state does not refer back to the processor where this layout puts it";

    // The module made the object with new: its heap block is the class's size, rounded up to the
    // allocator's granularity (exactly the size under the sanitizers).
    const auto blockSize = ::malloc_usable_size (object);
    const auto classSize = sizeof (VelkasKirvaAudioProcessor);

    if (blockSize < classSize || blockSize >= classSize + 64)
        return "the processor's heap block holds " + std::to_string (blockSize) + " bytes, the class here "
                 + std::to_string (classSize);

    return {};
}

void takeEveryLock (void* processor)
{
    ProcessorTestAccess (asProcessor (processor)).takeEveryLock();
}

void releaseEveryLock (void* processor)
{
    ProcessorTestAccess (asProcessor (processor)).releaseEveryLock();
}
} // namespace kirva::test::moduleLayout
