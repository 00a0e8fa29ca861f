#pragma once

#include "ui/kit/text/FontCompat.h"

namespace kirva
{
//==============================================================================
/**
    Draws one line of text as juce::Graphics::drawText does, for a font with glyph fallback
    (makeRegularFontWithFallback): characters the font's face lacks are drawn with an installed
    face that has them instead of as missing-glyph boxes. Text of any other font (the plain
    makers') is drawn by the framework's drawText alone, boxes included.

    JUCE 8 does this itself for such a font, and so does the framework's drawText there. On JUCE 7
    (Linux) the text is split into runs of the embedded face and of the system faces that
    FallbackFaceFinder found, each fallback run scaled to the same em size and set on the
    embedded face's baseline. Text the embedded face draws entirely goes through the framework's
    own drawText, so it looks exactly as it does with the plain font. Laid-out lines are kept, so
    a repaint neither looks up faces nor lays out again.

    Message thread only.
*/
class FallbackTextPainter
{
public:
    /** Draws the text in the graphics context's current font and colour, in one line. */
    static void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                          juce::Justification justification, bool useEllipsesIfTooBig);

    FallbackTextPainter() = delete;
};
} // namespace kirva
