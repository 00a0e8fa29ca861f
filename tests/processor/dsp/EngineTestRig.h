/*
 * Test harness that drives the real processor as a host would: it sets parameters through their
 * normalised values, prepares playback, processes blocks with empty MIDI and reads back the raw
 * values the audio path sees, so a model can be compared with the output. Call prepare before
 * process.
 */
#pragma once

#include "processor/VelkasKirvaAudioProcessor.h"
#include "EngineModel.h"
#include "ProcessorTestAccess.h"
#include "TestHelpers.h"

#include <memory>
#include <vector>

namespace kirva::test
{
/** A processor with a fresh home folder, set up for a sample rate, block size and layout. */
struct EngineRig
{
    // Declared before the processor so it is constructed first and destroyed last; access,
    // declared after the processor, binds to an instance that is already built.
    TemporaryHome home;
    std::unique_ptr<VelkasKirvaAudioProcessor> processor = std::make_unique<VelkasKirvaAudioProcessor>();
    ProcessorTestAccess access { *processor };

    void prepare (double sampleRate, int blockSize, int numChannels = 2)
    {
        // The channel layout is set before prepareToPlay so the processor prepares for the same
        // counts; input and output share numChannels.
        processor->setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    /** Sets a parameter the way a host does, through its normalised value. */
    void set (const char* id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        // The id must name an existing parameter, since getParameter gives null otherwise.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Writes all fourteen fields that rawSettings reads back, so apply followed by rawSettings
    // shows each value as the parameter's range leaves it.
    void apply (const model::Settings& s)
    {
        set (ids::inputGain, s.inputGain);
        set (ids::outputGain, s.outputGain);
        set (ids::kirvaLevel, s.level);
        set (ids::kirvaDrive, s.drive);
        set (ids::kirvaSwitch, s.mode);
        set (ids::bypassOn, s.bypass);
        set (ids::limiterButton, s.limiter);
        set (ids::channelMode, s.channelMode);
        set (ids::filterButton, s.placement);
        set (ids::hpfHz, s.hpf);
        set (ids::lpfHz, s.lpf);
        set (ids::wetPolarity, s.polarity);
        set (ids::msDelayForPhase, s.delayMs);
        set (ids::globalMix, s.mix);
    }

    /** The raw values the audio path will read, for the model. */
    model::Settings rawSettings() const
    {
        auto raw = [this] (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); };

        model::Settings s;
        s.inputGain = raw (ids::inputGain);
        s.outputGain = raw (ids::outputGain);
        s.level = raw (ids::kirvaLevel);
        s.drive = raw (ids::kirvaDrive);
        s.mode = raw (ids::kirvaSwitch);
        s.bypass = raw (ids::bypassOn);
        s.limiter = raw (ids::limiterButton);
        s.channelMode = raw (ids::channelMode);
        s.placement = raw (ids::filterButton);
        s.hpf = raw (ids::hpfHz);
        s.lpf = raw (ids::lpfHz);
        s.polarity = raw (ids::wetPolarity);
        s.delayMs = raw (ids::msDelayForPhase);
        s.mix = raw (ids::globalMix);
        return s;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        // A new empty MIDI buffer each call; the audio buffer is processed in place.
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }
};

/** A deterministic test signal: two sines and a little noise, different per channel. */
inline float testSignal (int channel, long long index, double sampleRate, float level = 0.5f)
{
    const auto t = (double) index / sampleRate;
    // An integer hash of index and channel, shifted and reduced modulo 2001, gives -1000..1000 for
    // non-negative index, so noise lies in -1..1 and with weights 0.6 + 0.3 + 0.1 the sample stays
    // within plus or minus level.
    const auto noise = (float) (((index * 1103515245LL + 12345LL + channel * 7919LL) >> 8) % 2001 - 1000) / 1000.0f;
    return level * (0.6f * (float) std::sin (2.0 * model::pi * (110.0 + 37.0 * channel) * t)
                    + 0.3f * (float) std::sin (2.0 * model::pi * 2300.0 * t)
                    + 0.1f * noise);
}
} // namespace kirva::test
