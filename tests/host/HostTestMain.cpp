#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "HostedPlugin.h"
#include "UniqueTemporaryFolder.h"

#include <dlfcn.h>

namespace
{
    class HostEnvironment  : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            // The plug-in writes its presets below HOME: never into the real user's folder.
            home = kirva::test::createUniqueTemporaryFolder ("kirva-host-home-");
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            ::unsetenv ("XDG_CONFIG_HOME");

            // This process is the host: with an application object the framework sets up X's
            // thread support and error handling, so the editor windows survive a bare X server.
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

            // Both copies of the framework (this host's and the module's) load the X libraries at
            // run time and unload them at shutdown; kept loaded, the leak checker can still name
            // them when it reports at exit.
            for (auto* library : { "libX11.so.6", "libXext.so.6" })
                ::dlopen (library, RTLD_NOW | RTLD_NODELETE);
            juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        }

        void TearDown() override
        {
            juce.reset();
            home.deleteRecursively();
        }

    private:
        juce::File home;
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new HostEnvironment());
    return RUN_ALL_TESTS();
}
