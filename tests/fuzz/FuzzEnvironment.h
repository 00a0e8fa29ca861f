#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VelkasKirvaAudioProcessor;

#include <cstddef>
#include <cstdint>

/** The two entry points libFuzzer calls; each target defines them. */
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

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

/** True when the bytes are well-formed UTF-8: texts that reach the plug-in through a host's
    text fields (typed values) always are; files and state blocks need not be.
*/
bool isValidUtf8 (const std::uint8_t* data, std::size_t size);

/** The one processor every input of a target goes to. Made on first use, never destroyed: the
    framework's own statics go first when the process ends.
*/
VelkasKirvaAudioProcessor& sharedProcessor();

/** The fuzz input as text, taken byte for byte the way the framework reads files and attributes. */
juce::String inputAsText (const std::uint8_t* data, std::size_t size);
} // namespace kirva::fuzz
