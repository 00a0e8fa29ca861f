#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "BenchmarkHome.h"
#include "tests/host/HostAutomation.h"
#include "tests/host/HostedPlugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <tuple>
#include <vector>

// The built KIRVA.vst3 loaded through the framework's VST3 hosting, as a DAW loads it, with the
// host automating every parameter before each block (as the host tests do). Each block is timed
// on its own, and each benchmark reports, as a fraction of the block's own duration in audio
// (1.0 = the whole time the host has for it):
//   worst, p99, mean           the slowest block, the 99th percentile and the average, wall clock
//   worst_cpu, p99_cpu         the same in the thread's own CPU time, which leaves out the time
//                              other processes had the core (on a busy machine the wall-clock
//                              worst block measures the machine); reading that clock costs a
//                              system call of a microsecond or two, which counts in and shows
//                              against the shortest blocks (one sample at 192 kHz is 5.2 us)
// The block sizes, rates and automation are the host tests' cases. One instance, one thread.
// The module's framework opens an X display: run it under tests/run-with-own-display.

namespace
{
    double threadCpuSeconds()
    {
        timespec t {};
        ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    /** The worst value and the 99th percentile of the fractions (which it sorts). */
    std::pair<double, double> worstAndP99 (std::vector<double>& fractions)
    {
        std::sort (fractions.begin(), fractions.end());
        return { fractions.back(), fractions[(size_t) std::floor (0.99 * (double) (fractions.size() - 1))] };
    }

    /** Blocks of the given sizes in turn, for about a minute of audio. */
    void runHostedBlocks (benchmark::State& state, double sampleRate, std::vector<int> blockSizes)
    {
        kirva::bench::BenchmarkHome home;
        kirva::test::HostedPlugin host;
        const auto maxBlock = *std::max_element (blockSizes.begin(), blockSizes.end());
        auto plugin = host.createInstance (sampleRate, maxBlock);

        if (plugin == nullptr)
        {
            state.SkipWithError ("the built KIRVA.vst3 could not be loaded");
            return;
        }

        plugin->prepareToPlay (sampleRate, maxBlock);

        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midi;
        std::vector<double> fractions, cpuFractions;
        fractions.reserve ((size_t) state.max_iterations);
        cpuFractions.reserve ((size_t) state.max_iterations);
        double phase = 0.0;
        int block = 0;

        const auto processNextBlock = [&]
        {
            const auto size = blockSizes[(size_t) block % blockSizes.size()];
            buffer.setSize (2, size, false, false, true);

            for (int i = 0; i < size; ++i)
            {
                const auto sample = (float) (0.5 * std::sin (phase));
                phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 220.0 / sampleRate, juce::MathConstants<double>::twoPi);
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }

            kirva::test::automateParameters (*plugin, block++);

            const auto cpuStart = threadCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            plugin->processBlock (buffer, midi);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            const auto cpuSeconds = threadCpuSeconds() - cpuStart;

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            midi.clear();
            return std::make_tuple (elapsed.count(), cpuSeconds, (double) size / sampleRate);
        };

        for (int i = 0; i < 500; ++i)     // the first blocks after prepare, and the caches
            processNextBlock();

        for (auto _ : state)
        {
            const auto [seconds, cpuSeconds, blockSeconds] = processNextBlock();
            state.SetIterationTime (seconds);
            fractions.push_back (seconds / blockSeconds);
            cpuFractions.push_back (cpuSeconds / blockSeconds);
        }

        plugin->releaseResources();

        if (fractions.empty())
            return;

        double sum = 0.0;

        for (auto f : fractions)
            sum += f;

        state.counters["mean"] = sum / (double) fractions.size();
        std::tie (state.counters["worst"], state.counters["p99"]) = worstAndP99 (fractions);
        std::tie (state.counters["worst_cpu"], state.counters["p99_cpu"]) = worstAndP99 (cpuFractions);
    }

    /** The number of blocks that makes about a minute of audio. */
    benchmark::IterationCount blocksForAMinute (double sampleRate, std::vector<int> blockSizes)
    {
        double samples = 0.0;

        for (auto size : blockSizes)
            samples += size;

        return (benchmark::IterationCount) std::ceil (60.0 * sampleRate / (samples / (double) blockSizes.size()));
    }
}

#define KIRVA_HOSTED_BLOCKS(name, rate, ...) \
    static void name (benchmark::State& state)     { runHostedBlocks (state, rate, { __VA_ARGS__ }); } \
    BENCHMARK (name)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (blocksForAMinute (rate, { __VA_ARGS__ }));

KIRVA_HOSTED_BLOCKS (Hosted44100HzIn64SampleBlocks, 44100.0, 64)
KIRVA_HOSTED_BLOCKS (Hosted48000HzIn128SampleBlocks, 48000.0, 128)
KIRVA_HOSTED_BLOCKS (Hosted96000HzIn1To1024SampleBlocks, 96000.0, 1, 31, 32, 33, 500, 1024, 7, 128)
KIRVA_HOSTED_BLOCKS (Hosted192000HzIn1To4096SampleBlocks, 192000.0, 4096, 1, 2048, 129)
