/*
 * Draws a vertical fader as a white round thumb between two shadow ellipses, over a text strip
 * that shows either the label or the current value. faderGeometry turns the height and thumb size
 * into a label strip, a track band and a thumb radius. The look-and-feel, hitTest, getThumbCentre
 * and paint all read those same numbers, so the band the base slider maps the mouse onto matches
 * where the thumb is painted. Pressing or dragging shows the value text at once. mouseUp starts a
 * 16 ms timer that holds the value for holdMs, fades it out over fadeMs, then fades the label back
 * in over fadeMs.
 */
#include "ui/kit/controls/IOVerticalSlider.h"
#include "ui/kit/text/Fonts.h"
#include "ui/kit/KitClock.h"

#include <cwctype>

juce::String stripNegativeZero (const juce::String& text)
{
    // Only text with a leading minus can be a negative zero; anything else is returned unchanged.
    if (! text.startsWithChar ('-'))
        return text;

    bool sawDigit = false;

    // Scans the number after the minus. Any nonzero digit means a real negative value, so the text
    // is kept. Commas and dots are skipped, and the first other character, such as the space
    // before a unit, ends the number. For "-0.0 dB" the scan sees 0, ., 0 and stops at the space.
    for (auto p = text.getCharPointer() + 1; ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (std::iswdigit ((wint_t) c))
        {
            sawDigit = true;

            if (c != '0')
                return text;
        }
        else if (c != ',' && c != '.')
        {
            break;
        }
    }

    // Drops the minus only when a digit was seen and the number begins with 0, so "-" alone or
    // "-.0" stays as it is.
    if (sawDigit && text.substring (1).startsWithChar ('0'))
        return text.substring (1);

    return text;
}

//==============================================================================
namespace
{
// Puts a label strip of up to 60 px at the bottom and fits the track above it. It leaves
// thumbRadius at the top and the larger of thumbRadius and thumbSize at the bottom, so the thumb
// stays inside at both ends. With height 200 and thumbSize 16: labelHeight 60, trackArea 140,
// thumbRadius 14, top 14, rest 126, bottomMargin 16, trackHeight 110. At height 50 every part
// except labelHeight becomes 0 rather than negative.
IOVerticalSlider::Geometry faderGeometry (int width, int height, int thumbSize)
{
    juce::ignoreUnused (width);
    IOVerticalSlider::Geometry geometry {};
    geometry.labelHeight = juce::jmin (height, 60);
    geometry.trackArea = height - geometry.labelHeight;
    geometry.thumbRadius = juce::jmax (juce::roundToInt ((float) thumbSize * 0.75f) + 2, 2);
    geometry.top = juce::jmin (geometry.trackArea, geometry.thumbRadius);
    const auto rest = geometry.trackArea - geometry.top;
    const auto bottomMargin = juce::jmin (rest, juce::jmax (geometry.thumbRadius, thumbSize));
    geometry.trackHeight = rest - bottomMargin;
    return geometry;
}

const juce::Font& getFaderTextFont()
{
    // Built once on first use and shared by every fader.
    static const juce::Font font = makeRegularFont (18.0f);
    return font;
}
} // namespace

int IOVerticalSlider::IoInteractionLnf::getSliderThumbRadius (juce::Slider& slider)
{
    // For this fader the radius follows the geometry; other sliders get half their thickness,
    // capped at 12 px.
    if (auto* fader = dynamic_cast<IOVerticalSlider*> (&slider))
        return fader->getGeometry().thumbRadius;

    return juce::jmin (12, slider.isHorizontal() ? slider.getHeight() / 2 : slider.getWidth() / 2);
}

juce::Slider::SliderLayout IOVerticalSlider::IoInteractionLnf::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;

    if (auto* fader = dynamic_cast<IOVerticalSlider*> (&slider))
    {
        const auto geometry = fader->getGeometry();
        // Only the track band becomes the slider bounds, so the base slider maps the value over
        // top to top + trackHeight, the span getThumbCentre uses.
        layout.sliderBounds = { 0, geometry.top, slider.getWidth(), geometry.trackHeight };
    }
    else
    {
        layout.sliderBounds = slider.getLocalBounds();
    }

    return layout;
}

//==============================================================================
IOVerticalSlider::IOVerticalSlider (const juce::String& text)
    : labelText (text)
{
    setLookAndFeel (&interactionLnf);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (false);
    // dragDistance pixels of drag cover the full range; the mouse handlers switch to
    // fineDragDistance with Shift.
    setMouseDragSensitivity (dragDistance);
    // Both the thumb position and the value text depend on the value, so every change repaints.
    onValueChange = [this] { repaint(); };
}

IOVerticalSlider::~IOVerticalSlider()
{
    // Detaches the member look-and-feel before the members are destroyed, and stops the timer so
    // no fade step runs during destruction.
    setLookAndFeel (nullptr);
    stopTimer();
    onValueChange = nullptr;
}

void IOVerticalSlider::setThumbSize (int pixels)
{
    thumbSize = pixels;
    // resized() makes the base slider fetch its layout again, now from the geometry for the new
    // thumb size.
    resized();
    repaint();
}

void IOVerticalSlider::showValueText()
{
    showingValue = true;
    textAlpha = 1.0f;
    // Cancels any hold or fade in progress; the value text then stays at full strength until the
    // next mouseUp.
    stopTimer();
    fadeState = 0;
    repaint();
}

IOVerticalSlider::Geometry IOVerticalSlider::getGeometry() const noexcept
{
    return faderGeometry (getWidth(), getHeight(), thumbSize);
}

juce::Point<float> IOVerticalSlider::getThumbCentre() const noexcept
{
    const auto geometry = getGeometry();
    const auto minimum = getMinimum(), maximum = getMaximum();
    // Position of the value between minimum and maximum, clamped to 0..1; if maximum is not above
    // minimum the thumb sits at the bottom.
    const auto p = maximum > minimum ? juce::jlimit (0.0, 1.0, (getValue() - minimum) / (maximum - minimum)) : 0.0;
    const auto d = (float) thumbSize * 1.5f;
    // The centre ends up at top + trackHeight - p * trackHeight: with top 14, trackHeight 110 and
    // p 0.5 it is at y 69.
    const auto thumbTop = (float) (geometry.top + geometry.trackHeight) - (float) p * (float) geometry.trackHeight - d / 2.0f;

    return { (float) (getWidth() / 2), thumbTop + d / 2.0f };
}

//==============================================================================
bool IOVerticalSlider::hitTest (int x, int y)
{
    const auto geometry = getGeometry();
    const auto r = geometry.thumbRadius;
    // The clickable band reaches one thumb radius past each end of the track, so the thumb can be
    // grabbed at the extremes. With the numbers above it spans y 0 to 137, leaving the label strip
    // unclickable.
    const auto reachTop = geometry.top - r;

    return x >= 0 && x < getWidth()
        && y >= reachTop && y < reachTop + juce::jmax (geometry.trackHeight + 2 * r, 0);
}

void IOVerticalSlider::mouseDown (const juce::MouseEvent& e)
{
    const auto fine = e.mods.isShiftDown();
    // With Shift the press does not jump the value to the mouse, so a fine drag moves it relative
    // to where it was.
    setSliderSnapsToMousePosition (! fine);
    setMouseDragSensitivity (fine ? fineDragDistance : dragDistance);
    juce::Slider::mouseDown (e);
    showValueText();
}

void IOVerticalSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Shift is read on every move, so pressing or releasing it mid-drag changes the sensitivity at
    // once.
    setMouseDragSensitivity (e.mods.isShiftDown() ? fineDragDistance : dragDistance);

    if (isEnabled())
        juce::Slider::mouseDrag (e);

    showValueText();
}

void IOVerticalSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    setSliderSnapsToMousePosition (true);
    stopTimer();
    fadeState = 1;
    stateStartMs = kirva::KitClock::millisecondCounter();
    startTimer (16);
}

void IOVerticalSlider::timerCallback()
{
    const auto now = kirva::KitClock::millisecondCounter();
    const auto elapsed = now - stateStartMs;

    // State 1 only waits out holdMs; nothing is repainted because the text is unchanged.
    if (fadeState == 1)
    {
        if (elapsed >= (juce::uint32) holdMs)
        {
            fadeState = 2;
            stateStartMs = now;
        }

        return;
    }

    const auto p = juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) fadeMs);

    if (fadeState == 2)
    {
        // 125 ms into the fade-out p is 0.5, so the value text is drawn at half strength.
        textAlpha = 1.0f - p;

        if (p >= 1.0f)
        {
            // At full fade the text switches to the label, which state 3 fades in from zero.
            showingValue = false;
            fadeState = 3;
            stateStartMs = now;
        }

        repaint();
    }
    else if (fadeState == 3)
    {
        textAlpha = p;
        repaint();

        if (p >= 1.0f)
        {
            stopTimer();
            fadeState = 0;
        }
    }
}

void IOVerticalSlider::paint (juce::Graphics& g)
{
    const auto geometry = getGeometry();
    const auto width = getWidth();
    // Same diameter as getThumbCentre, so the thumb, shadows and hit band line up.
    const auto d = (float) thumbSize * 1.5f;
    const auto centre = getThumbCentre();
    const auto cx = centre.x;
    const auto cy = centre.y;
    const auto thumbTop = cy - d / 2.0f;

    // Soft shadows above and below the thumb.
    const auto sw = d * 1.35f, sh = d * 0.45f;

    {
        juce::Graphics::ScopedSaveState saved (g);
        // The upper shadow is clipped to above the thumb centre and fades out upwards. With
        // thumbSize 16, d is 24 and each shadow ellipse is 32.4 by 10.8 px.
        const auto ya = thumbTop - 0.8f * sh;
        g.reduceClipRegion (0, 0, width, juce::roundToInt (cy));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x0d000000), cx, ya + sh,
                                                 juce::Colour (0x00000000), cx, ya, false));
        g.fillEllipse (cx - sw / 2.0f, ya, sw, sh);
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        // The lower shadow starts just above the thumb's bottom edge, is clipped to below the
        // centre and fades out downwards.
        const auto yb = thumbTop + d - 0.2f * sh;
        const auto clipTop = juce::roundToInt (cy);
        g.reduceClipRegion (0, clipTop, width, getHeight() - clipTop);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x66000000), cx, yb,
                                                 juce::Colour (0x00000000), cx, yb + sh, false));
        g.fillEllipse (cx - sw / 2.0f, yb, sw, sh);
    }

    g.setColour (juce::Colours::white);
    g.fillEllipse (cx - d / 2.0f, thumbTop, d, d);

    const auto text = showingValue ? stripNegativeZero (getTextFromValue (getValue())) : labelText;
    const auto alpha = textAlpha <= 0.0f ? 0 : (textAlpha >= 1.0f ? 255 : juce::roundToInt (textAlpha * 255.0f));

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) alpha));
    g.setFont (getFaderTextFont());
    // A 60 by 60 box, centred horizontally and in the label strip, then raised by thumbSize; at
    // height 200 with thumbSize 16 its top is at y 124.
    g.drawText (text, juce::Rectangle<int> ((width - 60) / 2,
                                            geometry.trackArea + (geometry.labelHeight - 60) / 2 - thumbSize,
                                            60, 60),
                juce::Justification::centred, false);
}
