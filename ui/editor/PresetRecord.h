#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

//==============================================================================
/**
    One entry of the editor's preset list.

    `id` is the preset name below the presets folder without extension ("Factory/Default",
    "User/My Preset", or a bare name for a file directly in the presets folder). `displayName` is
    the text a row shows: the whole id in the editor's list, the last part of it once grouped by
    folder. `isFactory` is true for every preset outside the "User" folder.
*/
struct PresetRecord
{
    juce::String id;
    juce::String displayName;
    bool isFactory = false;
};

//==============================================================================
/** The preset list grouped for the pop-up: entries by folder, and those without a folder. */
struct PresetMenuGroups
{
    std::map<juce::String, std::vector<PresetRecord>> folders;
    std::vector<PresetRecord> looseEntries;
};
