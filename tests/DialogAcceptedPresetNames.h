#pragma once

#include "processor/presets/PresetStore.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace kirva::test
{
/** Names the save dialog accepts that a careless store could lose: names shaped like temporary
    files, hidden names, the store's own hidden folder, names in other scripts and the longest name
    that fits the file system.
*/
inline std::vector<juce::String> presetNamesTheDialogAccepts()
{
    juce::String longestFitting;   // 62 four-byte characters: with ".tarv", 253 bytes of a 255-byte limit

    for (int i = 0; i < 62; ++i)
        longestFitting << juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80"));

    return {
        "Bass_temp1", "Kick_temp2", "Pad_tempbad", "Lead_temp0", "x_temp0123456789ab",      // shaped like the framework's temporary files
        ".hidden",                                                                          // a hidden file: the dialog keeps a leading dot
        PresetStore::temporaryFolderName,                                                   // the hidden folder's own name
        juce::CharPointer_UTF8 ("\xc3\x9c" "n" "\xc3\xaf" "c" "\xc3\xb6" "d" "\xc3\xa9"),   // Ünïcödé
        juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"),                    // 日本語
        longestFitting,
    };
}
} // namespace kirva::test
