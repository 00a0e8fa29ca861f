#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "HangGuard.h"
#include "MessagePump.h"

#include <functional>

namespace kirva::test
{
/**
    Points HOME at a fresh temporary folder for its lifetime (and clears XDG_CONFIG_HOME), so
    that a processor's presets folder is created there. Every test that makes a processor holds
    one. The folder is deleted afterwards and the previous HOME restored.
*/
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    const juce::File& getFolder() const noexcept     { return folder; }

    /** ~/.config/Tarvio/KIRVA/Presets inside this home. */
    juce::File getPresetsFolder() const;

private:
    juce::File folder;
    juce::String previousHome;
    bool hadHome = false;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};

//==============================================================================
/** Delivers messages on this (the message) thread while the given time passes on the
    framework's timers: when it returns, every timer due within that time has fired and every
    message posted before the call has been delivered, however long a busy machine took.
*/
void pumpMessagesFor (int milliseconds);

//==============================================================================
/**
    A clock that tests move by hand. While an instance exists the processor reads it instead of
    the system's millisecond counter.
*/
class ManualProcessorClock
{
public:
    explicit ManualProcessorClock (double startMilliseconds = 1.0e6);
    ~ManualProcessorClock();

    void advanceMilliseconds (double milliseconds);
    void setMilliseconds (double milliseconds);
    double nowMilliseconds() const;

    JUCE_DECLARE_NON_COPYABLE (ManualProcessorClock)
};

//==============================================================================
/** Writes an image as PNG into the folder named by KIRVA_SCREENSHOT_DIR, when that is set. */
void saveScreenshotIfRequested (const juce::Image& image, const juce::String& name);

//==============================================================================
/** Fills every channel with a sine of the given frequency and peak level. */
void fillWithSine (juce::AudioBuffer<float>& buffer, double sampleRate, double frequency, float peak, int startSample = 0);
} // namespace kirva::test
