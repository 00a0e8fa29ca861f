// The audio path as a host drives it: blocks processed on a thread of their own while the host
// automates every parameter and saves the state now and then (as a DAW's autosave does). The
// plug-in must never allocate on the audio thread, and its output stays finite. How long the
// blocks take is measured by the benchmarks (bench/), not here: a test that fails when a busy
// machine does not schedule the thread in time would say nothing about the plug-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "AudioThreadAllocations.h"
#include "HostedAudioThread.h"
#include "HostedPlugin.h"
#include "TestMessages.h"

using namespace kirva::test;

namespace
{
    std::unique_ptr<juce::AudioPluginInstance> preparedInstance (HostedPlugin& host, double sampleRate, int maxBlockSize)
    {
        auto plugin = host.createInstance (sampleRate, maxBlockSize);

        if (plugin != nullptr)
        {
            plugin->prepareToPlay (sampleRate, maxBlockSize);
        }

        return plugin;
    }

    struct AudioThreadCase
    {
        double sampleRate;
        std::vector<int> blockSizes;
        int numBlocks;
    };

    /** How the test runner shows a case. */
    void PrintTo (const AudioThreadCase& c, std::ostream* stream)
    {
        *stream << c.numBlocks << " blocks at " << c.sampleRate << " Hz";
    }

    class AudioThread  : public ::testing::TestWithParam<AudioThreadCase> {};

    /** The framework's VST3 wrapper (JUCE 7.0.5) copies each bus's channel mapping by value on
        every block before it calls the processor (a std::vector inside the mapping), so its
        process call allocates once a block whatever the plug-in does. That one site is not
        counted against the plug-in; every other allocation with the module's code on the stack
        is. The site's frames in the module, from the allocation outwards, are the standard
        library's allocator and the wrapper's buffer mapping up to the wrapper's process call;
        how many of them the compiler inlined depends on the build (in an optimised build the
        innermost one is the wrapper's processAudio itself).
    */
    bool isFrameworkWrapperCopy (const AudioThreadAllocations::Site& site)
    {
        for (const auto& frame : juce::StringArray::fromLines (site.callStack))
        {
            if (! frame.trimEnd().endsWith ("(KIRVA.so)"))
                continue;

            const auto function = frame.trim().upToFirstOccurrenceOf ("  ", false, false);

            if (function.startsWith ("juce::JuceVST3Component::process(")
                || function.startsWith ("void juce::JuceVST3Component::processAudio<"))
                return true;

            if (! (function.startsWith ("std::") || function.startsWith ("juce::ClientBufferMapperData<")
                   || function.startsWith ("juce::ClientRemappedBuffer<")))
                return false;
        }

        return false;
    }

    /** The plug-in's own allocations on the audio thread, and their call stacks. */
    int pluginAllocations (juce::String& report)
    {
        int total = AudioThreadAllocations::unattributedCount();

        if (total > 0)
            report << total << " allocation(s) from further sites\n";

        for (const auto& site : AudioThreadAllocations::sites())
        {
            if (isFrameworkWrapperCopy (site))
                continue;

            total += site.count;
            report << site.count << " allocation(s) on the audio thread from:\n" << site.callStack;
        }

        return total;
    }
}

TEST (AudioThreadAllocations, ModuleAllocationsAreCounted)
{
    HostedPlugin host;
    auto plugin = host.createInstance();
    ASSERT_NE (plugin, nullptr);

    // Saving the state makes the module build its XML on this thread: those allocations must be
    // seen, or a clean count on the audio thread would prove nothing about the plug-in.
    ASSERT_TRUE (AudioThreadAllocations::watchModule ("KIRVA.so"));
    AudioThreadAllocations::reset();
    juce::MemoryBlock state;
    {
        AudioThreadAllocations::ScopedAudioThread countHere;
        plugin->getStateInformation (state);
    }

    AudioThreadAllocations::unwatchModule();

    EXPECT_GT (AudioThreadAllocations::count(), 0);
    EXPECT_TRUE (AudioThreadAllocations::anyAllocationCalledFrom ("KIRVA.so"))
        << AudioThreadAllocations::describeFirstAllocations();
}

TEST_P (AudioThread, NeverAllocatesWhileAutomatedAndSaved)
{
    const auto& c = GetParam();

    HostedPlugin host;
    HostedAudioThread::Settings settings;
    settings.sampleRate = c.sampleRate;
    settings.blockSizes = c.blockSizes;
    settings.numBlocks = c.numBlocks;

    int maxBlock = 1;
    for (auto size : c.blockSizes)
        maxBlock = juce::jmax (maxBlock, size);

    auto plugin = preparedInstance (host, c.sampleRate, maxBlock);
    ASSERT_NE (plugin, nullptr);

    // The host's own hosting layer allocates on the audio thread too: only the plug-in's count.
    ASSERT_TRUE (AudioThreadAllocations::watchModule ("KIRVA.so"));
    AudioThreadAllocations::reset();
    HostedAudioThread audio (*plugin, settings);
    audio.start();

    // The host's message thread meanwhile: delivers messages and autosaves every 50 ms.
    do
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        pumpMessagesFor (50);
    }
    while (! audio.isFinished());

    const auto result = audio.stop();
    AudioThreadAllocations::unwatchModule();

    EXPECT_EQ (result.blocksProcessed, c.numBlocks);
    juce::String report;
    EXPECT_EQ (pluginAllocations (report), 0) << report;
    EXPECT_FALSE (result.nonFiniteOutput);
    EXPECT_GT (result.peak, 0.0f);

    plugin->releaseResources();
}

namespace
{
    /** e.g. "At96000HzIn1To1024SampleBlocks": the rate and the range of block sizes. */
    std::string nameOfCase (const ::testing::TestParamInfo<AudioThreadCase>& info)
    {
        const auto& sizes = info.param.blockSizes;
        const auto smallest = *std::min_element (sizes.begin(), sizes.end());
        const auto largest = *std::max_element (sizes.begin(), sizes.end());
        auto name = "At" + std::to_string ((int) info.param.sampleRate) + "HzIn" + std::to_string (smallest);

        if (largest != smallest)
            name += "To" + std::to_string (largest);

        return name + "SampleBlocks";
    }
}

INSTANTIATE_TEST_SUITE_P (HostAutomation, AudioThread, ::testing::Values (
    AudioThreadCase { 44100.0, { 64 }, 4000 },
    AudioThreadCase { 48000.0, { 128 }, 3000 },
    AudioThreadCase { 96000.0, { 1, 31, 32, 33, 500, 1024, 7, 128 }, 3000 },
    AudioThreadCase { 192000.0, { 4096, 1, 2048, 129 }, 400 }),
    nameOfCase);
