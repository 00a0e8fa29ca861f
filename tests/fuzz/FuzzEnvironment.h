#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <cstdint>

namespace kirva::fuzz
{
/**
    The process-wide setting every fuzz target runs in: HOME points at a fresh temporary folder
    (the processor writes its presets below it) and the framework's message manager exists, as
    in a host. Call it once from LLVMFuzzerInitialize; the folder is removed when the process ends.
*/
void initialiseEnvironment();

/** Delivers the messages that inputs left pending (asynchronous updates, change messages), so
    that nothing queues up without bound over a long run. Cheap when there are none.
*/
void deliverPendingMessages();

/** The fuzz input as text, read as UTF-8 the way the framework reads files and attributes. */
juce::String inputAsText (const std::uint8_t* data, std::size_t size);
} // namespace kirva::fuzz
