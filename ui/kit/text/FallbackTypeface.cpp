#include "ui/kit/text/FallbackTypeface.h"

#if KIRVA_KIT_FONT_FALLBACK

#include "ui/kit/text/FallbackFaces.h"

#include <limits>
#include <vector>

namespace kirva
{
namespace
{
    /**
        The framework keeps laid-out text and glyph images by a font's family, style and size,
        not by its typeface: this typeface's style names it apart from the framework's own
        typeface of the same bytes, whose glyphs differ for the characters the face lacks. The
        style keeps its words, so a bold face still reads as bold.
    */
    const juce::String styleSuffix (" with fallback");

    /** Glyph numbers of the embedded face are its characters, all below this. */
    constexpr int installedFaceShift = 21;
    constexpr int glyphMask = (1 << installedFaceShift) - 1;

    /** How many installed faces the high bits of a glyph number can name. */
    constexpr int maximumInstalledFaces = (std::numeric_limits<int>::max() >> installedFaceShift) - 1;

    /** A stretch of text drawn with one face: the finder's face at `face`, or the embedded one at -1. */
    struct Run
    {
        int face = -1;
        juce::String text;
    };

    /**
        The text cut where the face that draws it changes. A character the embedded face lacks
        goes to the face of the run before it when that face has it too (punctuation inside a
        Japanese name matches its letters), else to the face the finder gives for it; one that
        no installed face has stays with the embedded face, which draws its missing-glyph box.
    */
    std::vector<Run> splitIntoRuns (const juce::String& text, const FontFileTypeface& embeddedFace, FallbackFaceFinder& finder)
    {
        std::vector<Run> runs;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            auto face = -1;

            if (! embeddedFace.hasCharacter (c))
            {
                const auto* current = runs.empty() ? nullptr : finder.faceAt (runs.back().face);
                face = current != nullptr && current->hasCharacter (c) ? runs.back().face : finder.indexOfFaceFor (c);

                if (face >= maximumInstalledFaces)
                    face = -1;
            }

            if (runs.empty() || runs.back().face != face)
                runs.push_back ({ face, {} });

            runs.back().text += juce::String::charToString (c);
        }

        return runs;
    }

    /** The factor that sets an installed face's glyphs at the embedded face's em size. */
    float emScaleOf (const FontFileTypeface& embeddedFace, const FontFileTypeface& installedFace)
    {
        return embeddedFace.getEmPerHeight() / installedFace.getEmPerHeight();
    }
}

//==============================================================================
juce::Typeface::Ptr FallbackTypeface::create (const void* fontData, size_t numBytes)
{
    auto embedded = fontcompat::createTypefaceFromMemory (fontData, numBytes);

    if (embedded == nullptr)
        return {};

    return new FallbackTypeface (std::move (embedded), fontData, numBytes);
}

FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr embeddedTypeface, const void* data, size_t size)
    : juce::Typeface (embeddedTypeface->getName(), embeddedTypeface->getStyle() + styleSuffix),
      embedded (std::move (embeddedTypeface)), fontData (data), numBytes (size)
{
}

FallbackTypeface::~FallbackTypeface() = default;

float FallbackTypeface::getAscent() const                  { return embedded->getAscent(); }
float FallbackTypeface::getDescent() const                 { return embedded->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const    { return embedded->getHeightToPointsFactor(); }
bool FallbackTypeface::isHinted() const                    { return embedded->isHinted(); }

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> xOffsets;
    getGlyphPositions (text, glyphs, xOffsets);
    return xOffsets.isEmpty() ? 0.0f : xOffsets.getLast();
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    const FallbackFaces::Lock lock;
    auto* finder = FallbackFaces::finder (lock);
    const auto embeddedFace = finder != nullptr ? finder->coverageOf (fontData, numBytes) : FontFileTypeface::Ptr();

    const auto drawnByEmbeddedFace = [&]
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (! embeddedFace->hasCharacter (p.getAndAdvance()))
                return false;

        return true;
    };

    if (embeddedFace == nullptr || drawnByEmbeddedFace())
    {
        embedded->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    xOffsets.add (0.0f);
    auto x = 0.0f;

    for (const auto& run : splitIntoRuns (text, *embeddedFace, *finder))
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        auto* installedFace = finder->faceAt (run.face);
        auto scale = 1.0f;

        if (installedFace != nullptr)
        {
            installedFace->getGlyphPositions (run.text, runGlyphs, runOffsets);
            scale = emScaleOf (*embeddedFace, *installedFace);
        }
        else
        {
            embedded->getGlyphPositions (run.text, runGlyphs, runOffsets);
        }

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (installedFace != nullptr ? ((run.face + 1) << installedFaceShift) | (runGlyphs[i] & glyphMask)
                                                 : runGlyphs[i]);
            xOffsets.add (x + runOffsets[i + 1] * scale);
        }

        if (! runOffsets.isEmpty())
            x += runOffsets.getLast() * scale;
    }
}

/** An installed face's glyph behind a glyph number of this typeface, and the scale it is drawn at. */
struct FallbackTypeface::InstalledGlyph
{
    FontFileTypeface::Ptr face;     // null for a glyph of the embedded face, or one of a face now gone
    int glyph = 0;
    float scale = 1.0f;
};

FallbackTypeface::InstalledGlyph FallbackTypeface::installedGlyphOf (int glyphNumber, const FallbackFaces::Lock& lock)
{
    const auto index = (glyphNumber >> installedFaceShift) - 1;
    auto* finder = index >= 0 ? FallbackFaces::finder (lock) : nullptr;

    if (finder == nullptr)
        return {};

    FontFileTypeface::Ptr face (finder->faceAt (index));
    const auto embeddedFace = finder->coverageOf (fontData, numBytes);

    if (face == nullptr || embeddedFace == nullptr)
        return {};

    return { face, glyphNumber & glyphMask, emScaleOf (*embeddedFace, *face) };
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const FallbackFaces::Lock lock;

    if (glyphNumber <= glyphMask)
        return embedded->getOutlineForGlyph (glyphNumber, path);

    const auto installed = installedGlyphOf (glyphNumber, lock);

    if (installed.face == nullptr || ! installed.face->getOutlineForGlyph (installed.glyph, path))
        return false;

    path.applyTransform (juce::AffineTransform::scale (installed.scale));
    return true;
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    const FallbackFaces::Lock lock;

    if (glyphNumber <= glyphMask)
        return embedded->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

    const auto installed = installedGlyphOf (glyphNumber, lock);

    if (installed.face == nullptr)
        return nullptr;

    return installed.face->getEdgeTableForGlyph (installed.glyph,
                                                 juce::AffineTransform::scale (installed.scale).followedBy (transform),
                                                 fontHeight * installed.scale);
}
} // namespace kirva

#endif
