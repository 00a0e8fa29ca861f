/*
 * Draws raised panels: a translucent gradient body with a top highlight, a bottom shade, a
 * hairline outline and two soft shadows. Each shadow is a filled rounded rectangle blurred with a
 * stack blur. Each distinct size, corner radius, colour and blur radius is rendered once into a
 * padded image and kept in a file-local map, so later paints only translate and draw it.
 * drawRaisedPanel takes a PanelStyle from defaultPanelStyle or tintedPanelStyle and draws both
 * shadows before the body.
 */
#include "ui/kit/panels/RaisedPanel.h"

#include <array>
#include <map>
#include <tuple>

namespace
{
// Larger radii are clamped to this value; a blur's ring of samples holds 2r + 1 entries, 509 at
// most.
constexpr int maxBlurRadius = 254;
constexpr int maxStackSize = 2 * maxBlurRadius + 1;

// For radius r the stack-blur weights sum to (r+1)^2, and sum * multiplier >> shift stands in for
// that division. shift is floor(log2((r+1)^2)) + 9, and the multiplier is 2^shift / (r+1)^2
// rounded up. Example r = 2: divisor 9, log2 3, shift 12, multiplier ceil(4096 / 9) = 456; an
// all-white line sums to 2295 and 2295 * 456 >> 12 = 255.
struct StackBlurTables
{
    std::array<juce::uint32, maxBlurRadius + 1> multiplier {};
    std::array<int, maxBlurRadius + 1> shift {};

    StackBlurTables()
    {
        for (int r = 0; r <= maxBlurRadius; ++r)
        {
            const auto divisor = (juce::uint64) ((r + 1) * (r + 1));
            int log2 = 0;

            // Finds the position of the divisor's highest set bit.
            while ((divisor >> (log2 + 1)) != 0)
                ++log2;

            shift[(size_t) r] = log2 + 9;
            const auto power = (juce::uint64) 1 << shift[(size_t) r];
            multiplier[(size_t) r] = (juce::uint32) ((power + divisor - 1) / divisor);
        }
    }
};

const StackBlurTables& getStackBlurTables()
{
    static const StackBlurTables tables;
    return tables;
}

/** Blurs one channel along a line of count pixels, step bytes apart, in place. */
void blurLine (juce::uint8* line, int count, int step, int radius, juce::uint32 multiplier, int shift,
               std::array<juce::uint8, maxStackSize>& stack)
{
    // This is the ring size, not the weight sum: radius samples left of the centre, the centre
    // itself and radius samples to its right.
    const int divisor = 2 * radius + 1;
    const int last = count - 1;
    auto pixel = [line, step] (int index) -> juce::uint8& { return line[(size_t) index * (size_t) step]; };

    juce::uint32 sum = 0, sumIn = 0, sumOut = 0;
    const auto first = pixel (0);

    // The left half and the centre start as copies of the first pixel, weighted 1 to radius + 1.
    // sumOut totals the samples that lose weight as the window slides right.
    for (int i = 0; i <= radius; ++i)
    {
        stack[(size_t) i] = first;
        sum += (juce::uint32) first * (juce::uint32) (i + 1);
        sumOut += first;
    }

    // The right half reads pixels 1 to radius, clamped to the last pixel so short lines repeat
    // their end. Its weights fall from radius to 1, and sumIn totals them.
    for (int i = 1; i <= radius; ++i)
    {
        const auto value = pixel (juce::jmin (i, last));
        stack[(size_t) (i + radius)] = value;
        sum += (juce::uint32) value * (juce::uint32) (radius + 1 - i);
        sumIn += value;
    }

    int stackPointer = radius;
    int sourceIndex = juce::jmin (radius, last);

    for (int i = 0; i < count; ++i)
    {
        // Writing in place is fine because every later read is ahead of the written pixel, and the
        // older samples live in the stack and the sums.
        pixel (i) = (juce::uint8) ((sum * multiplier) >> shift);

        // To slide, the left half is removed from sum, the oldest ring entry (radius slots behind
        // the centre) is replaced by the next pixel, then the centre advances and its new sample
        // moves from sumIn to sumOut.
        sum -= sumOut;

        auto stackStart = stackPointer + divisor - radius;

        if (stackStart >= divisor)
            stackStart -= divisor;

        sumOut -= stack[(size_t) stackStart];

        // Past the end the last pixel is read again, extending the edge.
        if (sourceIndex < last)
            ++sourceIndex;

        const auto incoming = pixel (sourceIndex);
        stack[(size_t) stackStart] = incoming;
        sumIn += incoming;
        sum += sumIn;

        if (++stackPointer >= divisor)
            stackPointer = 0;

        const auto outgoing = stack[(size_t) stackPointer];
        sumOut += outgoing;
        sumIn -= outgoing;
    }
}

// Blurs rows first, then columns, one channel at a time. Pixel and line strides let one routine
// walk both directions, and one stack buffer serves every line.
void blurChannels (juce::Image::BitmapData& data, int channels, int radius)
{
    const auto& tables = getStackBlurTables();
    const auto multiplier = tables.multiplier[(size_t) radius];
    const auto shift = tables.shift[(size_t) radius];
    std::array<juce::uint8, maxStackSize> stack {};

    for (int y = 0; y < data.height; ++y)
        for (int c = 0; c < channels; ++c)
            blurLine (data.getLinePointer (y) + c, data.width, data.pixelStride, radius, multiplier, shift, stack);

    for (int x = 0; x < data.width; ++x)
        for (int c = 0; c < channels; ++c)
            blurLine (data.getPixelPointer (x, 0) + c, data.height, data.lineStride, radius, multiplier, shift, stack);
}

using ShadowCache = std::map<kirva::ShadowKey, juce::Image>;

// The map is reachable only from this file, whose functions only add entries to it.
ShadowCache& getShadowCache()
{
    static ShadowCache& cache = []() -> ShadowCache&
    {
        // An image made first sets the image classes' own statics up before the cache, so that
        // they outlive the cached images at unload.
        juce::Image warmUp (juce::Image::ARGB, 1, 1, true);
        static ShadowCache instance;
        return instance;
    }();

    return cache;
}

juce::Colour withAlphaByte (juce::Colour colour, juce::uint8 alpha)
{
    return colour.withAlpha (alpha);
}
} // namespace

//==============================================================================
namespace kirva
{
// Both accessors clamp the radius to 0..254, so any int reads a valid table entry.
juce::uint32 stackBlurMultiplier (int radius) noexcept
{
    return getStackBlurTables().multiplier[(size_t) juce::jlimit (0, maxBlurRadius, radius)];
}

int stackBlurShift (int radius) noexcept
{
    return getStackBlurTables().shift[(size_t) juce::jlimit (0, maxBlurRadius, radius)];
}

// Compares field by field in a fixed order, giving std::map the strict ordering it needs.
bool ShadowKey::operator< (const ShadowKey& other) const noexcept
{
    return std::tie (width, height, cornerKey, blurRadius, colour)
         < std::tie (other.width, other.height, other.cornerKey, other.blurRadius, other.colour);
}

bool ShadowKey::operator== (const ShadowKey& other) const noexcept
{
    return std::tie (width, height, cornerKey, blurRadius, colour)
        == std::tie (other.width, other.height, other.cornerKey, other.blurRadius, other.colour);
}

// Width and height become at least 1, blur at least 2, and the corner radius is kept in
// hundredths: 12.0 becomes 1200, so radii that round to the same hundredth share one image.
ShadowKey makeShadowKey (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius) noexcept
{
    return { juce::jmax (1, width), juce::jmax (1, height), juce::roundToInt (cornerRadius * 100.0f),
             juce::jmax (2, blurRadius), colour.getARGB() };
}

// These report the cache's size and whether a key is present, without rendering anything.
size_t getShadowCacheSize()
{
    return getShadowCache().size();
}

bool shadowCacheContains (const ShadowKey& key)
{
    return getShadowCache().count (key) != 0;
}
} // namespace kirva

//==============================================================================
void stackBlur (juce::Image& image, int radius)
{
    // An invalid image or a radius below 1 leaves the image unchanged; radii above 254 use 254.
    if (! image.isValid() || radius < 1)
        return;

    radius = juce::jmin (radius, maxBlurRadius);

    int channels = 0;

    switch (image.getFormat())
    {
        case juce::Image::SingleChannel:  channels = 1; break;
        case juce::Image::RGB:            channels = 3; break;
        case juce::Image::ARGB:           channels = 4; break;
        case juce::Image::UnknownFormat:
        default:                          return;
    }

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // Limits the channel count to the pixel stride, so each walk stays within its pixel.
    blurChannels (data, juce::jmin (channels, data.pixelStride), radius);
}

juce::Image makeShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius)
{
    const auto w = juce::jmax (1, width);
    const auto h = juce::jmax (1, height);
    // The pad gives the blur room to spread outside the shape. Example blur 52: pad 110, so a 496
    // by 208 shape gives a 716 by 428 image with the shape at (110, 110).
    const auto pad = juce::jmax (2 * blurRadius + 6, 6);

    juce::Image image (juce::Image::ARGB, w + 2 * pad, h + 2 * pad, true);

    {
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) pad, (float) pad, (float) w, (float) h, cornerRadius);
    }

    if (image.getWidth() > 0 && image.getHeight() > 0 && blurRadius > 0)
        stackBlur (image, juce::jlimit (2, maxBlurRadius, blurRadius));

    return image;
}

const juce::Image& getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius)
{
    auto& cache = getShadowCache();
    const auto key = kirva::makeShadowKey (width, height, cornerRadius, colour, blurRadius);

    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    // std::map keeps references valid across later insertions, so a returned image outlives new
    // entries. The image uses the key's clamped size and blur but the caller's exact corner
    // radius.
    return cache.emplace (key, makeShadowImage (key.width, key.height, cornerRadius, colour, key.blurRadius))
                .first->second;
}

void drawShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                 juce::Colour colour, int blurRadius, float spread, float offsetY)
{
    // A fully transparent colour draws nothing and adds no cache entry.
    if (colour.getAlpha() == 0)
        return;

    // This uses the same clamp and pad as the key and the image, so the shape inside the image
    // lands on the spread area. Example default shadow on a 480 by 192 card at the origin: the
    // image is 496 by 208 plus a pad of 110, drawn at (-118, -102).
    const auto radius = juce::jmax (2, blurRadius);
    const auto pad = 2 * radius + 6;
    const auto w = juce::jmax (1, juce::roundToInt (juce::jmax (0.0f, area.getWidth() + 2.0f * spread)));
    const auto h = juce::jmax (1, juce::roundToInt (juce::jmax (0.0f, area.getHeight() + 2.0f * spread)));

    const auto& image = getCachedShadowImage (w, h, cornerRadius, colour, blurRadius);

    const auto x = juce::roundToInt (area.getX() - spread) - pad;
    const auto y = juce::roundToInt (area.getY() - spread + offsetY) - pad;

    // Skipped when nothing could show through the clip.
    if (image.isValid() && ! g.isClipEmpty())
        g.drawImageTransformed (image, juce::AffineTransform::translation ((float) x, (float) y), true);
}

//==============================================================================
PanelStyle defaultPanelStyle()
{
    // A deep, wide shadow plus a tighter one, a mostly opaque near-black body, and faint white and
    // black tints for outline, highlight and shade.
    PanelStyle style;
    style.shadow1Colour = juce::Colour (0x7a000000);
    style.shadow1Radius = 52;
    style.shadow1Spread = 8.0f;
    style.shadow1OffsetY = 16.0f;
    style.shadow2Colour = juce::Colour (0x3b000000);
    style.shadow2Radius = 32;
    style.shadow2Spread = 4.0f;
    style.shadow2OffsetY = 5.0f;
    style.bodyTopColour = juce::Colour::fromFloatRGBA (0.06f, 0.06f, 0.07f, 0.87f);
    style.bodyBottomColour = juce::Colour::fromFloatRGBA (0.01f, 0.01f, 0.02f, 0.82f);
    style.outlineColour = juce::Colour (0x33ffffff);
    style.highlightColour = juce::Colour (0x1affffff);
    style.shadeColour = juce::Colour (0x3d000000);
    style.cornerRadius = 18.0f;
    style.outlineThickness = 1.0f;
    return style;
}

PanelStyle tintedPanelStyle (juce::Colour accent)
{
    // Body and second shadow follow the accent: the shadow is a faint, brighter glow, and the body
    // runs from a slightly brighter to a darker accent.
    PanelStyle style;
    style.shadow1Colour = juce::Colour (0x4c000000);
    style.shadow1Radius = 36;
    style.shadow1Spread = 5.0f;
    style.shadow1OffsetY = 10.0f;
    style.shadow2Colour = withAlphaByte (accent.brighter (0.24f), 0x24);
    style.shadow2Radius = 24;
    style.shadow2Spread = 2.0f;
    style.shadow2OffsetY = 2.0f;
    style.bodyTopColour = withAlphaByte (accent.brighter (0.16f), 0xe6);
    style.bodyBottomColour = withAlphaByte (accent.darker (0.24f), 0xd6);
    style.outlineColour = juce::Colour (0x2effffff);
    style.highlightColour = juce::Colour (0x08ffffff);
    style.shadeColour = juce::Colour (0x2e000000);
    style.cornerRadius = 18.0f;
    style.outlineThickness = 1.0f;
    return style;
}

void drawRaisedPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    juce::Path outline;
    outline.addRoundedRectangle (bounds, style.cornerRadius);

    // Restores the caller's clip when the function returns.
    juce::Graphics::ScopedSaveState saved (g);
    // Clipping first keeps shadows, highlight and shade inside the rounded outline. The shadows
    // show only through the translucent body and never outside the panel.
    g.reduceClipRegion (outline);

    drawShadow (g, bounds, style.cornerRadius, style.shadow1Colour, style.shadow1Radius, style.shadow1Spread, style.shadow1OffsetY);
    drawShadow (g, bounds, style.cornerRadius, style.shadow2Colour, style.shadow2Radius, style.shadow2Spread, style.shadow2OffsetY);

    g.setGradientFill (juce::ColourGradient (style.bodyTopColour, x, y, style.bodyBottomColour, x, y + h, false));
    g.fillPath (outline);

    // The 1.5 px inset keeps the highlight and shade bands off the outline.
    const auto ix = x + 1.5f, iy = y + 1.5f;
    const auto iw = juce::jmax (w - 3.0f, 0.0f), ih = juce::jmax (h - 3.0f, 0.0f);
    const auto cx = ix + iw / 2.0f;

    // The highlight fades out over the top 46% of the height, at most the inset height.
    const auto hh = juce::jmin (ih, 0.46f * h);
    g.setGradientFill (juce::ColourGradient (style.highlightColour, cx, iy,
                                             withAlphaByte (style.highlightColour, 0), cx, iy + hh, false));
    g.fillRect (juce::Rectangle<float> (ix, iy, iw, hh));

    // The shade deepens over the bottom 52%, ending at the inset's lower edge.
    const auto sh = juce::jmin (ih, 0.52f * h);
    const auto st = iy + ih - sh;
    g.setGradientFill (juce::ColourGradient (withAlphaByte (style.shadeColour, 0), cx, st,
                                             style.shadeColour, cx, st + sh, false));
    g.fillRect (juce::Rectangle<float> (ix, st, iw, sh));

    g.setColour (style.outlineColour);
    // A half-pixel inset keeps the 1 px stroke inside the clip.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f),
                            style.cornerRadius, style.outlineThickness);
}
