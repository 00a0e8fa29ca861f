// Feeds arbitrary bytes to the processor as the host state a project would hand it, then saves
// and reloads what it kept: nothing may crash, leak, hang or grow without bound, and a state the
// processor wrote itself must come back byte for byte.

#include "FuzzEnvironment.h"

#include "processor/VelkasKirvaAudioProcessor.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kirva::fuzz::initialiseEnvironment();
    kirva::fuzz::sharedProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    auto& p = kirva::fuzz::sharedProcessor();
    p.setStateInformation (data, (int) size);

    juce::MemoryBlock saved, savedAgain;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.getStateInformation (savedAgain);

    // A project saved, reopened and saved again must not change.
    if (saved != savedAgain)
        __builtin_trap();

    kirva::fuzz::deliverPendingMessages();
    return 0;
}
