// The audio path takes no lock and waits for nothing: with every lock the processor owns held by
// another thread and the plug-in's message thread stalled, the host's audio thread still completes
// a fixed number of blocks through the VST3 module. A lock taken on the audio path (or a wait for
// the message thread) deadlocks this test instead of slowing it down, whatever the machine's load;
// the only time involved is a guard of minutes that turns such a deadlock into a failure.
//
// The locks live in the processor inside the loaded module, which shares no code with this host
// and carries no hook for tests: ModuleProcessor.h says how the test finds the processor there
// without assuming the framework's layouts, and ModuleProcessorLayout.h how it reaches the locks
// with the layout the module was compiled with (and checks that layout on the object first).

#include <gtest/gtest.h>

#include "HangGuard.h"
#include "HostedAudioThread.h"
#include "HostedPlugin.h"
#include "ModuleProcessor.h"
#include "ModuleProcessorLayout.h"
#include "TestMessages.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace kirva::test;

namespace
{
    /** True while a thread of this process has a name starting with the prefix. */
    bool anyThreadNamed (const juce::String& prefix)
    {
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            std::ifstream file (task.getChildFile ("comm").getFullPathName().toStdString());
            std::string name;

            if (std::getline (file, name) && juce::String (name).startsWith (prefix))
                return true;
        }

        return false;
    }
}

TEST (ThreadingHost, AudioThreadCompletesItsBlocksWhileEveryLockIsHeldAndTheMessageThreadStalls)
{
    HostedPlugin host;
    auto plugin = host.createInstance (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    std::string whyNotFound;
    auto* processor = findProcessorInModule (*plugin, whyNotFound);
    ASSERT_NE (processor, nullptr) << whyNotFound;
    const auto layoutProblem = moduleLayout::checkLayout (processor);
    ASSERT_TRUE (layoutProblem.empty()) << layoutProblem;

    // With its editor in a host window the plug-in delivers its messages through the host's run
    // loop: this thread is its message thread from now on, and stops its own message thread
    // (the framework's "JUCE Plugin Message Thread"). Below this thread stalls.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setVisible (true);
    editor->addToDesktop (0);
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! anyThreadNamed ("JUCE Plugin Mes"); }, hangGuardMilliseconds))
        << "the plug-in still delivers its messages on a thread of its own";

    HostedAudioThread::Settings settings;
    settings.blockSizes = { 256, 64, 1, 200, 17 };
    settings.numBlocks = 3000;
    HostedAudioThread audio (*plugin, settings);

    juce::WaitableEvent locksHeld;
    std::atomic<bool> completedWhileHeld { false };
    std::thread holder ([&]
    {
        moduleLayout::takeEveryLock (processor);
        locksHeld.signal();
        completedWhileHeld = audio.waitUntilFinished (hangGuardMilliseconds);
        moduleLayout::releaseEveryLock (processor);
    });

    locksHeld.wait();
    audio.start();

    // Meanwhile the host saves the state on its message thread: the plug-in waits for its slot
    // operation lock, so neither the host's messages nor the plug-in's are delivered until the
    // holder lets go, which it does once the audio thread has completed its blocks.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    holder.join();

    if (! completedWhileHeld.load())
    {
        // Deadlocked. The locks are free now: a message loop that runs again lets an audio thread
        // go that waits for the message thread, so that the test can end and report.
        if (! pumpMessagesUntil ([&audio] { return audio.isFinished(); }, hangGuardMilliseconds))
        {
            std::fprintf (stderr, "the audio thread stays blocked after the locks were released\n");
            std::_Exit (1);
        }
    }

    const auto result = audio.stop();
    EXPECT_TRUE (completedWhileHeld.load())
        << "the audio thread did not complete its blocks while another thread held the processor's locks "
           "and the message thread stalled: the audio path takes a lock or waits for the message thread";
    EXPECT_EQ (result.blocksProcessed, settings.numBlocks);
    EXPECT_FALSE (result.nonFiniteOutput);
    EXPECT_GT (result.peak, 0.0f);
    EXPECT_FALSE (state.isEmpty()) << "the save waiting for the locks completes once they are released";

    editor.reset();
    pumpMessagesFor (50);
    plugin->releaseResources();
}
