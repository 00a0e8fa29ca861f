#include "FuzzEnvironment.h"

#include "processor/input/UntrustedXml.h"
#include "processor/VelkasKirvaAudioProcessor.h"
#include "tests/JuceCompat.h"
#include "tests/UniqueTemporaryFolder.h"

#include <cstdlib>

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
    home = kirva::test::createUniqueTemporaryFolder ("kirva-fuzz-home-");
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    std::atexit (removeTemporaryHome);

    // Kept for the whole process, as a host keeps its message manager, and never destroyed: the
    // framework's own statics (made later) would be gone before its destructor ran at exit.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRuntime);
}

void deliverPendingMessages()
{
    for (int i = 0; i < 64; ++i)
        if (! kirva::test::dispatchNextMessage (true))
            break;
}

bool isValidUtf8 (const std::uint8_t* data, std::size_t size)
{
    // The plug-in's own strict check: a host's text field never gives overlong forms either.
    return kirva::isValidUtf8 (data, size);
}

juce::String inputAsText (const std::uint8_t* data, std::size_t size)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
}

VelkasKirvaAudioProcessor& sharedProcessor()
{
    static auto* instance = new VelkasKirvaAudioProcessor();
    return *instance;
}
} // namespace kirva::fuzz
