#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ui/kit/text/FallbackFaceFinder.h"
#include "ui/kit/text/Fonts.h"

namespace kirva::test
{
inline juce::String utf8 (const char* text)       { return juce::String (juce::CharPointer_UTF8 (text)); }

#if KIRVA_KIT_FONT_FALLBACK
/** Montserrat Medium's own face, opened for character lookups. */
inline FontFileTypeface::Ptr embeddedMediumFace()
{
    const auto bytes = embeddedFontDataFor (getMontserratMediumTypeface().get());
    return FontFileTypeface::fromMemory (bytes.data, bytes.size);
}
#endif

/** A name a user may give a preset, in a script the embedded face has no glyphs for. */
struct NameInAnotherScript
{
    const char* name;
    const char* script;
    const char* package;        // the Debian package whose faces draw it
};

inline constexpr NameInAnotherScript namesInOtherScripts[] {
    { u8"Ελληνικά",               "Greek",    "fonts-noto-core" },
    { u8"日本語のプリセット",       "Japanese", "fonts-noto-cjk" },
    { u8"Mixed Ünïcödé 한국어",    "Korean",   "fonts-noto-cjk" },
    { u8"中文预设",                "Chinese",  "fonts-noto-cjk" },
    { u8"שלום",                   "Hebrew",   "fonts-noto-core" },
    { u8"مرحبا",                  "Arabic",   "fonts-noto-core" },
    { u8"สวัสดี",                  "Thai",     "fonts-noto-core" },
};

/**
    Why the glyph-fallback tests cannot run here: each script of the given names for which no
    face that fontconfig lists has all the characters the embedded face lacks, with the package
    that brings one. Empty when every script has its face (and where the framework draws the
    fallback itself).
*/
template <typename Names>
juce::String scriptsWithoutAnInstalledFace (const Names& names)
{
    juce::StringArray missing;

   #if KIRVA_KIT_FONT_FALLBACK
    FallbackFaceFinder finder;
    const auto embedded = embeddedMediumFace();

    for (const auto& entry : names)
    {
        for (auto c : utf8 (entry.name))
        {
            if ((embedded == nullptr || ! embedded->hasCharacter (c)) && finder.findFaceFor (c) == nullptr)
            {
                missing.addIfNotAlreadyThere (juce::String (entry.script) + " (U+" + juce::String::toHexString ((int) c).toUpperCase()
                                              + ": install " + entry.package + ")");
                break;
            }
        }
    }
   #else
    juce::ignoreUnused (names);
   #endif

    return missing.isEmpty() ? juce::String() : "fontconfig lists no face for " + missing.joinIntoString ("; ");
}

inline juce::String scriptsWithoutAnInstalledFace()     { return scriptsWithoutAnInstalledFace (namesInOtherScripts); }
} // namespace kirva::test
