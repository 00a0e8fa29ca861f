/*
 * Scans the bundle path fixed at build time once, in the constructor. description gives the first
 * type found, or null. createInstance makes a new instance from that type and returns null when
 * the scan found nothing or creation fails. The error text is dropped.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kirva::test
{
/** The built KIRVA.vst3 bundle. */
inline juce::File builtVst3Bundle()
{
    return juce::File (KIRVA_VST3_BUNDLE);
}

/** Describes and instantiates the built VST3 bundle through the framework's VST3 hosting. */
class HostedPlugin
{
public:
    HostedPlugin()
    {
        format.findAllTypesForFile (descriptions, builtVst3Bundle().getFullPathName());
    }

    const juce::PluginDescription* description() const
    {
        return descriptions.isEmpty() ? nullptr : descriptions.getFirst();
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 44100.0, int blockSize = 512)
    {
        if (description() == nullptr)
            return {};

        juce::String error;
        // Each call makes a separate instance that the caller owns.
        return format.createInstanceFromDescription (*description(), sampleRate, blockSize, error);
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
};
} // namespace kirva::test
