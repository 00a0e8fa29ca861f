#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

/*
    The few framework calls the tests and tools make that differ between the framework versions
    this code meets (JUCE 7.0.5 and JUCE 8).
*/

// The message loop's single-step function, declared in the framework's sources only: JUCE 8
// moved it into its detail namespace.
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#else
namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace kirva::test
{
/**
    Delivers the next message waiting for this (the message) thread, as a host's run loop does.
    With nothing waiting it returns false at once when told to, or else sleeps until a message
    arrives.
*/
inline bool dispatchNextMessage (bool returnIfNoPendingMessages)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::detail::dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);
   #else
    return juce::dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);
   #endif
}

/** Exact equality of two values, for floating-point compares where exactly equal is meant
    (JUCE 8 has this as juce::exactlyEqual, JUCE 7 not yet).
*/
template <typename Type>
constexpr bool exactlyEqual (Type a, Type b)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::exactlyEqual (a, b);
   #else
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfloat-equal")
    return a == b;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
   #endif
}

/** Whether the framework's SmoothedValue takes a new target as the one it has (and so leaves its
    ramp alone): JUCE 7 compares them exactly, JUCE 8 within a float's rounding.
*/
inline bool smoothedValueSeesSameTarget (float newTarget, float target)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::approximatelyEqual (newTarget, target);
   #else
    return exactlyEqual (newTarget, target);
   #endif
}

//==============================================================================
// Fonts by name and text widths. JUCE 8 takes font options and lays text out by shaping; its
// fonts get JUCE 7's metrics here, as its older constructors give them, so that the tests measure
// alike on both versions.

/** A font of the given family name, height and style flags (juce::Font's flags). */
inline juce::Font fontNamed (const juce::String& family, float height, int styleFlags)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (family, height, styleFlags).withMetricsKind (juce::TypefaceMetricsKind::legacy));
   #else
    return juce::Font (family, height, styleFlags);
   #endif
}

/** The framework's default font of the given height. */
inline juce::Font defaultFont (float height)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height).withMetricsKind (juce::TypefaceMetricsKind::legacy));
   #else
    return juce::Font (height);
   #endif
}

/** The width of one line of text in the font. */
inline float stringWidth (const juce::Font& font, const juce::String& text)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
   #else
    return font.getStringWidthFloat (text);
   #endif
}
} // namespace kirva::test
