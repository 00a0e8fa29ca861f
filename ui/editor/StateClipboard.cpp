/*
 * Checks whether a copied blob may be pasted, and returns the one clipboard shared by the whole
 * process.
 */
#include "StateClipboard.h"

#include "processor/input/UntrustedXml.h"

bool VelkasKirvaAudioProcessorEditor::StateClipboard::isPastable (const juce::MemoryBlock& data,
                                                                  const juce::Identifier& parameterStateType)
{
    // Size is checked before any parsing: 0 and 1048577 bytes are rejected, 1 to 1048576 go on.
    if (data.getSize() == 0 || data.getSize() > maximumStateBytes)
        return false;

    const auto xml = kirva::parseUntrustedBinaryXml (data.getData(), data.getSize());

    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);
    // An invalid tree fails here as well.
    return tree.isValid() && tree.getType() == parameterStateType;
}

VelkasKirvaAudioProcessorEditor::StateClipboard& VelkasKirvaAudioProcessorEditor::stateClipboard()
{
    // Made on first use (thread-safe), kept until the module unloads.
    static StateClipboard clipboard;
    return clipboard;
}
