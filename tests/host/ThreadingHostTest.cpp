// A host's threads at once: the audio thread processes while the host automates; the message
// thread saves and restores the state and opens and closes the editor. Run under ThreadSanitizer
// by the threading stage, and as an ordinary test elsewhere.

#include <gtest/gtest.h>

#include "HangGuard.h"
#include "HostedAudioThread.h"
#include "HostedPlugin.h"
#include "TestMessages.h"

using namespace kirva::test;

TEST (ThreadingHost, StateSavedRestoredAndEditorOpenedWhileAudioRuns)
{
    HostedPlugin host;
    auto plugin = host.createInstance (44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);

    juce::MemoryBlock firstState;
    plugin->getStateInformation (firstState);

    HostedAudioThread::Settings settings;
    settings.sampleRate = 44100.0;
    settings.blockSizes = { 512, 100, 1, 333 };
    HostedAudioThread audio (*plugin, settings);
    audio.start();

    ASSERT_TRUE (audio.waitUntilProcessed (1, hangGuardMilliseconds));     // audio runs before the first round

    for (int round = 0; round < 6; ++round)
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        ASSERT_FALSE (state.isEmpty());

        const auto& restore = round % 2 == 0 ? firstState : state;
        plugin->setStateInformation (restore.getData(), (int) restore.getSize());

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        editor->addToDesktop (0);
        pumpMessagesFor (80);
        editor.reset();
        pumpMessagesFor (20);
    }

    const auto result = audio.stop();
    EXPECT_FALSE (result.nonFiniteOutput);
    plugin->releaseResources();
}
