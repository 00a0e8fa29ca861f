#pragma once

#include "tests/UniqueTemporaryFolder.h"

#include <cstdlib>

namespace kirva::bench
{
/** The processor writes its presets below HOME: a benchmark gives it a fresh folder for the run,
    never the real user's.
*/
struct BenchmarkHome
{
    BenchmarkHome()
    {
        folder = kirva::test::createUniqueTemporaryFolder ("kirva-bench-home-");
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~BenchmarkHome()     { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace kirva::bench
