#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ui/kit/text/FontCompat.h"
#include "ui/kit/text/Fonts.h"

#include <map>

namespace kirva::test
{
/** The font height of the preset pop-up's rows. */
inline constexpr float rowFontHeight = 17.0f;

/** A transparent image of the given size with white text drawn into it, as the pop-up's rows draw. */
template <typename Draw>
juce::Image renderText (int width, int height, const juce::Font& font, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    draw (g);
    return image;
}

/**
    A kit font as the framework draws it without any fallback: the embedded face alone, whose
    missing-glyph box stands for every character it lacks.
*/
inline juce::Font withoutFallback (const juce::Font& font)
{
   #if KIRVA_KIT_FONT_FALLBACK
    // The framework's own typeface of the same embedded bytes, made once a face.
    const auto bytes = embeddedFontDataFor (font.getTypefacePtr().get());

    if (bytes.data == nullptr)
        return font;

    static std::map<const void*, juce::Typeface::Ptr> plainTypefaces;
    auto& plain = plainTypefaces[bytes.data];

    if (plain == nullptr)
        plain = kirva::fontcompat::createTypefaceFromMemory (bytes.data, bytes.size);

    return juce::Font (plain).withHeight (font.getHeight());
   #else
    return kirva::fontcompat::withFallbackEnabled (font, false);
   #endif
}

/** The text drawn by the framework in the row font without fallback (see withoutFallback). */
inline juce::Image plainText (const juce::String& text, juce::Rectangle<int> area, juce::Justification justification,
                              int width, int height)
{
    return renderText (width, height, withoutFallback (makeRegularFont (rowFontHeight)), [&] (juce::Graphics& g)
    {
        g.drawText (text, area, justification, true);
    });
}

/** The pixels of an image that carry ink (more than a quarter opaque). */
inline int inkedPixels (const juce::Image& image)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 64 ? 1 : 0;

    return count;
}

/** A pop-up row of the given size without fallback: the text left-aligned 10 px in from either side. */
inline juce::Image plainRow (const juce::String& text, int width, int height)
{
    return plainText (text, { 10, 0, juce::jmax (0, width - 20), height }, juce::Justification::centredLeft, width, height);
}
} // namespace kirva::test
