// What a session does to a plug-in over an evening: many instances made and dropped, states
// moved between them, sample rates and block sizes changed, prepare and release again and again,
// and the editor opened and closed while audio runs.

#include <gtest/gtest.h>

#include "HangGuard.h"
#include "HostAutomation.h"
#include "HostedAudioThread.h"
#include "HostedPlugin.h"
#include "TestMessages.h"

#include <cmath>

using namespace kirva::test;

namespace
{
    constexpr double sampleRates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

    /** Processes the given block sizes in turn; false when any output sample is not finite. */
    bool processBlocks (juce::AudioPluginInstance& plugin, std::initializer_list<int> blockSizes, int repeats = 1)
    {
        int largest = 1;
        for (auto size : blockSizes)
            largest = juce::jmax (largest, size);

        juce::AudioBuffer<float> buffer (2, largest);
        juce::MidiBuffer midi;
        int block = 0;

        for (int r = 0; r < repeats; ++r)
        {
            for (auto size : blockSizes)
            {
                buffer.setSize (2, size, false, false, true);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < size; ++i)
                        buffer.setSample (c, i, 0.5f * std::sin (0.03f * (float) i + (float) c));

                automateParameters (plugin, block++);
                plugin.processBlock (buffer, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < size; ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            return false;
            }
        }

        return true;
    }

    void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int maxBlockSize)
    {
        plugin.prepareToPlay (sampleRate, maxBlockSize);
    }

    /** The host-side values of every parameter. */
    /** Each parameter's value text, as the plug-in formats it. The host keeps the normalised
        value it sent, which the plug-in may snap (a high-pass value in the off zone is off), so
        the texts are what must survive a state passed from one instance to the next.
    */
    std::vector<juce::String> parameterTexts (juce::AudioPluginInstance& plugin)
    {
        std::vector<juce::String> texts;

        for (auto* parameter : plugin.getParameters())
            texts.push_back (parameter->getCurrentValueAsText());

        return texts;
    }
}

TEST (HostingStress, HundredInstancesPassTheirStateAlong)
{
    HostedPlugin host;
    ASSERT_NE (host.description(), nullptr);

    juce::MemoryBlock state;
    std::vector<juce::String> expectedTexts;
    juce::Random random (11);

    // Ten at a time alive, each made, prepared, fed the previous one's state, changed and saved,
    // then released together (as closing a project does).
    const int numBatches = 10;

    for (int batch = 0; batch < numBatches; ++batch)
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> alive;

        for (int i = 0; i < 10; ++i)
        {
            const auto sampleRate = sampleRates[(size_t) (batch + i) % std::size (sampleRates)];
            auto plugin = host.createInstance (sampleRate, 512);
            ASSERT_NE (plugin, nullptr) << "instance " << batch * 10 + i;

            prepare (*plugin, sampleRate, 512);

            if (! state.isEmpty())
            {
                plugin->setStateInformation (state.getData(), (int) state.getSize());
                pumpMessagesFor (5);
                const auto restored = parameterTexts (*plugin);

                // Bypass aside (it follows the state's own rule).
                for (size_t p = 1; p < restored.size(); ++p)
                    EXPECT_EQ (restored[p], expectedTexts[p]) << "instance " << batch * 10 + i << ", parameter " << p;
            }

            ASSERT_TRUE (processBlocks (*plugin, { 512, 100, 1 }, 2));

            // A new position for the next instance to restore, with the bypass left off.
            const auto& parameters = plugin->getParameters();

            for (int p = 1; p < parameters.size(); ++p)
            {
                auto* parameter = parameters.getUnchecked (p);
                const auto steps = parameter->getNumSteps();
                auto value = random.nextFloat();

                if (steps > 0 && steps < 0x7fffffff)
                    value = (float) random.nextInt (steps) / (float) juce::jmax (1, steps - 1);

                parameter->setValueNotifyingHost (value);
            }

            pumpMessagesFor (5);
            expectedTexts = parameterTexts (*plugin);
            state.reset();
            plugin->getStateInformation (state);
            ASSERT_FALSE (state.isEmpty());

            alive.push_back (std::move (plugin));
        }

        for (auto& plugin : alive)
            plugin->releaseResources();
    }
}

TEST (HostingStress, EverySampleRateAndBlockSizeWithPrepareReleaseCycles)
{
    HostedPlugin host;
    auto plugin = host.createInstance();
    ASSERT_NE (plugin, nullptr);

    for (int cycle = 0; cycle < 3; ++cycle)
    {
        for (auto sampleRate : sampleRates)
        {
            const int maxBlock = cycle == 1 ? 512 : 4096;
            prepare (*plugin, sampleRate, maxBlock);

            // Block sizes vary within the run, as hosts do around loop points and automation.
            if (maxBlock == 4096)
                ASSERT_TRUE (processBlocks (*plugin, { 1, 4096, 31, 32, 33, 127, 128, 129, 1000, 2, 4095, 64 }))
                    << sampleRate << " Hz";
            else
                ASSERT_TRUE (processBlocks (*plugin, { 512, 1, 256, 17, 512 }, 4)) << sampleRate << " Hz";

            plugin->releaseResources();

            // A release followed by a second release, and a prepare without a release between.
            if (cycle == 2)
            {
                plugin->releaseResources();
                prepare (*plugin, sampleRate, 64);
                prepare (*plugin, sampleRate, 2048);
                ASSERT_TRUE (processBlocks (*plugin, { 2048, 64 }));
                plugin->releaseResources();
            }
        }
    }
}

TEST (HostingStress, EditorOpensAndClosesWhileAudioRuns)
{
    HostedPlugin host;
    auto plugin = host.createInstance (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin, 48000.0, 256);

    HostedAudioThread::Settings settings;
    settings.blockSizes = { 256, 64, 1, 200 };
    HostedAudioThread audio (*plugin, settings);
    audio.start();
    ASSERT_TRUE (audio.waitUntilProcessed (1, hangGuardMilliseconds));     // audio runs before the first editor opens

    for (int i = 0; i < 8; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        pumpMessagesFor (120);

        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);

        editor.reset();
        pumpMessagesFor (30);
    }

    const auto result = audio.stop();
    EXPECT_FALSE (result.nonFiniteOutput);
    plugin->releaseResources();
}
