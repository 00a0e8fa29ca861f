#include "HostedAudioThread.h"

#include "AudioThreadAllocations.h"

#include <cmath>
#include <ctime>

namespace kirva::test
{
namespace
{
    double threadCpuMilliseconds()
    {
        timespec t {};
        ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    }
}

bool isSanitizedBuild()
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    return true;
   #elif defined (__has_feature)
    #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
     return true;
    #else
     return false;
    #endif
   #else
    return false;
   #endif
}

HostedAudioThread::HostedAudioThread (juce::AudioPluginInstance& pluginToRun, Settings settingsToUse)
    : plugin (pluginToRun), settings (std::move (settingsToUse))
{
}

HostedAudioThread::~HostedAudioThread()
{
    if (thread.joinable())
        stop();
}

int HostedAudioThread::maximumBlockSize() const
{
    int largest = 1;

    for (auto size : settings.blockSizes)
        largest = juce::jmax (largest, size);

    return largest;
}

void HostedAudioThread::start()
{
    shouldStop = false;
    finished = false;
    result = {};
    thread = std::thread ([this] { run(); });
}

AudioRunResult HostedAudioThread::stop()
{
    if (settings.numBlocks < 0)
        shouldStop = true;

    if (thread.joinable())
        thread.join();

    return result;
}

void HostedAudioThread::automateParameters (juce::AudioPluginInstance& plugin, int blockIndex)
{
    const auto& parameters = plugin.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getUnchecked (i);
        const auto steps = parameter->getNumSteps();
        const bool isSwitch = steps > 0 && steps <= 3;

        if (i == 0)    // bypass: on for a few blocks now and then
        {
            parameter->setValue ((blockIndex % 97) < 5 ? 1.0f : 0.0f);
            continue;
        }

        if (isSwitch)
        {
            // A switch moves every few dozen blocks, each parameter at its own time.
            if ((blockIndex + 7 * i) % 41 == 0)
                parameter->setValue ((float) ((blockIndex / 41 + i) % steps) / (float) juce::jmax (1, steps - 1));
        }
        else
        {
            const auto phase = 0.013 * (double) blockIndex * (1.0 + 0.1 * i);
            parameter->setValue ((float) (0.5 + 0.5 * std::sin (phase)));
        }
    }
}

void HostedAudioThread::run()
{
    const auto maxBlock = maximumBlockSize();
    juce::AudioBuffer<float> buffer (settings.numChannels, maxBlock);
    juce::MidiBuffer midi;
    double phase = 0.0;
    const auto phaseStep = juce::MathConstants<double>::twoPi * 220.0 / settings.sampleRate;
    const auto allocationsBefore = AudioThreadAllocations::count();
    AudioThreadAllocations::ScopedAudioThread countAllocations;

    for (int block = 0; settings.numBlocks < 0 ? ! shouldStop.load() : block < settings.numBlocks; ++block)
    {
        const auto blockSize = settings.blockSizes[(size_t) block % settings.blockSizes.size()];
        buffer.setSize (settings.numChannels, blockSize, false, false, true);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = (float) (0.5 * std::sin (phase));
            phase = std::fmod (phase + phaseStep, juce::MathConstants<double>::twoPi);

            for (int c = 0; c < settings.numChannels; ++c)
                buffer.setSample (c, i, sample);
        }

        if (settings.automate)
            automateParameters (plugin, block);

        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = threadCpuMilliseconds();

        plugin.processBlock (buffer, midi);

        const auto cpuMs = threadCpuMilliseconds() - cpuStart;
        const auto wallMs = juce::Time::getMillisecondCounterHiRes() - wallStart;
        result.worstWallMs = juce::jmax (result.worstWallMs, wallMs);

        if (cpuMs > result.worstCpuMs)
        {
            result.worstCpuMs = cpuMs;
            result.worstBlockSize = blockSize;
        }

        if (cpuMs > settings.cpuBoundMs (blockSize))
            ++result.blocksOverCpuBound;

        if (wallMs > settings.wallBoundMs)
            ++result.blocksOverWallBound;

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

        midi.clear();
        ++result.blocksProcessed;
    }

    result.allocations = AudioThreadAllocations::count() - allocationsBefore;
    finished = true;
}
} // namespace kirva::test
