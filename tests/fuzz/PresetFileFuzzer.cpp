// Feeds arbitrary preset-file contents to the reader that the preset store uses: a shared
// preset may hold anything, and loading it must never crash, hang or eat memory.

#include "FuzzEnvironment.h"

#include "processor/UntrustedXml.h"
#include "processor/VelkasKirvaAudioProcessor.h"


namespace
{
    VelkasKirvaAudioProcessor& processor()
    {
        // Never destroyed: the framework's own statics go first when the process ends.
        static auto* instance = new VelkasKirvaAudioProcessor();
        return *instance;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kirva::fuzz::initialiseEnvironment();
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return -1;

    auto& p = processor();

    if (auto xml = kirva::parseUntrustedXml (kirva::fuzz::inputAsText (data, size)))
    {
        const auto tree = juce::ValueTree::fromXml (*xml);

        if (tree.isValid() && tree.hasType (p.parameters.state.getType()))
            p.parameters.replaceState (tree);
    }

    kirva::fuzz::deliverPendingMessages();
    return 0;
}
