#pragma once

#include "ui/kit/text/FontFileTypeface.h"

#if KIRVA_KIT_FONT_FALLBACK

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kirva
{
//==============================================================================
/**
    Finds the system faces that draw the characters an embedded face lacks, through fontconfig,
    and keeps what it found while it lives.

    On first need it asks fontconfig once for the installed faces in the order of the system's
    sans-serif preference (medium weight first), keeping the scalable, non-colour ones with the
    characters each covers. A character is then given the first of those faces that has it; the
    answer is kept per block of 128 code points, so each character is resolved once and painting
    never asks again. Deleting the finder releases fontconfig's character sets and its faces; a
    face is closed once nothing else draws with it.

    Not thread-safe: the kit's typefaces share one finder a run of the framework, which
    FallbackFaces makes, deletes and guards. Never called from the audio thread.
*/
class FallbackFaceFinder
{
public:
    FallbackFaceFinder();
    ~FallbackFaceFinder();

    /**
        The embedded face of font bytes that stay in memory for the rest of the process, opened
        for character lookups; null when FreeType cannot read them.
    */
    FontFileTypeface::Ptr coverageOf (const void* fontData, size_t numBytes);

    /** A system face that has the character, or null when no installed face has it. */
    FontFileTypeface::Ptr findFaceFor (juce::juce_wchar character);

    /**
        Where the face that findFaceFor gives for the character stands in the list of faces
        found so far (a face keeps its place while the finder lives); -1 when none has it.
    */
    int indexOfFaceFor (juce::juce_wchar character);

    /** The face at a place of that list; null for a place not taken. */
    FontFileTypeface* faceAt (int index) const noexcept;

    /** How many times fontconfig has been asked for the installed faces (once at most). */
    int getNumFontconfigQueries() const noexcept     { return numQueries; }

private:
    struct Candidate;
    static constexpr int blockSize = 128;

    /** Per character of a block: 0 not resolved yet, 1 no face, n + 2 the face at faces[n]. */
    using Block = std::array<std::uint16_t, (size_t) blockSize>;

    void listCandidates();
    FontFileTypeface::Ptr resolve (juce::juce_wchar character);
    std::uint16_t slotOf (const FontFileTypeface::Ptr& face);

    std::map<const void*, FontFileTypeface::Ptr> embeddedFaces;
    std::vector<Candidate> candidates;
    std::vector<FontFileTypeface::Ptr> faces;
    std::map<juce::juce_wchar, Block> blocks;
    bool listed = false;
    int numQueries = 0;

    JUCE_DECLARE_NON_COPYABLE (FallbackFaceFinder)
};
} // namespace kirva

#endif
