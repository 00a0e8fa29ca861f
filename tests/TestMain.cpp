#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "TestHelpers.h"

#include <dlfcn.h>
#include <memory>

namespace
{
    /** Holds the framework's GUI runtime (message manager, fonts) for the whole test run, and a
        temporary HOME so that no test ever writes into the real user's presets folder.
    */
    class JuceEnvironment  : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            home = std::make_unique<kirva::test::TemporaryHome>();

            // This process plays the host. Without an application object the framework leaves
            // X's thread support and error handling to the host, and a window on a bare X server
            // (no window manager) then dies on its first property request.
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

            // The framework loads the X libraries at run time and unloads them at shutdown; kept
            // loaded, the leak checker can still name them when it reports at exit.
            for (auto* library : { "libX11.so.6", "libXext.so.6" })
                ::dlopen (library, RTLD_NOW | RTLD_NODELETE);

            juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        }

        void TearDown() override
        {
            letPendingDelayedCallsRun();
            juce.reset();
            home.reset();
        }

    private:
        /** The editor and the kit defer small pieces of work with juce::Timer::callAfterDelay (at
            most 150 ms). Such a call deletes itself once it has run, so one still waiting when the
            framework shuts down would be reported as a leak. Timers fire in the order they fall
            due, so once a later marker has fired, every call made by the tests has run.
        */
        static void letPendingDelayedCallsRun()
        {
            auto markerFired = std::make_shared<bool> (false);
            juce::Timer::callAfterDelay (250, [markerFired] { *markerFired = true; });

            if (! kirva::test::pumpMessagesUntil ([markerFired] { return *markerFired; }))
                ADD_FAILURE() << "the delayed calls did not run before shutdown";
        }

        std::unique_ptr<kirva::test::TemporaryHome> home;
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
