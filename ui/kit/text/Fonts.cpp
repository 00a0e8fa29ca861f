#include "ui/kit/text/Fonts.h"
#include "ui/kit/text/FontCompat.h"

#include "BinaryData.h"

#if KIRVA_KIT_FONT_FALLBACK
 #include <map>
#endif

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
namespace
{
   #if KIRVA_KIT_FONT_FALLBACK
    /** Plain embedded typefaces and their fallback twins, made on first use and kept like them. */
    std::map<const juce::Typeface*, juce::Typeface::Ptr>& fallbackTwins()
    {
        static auto* twins = new std::map<const juce::Typeface*, juce::Typeface::Ptr>();
        return *twins;
    }

    /**
        JUCE 7 fonts carry no fallback switch. A font with fallback is given the twin of its
        typeface instead: a second typeface made from the same font bytes, drawing the same glyphs
        under the same name, by which drawsMissingGlyphsWithFallback tells the two fonts apart.
    */
    juce::Typeface::Ptr fallbackTwinOf (const juce::Typeface::Ptr& plain)
    {
        if (plain == nullptr)
            return {};

        auto& twin = fallbackTwins()[plain.get()];

        if (twin == nullptr)
        {
            const auto bytes = embeddedFontDataFor (plain.get());
            twin = kirva::fontcompat::createTypefaceFromMemory (bytes.data, bytes.size);
        }

        return twin;
    }

    const juce::Typeface* plainTypefaceOf (const juce::Typeface* typeface)
    {
        for (const auto& [plain, twin] : fallbackTwins())
            if (twin.get() == typeface)
                return plain;

        return typeface;
    }
   #endif

    juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, bool withFallback)
    {
        preloadTypefaces();

       #if KIRVA_KIT_FONT_FALLBACK
        return kirva::fontcompat::fontWithTypeface (withFallback ? fallbackTwinOf (typeface) : typeface, height);
       #else
        return kirva::fontcompat::withFallbackEnabled (kirva::fontcompat::fontWithTypeface (typeface, height), withFallback);
       #endif
    }
}

juce::Font makeRegularFont (float height)
{
    return makeFont (getMontserratMediumTypeface(), height, false);
}

juce::Font makeRegularFontWithFallback (float height)
{
    return makeFont (getMontserratMediumTypeface(), height, true);
}

juce::Font makeBoldFont (float height)
{
    return makeFont (getMontserratBoldTypeface(), height, false);
}

juce::Font makeJostFont (float height)
{
    return makeFont (getJostBlackTypeface(), height, false);
}

bool drawsMissingGlyphsWithFallback (const juce::Font& font)
{
   #if JUCE_MAJOR_VERSION >= 8
    return font.getFallbackEnabled();
   #elif KIRVA_KIT_FONT_FALLBACK
    const auto typeface = font.getTypefacePtr();
    return typeface != nullptr && plainTypefaceOf (typeface.get()) != typeface.get();
   #else
    juce::ignoreUnused (font);
    return false;
   #endif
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

   #if KIRVA_KIT_FONT_FALLBACK
    typeface = plainTypefaceOf (typeface);
   #endif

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
