#pragma once

#include <juce_graphics/juce_graphics.h>

/** The named colours the kit and the editor share. */
namespace Palette
{
inline const juce::Colour accent       { 0xffd368ac };   ///< accent pink
inline const juce::Colour accentLight  { 0xffdc91c2 };   ///< hover target on an accent background
inline const juce::Colour grey         { 0xff8e8e8e };
inline const juce::Colour ink          { 0xff1c1c1c };   ///< near-black text and tints
inline const juce::Colour surfaceDark  { 0xff2d2d2d };
inline const juce::Colour surfaceMid   { 0xff383838 };
inline const juce::Colour surfaceLight { 0xff4c4c4c };
inline const juce::Colour textLight    { 0xfff2f0e9 };   ///< warm off-white
inline const juce::Colour knobFace     { 0xffe6e7e8 };   ///< light face of small knobs and lit buttons
inline const juce::Colour meterRed     { 0xffc01c2c };
} // namespace Palette
