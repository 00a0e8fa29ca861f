#pragma once

#include "ui/kit/text/FontCompat.h"

#if KIRVA_KIT_FONT_FALLBACK

#include "ui/kit/text/FallbackFaces.h"

namespace kirva
{
//==============================================================================
/**
    An embedded typeface that draws the characters its face lacks (Greek, CJK, Hebrew, Arabic,
    Thai and so on) with an installed face that has them, so that every text the kit draws,
    measures or edits shows a user's characters, through the framework's own layout and drawing,
    its text editor included.

    Characters the embedded face has are measured and drawn by the framework's own typeface for
    the font bytes, untouched: text of them looks exactly as with that typeface alone. Any other
    character is given the installed face that FallbackFaceFinder finds for it, at the same em
    size and on the same baseline as the embedded face; a character no installed face has stays
    the embedded face's missing-glyph box. Next to a character of an installed face, a character
    that face has too comes from it (punctuation inside a Japanese name matches its letters).

    Glyph numbers say which face a glyph comes from: below 2^21 the embedded face's own (its
    character), above it an installed face's glyph with the face's place in the finder's list
    in the high bits. They are valid while the finder lives; the framework's glyph cache is
    cleared when it shuts down, as the finder is.

    The typeface keeps no installed face itself: the finder owns them and closes them when the
    framework shuts down. Any thread may measure or draw while the framework runs: every use of
    the glyphs, the finder and its faces, the framework's typeface of the font bytes included,
    holds FallbackFaces' lock.
*/
class FallbackTypeface  : public juce::Typeface
{
public:
    /**
        The typeface for font bytes that stay in memory for the rest of the process; null when
        the framework cannot read them. Its family is the face's own; its style is the face's
        followed by " with fallback", so that the framework never mixes its laid-out text or
        glyph images with those of its own typeface for the same bytes.
    */
    static juce::Typeface::Ptr create (const void* fontData, size_t numBytes);

    ~FallbackTypeface() override;

    //==============================================================================
    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

private:
    FallbackTypeface (juce::Typeface::Ptr embeddedTypeface, const void* fontData, size_t numBytes);

    struct InstalledGlyph;

    InstalledGlyph installedGlyphOf (int glyphNumber, const FallbackFaces::Lock&);

    juce::Typeface::Ptr embedded;       // the framework's typeface of the bytes: the face's own glyphs
    const void* fontData;
    size_t numBytes;

    JUCE_DECLARE_NON_COPYABLE (FallbackTypeface)
};
} // namespace kirva

#endif
