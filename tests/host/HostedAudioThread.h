#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kirva::test
{
/** What an audio thread saw while it processed. */
struct AudioRunResult
{
    int blocksProcessed = 0;
    int allocations = 0;             ///< counted on the audio thread while processing
    bool nonFiniteOutput = false;
    float peak = 0.0f;
};

/**
    Processes blocks of a hosted plug-in on its own thread, as a host's audio thread does: a sine
    goes in, the host automates every parameter before each block (automateParameters), and the
    thread counts the heap allocations made on it (AudioThreadAllocations).

    Nothing here measures time: how long a block takes is the benchmarks' business.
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
    };

    HostedAudioThread (juce::AudioPluginInstance& pluginToRun, Settings settingsToUse);
    ~HostedAudioThread();

    void start();

    /** Waits until the thread has processed all its blocks; false when that has not happened
        within the given time (a guard against a hang, so give it minutes).
    */
    bool waitUntilFinished (int timeoutMilliseconds);

    /** Waits until the thread has processed at least that many blocks; false when that has not
        happened within the given time (a guard against a hang, so give it minutes).
    */
    bool waitUntilProcessed (int numBlocks, int timeoutMilliseconds);

    /** Waits for the thread to finish its blocks (or stops an endless run) and returns what it saw. */
    AudioRunResult stop();

    bool isFinished() const noexcept     { return finished.load(); }

    /** The largest block size in the settings: what the plug-in must be prepared for. */
    int maximumBlockSize() const;

private:
    void run();

    juce::AudioPluginInstance& plugin;
    Settings settings;
    std::thread thread;
    std::atomic<bool> shouldStop { false }, finished { false };
    std::atomic<int> blocksDone { 0 };
    juce::WaitableEvent finishedEvent { true };
    AudioRunResult result;
};
} // namespace kirva::test
