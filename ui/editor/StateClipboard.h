#pragma once

#include "VelkasKirvaAudioProcessorEditor.h"

#include <vector>

//==============================================================================
/**
    The A/B state clipboard: one per process, shared by every editor of every plug-in instance,
    so that "Copy state" in one instance can be pasted into a slot of another.

    It holds the copied slot's state blob exactly as the processor's getSlotState produced it
    (the parameter state in the framework's binary XML form, without bypass), the slot's preset
    name, its dirty and has-baseline flags and its 13 baseline values. It is empty until the
    first successful copy and then always holds the last copied slot.

    Every field is read and written under `lock`, and only while fields are copied in or out:
    nobody holds it while calling the processor or parsing XML.
*/
struct VelkasKirvaAudioProcessorEditor::StateClipboard
{
    /** A slot state larger than this is never pasted. */
    static constexpr size_t maximumStateBytes = 1048576;

    juce::CriticalSection lock;
    juce::MemoryBlock stateData;
    juce::String stateName;
    bool dirty = false;
    bool hasBaseline = false;
    std::vector<float> baseline;

    /** The paste rule: whether a copied blob may be pasted into a processor whose parameter
        state has the given type. It must be 1 byte to maximumStateBytes long, readable as the
        framework's binary XML (parsed as outside input), and a tree of exactly that type.
    */
    static bool isPastable (const juce::MemoryBlock& data, const juce::Identifier& parameterStateType);
};
