// Feeds arbitrary slot states to the processor the way they arrive from outside: as the text of
// a slot inside a host state (the first byte even), or as the decoded bytes of a slot state,
// encoded into that text (the first byte odd), so that the search reaches past the text layer.
// Bit 1 of the first byte makes slot B the active one. Decoded bytes also go through the slot
// operations: set a slot's state, switch both ways, copy.

#include "FuzzEnvironment.h"

#include "processor/VelkasKirvaAudioProcessor.h"

namespace
{

    juce::MemoryBlock hostStateWithSlotText (const juce::String& slotText, bool slotAActive)
    {
        juce::XmlElement root ("KIRVAStateV1");
        root.setAttribute ("isStateA", slotAActive ? "1" : "0");
        root.createNewChildElement ("STATE_A")->addTextElement (slotText);
        root.createNewChildElement ("STATE_B")->addTextElement ("0.");

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        return block;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kirva::fuzz::initialiseEnvironment();
    kirva::fuzz::sharedProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4 * 1024 * 1024)
        return -1;

    const bool encodeBytes = (data[0] & 1) != 0;
    const bool slotAActive = (data[0] & 2) == 0;
    ++data;
    --size;

    // A slot text inside a state comes out of the XML parser, which only gives well-formed text;
    // malformed bytes in the state block itself are the host-state target's concern.
    if (! encodeBytes && ! kirva::fuzz::isValidUtf8 (data, size))
        return -1;

    const auto slotText = encodeBytes ? juce::MemoryBlock (data, size).toBase64Encoding()
                                      : kirva::fuzz::inputAsText (data, size);

    auto& p = kirva::fuzz::sharedProcessor();
    const auto state = hostStateWithSlotText (slotText, slotAActive);
    p.setStateInformation (state.getData(), (int) state.getSize());

    // The slot operations the editor offers, on the same slot state.
    if (encodeBytes)
    {
        const auto slot = slotAActive ? 0 : 1;
        p.setSlotState (slot, juce::MemoryBlock (data, size));
        p.switchToSlotB();
        p.switchToSlotA();
        p.copyActiveSlotToOther();
    }

    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    kirva::fuzz::deliverPendingMessages();
    return 0;
}
