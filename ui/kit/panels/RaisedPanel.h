#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The look of a raised panel: two soft shadows, a translucent body gradient, a highlight band
    at the top, a shade band at the bottom and a thin outline. A plain value; start from
    defaultPanelStyle() and change single fields.
*/
struct PanelStyle
{
    juce::Colour shadow1Colour;
    int shadow1Radius = 0;
    float shadow1Spread = 0.0f;
    float shadow1OffsetY = 0.0f;

    juce::Colour shadow2Colour;
    int shadow2Radius = 0;
    float shadow2Spread = 0.0f;
    float shadow2OffsetY = 0.0f;

    juce::Colour bodyTopColour;
    juce::Colour bodyBottomColour;
    juce::Colour outlineColour;
    juce::Colour highlightColour;
    juce::Colour shadeColour;

    float cornerRadius = 0.0f;
    float outlineThickness = 1.0f;
};

/** The dark, translucent panel of the information and advanced panels and the dialog cards. */
PanelStyle defaultPanelStyle();

/** A panel tinted with an accent colour (the preset pop-up). */
PanelStyle tintedPanelStyle (juce::Colour accent);

/**
    Paints a raised panel over the bounds, everything clipped to its rounded outline. The
    caller's graphics state (clip, colour, fill) is as before when it returns.
*/
void drawRaisedPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style);

//==============================================================================
/**
    StackBlur in integer arithmetic, in place, for single-channel, RGB and ARGB images (other
    formats are left alone). The radius must already be within 2..254.
*/
void stackBlur (juce::Image& image, int radius);

/** A transparent ARGB image with the filled rounded rectangle, padded and blurred. */
juce::Image makeShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius);

/** The process-wide cached shadow image for these arguments; made on the first request. */
const juce::Image& getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius);

/**
    Paints one soft shadow of the area through the cached image's alpha, with the context's
    current fill. A colour with alpha 0 draws nothing.
*/
void drawShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                 juce::Colour colour, int blurRadius, float spread, float offsetY);

namespace kirva
{
/** The StackBlur tables, indexed by radius 0..254. */
juce::uint32 stackBlurMultiplier (int radius) noexcept;
int stackBlurShift (int radius) noexcept;

/** The key under which the shadow cache stores an image. */
struct ShadowKey
{
    int width, height, cornerKey, blurRadius;
    juce::uint32 colour;

    bool operator< (const ShadowKey& other) const noexcept;
    bool operator== (const ShadowKey& other) const noexcept;
};

/** The cache key for getCachedShadowImage's arguments. */
ShadowKey makeShadowKey (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius) noexcept;

/** How many shadow images the cache holds, and whether it holds one for a key. */
size_t getShadowCacheSize();
bool shadowCacheContains (const ShadowKey& key);
} // namespace kirva
