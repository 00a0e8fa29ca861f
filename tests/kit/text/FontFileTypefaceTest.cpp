#include <gtest/gtest.h>
#include <BinaryData.h>

#include "ui/kit/text/FontFileTypeface.h"
#include "ui/kit/text/Fonts.h"
#include "UniqueTemporaryFolder.h"

#if KIRVA_KIT_FONT_FALLBACK

using kirva::FontFileTypeface;

TEST (FontFileTypeface, AnInstalledCopyOfAnEmbeddedFaceNeverSharesItsGlyphCacheEntries)
{
    // A system copy of an embedded family, as fontconfig could list it as a fallback face.
    const auto folder = kirva::test::createUniqueTemporaryFolder ("kirva-font-copy-");
    const auto copyFile = folder.getChildFile ("Montserrat-Medium.ttf");
    ASSERT_TRUE (copyFile.replaceWithData (BinaryData::MontserratMedium_ttf, (size_t) BinaryData::MontserratMedium_ttfSize));

    const auto copy = FontFileTypeface::fromFile (copyFile, 0);
    const auto inMemory = FontFileTypeface::fromMemory (BinaryData::MontserratMedium_ttf, (size_t) BinaryData::MontserratMedium_ttfSize);
    ASSERT_NE (copy, nullptr);
    ASSERT_NE (inMemory, nullptr);
    EXPECT_TRUE (copy->getName().contains ("Montserrat")) << copy->getName();

    // The framework's glyph cache finds a glyph by glyph number and font, and two fonts are equal
    // when their family names, styles and heights are: a face named like an embedded one, at the
    // same height, would be handed the embedded face's cached glyphs (and the other way round).
    for (const auto& embedded : { getMontserratMediumTypeface(), getMontserratBoldTypeface(),
                                  getMontserratLightTypeface(), getJostBlackTypeface() })
    {
        ASSERT_NE (embedded, nullptr);

        for (const auto& face : { copy, inMemory })
        {
            EXPECT_NE (face->getName(), embedded->getName());
            EXPECT_NE (juce::Font (juce::Typeface::Ptr (face.get())).withHeight (17.0f),
                       juce::Font (embedded).withHeight (17.0f)) << face->getName() << " / " << embedded->getName();
        }
    }

    EXPECT_NE (juce::Font (juce::Typeface::Ptr (copy.get())).withHeight (17.0f), makeRegularFont (17.0f));
    EXPECT_NE (juce::Font (juce::Typeface::Ptr (copy.get())).withHeight (17.0f), makeRegularFontWithFallback (17.0f));

    // Two files of the same face are kept apart too.
    EXPECT_NE (copy->getName(), inMemory->getName());

    folder.deleteRecursively();
}

#endif
