// Loads arbitrary preset-file contents through the preset store, as a preset a user downloaded
// and picked in the browser: a shared preset may hold anything, and loading it must never crash,
// hang or eat memory. The file is written into the User folder and loaded by the store.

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
    if (size > 256 * 1024)
        return -1;

    auto& p = kirva::fuzz::sharedProcessor();

    if (p.presetStore == nullptr)
        __builtin_trap();

    static const auto presetFile = p.presetStore->getPresetFile ("User/Fuzzed");

    if (! presetFile.getParentDirectory().createDirectory() || ! presetFile.replaceWithData (data, size))
        __builtin_trap();

    p.presetStore->loadPreset (presetFile);

    // The reader on its own, on the same bytes.
    PresetStore::parsePresetData (data, size, p.parameters.state.getType());

    kirva::fuzz::deliverPendingMessages();
    return 0;
}
