#include "TestHelpers.h"

#include "processor/ProcessorClock.h"
#include "JuceCompat.h"
#include "UniqueTemporaryFolder.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace kirva::test
{
TemporaryHome::TemporaryHome()
{
    if (const auto* home = std::getenv ("HOME"))
    {
        previousHome = home;
        hadHome = true;
    }

    folder = createUniqueTemporaryFolder ("kirva-home-");

    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
}

TemporaryHome::~TemporaryHome()
{
    if (hadHome)
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");

    folder.deleteRecursively();
}

juce::File TemporaryHome::getPresetsFolder() const
{
    return folder.getChildFile (".config/Tarvio/KIRVA/Presets");
}

//==============================================================================
void pumpMessagesFor (int milliseconds)
{
    // A timer due at the end marks it: timers fire in the order they fall due and messages are
    // delivered in the order they were posted, so once the marker has fired, so has every timer
    // due before it, and every message posted before the call has been delivered. Counting wall
    // time alone would end early whenever the machine did not run this thread, or the timer
    // thread, in time. The framework's timers may fire a little before they fall due, so the
    // time must also have passed on the millisecond counter that the code under test reads.
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    auto markerFired = std::make_shared<std::atomic<bool>> (false);
    juce::Timer::callAfterDelay (juce::jmax (1, milliseconds), [markerFired] { markerFired->store (true); });
    pumpMessagesUntil ([markerFired, end]
    {
        return markerFired->load() && juce::Time::getMillisecondCounterHiRes() >= end;
    });
}

//==============================================================================
namespace
{
    std::atomic<double> manualNow { 0.0 };

    double readManualClock()     { return manualNow.load(); }
}

ManualProcessorClock::ManualProcessorClock (double startMilliseconds)
{
    manualNow.store (startMilliseconds);
    ProcessorClock::setSourceForTesting (readManualClock);
}

ManualProcessorClock::~ManualProcessorClock()
{
    ProcessorClock::setSourceForTesting (nullptr);
}

void ManualProcessorClock::advanceMilliseconds (double milliseconds)     { manualNow.store (manualNow.load() + milliseconds); }
void ManualProcessorClock::setMilliseconds (double milliseconds)         { manualNow.store (milliseconds); }
double ManualProcessorClock::nowMilliseconds() const                     { return manualNow.load(); }

//==============================================================================
void saveScreenshotIfRequested (const juce::Image& image, const juce::String& name)
{
    const auto* folderName = std::getenv ("KIRVA_SCREENSHOT_DIR");

    if (folderName == nullptr || *folderName == 0)
        return;

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (folderName));
    folder.createDirectory();

    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (stream.openedOk())
        png.writeImageToStream (image, stream);
}

//==============================================================================
void fillWithSine (juce::AudioBuffer<float>& buffer, double sampleRate, double frequency, float peak, int startSample)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, peak * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (startSample + i) / sampleRate));
}
} // namespace kirva::test
