/*
 * Supplies the two JUCE entry points, one building the processor and one building its editor.
 */
#include "processor/VelkasKirvaAudioProcessor.h"
#include "ui/editor/VelkasKirvaAudioProcessorEditor.h"

juce::AudioProcessorEditor* VelkasKirvaAudioProcessor::createEditor()
{
    return new VelkasKirvaAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelkasKirvaAudioProcessor();
}
