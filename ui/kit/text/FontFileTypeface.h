#pragma once

#include "ui/kit/text/FontCompat.h"

#if KIRVA_KIT_FONT_FALLBACK

#include <memory>

struct FT_FaceRec_;

namespace kirva
{
//==============================================================================
/**
    A typeface read through FreeType from one face of a font file (or of font bytes in memory),
    drawing only the characters that face really has.

    The framework's own FreeType typeface draws the face's missing-glyph box for a character the
    face lacks, and it can only open the first face of a font collection; this one reports such
    a character as missing (hasCharacter) and opens any face of a collection, as fontconfig names
    them. Glyph outlines are loaded on first use, unhinted, scaled like the framework's so that
    the font height is the face's ascent plus descent. No kerning pairs.

    Its family name is the face's own behind familyPrefix, followed by where it was read from, so
    that the framework's glyph cache never mixes its glyphs with an embedded face's. A face is
    closed when the last reference to it goes, and the FreeType library with the last face.

    Used for the system faces that draw what an embedded face lacks, and, made from the embedded
    font bytes, to ask whether an embedded face has a character. Not thread-safe: FallbackFaces'
    lock guards every use, opening and closing included.
*/
class FontFileTypeface : public juce::CustomTypeface
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FontFileTypeface>;

    /** What every such face's family name begins with; no embedded face's name does. */
    static constexpr const char* familyPrefix = "Fallback: ";

    /** Opens the face at faceIndex of a font file; null when FreeType cannot read it. */
    static Ptr fromFile (const juce::File& file, int faceIndex);

    /** Opens the first face of font bytes that must outlive the typeface; null when unreadable. */
    static Ptr fromMemory (const void* data, size_t numBytes);

    ~FontFileTypeface() override;

    /** Whether the face maps the character to a glyph of its own (not the missing-glyph box). */
    bool hasCharacter (juce::juce_wchar character) const noexcept;

    /** The part of the font height that one em takes (units per em / (ascent + descent)). */
    float getEmPerHeight() const noexcept       { return emPerHeight; }

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    class Library;

    FontFileTypeface (std::shared_ptr<Library> library, FT_FaceRec_* face, const juce::String& source);

    std::shared_ptr<Library> library;       // outlives the face: members go after the destructor's body
    FT_FaceRec_* face = nullptr;
    float emPerHeight = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (FontFileTypeface)
};
} // namespace kirva

#endif
