/*
 * Builds each of the four embedded typefaces once, from the font bytes compiled into the module,
 * and makes fonts from them. Each getter keeps its typeface in a heap holder that is never
 * deleted, so the typeface stays alive to the end of the process, through static destruction too.
 * The font makers go through makeFont, which creates all four typefaces first and turns glyph
 * fallback on. typefaceForFont maps a font back to a typeface by its family name, and
 * embeddedFontDataFor maps a typeface back to its bytes by pointer identity.
 */
#include "ui/kit/text/Fonts.h"
#include "ui/kit/text/FontCompat.h"

#include "BinaryData.h"

#if KIRVA_KIT_FONT_FALLBACK
 #include "ui/kit/text/FallbackTypeface.h"
#endif

namespace
{
    /**
        A typeface of embedded font bytes. Where the framework draws only the face's own glyphs
        (JUCE 7 on Linux), it also draws the characters the face lacks with an installed face that
        has them; JUCE 8 fonts do that themselves (see makeFont).
    */
    juce::Typeface::Ptr createEmbeddedTypeface (const void* data, int numBytes)
    {
       #if KIRVA_KIT_FONT_FALLBACK
        return kirva::FallbackTypeface::create (data, (size_t) numBytes);
       #else
        // Null when the data pointer is null or the size is zero, and also when the framework
        // cannot read the bytes.
        return kirva::fontcompat::createTypefaceFromMemory (data, (size_t) numBytes);
       #endif
    }
}

juce::Typeface::Ptr getMontserratMediumTypeface()
{
    // The function-local static is initialised once, even on concurrent first calls; a failed
    // typeface stays null and is never retried.
    static auto* holder = new juce::Typeface::Ptr (createEmbeddedTypeface (BinaryData::MontserratMedium_ttf, BinaryData::MontserratMedium_ttfSize));
    return *holder;
}

juce::Typeface::Ptr getMontserratBoldTypeface()
{
    static auto* holder = new juce::Typeface::Ptr (createEmbeddedTypeface (BinaryData::MontserratBold_ttf, BinaryData::MontserratBold_ttfSize));
    return *holder;
}

juce::Typeface::Ptr getMontserratLightTypeface()
{
    static auto* holder = new juce::Typeface::Ptr (createEmbeddedTypeface (BinaryData::MontserratLight_ttf, BinaryData::MontserratLight_ttfSize));
    return *holder;
}

juce::Typeface::Ptr getJostBlackTypeface()
{
    static auto* holder = new juce::Typeface::Ptr (createEmbeddedTypeface (BinaryData::JostBlack_ttf, BinaryData::JostBlack_ttfSize));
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
    /** Every font of the kit draws characters its face lacks with an installed face that has them. */
    juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
    {
        // The first font made, of any kind, creates all four typefaces, not only the one asked
        // for.
        preloadTypefaces();
        return kirva::fontcompat::withFallbackEnabled (kirva::fontcompat::fontWithTypeface (typeface, height), true);
    }
}

juce::Font makeRegularFont (float height)
{
    return makeFont (getMontserratMediumTypeface(), height);
}

juce::Font makeRegularFontWithFallback (float height)
{
    // Gives exactly makeRegularFont's font, since makeFont already turns fallback on for every
    // maker.
    return makeRegularFont (height);
}

juce::Font makeBoldFont (float height)
{
    return makeFont (getMontserratBoldTypeface(), height);
}

juce::Font makeJostFont (float height)
{
    return makeFont (getJostBlackTypeface(), height);
}

juce::Font defaultLabelFont()
{
    // Built once at height 16; each call returns a copy, so a caller's changes never reach the
    // shared font.
    static const juce::Font font = makeRegularFont (16.0f);
    return font;
}

//==============================================================================
juce::Typeface::Ptr typefaceForFont (const juce::Font& font)
{
    preloadTypefaces();

    // Lowercased so the match ignores case: "MONTSERRAT Light" and "montserrat light" both pick
    // Light.
    const auto family = font.getTypefaceName().toLowerCase();

    if (family.contains ("montserrat"))
    {
        if (family.contains ("light"))
            return getMontserratLightTypeface();

        // The name decides Light before boldness is checked, so a bold "Montserrat Light" font
        // still gets Light.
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

    // Matches by pointer only; if a getter's typeface is null, no non-null argument can equal it,
    // and its bytes are never returned.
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
