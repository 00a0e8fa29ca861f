/*
 * Runs a hosted plug-in's processBlock on its own std::thread, feeding a 220 Hz sine to every
 * channel and, when enabled, automating parameters before each block. start resets the shared
 * flags, the counter and the event, then launches run. While run works it publishes its progress
 * through blocksDone. At its end it sets finished and signals finishedEvent, which
 * waitUntilProcessed and waitUntilFinished watch. stop joins the thread before returning result,
 * so result is read only once the audio thread is done with it.
 */
#include "HostedAudioThread.h"

#include "AudioThreadAllocations.h"
#include "HostAutomation.h"

#include <cmath>

namespace kirva::test
{
HostedAudioThread::HostedAudioThread (juce::AudioPluginInstance& pluginToRun, Settings settingsToUse)
    : plugin (pluginToRun), settings (std::move (settingsToUse))
{
}

HostedAudioThread::~HostedAudioThread()
{
    // Destroying a joinable std::thread terminates the program, so a running thread is joined
    // here.
    if (thread.joinable())
        stop();
}

int HostedAudioThread::maximumBlockSize() const
{
    // Starting at 1 keeps the buffer at least one sample long, whatever the sizes are.
    int largest = 1;

    for (auto size : settings.blockSizes)
        largest = juce::jmax (largest, size);

    return largest;
}

void HostedAudioThread::start()
{
    shouldStop = false;
    finished = false;
    blocksDone = 0;
    finishedEvent.reset();
    result = {};
    thread = std::thread ([this] { run(); });
}

bool HostedAudioThread::waitUntilFinished (int timeoutMilliseconds)
{
    return finishedEvent.wait (timeoutMilliseconds);
}

bool HostedAudioThread::waitUntilProcessed (int numBlocks, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (blocksDone.load() < numBlocks)
    {
        // Checking finished lets a fixed run that ends short return false at once: with numBlocks
        // 10 and a run of 5 blocks, the wait does not last the whole timeout.
        if (finished.load() || juce::Time::getMillisecondCounterHiRes() >= end)
            return blocksDone.load() >= numBlocks;

        juce::Thread::sleep (1);
    }

    return true;
}

AudioRunResult HostedAudioThread::stop()
{
    // Only an endless run is told to stop. A fixed run is waited for until all its blocks are
    // done.
    if (settings.numBlocks < 0)
        shouldStop = true;

    if (thread.joinable())
        thread.join();

    return result;
}

void HostedAudioThread::run()
{
    const auto maxBlock = maximumBlockSize();
    juce::AudioBuffer<float> buffer (settings.numChannels, maxBlock);
    juce::MidiBuffer midi;
    double phase = 0.0;
    // At 48000 Hz the step is 2π·220/48000, about 0.0288 radians per sample.
    const auto phaseStep = juce::MathConstants<double>::twoPi * 220.0 / settings.sampleRate;
    const auto allocationsBefore = AudioThreadAllocations::count();
    AudioThreadAllocations::ScopedAudioThread countAllocations;

    for (int block = 0; settings.numBlocks < 0 ? ! shouldStop.load() : block < settings.numBlocks; ++block)
    {
        // The block sizes cycle: with { 256, 64, 1, 200 }, block 5 is 64 samples long.
        const auto blockSize = settings.blockSizes[(size_t) block % settings.blockSizes.size()];
        // With avoidReallocating set, the storage sized for maxBlock is kept, so changing the size
        // here does not allocate on this thread.
        buffer.setSize (settings.numChannels, blockSize, false, false, true);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = (float) (0.5 * std::sin (phase));
            // Wrapping the phase keeps it within one turn, so it keeps its precision over long
            // runs.
            phase = std::fmod (phase + phaseStep, juce::MathConstants<double>::twoPi);

            for (int c = 0; c < settings.numChannels; ++c)
                buffer.setSample (c, i, sample);
        }

        if (settings.automate)
            automateParameters (plugin, block);

        plugin.processBlock (buffer, midi);

        for (int c = 0; c < settings.numChannels; ++c)
        {
            const auto* samples = buffer.getReadPointer (c);

            for (int i = 0; i < blockSize; ++i)
            {
                if (! std::isfinite (samples[i]))
                    result.nonFiniteOutput = true;
                else
                    result.peak = juce::jmax (result.peak, std::abs (samples[i]));
            }
        }

        // Clearing the buffer stops events the plug-in wrote from reaching the next block.
        midi.clear();
        ++result.blocksProcessed;
        // Other threads read this counter, because result itself is only read after the join.
        blocksDone.store (result.blocksProcessed);
    }

    result.allocations = AudioThreadAllocations::count() - allocationsBefore;
    finished = true;
    finishedEvent.signal();
}
} // namespace kirva::test
