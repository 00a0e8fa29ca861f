/*
 * Shows a level as a bar filled from the bottom. Each tick() call pulls a 0..1 reading and an
 * optional activity flag from callbacks and measures the time since the previous call. It then
 * gates silence to zero, holds peaks, and eases towards the target with a fast rise and slow fall,
 * with the speed limited either way. It repaints only when the level moved visibly or crossed
 * floorLevel. paint() draws a dark rounded background and a gradient fill whose height and opacity
 * follow the level; the meter ignores the mouse.
 */
#include "ui/kit/controls/SimpleVUMeter.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Palette.h"

#include <cmath>

SimpleVUMeter::SimpleVUMeter()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    lastTickMs = kirva::KitClock::nowMilliseconds();
}

SimpleVUMeter::~SimpleVUMeter()
{
    activitySource = nullptr;
    levelSource = nullptr;
}

void SimpleVUMeter::resetBallistics()
{
    // Starts gated, so silence shows nothing; a lastPaintedLevel of -1 makes the next tick repaint
    // whatever the level.
    quietTicks = 3;
    target = 0.0f;
    level = 0.0f;
    holdRemaining = 0.0f;
    lastPaintedLevel = -1.0f;
}

void SimpleVUMeter::repaintOnMessageThread()
{
    // From another thread no repaint is issued; the next tick repaints anyway because
    // lastPaintedLevel was reset.
    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
}

void SimpleVUMeter::setSources (std::function<float()> newLevelSource, std::function<bool()> newActivitySource)
{
    levelSource = std::move (newLevelSource);
    activitySource = std::move (newActivitySource);
    resetBallistics();
    lastTickMs = kirva::KitClock::nowMilliseconds();
    repaintOnMessageThread();
}

void SimpleVUMeter::clearSources()
{
    levelSource = nullptr;
    activitySource = nullptr;
    resetBallistics();
    lastTickMs.reset();
    repaintOnMessageThread();
}

void SimpleVUMeter::tick()
{
    if (levelSource == nullptr)
        return;

    const auto now = kirva::KitClock::nowMilliseconds();

    // A hidden meter only tracks the time, so the step after it reappears is not one long jump.
    if (! isVisible())
    {
        lastTickMs = now;
        return;
    }

    // dt is in seconds, clamped to 0..0.25 s so a stalled timer cannot cause one huge step.
    auto dt = lastTickMs.has_value() ? (float) ((now - *lastTickMs) * 0.001) : 1.0f / 60.0f;
    lastTickMs = now;

    auto x = levelSource();

    // NaN, infinite and negative readings count as silence; readings above 1 are capped.
    if (! std::isfinite (x) || x < 0.0f)
        x = 0.0f;

    x = juce::jmin (x, 1.0f);
    dt = std::isnan (dt) ? 1.0f / 60.0f : juce::jlimit (0.0f, 0.25f, dt);

    if (activitySource != nullptr)
    {
        // Below the floor with no activity, the reading is still followed for two ticks; the third
        // quiet tick in a row gates the target to 0.
        if (activitySource() || x > floorLevel)
        {
            quietTicks = 0;
            target = x;
        }
        else
        {
            quietTicks = juce::jmin (quietTicks + 1, 3);
            target = quietTicks >= 3 ? 0.0f : x;
        }
    }
    else
    {
        quietTicks = 0;
        target = x;
    }

    // A target at or above the level re-arms a 0.1 s peak hold. While the hold runs, a lower
    // target is replaced by the current level, so at 60 ticks per second a peak stays about six
    // ticks before the release.
    if (target >= level)
    {
        holdRemaining = 0.1f;
    }
    else if (holdRemaining > 0.0f)
    {
        target = level;
        holdRemaining = juce::jmax (0.0f, holdRemaining - dt);
    }

    const auto tau = level < target ? 0.04f : 0.42f;
    // One-pole smoothing: at dt 1/60 s the attack (tau 0.04 s) closes about 34 % of the gap per
    // tick, the release (tau 0.42 s) about 4 %.
    auto coef = 1.0f - std::exp (-dt / tau);
    coef = std::isfinite (coef) ? juce::jlimit (0.0f, 1.0f, coef) : 1.0f;

    const auto candidate = level + (target - level) * coef;

    // Slew limits: the level falls at most 5 and rises at most 24 per second, 0.083 and 0.4 per
    // tick at 60 Hz.
    if (candidate - level < -5.0f * dt)
        level -= 5.0f * dt;
    else if (candidate - level > 24.0f * dt)
        level += 24.0f * dt;
    else
        level = candidate;

    level = std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 0.0f;

    // Crossing the floor always repaints so the fill appears or vanishes; otherwise a change of at
    // least 0.002 is needed.
    const auto crossedFloor = (level <= floorLevel) != (lastPaintedLevel <= floorLevel);

    if (crossedFloor || std::abs (level - lastPaintedLevel) >= 0.002f)
    {
        lastPaintedLevel = level;
        repaint();
    }
}

void SimpleVUMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (Palette::surfaceDark);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    const auto l = juce::jmin (level, 1.0f);
    const auto f = h * l;

    // At or below the floor, or with a fill under half a pixel, only the background is drawn.
    if (l < 0.0f || l <= floorLevel || f <= 0.5f)
        return;

    const auto s = l * l * (3.0f - 2.0f * l);
    // Opacity eases from 0.18 up to 1 with the level: at level 0.5 it is 0.59, alpha 150.
    const auto alpha = (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, 0.18f + 0.82f * s) * 255.0f);
    const auto red = Palette::meterRed.withAlpha (alpha);
    const auto white = juce::Colours::white.withAlpha (alpha);

    // The gradient spans the whole height: red for the top 8 px, blending to white by 24 px, white
    // below, so red shows only as the fill nears the top.
    juce::ColourGradient gradient (red, w / 2.0f, 0.0f, white, w / 2.0f, h, false);
    gradient.addColour (juce::jlimit (0.0, 1.0, 8.0 / juce::jmax ((double) h, 1.0)), red);
    gradient.addColour (juce::jlimit (0.0, 1.0, 24.0 / juce::jmax ((double) h, 1.0)), white);

    const juce::Rectangle<float> fill (0.0f, h - f, w, f);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (fill.getSmallestIntegerContainer());
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (fill, 3.0f);
}
