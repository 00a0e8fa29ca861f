#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace kirva::test
{
/** True when the host or the thread runs under a sanitizer, which slows processing several times. */
bool isSanitizedBuild();

/** What an audio thread saw while it processed. */
struct AudioRunResult
{
    int blocksProcessed = 0;
    int allocations = 0;             ///< counted on the audio thread while processing
    double worstWallMs = 0.0;        ///< longest block, wall clock
    double worstCpuMs = 0.0;         ///< longest block, the thread's own CPU time
    int worstBlockSize = 0;          ///< the size of the block that took the most CPU time
    int blocksOverCpuBound = 0;      ///< blocks whose CPU time exceeded Settings::cpuBound
    int blocksOverWallBound = 0;     ///< blocks whose wall-clock time exceeded Settings::wallBoundMs
    bool nonFiniteOutput = false;
    float peak = 0.0f;
};

/**
    Processes blocks of a hosted plug-in on its own thread, as a host's audio thread does: a sine
    goes in, the host automates parameters before each block, and the thread measures each block
    and counts the heap allocations made on it (AudioThreadAllocations).
*/
class HostedAudioThread
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int numChannels = 2;
        std::vector<int> blockSizes { 128 };   ///< cycled through, block after block
        int numBlocks = -1;                     ///< -1: until stop()
        bool automate = true;

        /** The generous bounds a block must stay within: CPU time at most cpuBoundFactor times
            the block's own duration in audio plus cpuSlackMs, and wall-clock time at most
            wallBoundMs (waiting on a lock or a thread shows there). The slack covers the hosting
            layer's fixed cost per call and what a loaded virtual machine charges to the thread
            now and then (a single block of one sample has been seen taking 8 ms of CPU there);
            work that does not belong on the audio thread costs more. Sanitized builds run
            several times slower and get wider bounds.
        */
        double cpuBoundFactor = isSanitizedBuild() ? 20.0 : 4.0;
        double cpuSlackMs = isSanitizedBuild() ? 30.0 : 15.0;
        double wallBoundMs = isSanitizedBuild() ? 1000.0 : 100.0;

        double cpuBoundMs (int blockSize) const
        {
            return cpuBoundFactor * 1000.0 * blockSize / sampleRate + cpuSlackMs;
        }
    };

    HostedAudioThread (juce::AudioPluginInstance& pluginToRun, Settings settingsToUse);
    ~HostedAudioThread();

    void start();

    /** Waits for the thread to finish its blocks (or stops an endless run) and returns what it saw. */
    AudioRunResult stop();

    bool isFinished() const noexcept     { return finished.load(); }

    /** Sets every parameter but bypass to a value that moves with the block index, and switches
        the choices and toggles now and then, through the host side of the plug-in's parameters.
    */
    static void automateParameters (juce::AudioPluginInstance& plugin, int blockIndex);

    /** The largest block size in the settings: what the plug-in must be prepared for. */
    int maximumBlockSize() const;

private:
    void run();

    juce::AudioPluginInstance& plugin;
    Settings settings;
    std::thread thread;
    std::atomic<bool> shouldStop { false }, finished { false };
    AudioRunResult result;
};
} // namespace kirva::test
