#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kirva::test
{
/** Creates a new, empty folder in the system's temporary folder, named `prefix` plus six random
    characters. The folder is made in one step, so two test processes started at the same moment
    never share it (and one never deletes the other's presets when it cleans up).
*/
inline juce::File createUniqueTemporaryFolder (const char* prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (juce::String (prefix) + "XXXXXX")
                       .getFullPathName()
                       .toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("cannot create a temporary folder");
        std::abort();
    }

    return juce::File (juce::String (pattern));
}
} // namespace kirva::test
