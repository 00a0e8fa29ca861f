#pragma once

#include <gtest/gtest.h>

#include "processor/Parameters.h"
#include "processor/VelkasKirvaAudioProcessor.h"
#include "ProcessorTestAccess.h"
#include "TestHelpers.h"

#include <memory>

/** Shared by the host-state, slot and dirty-tracking tests: a processor in a fresh home, with
    helpers to set and read plain parameter values and to build states by hand.
*/
namespace kirva::test
{
inline void setPlain (VelkasKirvaAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float getPlain (VelkasKirvaAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

inline bool isBypassed (VelkasKirvaAudioProcessor& processor)
{
    return getPlain (processor, ids::bypassOn) > 0.5f;
}

inline juce::MemoryBlock saveState (VelkasKirvaAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void loadState (VelkasKirvaAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** The framework's binary XML form of an element. */
inline juce::MemoryBlock toBinary (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> fromBinary (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** A slot state's tree as XML, to be edited and turned back into a slot state with toBinary. */
inline std::unique_ptr<juce::XmlElement> slotStateXml (const juce::MemoryBlock& slotState)
{
    return fromBinary (slotState);
}

inline juce::XmlElement* findParam (juce::XmlElement& slotState, const char* id)
{
    for (auto* child : slotState.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;

    return nullptr;
}

inline juce::String paramValueText (juce::XmlElement& slotState, const char* id)
{
    auto* param = findParam (slotState, id);
    return param != nullptr ? param->getStringAttribute ("value") : juce::String ("<none>");
}

//==============================================================================
/** A fresh processor in its own home, with the messages of its construction delivered. */
struct ProcessorFixture  : ::testing::Test
{
    TemporaryHome home;
    std::unique_ptr<VelkasKirvaAudioProcessor> processor = std::make_unique<VelkasKirvaAudioProcessor>();
    ProcessorTestAccess access { *processor };

    void SetUp() override     { pumpMessagesFor (10); }

    std::unique_ptr<VelkasKirvaAudioProcessor> makeOtherProcessor() const
    {
        return std::make_unique<VelkasKirvaAudioProcessor>();
    }
};
} // namespace kirva::test
