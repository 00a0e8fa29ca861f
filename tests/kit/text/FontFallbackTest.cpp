#include <gtest/gtest.h>

#include "ui/kit/text/Fonts.h"
#include "JuceCompat.h"
#include "kit/KitTestHelpers.h"
#include "kit/text/NamesInOtherScripts.h"
#include "kit/text/RowTextImages.h"

using namespace kirva::test;

namespace
{
    /** The text drawn by the framework's own drawText in the kit's row font. */
    juce::Image withFallback (const juce::String& text, juce::Rectangle<int> area, juce::Justification justification,
                              int width = 240, int height = 28)
    {
        return renderText (width, height, makeRegularFont (rowFontHeight), [&] (juce::Graphics& g)
        {
            g.drawText (text, area, justification, true);
        });
    }

    juce::Image withPlainFont (const juce::String& text, juce::Rectangle<int> area, juce::Justification justification,
                               int width = 240, int height = 28)
    {
        return plainText (text, area, justification, width, height);
    }
}

//==============================================================================
TEST (FontFallback, TextTheEmbeddedFaceDrawsIsLaidOutAndDrawnExactlyAsWithoutFallback)
{
    struct Case { const char* text; juce::Rectangle<int> area; juce::Justification justification; };
    const Case cases[] {
        { "       Crunchy Drum Rooms", { 10, 0, 200, 28 }, juce::Justification::centredLeft },
        { "  Classic Pedal Saturation", { 26, 0, 180, 28 }, juce::Justification::centredLeft },
        { "       A name far too long for the row it is shown in", { 10, 0, 200, 28 }, juce::Justification::centredLeft },
        { "Save Preset", { 10, 0, 200, 28 }, juce::Justification::centredLeft },
        { u8"Ünïcödé Çrème brûlée ß", { 0, 3, 240, 20 }, juce::Justification::centred },
        { "Delete Current Preset", { 0, 0, 230, 28 }, juce::Justification::bottomRight },
    };

    for (const auto& c : cases)
    {
        const auto text = utf8 (c.text);
        const auto plain = withPlainFont (text, c.area, c.justification);
        EXPECT_GT (inkedPixels (plain), 50) << c.text;
        EXPECT_TRUE (samePixels (withFallback (text, c.area, c.justification), plain)) << c.text;

        // The same glyphs at the same places.
        juce::GlyphArrangement kit, alone;
        kit.addLineOfText (makeRegularFont (rowFontHeight), text, 0.0f, 0.0f);
        alone.addLineOfText (withoutFallback (makeRegularFont (rowFontHeight)), text, 0.0f, 0.0f);
        ASSERT_EQ (kit.getNumGlyphs(), alone.getNumGlyphs()) << c.text;

        for (int i = 0; i < kit.getNumGlyphs(); ++i)
        {
            EXPECT_EQ (kit.getGlyph (i).getCharacter(), alone.getGlyph (i).getCharacter()) << c.text << " #" << i;
            EXPECT_TRUE (exactlyEqual (kit.getGlyph (i).getLeft(), alone.getGlyph (i).getLeft())) << c.text << " #" << i;
            EXPECT_TRUE (exactlyEqual (kit.getGlyph (i).getRight(), alone.getGlyph (i).getRight())) << c.text << " #" << i;
        }
    }
}

TEST (FontFallback, NoCharacterOfANameInAnotherScriptIsDrawnAsAMissingGlyphBox)
{
    if (const auto missing = scriptsWithoutAnInstalledFace(); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    // U+E000 is a private-use character no embedded face has: its drawing is the box.
    const juce::Rectangle<int> cell { 4, 0, 40, 36 };
    const auto box = withPlainFont (juce::String::charToString ((juce::juce_wchar) 0xe000), cell,
                                    juce::Justification::centredLeft, 48, 36);
    ASSERT_GT (inkedPixels (box), 20);

    int charactersTheFaceLacks = 0;

    for (const auto& [name, script, package] : namesInOtherScripts)
    {
        juce::ignoreUnused (script, package);

        for (auto c : utf8 (name))
        {
            if (juce::CharacterFunctions::isWhitespace (c))
                continue;

            const auto character = juce::String::charToString (c);

            // Only the characters the embedded face alone draws as the box need the fallback.
            if (! samePixels (withPlainFont (character, cell, juce::Justification::centredLeft, 48, 36), box))
                continue;

            ++charactersTheFaceLacks;
            const auto drawn = withFallback (character, cell, juce::Justification::centredLeft, 48, 36);
            EXPECT_FALSE (samePixels (drawn, box)) << name << ": U+" << juce::String::toHexString ((int) c);
            EXPECT_GT (inkedPixels (drawn), 3) << name << ": U+" << juce::String::toHexString ((int) c);
        }

        // The whole row differs from its rendering with boxes.
        const auto row = "       " + utf8 (name);
        EXPECT_FALSE (samePixels (withFallback (row, { 10, 0, 220, 28 }, juce::Justification::centredLeft),
                                  withPlainFont (row, { 10, 0, 220, 28 }, juce::Justification::centredLeft))) << name;
    }

    // All letters of the CJK, Hebrew, Arabic and Thai names, the Hangul of the mixed one and the
    // Greek ones but λ (which the embedded face has).
    EXPECT_EQ (charactersTheFaceLacks, 37);
}

TEST (FontFallback, FallbackGlyphsShareTheBaselineAndSizeOfTheEmbeddedFace)
{
    if (const auto missing = scriptsWithoutAnInstalledFace(); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    // "日本" between Latin letters: the row stays one line of the same height, and the
    // Japanese glyphs are about as tall as the Latin capitals (the same em), not tiny or huge.
    const juce::Rectangle<int> area { 0, 0, 240, 28 };
    const auto latin = withPlainFont ("HH", area, juce::Justification::centredLeft);
    const auto mixed = withFallback (utf8 (u8"HH日本HH"), area, juce::Justification::centredLeft);

    const auto inkRows = [] (const juce::Image& image, int fromX, int toX)
    {
        juce::Range<int> rows;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = fromX; x < toX; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                    rows = rows.isEmpty() ? juce::Range<int> (y, y + 1) : rows.getUnionWith (juce::Range<int> (y, y + 1));

        return rows;
    };

    const auto latinRows = inkRows (latin, 0, 40);
    const auto leftOfMixed = inkRows (mixed, 0, 20);
    ASSERT_FALSE (latinRows.isEmpty());

    // The Latin letters before the Japanese stand exactly where they stand alone. JUCE 8 centres
    // the line on the faces of all its glyphs, the fallback face's taller line among them: there
    // the whole line may move by a row.
   #if JUCE_MAJOR_VERSION >= 8
    EXPECT_EQ (leftOfMixed.getLength(), latinRows.getLength());
    EXPECT_NEAR (leftOfMixed.getStart(), latinRows.getStart(), 1);
   #else
    EXPECT_EQ (leftOfMixed, latinRows);
   #endif

    // The Japanese letters start past the Latin "HH" and rise about as high as the capitals.
    const auto hhWidth = juce::roundToInt (kirva::test::stringWidth (makeRegularFont (rowFontHeight), "HH"));
    const auto japanese = inkRows (mixed, hhWidth + 1, hhWidth + 30);
    ASSERT_FALSE (japanese.isEmpty());
    EXPECT_NEAR (japanese.getEnd(), latinRows.getEnd(), 3);
    EXPECT_NEAR (japanese.getLength(), latinRows.getLength(), 4);
}

TEST (FontFallback, ANameOfAnyCharactersAtAllIsDrawnInOnePass)
{
    // Preset names come from files anyone can share: control characters, private-use and
    // unassigned code points, characters from every plane, far more than a row can show.
    juce::String text ("\t\x01 Bass ");

    for (juce::juce_wchar c = 0x80; c <= 0x10ffff; c += 251)
        if (c < 0xd800 || c > 0xdfff)
            text += juce::String::charToString (c);

    const auto drawn = withFallback (text, { 10, 0, 380, 28 }, juce::Justification::centredLeft, 400, 28);
    EXPECT_GT (inkedPixels (drawn), 50);

    // Cut with three dots inside the row: nothing is drawn past its right edge.
    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 392; x < drawn.getWidth(); ++x)
            EXPECT_EQ (drawn.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}
