/*
 * Loads the built VST3 bundle through HostedPlugin and checks it as a host sees it: the
 * description metadata, the first fourteen parameters' names and default texts, which bus layouts
 * are accepted, that a sine passes through audibly and stays finite, and that a saved state
 * restores every parameter on a second instance. The helper layout builds a one-input, one-output
 * layout, and processSine feeds blocks of sine and reports the last block's peak. Each test makes
 * its own host and instances, and the audio tests bracket processing with prepareToPlay and
 * releaseResources.
 */
#include <gtest/gtest.h>

#include "HostedPlugin.h"

#include <cmath>

using namespace kirva::test;

namespace
{
    // Exactly one input bus and one output bus, the shape that checkBusesLayoutSupported and
    // setBusesLayout are given below.
    juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    }

    // Returns the peak absolute sample of the final block only, or -1 as soon as any output sample
    // is NaN or infinite, so a caller's "greater than 0.01" check also fails on non-finite output.
    float processSine (juce::AudioPluginInstance& plugin, int channels, int blocks, int blockSize = 512)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        float lastPeak = 0.0f;

        for (int block = 0; block < blocks; ++block)
        {
            // The phase runs on across blocks: sample i of block b uses index b * blockSize + i,
            // so at 0.05 rad per sample the input is one continuous sine of amplitude 0.25 rather
            // than one restarted each block.
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, 0.25f * std::sin (0.05f * (float) (block * blockSize + i)));

            plugin.processBlock (buffer, midi);

            // Reset for every block, so earlier blocks, where the plugin may still be settling, do
            // not count towards the returned peak.
            lastPeak = 0.0f;
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto s = buffer.getSample (c, i);
                    if (! std::isfinite (s))
                        return -1.0f;
                    lastPeak = juce::jmax (lastPeak, std::abs (s));
                }
        }

        return lastPeak;
    }
}

TEST (Vst3Host, DescribesTheModule)
{
    // Streaming the path into the assertion names the missing bundle in the failure message.
    ASSERT_TRUE (builtVst3Bundle().isDirectory()) << builtVst3Bundle().getFullPathName();

    HostedPlugin host;
    // The bundle must expose exactly one plugin description.
    ASSERT_EQ (host.descriptions.size(), 1);

    const auto& d = *host.description();
    EXPECT_EQ (d.name, "KIRVA");
    EXPECT_EQ (d.manufacturerName, "Tarvio");
    EXPECT_EQ (d.version, "1.3.23");
    EXPECT_TRUE (d.category.contains ("Fx"));
    EXPECT_TRUE (d.category.contains ("Distortion"));
    EXPECT_FALSE (d.isInstrument);
}

TEST (Vst3Host, ParametersInOrderWithDefaultTexts)
{
    HostedPlugin host;
    auto plugin = host.createInstance();
    ASSERT_NE (plugin, nullptr);

    struct Row { const char* name; const char* text; };

    // Row i is checked against parameter i, so this pins the host-visible parameter order as well
    // as the names and default texts.
    const Row rows[] {
        { "Bypass", "Off" }, { "Input", "0.00" }, { "Output", "0.00" }, { "Drive", "5.00" }, { "Mode", "KIRVA" },
        { "Level", "0.00" }, { "Limiter Mode", "Off" }, { "Channel Mode (ignored in mono)", "Stereo" }, { "HPF", "OFF" },
        { "LPF", "OFF" }, { "Filters Placement", "Pre Pedal" }, { "Phase Flip", "Off" }, { "Delay (ms)", "0.00" },
        { "Global Mix", "100.00" },
    };

    const auto& parameters = plugin->getParameters();
    // More than fourteen parameters is allowed; only the first fourteen are checked.
    ASSERT_GE (parameters.size(), 14);

    for (int i = 0; i < 14; ++i)
    {
        SCOPED_TRACE (rows[i].name);
        EXPECT_EQ (parameters[i]->getName (100), rows[i].name);
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), rows[i].text);
    }
}

TEST (Vst3Host, BusLayouts)
{
    using Set = juce::AudioChannelSet;

    HostedPlugin host;
    auto plugin = host.createInstance();
    ASSERT_NE (plugin, nullptr);

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    // Mono in with stereo out must be refused even though mono to mono and stereo to stereo are
    // accepted.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));

    EXPECT_TRUE (plugin->setBusesLayout (layout (Set::mono(), Set::mono())));
    plugin->prepareToPlay (44100.0, 512);
    // After switching to mono, one channel over 20 blocks must still carry signal above 0.01.
    EXPECT_GT (processSine (*plugin, 1, 20), 0.01f);
    plugin->releaseResources();
}

TEST (Vst3Host, AudioPasses)
{
    HostedPlugin host;
    auto plugin = host.createInstance();
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (44100.0, 512);
    const auto peak = processSine (*plugin, 2, 40);
    EXPECT_GT (peak, 0.01f);
    // The upper bound of 4.0 is sixteen times the 0.25 input amplitude, which leaves room for
    // drive gain but catches runaway output.
    EXPECT_LE (peak, 4.0f);
    plugin->releaseResources();
}

TEST (Vst3Host, StateRoundTrips)
{
    HostedPlugin host;
    auto first = host.createInstance();
    auto second = host.createInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto& parameters = first->getParameters();
    ASSERT_GE (parameters.size(), 14);

    // Values are normalised 0 to 1; each trailing comment names the parameter at that index and,
    // where given, the value shown for it.
    parameters[1]->setValueNotifyingHost (0.75f);     // Input
    parameters[3]->setValueNotifyingHost (0.2f);      // Drive
    parameters[4]->setValueNotifyingHost (1.0f);      // Mode: KIRVANE
    parameters[8]->setValueNotifyingHost (0.51f);     // HPF: 200 Hz

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    second->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 14; ++i)
    {
        SCOPED_TRACE (parameters[i]->getName (100));
        // Compares the display text rather than normalised values, so any rounding lost in the
        // saved state shows up as a text difference.
        EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), parameters[i]->getCurrentValueAsText());
    }

    // An absolute check as well: both instances could otherwise agree on a default and still pass
    // the loop.
    EXPECT_EQ (second->getParameters()[8]->getCurrentValueAsText(), "200");
}
