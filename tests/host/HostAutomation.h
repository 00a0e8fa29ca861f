#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kirva::test
{
/** Sets every parameter but bypass to a value that moves with the block index, switches the
    choices and toggles now and then, and turns the bypass on for a few blocks now and then, all
    through the host side of the plug-in's parameters, as a host's automation does before a block.
*/
void automateParameters (juce::AudioPluginInstance& plugin, int blockIndex);
} // namespace kirva::test
