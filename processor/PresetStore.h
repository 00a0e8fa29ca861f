/*
 * Keeps a reference to the parameter state, a pointer to the caller's loading flag and two
 * callbacks: one taking a hold-off in milliseconds, one taking a preset name. The product name is
 * read by nothing.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** The presets folder on disk. Stand-in until the store is built: it does nothing. */
class PresetStore
{
public:
    /* The callbacks are moved in, and parametersToUse is held by reference, so it must outlive the
       store. */
    PresetStore (juce::AudioProcessorValueTreeState& parametersToUse, const juce::String& productName,
                 std::atomic<bool>* loadingFlag, std::function<void (int)> onBeforeLoad,
                 std::function<void (const juce::String&)> onPresetLoaded)
        : parameters (parametersToUse), loading (loadingFlag),
          beforeLoad (std::move (onBeforeLoad)), presetLoaded (std::move (onPresetLoaded))
    {
        juce::ignoreUnused (productName);
    }

private:
    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<bool>* loading;
    std::function<void (int)> beforeLoad;
    std::function<void (const juce::String&)> presetLoaded;
};
