#include "FuzzEnvironment.h"

#include <cstdlib>
#include <memory>

namespace juce
{
    // The message loop's own single-step function (declared in the framework's sources only).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kirva::fuzz
{
namespace
{
    juce::File& temporaryHome()
    {
        static juce::File folder;
        return folder;
    }

    void removeTemporaryHome()
    {
        temporaryHome().deleteRecursively();
    }
}

void initialiseEnvironment()
{
    auto& home = temporaryHome();
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("kirva-fuzz-home-", "", false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    std::atexit (removeTemporaryHome);

    // Kept for the whole process, as a host keeps its message manager.
    static juce::ScopedJuceInitialiser_GUI juceRuntime;
}

void deliverPendingMessages()
{
    for (int i = 0; i < 64; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

juce::String inputAsText (const std::uint8_t* data, std::size_t size)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
}
} // namespace kirva::fuzz
