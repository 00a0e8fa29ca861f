#include "ui/kit/text/Fonts.h"
#include "ui/kit/text/FontCompat.h"

#include "BinaryData.h"

juce::Typeface::Ptr getMontserratMediumTypeface()
{
    static auto* holder = new juce::Typeface::Ptr (kirva::fontcompat::createTypefaceFromMemory (
        BinaryData::MontserratMedium_ttf, (size_t) BinaryData::MontserratMedium_ttfSize));
    return *holder;
}

juce::Typeface::Ptr getMontserratBoldTypeface()
{
    static auto* holder = new juce::Typeface::Ptr (kirva::fontcompat::createTypefaceFromMemory (
        BinaryData::MontserratBold_ttf, (size_t) BinaryData::MontserratBold_ttfSize));
    return *holder;
}

juce::Typeface::Ptr getMontserratLightTypeface()
{
    static auto* holder = new juce::Typeface::Ptr (kirva::fontcompat::createTypefaceFromMemory (
        BinaryData::MontserratLight_ttf, (size_t) BinaryData::MontserratLight_ttfSize));
    return *holder;
}

juce::Typeface::Ptr getJostBlackTypeface()
{
    static auto* holder = new juce::Typeface::Ptr (kirva::fontcompat::createTypefaceFromMemory (
        BinaryData::JostBlack_ttf, (size_t) BinaryData::JostBlack_ttfSize));
    return *holder;
}

void preloadTypefaces()
{
    getMontserratMediumTypeface();
    getMontserratLightTypeface();
    getMontserratBoldTypeface();
    getJostBlackTypeface();
}

const juce::String& montserratFamily()
{
    static const juce::String family ("Montserrat");
    return family;
}

const juce::String& jostFamily()
{
    static const juce::String family ("Jost");
    return family;
}

//==============================================================================
juce::Font makeRegularFont (float height)
{
    preloadTypefaces();
    return kirva::fontcompat::withFallbackEnabled (
        kirva::fontcompat::fontWithTypeface (getMontserratMediumTypeface(), height), false);
}

juce::Font makeRegularFontWithFallback (float height)
{
    return kirva::fontcompat::withFallbackEnabled (makeRegularFont (height), true);
}

juce::Font makeBoldFont (float height)
{
    preloadTypefaces();
    return kirva::fontcompat::withFallbackEnabled (
        kirva::fontcompat::fontWithTypeface (getMontserratBoldTypeface(), height), false);
}

juce::Font makeJostFont (float height)
{
    preloadTypefaces();
    return kirva::fontcompat::withFallbackEnabled (
        kirva::fontcompat::fontWithTypeface (getJostBlackTypeface(), height), false);
}

juce::Font defaultLabelFont()
{
    static const juce::Font font = makeRegularFont (16.0f);
    return font;
}

//==============================================================================
juce::Typeface::Ptr typefaceForFont (const juce::Font& font)
{
    preloadTypefaces();

    const auto family = font.getTypefaceName().toLowerCase();

    if (family.contains ("montserrat"))
    {
        if (family.contains ("light"))
            return getMontserratLightTypeface();

        return font.isBold() ? getMontserratBoldTypeface() : getMontserratMediumTypeface();
    }

    if (family.contains ("jost"))
        return getJostBlackTypeface();

    return getMontserratMediumTypeface();
}

EmbeddedFontData embeddedFontDataFor (const juce::Typeface* typeface)
{
    if (typeface == nullptr)
        return {};

    if (typeface == getMontserratMediumTypeface().get())
        return { BinaryData::MontserratMedium_ttf, (size_t) BinaryData::MontserratMedium_ttfSize };

    if (typeface == getMontserratBoldTypeface().get())
        return { BinaryData::MontserratBold_ttf, (size_t) BinaryData::MontserratBold_ttfSize };

    if (typeface == getMontserratLightTypeface().get())
        return { BinaryData::MontserratLight_ttf, (size_t) BinaryData::MontserratLight_ttfSize };

    if (typeface == getJostBlackTypeface().get())
        return { BinaryData::JostBlack_ttf, (size_t) BinaryData::JostBlack_ttfSize };

    return {};
}
