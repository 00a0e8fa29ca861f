#include "ui/kit/text/FallbackFaceFinder.h"

#if KIRVA_KIT_FONT_FALLBACK

#include <fontconfig/fontconfig.h>

#if defined (__SANITIZE_ADDRESS__)
 #define KIRVA_LEAK_CHECKED 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (leak_sanitizer)
  #define KIRVA_LEAK_CHECKED 1
 #endif
#endif

#if KIRVA_LEAK_CHECKED
 #include <sanitizer/lsan_interface.h>
#endif

namespace kirva
{
/** An installed face fontconfig listed, with the characters it covers; opened on first use. */
struct FallbackFaceFinder::Candidate
{
    juce::File file;
    int faceIndex = 0;
    FcCharSet* characters = nullptr;      // a reference of our own, released with the finder
    FontFileTypeface::Ptr face;
    bool failedToOpen = false;
};

FallbackFaceFinder::FallbackFaceFinder() = default;

FallbackFaceFinder::~FallbackFaceFinder()
{
    for (auto& candidate : candidates)
        FcCharSetDestroy (candidate.characters);
}

//==============================================================================
FontFileTypeface::Ptr FallbackFaceFinder::coverageOf (const void* fontData, size_t numBytes)
{
    const auto found = embeddedFaces.find (fontData);

    if (found != embeddedFaces.end())
        return found->second;

    // Only bytes that outlive the finder are given here (the module's embedded fonts), so their
    // address never comes back for other bytes while it exists.
    auto opened = FontFileTypeface::fromMemory (fontData, numBytes);
    embeddedFaces.emplace (fontData, opened);
    return opened;
}

FontFileTypeface::Ptr FallbackFaceFinder::findFaceFor (juce::juce_wchar character)
{
    const auto index = indexOfFaceFor (character);
    return index >= 0 ? faces[(size_t) index] : FontFileTypeface::Ptr();
}

int FallbackFaceFinder::indexOfFaceFor (juce::juce_wchar character)
{
    if (character <= 0 || character > 0x10ffff)
        return -1;

    auto& block = blocks[character / blockSize];
    auto& slot = block[(size_t) (character % blockSize)];

    if (slot == 0)
    {
        const auto face = resolve (character);
        slot = face != nullptr ? slotOf (face) : (std::uint16_t) 1;
    }

    return (int) slot - 2;
}

FontFileTypeface* FallbackFaceFinder::faceAt (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) faces.size()) ? faces[(size_t) index].get() : nullptr;
}

//==============================================================================
void FallbackFaceFinder::listCandidates()
{
    listed = true;

    {
       #if KIRVA_LEAK_CHECKED
        // fontconfig 2.14 loses a few hundred bytes, once per process, reading the standard
        // configuration's rule that rejects bitmap fonts; that loss is not ours to report.
        const __lsan::ScopedDisabler fontconfigsOwnLoss;
       #endif

        // The configuration is the process's own, shared with whatever else in it uses
        // fontconfig: the first finder has it made, every later one uses it again, and none
        // tears it down.
        if (FcInit() == FcFalse)
            return;
    }

    ++numQueries;

    auto* pattern = FcPatternCreate();

    if (pattern == nullptr)
        return;

    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
    FcPatternAddInteger (pattern, FC_WEIGHT, FC_WEIGHT_MEDIUM);
    FcPatternAddInteger (pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);

    FcResult result = FcResultNoMatch;
    auto* sorted = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy (pattern);

    if (sorted == nullptr)
        return;

    for (int i = 0; i < sorted->nfont; ++i)
    {
        const auto* font = sorted->fonts[i];
        FcBool scalable = FcFalse, colour = FcFalse;
        FcChar8* file = nullptr;
        int faceIndex = 0;
        FcCharSet* characters = nullptr;

        if (FcPatternGetBool (font, FC_SCALABLE, 0, &scalable) != FcResultMatch || scalable == FcFalse)
            continue;

        // Colour faces (emoji bitmaps) have no outlines to draw.
        if (FcPatternGetBool (font, FC_COLOR, 0, &colour) == FcResultMatch && colour != FcFalse)
            continue;

        if (FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch
             || FcPatternGetCharSet (font, FC_CHARSET, 0, &characters) != FcResultMatch)
            continue;

        FcPatternGetInteger (font, FC_INDEX, 0, &faceIndex);

        Candidate candidate;
        candidate.file = juce::File (juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (file))));
        candidate.faceIndex = faceIndex;
        candidate.characters = FcCharSetCopy (characters);
        candidates.push_back (std::move (candidate));
    }

    FcFontSetDestroy (sorted);
}

FontFileTypeface::Ptr FallbackFaceFinder::resolve (juce::juce_wchar character)
{
    if (! listed)
        listCandidates();

    for (auto& candidate : candidates)
    {
        if (candidate.failedToOpen || FcCharSetHasChar (candidate.characters, (FcChar32) character) == FcFalse)
            continue;

        if (candidate.face == nullptr)
        {
            candidate.face = FontFileTypeface::fromFile (candidate.file, candidate.faceIndex);
            candidate.failedToOpen = (candidate.face == nullptr);
        }

        if (candidate.face != nullptr && candidate.face->hasCharacter (character))
            return candidate.face;
    }

    return {};
}

std::uint16_t FallbackFaceFinder::slotOf (const FontFileTypeface::Ptr& face)
{
    for (size_t i = 0; i < faces.size(); ++i)
        if (faces[i] == face)
            return (std::uint16_t) (i + 2);

    faces.push_back (face);
    return (std::uint16_t) (faces.size() + 1);
}
} // namespace kirva

#endif
