#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    The few font calls that differ between the framework versions this code meets.

    JUCE 7 has no font options object: a font carries its typeface directly, and it keeps that
    typeface through withHeight() but drops it when its style flags change afterwards. It has no
    per-font fallback switch either: a typeface made from memory draws its own glyphs only.
*/
namespace kirva::fontcompat
{
/** Makes a typeface from font-file bytes held in memory; null when they cannot be read. */
inline juce::Typeface::Ptr createTypefaceFromMemory (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    return juce::Typeface::createSystemTypefaceFor (data, numBytes);
}

/**
    A font of the given height drawn with the given typeface. A null typeface gives the default
    sans-serif font: a family name that is not installed would draw no text at all on Linux.
*/
inline juce::Font fontWithTypeface (const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (height);

    return juce::Font (typeface).withHeight (height);
}
} // namespace kirva::fontcompat
