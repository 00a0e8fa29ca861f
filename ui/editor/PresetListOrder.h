#pragma once

#include "PresetRecord.h"

/**
    The orders of the preset list and the pop-up. All compare in natural order with case
    ignored (digit runs by value, so "Mine 2" comes before "Mine 10"); each is a strict
    comes-before test for std::sort.
*/
namespace kirva
{
/** a's id comes before b's id. */
bool lessByNaturalId (const PresetRecord& a, const PresetRecord& b);

/** a's id in lower case comes before b's id in lower case. */
bool lessByLowerCaseNaturalName (const PresetRecord& a, const PresetRecord& b);

/** a in lower case comes before b in lower case. */
bool compareTextNatural (const juce::String& a, const juce::String& b);

/** With defaultFirst, "Factory/Default" comes before everything else; otherwise (and between
    two others) the display names in natural order decide.
*/
bool compareEntriesDefaultFirst (bool defaultFirst, const PresetRecord& a, const PresetRecord& b);
} // namespace kirva
