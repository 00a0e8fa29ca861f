#include "VelkasKirvaAudioProcessor.h"

#include "UntrustedXml.h"

// Stand-in host state: the parameter tree alone, until the A/B slots are stored with it.

void VelkasKirvaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void VelkasKirvaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    if (auto xml = kirva::parseUntrustedBinaryXml (data, (size_t) sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
}
