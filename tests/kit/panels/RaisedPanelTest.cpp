/*
 * Checks the raised panel drawing code: the stack blur with its multiplier and shift tables, the
 * shadow image cache and its keys, the style presets, and that drawRaisedPanel and drawShadow
 * leave the caller's Graphics state as it was. Shadows are blurred images kept in a cache keyed by
 * size, corner radius in hundredths, blur radius and colour, so the tests look both at the pixels
 * drawn and at the cache size before and after drawing.
 */
#include <gtest/gtest.h>

#include "ui/kit/panels/RaisedPanel.h"

namespace
{
// Builds an image of one colour; false skips clearing at creation, since clear fills every pixel
// anyway.
juce::Image constantImage (juce::Image::PixelFormat format, int w, int h, juce::Colour colour)
{
    juce::Image image (format, w, h, false);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (RaisedPanel, StackBlurTablesAreThePublishedOnes)
{
    // Pairs of a radius with its expected multiplier and shift.
    const std::vector<std::pair<int, std::pair<juce::uint32, int>>> expected {
        { 0, { 512, 9 } }, { 1, { 512, 11 } }, { 2, { 456, 12 } }, { 3, { 512, 13 } }, { 4, { 328, 13 } },
        { 253, { 261, 24 } }, { 254, { 259, 24 } },
    };

    for (const auto& [radius, values] : expected)
    {
        EXPECT_EQ (kirva::stackBlurMultiplier (radius), values.first) << "radius " << radius;
        EXPECT_EQ (kirva::stackBlurShift (radius), values.second) << "radius " << radius;
    }

    // Every entry is ceil (2^shift / (r+1)^2), so the output never exceeds the input maximum
    // and the unsigned sums cannot overflow.
    for (int r = 0; r <= 254; ++r)
    {
        // For r = 2 the divisor is 9 and the multiplier 456, giving 255 × 9 × 456 = 1046520, and
        // shifting that right by 12 yields 255.
        const auto divisor = (juce::uint64) ((r + 1) * (r + 1));
        const auto product = (juce::uint64) 255 * divisor * kirva::stackBlurMultiplier (r);
        EXPECT_LT (product, (juce::uint64) 1 << 32) << r;
        EXPECT_EQ ((juce::uint32) (product >> kirva::stackBlurShift (r)), 255u) << r;
    }
}

TEST (RaisedPanel, ConstantImageStaysConstantInEveryFormat)
{
    // Covers every pixel format the blur accepts, with small and middle radii and the largest
    // table radius.
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        for (int radius : { 2, 7, 52, 254 })
        for (auto colour : { juce::Colour (0xc8326496), juce::Colour (0xffffffff) })   // 255 at radius 254 needs unsigned sums
        {
            auto image = constantImage (format, 37, 23, colour);
            const auto before = image.getPixelAt (0, 0);
            // Blurring a constant image must return exactly the same value everywhere, edges
            // included, which needs exact rounding from the tables.
            stackBlur (image, radius);

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    ASSERT_EQ (image.getPixelAt (x, y).getARGB(), before.getARGB())
                        << "format " << (int) format << " radius " << radius << " at " << x << "," << y;
        }
    }
}

TEST (RaisedPanel, StackBlurSpreadsASinglePixelSymmetrically)
{
    // A 21 × 21 image cleared to zero, with one opaque pixel in the middle.
    juce::Image image (juce::Image::SingleChannel, 21, 21, true);
    image.setPixelAt (10, 10, juce::Colour (0xffffffff));
    stackBlur (image, 3);

    const auto centre = image.getPixelAt (10, 10).getAlpha();
    EXPECT_GT (centre, 0);
    // The pixels three steps to either side match, horizontally and vertically.
    EXPECT_EQ (image.getPixelAt (7, 10).getAlpha(), image.getPixelAt (13, 10).getAlpha());
    EXPECT_EQ (image.getPixelAt (10, 7).getAlpha(), image.getPixelAt (10, 13).getAlpha());
    EXPECT_GT (centre, image.getPixelAt (9, 10).getAlpha());
    EXPECT_EQ (image.getPixelAt (6, 10).getAlpha(), 0);   // beyond the radius
}

TEST (RaisedPanel, ShadowCacheKeysAndImageSizesOfAPanel)
{
    // A 240 x 288 panel with corner radius 12 and the default style: two shadows.
    const auto before = kirva::getShadowCacheSize();
    // The default style with its corner radius set to 12, which appears as 1200 in the keys below.
    auto style = defaultPanelStyle();
    style.cornerRadius = 12.0f;

    juce::Image target (juce::Image::ARGB, 300, 360, true);
    {
        juce::Graphics g (target);
        drawRaisedPanel (g, { 20.0f, 20.0f, 240.0f, 288.0f }, style);
    }

    // Keys hold width, height, corner radius in hundredths, blur radius and colour; the two
    // shadows are 16 and 8 pixels larger than the 240 × 288 panel.
    const kirva::ShadowKey first { 256, 304, 1200, 52, 0x7a000000 };
    const kirva::ShadowKey second { 248, 296, 1200, 32, 0x3b000000 };
    EXPECT_TRUE (kirva::shadowCacheContains (first));
    EXPECT_TRUE (kirva::shadowCacheContains (second));

    const auto& image1 = getCachedShadowImage (256, 304, 12.0f, juce::Colour (0x7a000000), 52);
    // The expected padding on each side is 110 for radius 52 and 70 for radius 32; these, like 606
    // for radius 300 below, equal twice the radius plus six.
    EXPECT_EQ (image1.getWidth(), 256 + 2 * 110);
    EXPECT_EQ (image1.getHeight(), 304 + 2 * 110);
    EXPECT_EQ (image1.getFormat(), juce::Image::ARGB);

    const auto& image2 = getCachedShadowImage (248, 296, 12.0f, juce::Colour (0x3b000000), 32);
    EXPECT_EQ (image2.getWidth(), 248 + 2 * 70);
    EXPECT_EQ (image2.getHeight(), 296 + 2 * 70);

    // Repainting finds both and adds nothing.
    const auto afterFirst = kirva::getShadowCacheSize();
    // Other tests may already have cached either key, so at most two entries are new.
    EXPECT_LE (afterFirst - before, 2u);
    {
        juce::Graphics g (target);
        drawRaisedPanel (g, { 20.0f, 20.0f, 240.0f, 288.0f }, style);
    }
    EXPECT_EQ (kirva::getShadowCacheSize(), afterFirst);

    // The same image object is handed out every time.
    EXPECT_EQ (&getCachedShadowImage (256, 304, 12.0f, juce::Colour (0x7a000000), 52), &image1);
}

TEST (RaisedPanel, ShadowKeyRules)
{
    const auto colour = juce::Colour (0x40000000);

    // Radii 0 and 1 behave as 2.
    EXPECT_EQ (kirva::makeShadowKey (10, 10, 4.0f, colour, 0), kirva::makeShadowKey (10, 10, 4.0f, colour, 2));
    EXPECT_EQ (kirva::makeShadowKey (10, 10, 4.0f, colour, 1), kirva::makeShadowKey (10, 10, 4.0f, colour, 2));

    // Corner radii share a key when they round to the same hundredth.
    EXPECT_EQ (kirva::makeShadowKey (10, 10, 12.001f, colour, 4), kirva::makeShadowKey (10, 10, 12.004f, colour, 4));
    EXPECT_FALSE (kirva::makeShadowKey (10, 10, 12.004f, colour, 4) == kirva::makeShadowKey (10, 10, 12.006f, colour, 4));

    // Sizes below one pixel become one pixel.
    EXPECT_EQ (kirva::makeShadowKey (-5, 0, 4.0f, colour, 4).width, 1);
    EXPECT_EQ (kirva::makeShadowKey (-5, 0, 4.0f, colour, 4).height, 1);

    // A radius above 254 pads for the radius as passed in.
    const auto big = makeShadowImage (4, 4, 1.0f, colour, 300);
    EXPECT_EQ (big.getWidth(), 4 + 2 * 606);
}

TEST (RaisedPanel, TransparentShadowDrawsNothingAndCachesNothing)
{
    const auto before = kirva::getShadowCacheSize();
    juce::Image target (juce::Image::ARGB, 50, 50, true);
    {
        juce::Graphics g (target);
        // A colour with zero alpha returns before any image is made or cached.
        drawShadow (g, { 10.0f, 10.0f, 30.0f, 30.0f }, 4.0f, juce::Colour (0x00ff0000), 6, 2.0f, 3.0f);
    }
    EXPECT_EQ (kirva::getShadowCacheSize(), before);
    EXPECT_EQ (target.getPixelAt (25, 25).getAlpha(), 0);
}

TEST (RaisedPanel, ShadowPaintsTheCurrentFillThroughTheImageAlpha)
{
    juce::Image target (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (target);
        g.setColour (juce::Colours::red);
        // Radius 2 and zero offsets put the shadow straight under the 40 × 40 rectangle.
        drawShadow (g, { 20.0f, 20.0f, 40.0f, 40.0f }, 4.0f, juce::Colour (0x8000ff00), 2, 0.0f, 0.0f);
    }
    const auto centre = target.getPixelAt (40, 40);
    // The alpha follows the shadow colour's alpha of 0x80, within a small blur tolerance, while
    // red comes from the caller's colour.
    EXPECT_NEAR (centre.getAlpha(), 0x80, 2);
    EXPECT_GT (centre.getRed(), 200);     // the caller's fill, not the shadow's green
    EXPECT_EQ (centre.getGreen(), 0);
}

TEST (RaisedPanel, CallersGraphicsStateIsUnchanged)
{
    juce::Image target (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (target);
    // The caller narrows the clip and sets a colour before drawing, so that both can be checked
    // afterwards.
    g.reduceClipRegion (10, 10, 150, 150);
    g.setColour (juce::Colours::blue);

    drawRaisedPanel (g, { 30.0f, 30.0f, 100.0f, 80.0f }, defaultPanelStyle());

    // The panel drawing must restore any clip it changed.
    EXPECT_EQ (g.getClipBounds(), juce::Rectangle<int> (10, 10, 150, 150));

    // The caller's colour still fills (opaque blue, not a gradient of the panel).
    g.fillRect (140, 140, 5, 5);
    EXPECT_EQ (target.getPixelAt (142, 142).getARGB(), juce::Colours::blue.getARGB());
}

TEST (RaisedPanel, NothingIsPaintedOutsideTheRoundedOutline)
{
    juce::Image target (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (target);
        // Drawn at (40, 40) with the default corner radius of 18.
        drawRaisedPanel (g, { 40.0f, 40.0f, 100.0f, 80.0f }, defaultPanelStyle());
    }

    EXPECT_EQ (target.getPixelAt (40, 40).getAlpha(), 0);       // rounded corner
    EXPECT_EQ (target.getPixelAt (90, 130).getAlpha(), 0);      // below, where the shadow would fall
    EXPECT_EQ (target.getPixelAt (30, 80).getAlpha(), 0);
    EXPECT_GT (target.getPixelAt (90, 80).getAlpha(), 180);     // the translucent body
}

TEST (RaisedPanel, StyleValues)
{
    const auto style = defaultPanelStyle();
    // Both body colours have alpha below full, so the body is translucent.
    EXPECT_EQ (style.bodyTopColour.getARGB(), 0xde0f0f12u);
    EXPECT_EQ (style.bodyBottomColour.getARGB(), 0xd1030305u);
    EXPECT_EQ (style.cornerRadius, 18.0f);

    const auto tinted = tintedPanelStyle (juce::Colour (0xffd368ac));
    // 255 - (255 - c) / 1.24 and c / 1.24, truncated.
    EXPECT_EQ (tinted.shadow2Colour.getARGB(), 0x24db85bcu);
    EXPECT_EQ (tinted.bodyBottomColour.getARGB(), 0xd6aa538au);
    EXPECT_EQ (tinted.bodyTopColour.getAlpha(), 0xe6);
}
