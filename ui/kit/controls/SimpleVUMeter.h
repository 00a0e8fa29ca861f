#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/**
    A level meter bar: dark, with a white fill that turns red towards the top. Its ballistics
    (0.04 s attack, 0.1 s peak hold, 0.42 s release, slew limits) run in tick(), which the
    owner's timer calls; it repaints only when the shown level changes visibly.
*/
class SimpleVUMeter : public juce::Component
{
public:
    SimpleVUMeter();
    ~SimpleVUMeter() override;

    /**
        Takes the meter position (0..1) to show and, optionally, whether the signal is active;
        resets the ballistics. Both are called on the message thread from tick().
    */
    void setSources (std::function<float()> levelSource, std::function<bool()> activitySource);

    /** Releases both sources and resets the ballistics. */
    void clearSources();

    /** One ballistics step, measured on the kit clock. */
    void tick();

    float getLevel() const noexcept      { return level; }

    void paint (juce::Graphics&) override;
    bool hitTest (int, int) override     { return false; }

    static constexpr float floorLevel = 5.0e-4f;

private:
    std::function<float()> levelSource;
    std::function<bool()> activitySource;
    std::optional<double> lastTickMs;   // the kit clock's fine counter at the last tick; none once cleared
    int quietTicks = 3;
    float target = 0.0f;
    float level = 0.0f;
    float holdRemaining = 0.0f;
    float lastPaintedLevel = -1.0f;

    void resetBallistics();
    void repaintOnMessageThread();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleVUMeter)
};
