#include "processor/VelkasKirvaAudioProcessor.h"

// The editor is the framework's generic one until the product's own editor lands.
juce::AudioProcessorEditor* VelkasKirvaAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelkasKirvaAudioProcessor();
}
