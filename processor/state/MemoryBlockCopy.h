#pragma once

#include <juce_core/juce_core.h>

namespace kirva
{
/** A copy of a memory block, to assign from. The framework's copy assignment hands memcpy a null
    pointer when the source is empty (undefined behaviour); its copy constructor skips the copy,
    and the move assignment that follows copies nothing.
*/
inline juce::MemoryBlock copyOfBlock (const juce::MemoryBlock& source)
{
    return juce::MemoryBlock (source);
}
} // namespace kirva
