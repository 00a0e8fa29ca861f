/*
 * Draws a text button in one of two looks, flat or colour-filled, and fades a hover amount that
 * drives both the fill blend and an optional outline ring. Mouse handling sets hover targets and
 * diverts right presses to a callback without clicking. Fill, text and ring colours are recomputed
 * from the public flags and component properties at every paint. The preset-display mode shows a
 * name fitted with an ellipsis plus a dirty marker, using the free measuring helpers.
 */
#include "ui/kit/controls/BarButton.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Palette.h"

#include <cmath>

BarButton::BarButton (const juce::String& name, const juce::Font& buttonFont)
    : juce::Button (name), font (buttonFont)
{
}

BarButton::~BarButton()
{
    stopTimer();
    onRightClick = nullptr;
}

//==============================================================================
void BarButton::setActive (bool shouldBeActive)
{
    if (active != shouldBeActive)
    {
        active = shouldBeActive;
        repaint();
    }
}

void BarButton::setRoundedCorners (bool topLeft, bool topRight, bool bottomRight, bool bottomLeft)
{
    curveTopLeft = topLeft;
    curveTopRight = topRight;
    curveBottomRight = bottomRight;
    curveBottomLeft = bottomLeft;
    repaint();
}

void BarButton::disableHoverRing()
{
    hoverRing = false;
    repaint();
}

void BarButton::setAutoContrastText()
{
    autoContrastText = true;
    repaint();
}

void BarButton::setAccentHoverRing (bool shouldUseAccent)
{
    accentHoverRing = shouldUseAccent;
    repaint();
}

void BarButton::setCustomColours (juce::Colour background, juce::Colour textColour)
{
    customBackground = background;
    customText = textColour;
    useCustomColours = true;
    repaint();
}

void BarButton::setHoverTarget (float target)
{
    // The fade starts from the current hover amount, so a reversal mid-fade continues from where
    // it is; it runs linearly over hoverFadeMs, ticking every 33 ms.
    hoverFrom = hoverAmount;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = kirva::KitClock::millisecondCounter();
    startTimer (33);
}

void BarButton::timerCallback()
{
    // A hidden button stops animating and keeps its interim hover amount until the next target is
    // set.
    if (! isShowing())
    {
        stopTimer();
        return;
    }

    const auto elapsed = kirva::KitClock::millisecondCounter() - hoverStartMs;
    const auto t = juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) hoverFadeMs);
    hoverAmount = hoverFrom + (hoverTo - hoverFrom) * t;

    if (t >= 1.0f)
        stopTimer();

    repaint();
}

//==============================================================================
void BarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    setHoverTarget (1.0f);
}

void BarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);

    // While the menuHoverLock property is true, the hover stays lit after the pointer leaves.
    if (! (bool) getProperties()["menuHoverLock"])
        setHoverTarget (0.0f);
}

void BarButton::mouseDown (const juce::MouseEvent& e)
{
    // A right press skips Button::mouseDown, so it never arms a click; the flag makes the matching
    // mouseUp skip Button::mouseUp as well.
    if (e.mods.isRightButtonDown())
    {
        rightClickPending = true;
        setHoverTarget (1.0f);

        if (onRightClick != nullptr)
        {
            const auto callback = onRightClick;   // it may replace the callback or delete this button
            callback (e);
        }

        return;
    }

    rightClickPending = false;
    juce::Button::mouseDown (e);
    setHoverTarget (1.0f);
}

void BarButton::mouseUp (const juce::MouseEvent& e)
{
    if (rightClickPending)
    {
        rightClickPending = false;
        return;
    }

    juce::Button::mouseUp (e);
}

//==============================================================================
bool BarButton::isBright (juce::Colour colour) noexcept
{
    // This is a weighted root-mean-square brightness. White gives 1.0 and is bright;
    // Palette::grey, at about 0.557 per channel, gives about 0.557 and is not.
    const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) > 0.65f;
}

bool BarButton::isShortcutCase() const
{
    const auto background = useCustomColours ? customBackground : Palette::surfaceDark;

    // The shortcut case is an accent-hover button with role "shortcut" whose background is the
    // accent itself, so its hover goes to the lighter accent instead.
    return accentHover
        && getProperties()["role"].toString().equalsIgnoreCase ("shortcut")
        && background == Palette::accent;
}

juce::Colour BarButton::getFillColour() const
{
    const auto hover = juce::jlimit (0.0f, 1.0f, hoverAmount);

    // In the flat look, the fill is a fixed surfaceLight without hoverFill. With hoverFill it
    // fades from surfaceMid to surfaceLight, and it stays at surfaceMid while disabled.
    if (! colourFill)
    {
        if (! hoverFill)
            return Palette::surfaceLight;

        return Palette::surfaceMid.interpolatedWith (Palette::surfaceLight, isEnabled() ? hover : 0.0f);
    }

    const auto background = useCustomColours ? customBackground : Palette::surfaceDark;

    juce::Colour hoverTarget;

    // In the colour-fill look, the background blends towards a target chosen by the accent
    // settings, or towards white on a bright background and surfaceLight on a dark one.
    if (isShortcutCase())
        hoverTarget = Palette::accentLight;
    else if (accentHover)
        hoverTarget = Palette::accent;
    else
        hoverTarget = isBright (background) ? juce::Colours::white : Palette::surfaceLight;

    return background.interpolatedWith (hoverTarget, hover);
}

juce::Colour BarButton::getTextColour() const
{
    // In the flat look, text is ink when disabled, and light text when toggled on, active, or
    // lightText is set.
    if (! colourFill)
    {
        if (! isEnabled())
            return Palette::ink;

        return (getToggleState() || active || lightText) ? Palette::textLight : Palette::ink;
    }

    if (lightText)
        return juce::Colours::white;

    // Auto-contrast picks black or white against the current fill, so the text flips as the hover
    // blend crosses the brightness threshold; the shortcut case keeps its configured text.
    if (autoContrastText && ! isShortcutCase())
        return isBright (getFillColour()) ? juce::Colours::black : juce::Colours::white;

    return useCustomColours ? customText : juce::Colours::white;
}

juce::Path BarButton::makeShape (juce::Rectangle<float> area, float radius) const
{
    juce::Path shape;

    // Rounding needs a positive radius and at least one corner flag, otherwise the shape is a
    // plain rectangle. JUCE takes the flags as top-left, top-right, bottom-left, bottom-right,
    // hence the reorder from the clockwise members.
    if (radius > 0.0f && (curveTopLeft || curveTopRight || curveBottomRight || curveBottomLeft))
        shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                                   curveTopLeft, curveTopRight, curveBottomLeft, curveBottomRight);
    else
        shape.addRectangle (area);

    return shape;
}

juce::String BarButton::getPresetDisplayText() const
{
    const auto name = getProperties().contains ("presetName") ? getProperties()["presetName"].toString()
                                                               : getButtonText();
    const juce::String marker = (bool) getProperties()["presetDirty"] ? "*" : "";
    // This repeats paintButton's preset-display arithmetic with a 2 px margin on each side: a
    // width of 100 leaves 96, and the two spaces and the marker come out of that before the name
    // is fitted.
    const auto available = juce::jmax (0, juce::jmax (0, getWidth() - 2) - 2);
    const auto room = juce::jmax (0, available - 2 * measureTextWidth (*this, " ") - measureTextWidth (*this, marker));

    return " " + fitTextWithEllipsis (*this, name, room) + " " + marker;
}

void BarButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth(), h = getHeight();
    const auto fill = getFillColour();
    const auto textColour = getTextColour();

    g.setColour (fill);
    g.fillPath (makeShape ({ 0.0f, 0.0f, (float) w, (float) h }, cornerRadius));

    g.setFont (font);
    g.setColour (textColour);

    const auto isPresetDisplay = (bool) getProperties()["isPresetDisplay"];
    const auto margin = isPresetDisplay ? 2 : textMargin;
    const auto available = juce::jmax (0, juce::jmax (0, w - margin) - margin);

    if (! isPresetDisplay)
    {
        g.drawText (getButtonText(), juce::Rectangle<int> (margin, 0, available, h),
                    juce::Justification (textJustification), true);
    }
    else
    {
        const auto name = getProperties().contains ("presetName") ? getProperties()["presetName"].toString()
                                                                   : getButtonText();
        const juce::String marker = (bool) getProperties()["presetDirty"] ? "*" : "";
        const auto spaceWidth = measureTextWidth (*this, " ");
        const auto markerWidth = measureTextWidth (*this, marker);
        const auto room = juce::jmax (0, available - spaceWidth - spaceWidth - markerWidth);
        const auto shown = " " + fitTextWithEllipsis (*this, name, room) + " ";
        const auto shownWidth = measureTextWidth (*this, shown);

        // This baseline centres the font's ascent plus descent vertically in the button's height.
        const auto baseline = ((float) h - (font.getAscent() + font.getDescent())) * 0.5f + font.getAscent();
        auto x = (float) margin;

        // Name and marker are centred together when they fit; otherwise they start at the margin.
        if (shownWidth + markerWidth < available)
            x += (float) (available - shownWidth - markerWidth) * 0.5f;

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, shown, x, baseline);

        // The marker is laid out after the padded name, so truncating the name never removes it.
        if (marker.isNotEmpty())
            glyphs.addLineOfText (font, marker, x + (float) shownWidth, baseline);

        glyphs.draw (g);
    }

    // The ring appears only on the flat look without hoverFill, and its alpha follows the hover
    // amount.
    if (! colourFill && ! hoverFill && hoverRing && hoverAmount > 0.001f)
    {
        juce::Colour ring;

        if (autoContrastText)
            ring = isBright (fill) ? juce::Colours::black : juce::Colours::white;
        else
            ring = accentHoverRing ? Palette::accent : juce::Colours::white;

        const auto alpha = hoverAmount <= 0.0f ? 0 : (hoverAmount >= 1.0f ? 255 : juce::roundToInt (hoverAmount * 255.0f));

        g.setColour (ring.withAlpha ((juce::uint8) alpha));
        // The shape is inset by half a pixel so the 1 px stroke lies inside the bounds, and the
        // radius shrinks to match.
        g.strokePath (makeShape ({ 0.5f, 0.5f, juce::jmax (0.0f, (float) w - 1.0f), juce::jmax (0.0f, (float) h - 1.0f) },
                                 juce::jmax (0.0f, cornerRadius - 0.5f)),
                      juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

//==============================================================================
int measureTextWidth (const BarButton& button, const juce::String& text)
{
    if (text.isEmpty())
        return 0;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (button.font, text, 0.0f, 0.0f);
    // The bounding box includes white space, so trailing spaces count; the width is rounded up to
    // whole pixels.
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
}

juce::String fitTextWithEllipsis (const BarButton& button, const juce::String& text, int maxWidth)
{
    // Empty text or no room gives an empty string; text that already fits is returned unchanged.
    if (text.isEmpty() || maxWidth <= 0)
        return {};

    if (measureTextWidth (button, text) <= maxWidth)
        return text;

    const juce::String ellipsis ("...");

    // When even "..." alone does not fit, it is still returned.
    if (measureTextWidth (button, ellipsis) >= maxWidth)
        return ellipsis;

    // This is a binary search for the longest prefix that fits with the ellipsis. Rounding mid
    // upwards means lo = mid always moves forward, so the loop ends.
    int lo = 0, hi = text.length();

    while (lo < hi)
    {
        const auto mid = (lo + hi + 1) / 2;

        if (measureTextWidth (button, text.substring (0, mid) + ellipsis) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }

    return text.substring (0, lo) + ellipsis;
}
