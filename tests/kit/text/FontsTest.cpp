/*
 * Checks the kit's font helpers against the embedded BinaryData faces. Each getter hands out one
 * typeface per face, and the font makers carry that typeface and the asked height.
 * embeddedFontDataFor maps a typeface back to its embedded bytes, and that includes fonts with
 * fallback. Every maker draws characters its face lacks with an installed face. typefaceForFont
 * picks an embedded face by family name and style, and the transparent callout look and feel is
 * shared only while someone holds it.
 */
#include <gtest/gtest.h>
#include <BinaryData.h>

#include "ui/kit/text/Fonts.h"
#include "JuceCompat.h"
#include "kit/KitTestHelpers.h"
#include "kit/text/NamesInOtherScripts.h"
#include "kit/text/RowTextImages.h"
#include "ui/kit/lookandfeel/TarvGlobalLNF.h"
#include "ui/kit/lookandfeel/TransparentCalloutLookAndFeel.h"

using namespace kirva::test;

TEST (Fonts, EmbeddedTypefacesLoadOnceAndStay)
{
    const auto medium = getMontserratMediumTypeface();
    ASSERT_NE (medium, nullptr);
    ASSERT_NE (getMontserratBoldTypeface(), nullptr);
    ASSERT_NE (getMontserratLightTypeface(), nullptr);
    ASSERT_NE (getJostBlackTypeface(), nullptr);

    // The same pointer on a second call shows the typeface is made once and handed out again,
    // which the pointer comparisons in the later tests rely on.
    EXPECT_EQ (getMontserratMediumTypeface().get(), medium.get());
    EXPECT_TRUE (medium->getName().containsIgnoreCase ("montserrat"));
    EXPECT_TRUE (getJostBlackTypeface()->getName().containsIgnoreCase ("jost"));
}

TEST (Fonts, MakersCarryTheirTypefaceAndHeight)
{
    const auto regular = makeRegularFont (15.0f);
    // Typefaces are compared by pointer, not by name, so a different face with a similar name
    // cannot pass.
    EXPECT_EQ (regular.getTypefacePtr().get(), getMontserratMediumTypeface().get());
    EXPECT_FLOAT_EQ (regular.getHeight(), 15.0f);

    const auto bold = makeBoldFont (12.0f);
    EXPECT_EQ (bold.getTypefacePtr().get(), getMontserratBoldTypeface().get());
    EXPECT_TRUE (bold.isBold());

    EXPECT_EQ (makeJostFont (18.0f).getTypefacePtr().get(), getJostBlackTypeface().get());
    EXPECT_FLOAT_EQ (makeRegularFontWithFallback (10.0f).getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (defaultLabelFont().getHeight(), 16.0f);

    // The embedded face draws: a string has a real width.
    EXPECT_GT (kirva::test::stringWidth (regular, "KIRVA"), 20.0f);
}

TEST (Fonts, EmbeddedBytesAreKnownByTheirTypeface)
{
    const auto medium = getMontserratMediumTypeface();
    const auto bytes = embeddedFontDataFor (medium.get());
    EXPECT_EQ (bytes.data, static_cast<const void*> (BinaryData::MontserratMedium_ttf));
    EXPECT_EQ (bytes.size, (size_t) BinaryData::MontserratMedium_ttfSize);
    EXPECT_EQ (embeddedFontDataFor (getJostBlackTypeface().get()).data, static_cast<const void*> (BinaryData::JostBlack_ttf));
    // A font with fallback still maps to the Montserrat Medium bytes. A framework default font
    // maps to null data, and a null typeface to size zero.
    EXPECT_EQ (embeddedFontDataFor (makeRegularFontWithFallback (17.0f).getTypefacePtr().get()).data,
               static_cast<const void*> (BinaryData::MontserratMedium_ttf));
    EXPECT_EQ (embeddedFontDataFor (kirva::test::defaultFont (12.0f).getTypefacePtr().get()).data, nullptr);
    EXPECT_EQ (embeddedFontDataFor (nullptr).size, 0u);
}

TEST (Fonts, EveryMakerDrawsMissingGlyphsWithInstalledFaces)
{
    // When some script has no installed face, the test is skipped and reports which scripts are
    // missing, instead of failing on that machine.
    if (const auto missing = scriptsWithoutAnInstalledFace(); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    // 日 is in none of the embedded faces: every font of the kit draws a real glyph for it, where
    // the embedded face alone draws its missing-glyph box (Montserrat's a drawn box, Jost's empty).
    const juce::Rectangle<int> area { 4, 0, 40, 36 };

    // boxHasInk tells whether the face's own missing-glyph box has ink. Jost's box draws nothing,
    // so for Jost the box must have at most 20 inked pixels.
    struct Maker { const char* name; juce::Font font; bool boxHasInk; };
    const Maker makers[] {
        { "makeRegularFont", makeRegularFont (rowFontHeight), true },
        { "makeBoldFont", makeBoldFont (rowFontHeight), true },
        { "makeJostFont", makeJostFont (rowFontHeight), false },
        { "defaultLabelFont", defaultLabelFont(), true },
        { "makeRegularFontWithFallback", makeRegularFontWithFallback (rowFontHeight), true },
    };

    for (const auto& maker : makers)
    {
        SCOPED_TRACE (maker.name);

        const auto draw = [&] (const juce::Font& font, const char* text)
        {
            return renderText (48, 36, font, [&] (juce::Graphics& g)
            {
                g.drawText (utf8 (text), area, juce::Justification::centredLeft, true);
            });
        };

        // Drawing with withoutFallback gives the reference: what the face alone draws for the
        // character.
        const auto box = draw (withoutFallback (maker.font), u8"日");
        EXPECT_EQ (inkedPixels (box) > 20, maker.boxHasInk);

        const auto drawn = draw (maker.font, u8"日");
        EXPECT_FALSE (samePixels (drawn, box));
        EXPECT_GT (inkedPixels (drawn), 20);

        // A character no installed face has either (private use) stays the face's own box.
        EXPECT_TRUE (samePixels (draw (maker.font, u8"\ue000"), draw (withoutFallback (maker.font), u8"\ue000")));
    }
}

TEST (Fonts, TypefaceRuleByFamilyName)
{
    struct Case { const char* family; int style; juce::Typeface::Ptr expected; };
    // The cases fix the order of the rules. "light" wins over bold, and "montserrat" wins over
    // "jost". The match ignores case, so "JOST" finds Jost. Any other family, "<Sans-Serif>"
    // included, gets Montserrat Medium.
    const std::vector<Case> cases {
        { "Montserrat Light", juce::Font::bold, getMontserratLightTypeface() },   // light before bold
        { "Montserrat", juce::Font::bold, getMontserratBoldTypeface() },
        { "Montserrat", juce::Font::plain, getMontserratMediumTypeface() },
        { "JOST", juce::Font::plain, getJostBlackTypeface() },
        { "Jost Montserrat", juce::Font::plain, getMontserratMediumTypeface() },  // montserrat wins
        { "DejaVu Sans", juce::Font::plain, getMontserratMediumTypeface() },
        { "<Sans-Serif>", juce::Font::plain, getMontserratMediumTypeface() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (typefaceForFont (kirva::test::fontNamed (c.family, 14.0f, c.style)).get(), c.expected.get()) << c.family;

    TarvGlobalLNF lnf;
    // The global look and feel gives the same answer as typefaceForFont for a Jost family.
    EXPECT_EQ (lnf.getTypefaceForFont (kirva::test::fontNamed ("Jost", 14.0f, juce::Font::plain)).get(), getJostBlackTypeface().get());
}

TEST (Fonts, SharedCalloutLookAndFeelIsSharedWhileHeld)
{
    auto first = getSharedTransparentCalloutLookAndFeel();
    auto second = getSharedTransparentCalloutLookAndFeel();
    EXPECT_EQ (first.get(), second.get());

    // The weak_ptr watches without holding. It expires once both shared pointers are reset, so
    // nothing else keeps the shared instance alive.
    std::weak_ptr<TransparentCalloutLookAndFeel> watch = first;
    first.reset();
    second.reset();
    EXPECT_TRUE (watch.expired());

    // A call after the instance is gone makes a new one rather than returning null.
    auto third = getSharedTransparentCalloutLookAndFeel();
    ASSERT_NE (third, nullptr);
}
