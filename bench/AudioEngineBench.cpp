#include <benchmark/benchmark.h>

#include "processor/VelkasKirvaAudioProcessor.h"
#include "BenchmarkHome.h"

#include <cstdlib>
#include <functional>

// One stereo instance at 48 kHz with 128-sample blocks, as a host runs it. Each benchmark reports
// the time per stereo frame and the real-time factor (seconds of audio per second of processing,
// on one core).

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;

    struct Instance
    {
        VelkasKirvaAudioProcessor processor;
        juce::AudioBuffer<float> input { 2, blockSize }, buffer { 2, blockSize };
        juce::MidiBuffer midi;
        long long blocks = 0;

        Instance()
        {
            processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    input.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 3.0 * c) * i / sampleRate));
        }

        void set (const char* id, float value)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        /** Writes a raw value as the host's automation leaves it, without the listeners' work,
            so that only the engine is timed.
        */
        void setRaw (const char* id, float value)
        {
            processor.parameters.getRawParameterValue (id)->store (value, std::memory_order_relaxed);
        }

        void processOneBlock()
        {
            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            ++blocks;
        }
    };

    void reportFrames (benchmark::State& state)
    {
        const auto frames = (double) state.iterations() * blockSize;
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    }

    /** Runs blocks, calling change (instance, block index) before each. */
    void runScenario (benchmark::State& state, const std::function<void (Instance&, long long)>& setUp,
                      const std::function<void (Instance&, long long)>& change)
    {
        kirva::bench::BenchmarkHome home;
        Instance instance;
        setUp (instance, 0);

        for (int i = 0; i < 200; ++i)     // let the start-up ramps settle
            instance.processOneBlock();

        for (auto _ : state)
        {
            if (change)
                change (instance, instance.blocks);

            instance.processOneBlock();
        }

        reportFrames (state);
    }

    void nothing (Instance&, long long) {}
}

//==============================================================================
static void DefaultSettings (benchmark::State& state)
{
    runScenario (state, nothing, {});
}

static void LimiterOn (benchmark::State& state)
{
    runScenario (state, [] (Instance& s, long long) { s.set ("limiterButton", 1.0f); s.set ("outputGain", 12.0f); }, {});
}

static void PlacementCrossfade (benchmark::State& state)
{
    // The target flips every block, so the placement ramp never arrives and both chains run.
    runScenario (state, nothing, [] (Instance& s, long long block) { s.setRaw ("filterButton", (float) (block % 2)); });
}

static void ModeCrossfade (benchmark::State& state)
{
    // A flip every 11 blocks (1408 samples): a 30 ms crossfade runs most of the time.
    runScenario (state, nothing, [] (Instance& s, long long block)
    {
        if (block % 11 == 0)
            s.setRaw ("kirvaSwitch", (float) ((block / 11) % 2));
    });
}

static void EverythingMoves (benchmark::State& state)
{
    // Every ramp keeps moving: new targets every block for each parameter, the mode every 11.
    runScenario (state, [] (Instance& s, long long) { s.set ("limiterButton", 1.0f); }, [] (Instance& s, long long block)
    {
        const auto odd = block % 2 == 1;
        s.setRaw ("inputGain", odd ? 3.0f : -3.0f);
        s.setRaw ("outputGain", odd ? 6.0f : 0.0f);
        s.setRaw ("kirvaLevel", odd ? 2.0f : -2.0f);
        s.setRaw ("kirvaDrive", odd ? 7.0f : 3.0f);
        s.setRaw ("globalMix", odd ? 80.0f : 100.0f);
        s.setRaw ("limiterButton", odd ? 2.0f : 1.0f);
        s.setRaw ("channelMode", odd ? 1.0f : 0.0f);
        s.setRaw ("filterButton", odd ? 1.0f : 0.0f);
        s.setRaw ("hpfHz", odd ? 150.0f : 80.0f);
        s.setRaw ("lpfHz", odd ? 6000.0f : 9000.0f);
        s.setRaw ("wetPolarity", odd ? 1.0f : 0.0f);
        s.setRaw ("msDelayForPhase", odd ? 2.0f : 1.0f);

        if (block % 11 == 0)
            s.setRaw ("kirvaSwitch", (float) ((block / 11) % 2));
    });
}

BENCHMARK (DefaultSettings);
BENCHMARK (LimiterOn);
BENCHMARK (PlacementCrossfade);
BENCHMARK (ModeCrossfade);
BENCHMARK (EverythingMoves);
