/*
 * Shared test helpers for the UI kit. ManualKitClock swaps the kit clock's time source for a
 * hand-advanced value, so a test can advance time and then call a component's timerCallback itself
 * and get the same animation steps on every run. mouseEventAt builds synthetic mouse events aimed
 * at one component, the ModifierKeys constants name the button combinations the tests use, and
 * paintToImage with samePixels renders a component and compares two renders pixel by pixel.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/kit/KitClock.h"

#include <atomic>

namespace kirva::test
{
/** Drives the kit clock by hand while it exists. */
class ManualKitClock
{
public:
    // The time lives in a function-local static, so the installed lambda needs no capture and
    // reads the same value that advance writes.
    explicit ManualKitClock (double startMilliseconds = 1.0e6)
    {
        now().store (startMilliseconds);
        KitClock::setSourceForTesting ([] { return now().load(); });
    }

    // Clears the test source when the clock goes, so the next test does not run on a stale
    // hand-driven time.
    ~ManualKitClock()        { KitClock::setSourceForTesting (nullptr); }

    // A separate load and store, not one atomic add; the time moves only by the amount given.
    void advance (double milliseconds)     { now().store (now().load() + milliseconds); }

private:
    // One value shared by every ManualKitClock instance, starting at zero until a constructor
    // stores the start time.
    static std::atomic<double>& now()
    {
        static std::atomic<double> value { 0.0 };
        return value;
    }

    JUCE_DECLARE_NON_COPYABLE (ManualKitClock)
};

/** A mouse event on a component, as the framework would deliver it. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {}, juce::Point<float> downPosition = {},
                                      int clicks = 1, bool dragged = false)
{
    const auto time = juce::Time::getCurrentTime();
    // The component is both the event component and the originator, and the event time and the
    // mouse-down time are the same instant.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, time,
                             downPosition, time, clicks, dragged);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys shiftLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys altLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

/** Paints a component into a fresh transparent ARGB image of its size. */
inline juce::Image paintToImage (juce::Component& component)
{
    // jmax (1, ...) still yields a 1 x 1 image for a zero-sized component; the final true clears
    // it to transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    // Passing true ignores the component's own alpha, so a faded component still renders at full
    // opacity here.
    component.paintEntireComponent (g, true);
    return image;
}
//==============================================================================
/** True when both images have the same size and every pixel the same ARGB value. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Either image being invalid, or the two sizes differing, gives false before any pixel is
    // read.
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;

    return true;
}
} // namespace kirva::test
