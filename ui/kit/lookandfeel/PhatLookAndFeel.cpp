/*
 * Draws rotary sliders from one of two embedded knob images, rotated to the value and fitted into
 * the slider's box, and maps fonts to embedded typefaces. The constructor fetches both images
 * through the image cache. drawRotarySlider picks the white image when the slider asks for it and
 * that image loaded. Without a usable image it falls back to the framework's drawing.
 */
#include "ui/kit/lookandfeel/PhatLookAndFeel.h"
#include "ui/kit/text/Fonts.h"

#include "BinaryData.h"

PhatLookAndFeel::PhatLookAndFeel()
{
    preloadTypefaces();
    knobImage = juce::ImageCache::getFromMemory (BinaryData::KON_VELKAS_OD_KNOB_png, BinaryData::KON_VELKAS_OD_KNOB_pngSize);
    whiteKnobImage = juce::ImageCache::getFromMemory (BinaryData::VELKAS_WHITE_KNOB_png, BinaryData::VELKAS_WHITE_KNOB_pngSize);
}

PhatLookAndFeel::~PhatLookAndFeel()
{
    // Drops this object's references to the cached images.
    knobImage = {};
    whiteKnobImage = {};
}

// Tries the face for the font's family, then Montserrat Medium, then the framework's lookup, so
// text stays visible when no embedded face can be made.
juce::Typeface::Ptr PhatLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    preloadTypefaces();

    if (auto typeface = typefaceForFont (font))
        return typeface;

    if (auto typeface = getMontserratMediumTypeface())
        return typeface;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

juce::AffineTransform PhatLookAndFeel::knobTransform (const juce::Image& image, juce::Rectangle<int> box, float angle)
{
    const auto iw = (float) image.getWidth(), ih = (float) image.getHeight();
    // The scale s fits the whole image inside the box. Example: a 200 by 200 image in a box at (0,
    // 0) that is 100 by 80 gets s = 0.4 and is drawn 80 by 80 at (10, 0). Rotation comes first,
    // about the image centre, so it never shifts the image out of place.
    const auto s = juce::jmin ((float) box.getHeight() / ih, (float) box.getWidth() / iw);

    return juce::AffineTransform::rotation (angle, iw / 2.0f, ih / 2.0f)
               .scaled (s)
               .translated ((float) box.getX() + ((float) box.getWidth() - s * iw) / 2.0f,
                            (float) box.getY() + ((float) box.getHeight() - s * ih) / 2.0f);
}

void PhatLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto imageName = slider.getProperties()["knob_image"].toString();
    const auto& image = (imageName == "velkas_white" && whiteKnobImage.isValid()) ? whiteKnobImage : knobImage;

    if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
    {
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
        return;
    }

    // A sliderPos of 0 gives the start angle and 1 gives the end angle.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (image, knobTransform (image, { x, y, width, height }, angle), false);
}
