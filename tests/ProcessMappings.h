#pragma once

#include <fstream>
#include <string>

namespace kirva::test
{
/** How many of this process's memory mappings (/proc/self/maps) have a line that the predicate accepts. */
template <typename Predicate>
int countMappings (Predicate&& lineIsCounted)
{
    std::ifstream maps ("/proc/self/maps");
    int count = 0;

    for (std::string line; std::getline (maps, line);)
        if (lineIsCounted (line))
            ++count;

    return count;
}

/**
    How many mappings of the Noto CJK font files this process has. FreeType maps a font file
    while a face of it is open, and only the kit's glyph fallback opens these faces (the
    framework's own font code draws none of them). Shared by the unit tests and the VST3 hosting
    tests.
*/
inline int mappedCjkFontFiles()
{
    return countMappings ([] (const std::string& line)
    {
        return line.find ("NotoSansCJK") != std::string::npos || line.find ("NotoSerifCJK") != std::string::npos;
    });
}
} // namespace kirva::test
