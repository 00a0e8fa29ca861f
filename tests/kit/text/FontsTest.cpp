#include <gtest/gtest.h>
#include <BinaryData.h>

#include "ui/kit/text/Fonts.h"
#include "JuceCompat.h"
#include "ui/kit/lookandfeel/TarvGlobalLNF.h"
#include "ui/kit/lookandfeel/TransparentCalloutLookAndFeel.h"

TEST (Fonts, EmbeddedTypefacesLoadOnceAndStay)
{
    const auto medium = getMontserratMediumTypeface();
    ASSERT_NE (medium, nullptr);
    ASSERT_NE (getMontserratBoldTypeface(), nullptr);
    ASSERT_NE (getMontserratLightTypeface(), nullptr);
    ASSERT_NE (getJostBlackTypeface(), nullptr);

    EXPECT_EQ (getMontserratMediumTypeface().get(), medium.get());
    EXPECT_TRUE (medium->getName().containsIgnoreCase ("montserrat"));
    EXPECT_TRUE (getJostBlackTypeface()->getName().containsIgnoreCase ("jost"));
}

TEST (Fonts, MakersCarryTheirTypefaceAndHeight)
{
    const auto regular = makeRegularFont (15.0f);
    EXPECT_EQ (regular.getTypefacePtr().get(), getMontserratMediumTypeface().get());
    EXPECT_FLOAT_EQ (regular.getHeight(), 15.0f);

    const auto bold = makeBoldFont (12.0f);
    EXPECT_EQ (bold.getTypefacePtr().get(), getMontserratBoldTypeface().get());
    EXPECT_TRUE (bold.isBold());

    EXPECT_EQ (makeJostFont (18.0f).getTypefacePtr().get(), getJostBlackTypeface().get());
    EXPECT_EQ (makeRegularFontWithFallback (10.0f).getTypefacePtr().get(), getMontserratMediumTypeface().get());
    EXPECT_FLOAT_EQ (defaultLabelFont().getHeight(), 16.0f);

    // The embedded face draws: a string has a real width.
    EXPECT_GT (kirva::test::stringWidth (regular, "KIRVA"), 20.0f);
}

TEST (Fonts, OnlyTheFallbackMakerLooksUpOtherFontsForMissingGlyphs)
{
    const auto medium = getMontserratMediumTypeface();
    const auto bytes = embeddedFontDataFor (medium.get());
    EXPECT_EQ (bytes.data, static_cast<const void*> (BinaryData::MontserratMedium_ttf));
    EXPECT_EQ (bytes.size, (size_t) BinaryData::MontserratMedium_ttfSize);
    EXPECT_EQ (embeddedFontDataFor (getJostBlackTypeface().get()).data, static_cast<const void*> (BinaryData::JostBlack_ttf));
    EXPECT_EQ (embeddedFontDataFor (kirva::test::defaultFont (12.0f).getTypefacePtr().get()).data, nullptr);
    EXPECT_EQ (embeddedFontDataFor (nullptr).size, 0u);

   #if JUCE_MAJOR_VERSION >= 8
    EXPECT_TRUE (makeRegularFontWithFallback (17.0f).getFallbackEnabled());
    EXPECT_FALSE (makeRegularFont (17.0f).getFallbackEnabled());
    EXPECT_FALSE (makeBoldFont (17.0f).getFallbackEnabled());
    EXPECT_FALSE (makeJostFont (17.0f).getFallbackEnabled());
   #endif
}

TEST (Fonts, TypefaceRuleByFamilyName)
{
    struct Case { const char* family; int style; juce::Typeface::Ptr expected; };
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
    EXPECT_EQ (lnf.getTypefaceForFont (kirva::test::fontNamed ("Jost", 14.0f, juce::Font::plain)).get(), getJostBlackTypeface().get());
}

TEST (Fonts, SharedCalloutLookAndFeelIsSharedWhileHeld)
{
    auto first = getSharedTransparentCalloutLookAndFeel();
    auto second = getSharedTransparentCalloutLookAndFeel();
    EXPECT_EQ (first.get(), second.get());

    std::weak_ptr<TransparentCalloutLookAndFeel> watch = first;
    first.reset();
    second.reset();
    EXPECT_TRUE (watch.expired());

    auto third = getSharedTransparentCalloutLookAndFeel();
    ASSERT_NE (third, nullptr);
}
