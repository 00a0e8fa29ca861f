#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    One row of the preset pop-up: a folder header, a preset, the separator or one of the two
    action rows. A plain value the preset browser fills.
*/
struct PresetListEntry
{
    enum Kind
    {
        folder = 0,
        preset = 1,
        separator = 2,
        saveAction = 3,
        deleteAction = 4
    };

    int kind = preset;

    /** A folder's name (its key in the folder-state map), or a preset's name; empty otherwise. */
    juce::String key;

    /** The text shown: the folder name upper-cased, or the preset's display name. */
    juce::String label;

    /** The active slot's current preset. */
    bool isCurrent = false;

    /** A preset row whose key is a factory preset. */
    bool isFactory = false;

    /** The key a folder row is stored under: its key, or its label when the key is empty. */
    juce::String folderKey() const     { return key.isNotEmpty() ? key : label; }
};
