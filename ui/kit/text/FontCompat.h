#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    The few font calls that differ between the framework versions this code meets.

    JUCE 7 has no font options object: a font carries its typeface directly, and it keeps that
    typeface through withHeight() but drops it when its style flags change afterwards. It has no
    per-font fallback switch either: a typeface made from memory draws its own glyphs only, and a
    character it lacks comes out as its missing-glyph box. On Linux the kit makes up for that in
    its typefaces (FallbackTypeface), looking up system faces through fontconfig; JUCE 8 has the
    switch and does the lookup in the framework.
*/

/** 1 where the kit's typefaces draw missing glyphs with system faces themselves (JUCE 7 on Linux), else 0. */
#if JUCE_MAJOR_VERSION < 8 && JUCE_LINUX
 #define KIRVA_KIT_FONT_FALLBACK 1
#else
 #define KIRVA_KIT_FONT_FALLBACK 0
#endif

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
   #if JUCE_MAJOR_VERSION >= 8
    // JUCE 7's metrics (JUCE 8's font constructors without options use them too), so that text
    // is laid out alike on both versions.
    const auto options = typeface == nullptr ? juce::FontOptions (height)
                                             : juce::FontOptions (typeface).withHeight (height);
    return juce::Font (options.withMetricsKind (juce::TypefaceMetricsKind::legacy));
   #else
    if (typeface == nullptr)
        return juce::Font (height);

    return juce::Font (typeface).withHeight (height);
   #endif
}

/**
    The font with the framework's glyph fallback switched on or off. JUCE 7 has no such switch:
    there the font comes back unchanged (the kit's typefaces do the fallback there).
*/
inline juce::Font withFallbackEnabled (juce::Font font, bool enabled)
{
   #if JUCE_MAJOR_VERSION >= 8
    font.setFallbackEnabled (enabled);
   #else
    juce::ignoreUnused (enabled);
   #endif
    return font;
}
} // namespace kirva::fontcompat
