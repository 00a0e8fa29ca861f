#include <gtest/gtest.h>

#include "ui/kit/text/FallbackFaceFinder.h"
#include "ui/kit/text/Fonts.h"
#include "kit/text/NamesInOtherScripts.h"

#if KIRVA_KIT_FONT_FALLBACK

using kirva::FallbackFaceFinder;
using kirva::FontFileTypeface;

using namespace kirva::test;

TEST (FallbackFaceFinder, EveryCharacterOfTheNamesHasAGlyphInTheEmbeddedFaceOrAnInstalledOne)
{
    if (const auto missing = scriptsWithoutAnInstalledFace(); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    FallbackFaceFinder finder;
    const auto montserrat = embeddedMediumFace();
    ASSERT_NE (montserrat, nullptr);

    // The embedded face has Latin with accents and a few Greek letters used as symbols (λ, μ, Ω),
    // and none of the other scripts.
    for (auto c : utf8 (u8"Mixed Ünïcödé λ"))
        EXPECT_TRUE (montserrat->hasCharacter (c)) << (int) c;

    for (auto c : utf8 (u8"Εη日本語한국어שمส"))
        EXPECT_FALSE (montserrat->hasCharacter (c)) << (int) c;

    for (const auto& [name, script, package] : namesInOtherScripts)
    {
        juce::ignoreUnused (script, package);

        for (auto c : utf8 (name))
        {
            if (montserrat->hasCharacter (c))
                continue;

            const auto face = finder.findFaceFor (c);
            ASSERT_NE (face, nullptr) << name << ": U+" << juce::String::toHexString ((int) c);
            EXPECT_TRUE (face->hasCharacter (c));

            // Never named like an embedded face: the framework's glyph cache tells fonts apart
            // by name, not by typeface.
            EXPECT_TRUE (face->getName().startsWith (FontFileTypeface::familyPrefix)) << face->getName();

            // The face draws a real outline for it.
            juce::Path outline;
            EXPECT_TRUE (face->getOutlineForGlyph ((int) c, outline));
            EXPECT_FALSE (outline.isEmpty()) << name << ": U+" << juce::String::toHexString ((int) c);
        }
    }

    // Bytes that are no font have no coverage to ask.
    static const char notAFont[] = "KIRVA";
    EXPECT_EQ (finder.coverageOf (notAFont, sizeof (notAFont)), nullptr);
}

TEST (FallbackFaceFinder, AsksFontconfigOnceAndKeepsEachAnswer)
{
    const NameInAnotherScript scripts[] { { u8"日ぁ가", "Japanese and Korean", "fonts-noto-cjk" } };

    if (const auto missing = scriptsWithoutAnInstalledFace (scripts); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    FallbackFaceFinder finder;

    const auto first = finder.findFaceFor (0x65e5);      // 日
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (finder.findFaceFor (0x65e5), first);

    // Under CTest fontconfig reads the tests' own configuration, which ranks this face first
    // among the CJK ones: the finder asks that configuration, not the machine's.
    if (juce::SystemStats::getEnvironmentVariable ("FONTCONFIG_FILE", {}).endsWith ("tests/fonts/fonts.conf"))
    {
        EXPECT_TRUE (first->getName().contains ("Noto Sans CJK JP (NotoSansCJK-Regular.ttc #0)")) << first->getName();
    }

    for (juce::juce_wchar c = 0x3041; c < 0x3097; ++c)   // all of Hiragana
        EXPECT_NE (finder.findFaceFor (c), nullptr) << (int) c;

    for (juce::juce_wchar c = 0xac00; c < 0xac00 + 300; ++c)   // Hangul syllables
        EXPECT_NE (finder.findFaceFor (c), nullptr) << (int) c;

    EXPECT_EQ (finder.getNumFontconfigQueries(), 1);

    // Characters no face has: an unassigned code point, the last private-use one, out of range.
    EXPECT_EQ (finder.findFaceFor (0x0378), nullptr);
    EXPECT_EQ (finder.findFaceFor (0x10fffd), nullptr);
    EXPECT_EQ (finder.findFaceFor (0x110000), nullptr);
    EXPECT_EQ (finder.findFaceFor (0), nullptr);
    EXPECT_EQ (finder.getNumFontconfigQueries(), 1);
}

#endif
