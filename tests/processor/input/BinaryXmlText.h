#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kirva::test
{
/** The framework's binary XML form of a text exactly as it stands (magic, length, text, zero),
    so that a crafted document reaches the reader without passing through the framework's parser.
*/
inline juce::MemoryBlock binaryXml (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** The document held in a binary XML block as one line of text; empty when it holds none. */
inline juce::String binaryXmlText (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
}
} // namespace kirva::test
