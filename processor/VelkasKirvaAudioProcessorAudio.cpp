#include "VelkasKirvaAudioProcessor.h"

#include "ProcessorClock.h"

// Stand-in audio path: passes audio through with non-finite samples replaced by zero.

void VelkasKirvaAudioProcessor::prepareToPlay (double, int maximumExpectedSamplesPerBlock)
{
    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    isPrepared = true;
}

void VelkasKirvaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    lastAudioCallbackSeconds.store (kirva::ProcessorClock::nowSeconds(), std::memory_order_relaxed);
}
