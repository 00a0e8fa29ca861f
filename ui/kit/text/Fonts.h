#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    The four embedded typefaces and the font makers every widget, dialog and the editor use.

    Each typeface is made on first use from the font bytes compiled into the module and kept for
    the rest of the process (a failed one stays null): the VST3 module stays loaded once a host
    has loaded it, so every later load of it uses the same four. Call these on the message thread.

    Every font the makers give draws the characters its face lacks (Greek, CJK, Hebrew, Arabic,
    Thai and so on) with an installed face that has them, wherever the kit or the framework
    draws, measures or edits its text: a user's preset name shows in any script. On JUCE 8 the
    fonts carry the framework's fallback switch; JUCE 7 has none, and there the typefaces do it
    themselves (FallbackTypeface). Text the embedded faces draw looks as with the faces alone.
*/

/** Montserrat Medium, the default face. Null when it could not be made. */
juce::Typeface::Ptr getMontserratMediumTypeface();
juce::Typeface::Ptr getMontserratBoldTypeface();
juce::Typeface::Ptr getMontserratLightTypeface();
juce::Typeface::Ptr getJostBlackTypeface();

/** Makes sure all four typefaces exist (Medium, Light, Bold, Jost Black). */
void preloadTypefaces();

/** "Montserrat" and "Jost". */
const juce::String& montserratFamily();
const juce::String& jostFamily();

//==============================================================================
/** Montserrat Medium of the given height (the default sans-serif font if it is missing). */
juce::Font makeRegularFont (float height);

/** The same font as makeRegularFont: every maker's font draws missing glyphs with an installed face. */
juce::Font makeRegularFontWithFallback (float height);

/** Montserrat Bold of the given height. */
juce::Font makeBoldFont (float height);

/** Jost Black of the given height. */
juce::Font makeJostFont (float height);

/** The editor's label font: makeRegularFont of height 16, made on first use. */
juce::Font defaultLabelFont();

//==============================================================================
/**
    The embedded typeface for a font, chosen by its family name: a name with "montserrat" gets
    Light when it also says "light", else Bold for a bold font and Medium otherwise; a name with
    "jost" gets Jost Black; anything else gets Montserrat Medium.
*/
juce::Typeface::Ptr typefaceForFont (const juce::Font& font);

/** The font-file bytes compiled into the module behind an embedded typeface. */
struct EmbeddedFontData
{
    const void* data = nullptr;
    size_t size = 0;
};

/** The bytes one of the four embedded typefaces was made from; empty for any other typeface. */
EmbeddedFontData embeddedFontDataFor (const juce::Typeface* typeface);
