/*
 * Draws one line of text with per-character face fallback. The text is split into runs by the face
 * that draws each character, each run is laid out with its own font one after another on a shared
 * baseline, and the row is cut to the area's width and placed in it. Finished lines are kept in a
 * map keyed by font, text, area, justification and ellipsis flag, so a repaint of the same line
 * reuses its glyphs. Text the font's own face draws whole is handed to the framework's drawText
 * instead.
 */
#include "ui/kit/text/FallbackTextPainter.h"

#if KIRVA_KIT_FONT_FALLBACK
 #include "ui/kit/text/FallbackFaceFinder.h"
 #include "ui/kit/text/Fonts.h"

 #include <map>
 #include <tuple>
 #include <vector>
#endif

namespace kirva
{
#if KIRVA_KIT_FONT_FALLBACK
namespace
{
    /** A stretch of text drawn with one face: a system face, or the font's own when null. */
    struct Run
    {
        FontFileTypeface::Ptr face;
        juce::String text;
    };

    // Neighbouring characters that resolve to the same face share a run, so each run becomes one
    // addLineOfText call below.
    std::vector<Run> splitIntoRuns (const juce::String& text, const FontFileTypeface& ownFace)
    {
        auto& finder = *FallbackFaceFinder::getInstance();
        std::vector<Run> runs;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            FontFileTypeface::Ptr face;

            // A character the own face has always gets a null face, ending any fallback run before
            // it.
            if (! ownFace.hasCharacter (c))
            {
                // Stay with the face of the run so far when it has the character too, so that
                // punctuation inside a Japanese name comes from the same face as its letters.
                if (! runs.empty() && runs.back().face != nullptr && runs.back().face->hasCharacter (c))
                    face = runs.back().face;
                else
                    face = finder.findFaceFor (c);    // null: no face has it, the own face's box
            }

            // Faces are compared by pointer, so runs of the same face instance merge and a change
            // of face always starts a new run.
            if (runs.empty() || runs.back().face != face)
                runs.push_back ({ face, {} });

            runs.back().text += juce::String::charToString (c);
        }

        return runs;
    }

    /** The system face at the font's size: the same em as the own face, so the scripts match. */
    juce::Font fallbackFont (const juce::Font& font, const FontFileTypeface& ownFace, const FontFileTypeface::Ptr& face)
    {
        // Scales the height so both faces share one em size. For example, height 20, own face 0.8
        // em per height and system face 0.9 gives 20 * 0.8 / 0.9, about 17.8.
        const auto height = font.getHeight() * ownFace.getEmPerHeight() / face->getEmPerHeight();

        return juce::Font (juce::Typeface::Ptr (face.get()))
                   .withHeight (height)
                   .withHorizontalScale (font.getHorizontalScale())
                   .withExtraKerningFactor (font.getExtraKerningFactor());
    }

    /** Cuts the line where it passes maxWidth, ending it with three dots as the framework does. */
    void curtail (juce::GlyphArrangement& line, const juce::Font& font, float maxWidth, int numCharacters, bool useEllipsis)
    {
        int firstOver = -1;

        for (int i = 0; i < line.getNumGlyphs(); ++i)
        {
            // The extra pixel keeps a glyph that overshoots the width by rounding alone.
            if (line.getGlyph (i).getRight() > maxWidth + 1.0f)
            {
                firstOver = i;
                break;
            }
        }

        if (firstOver < 0)
            return;

        line.removeRangeOfGlyphs (firstOver, -1);

        // No dots when they are off, when the text has three characters or fewer, or when fewer
        // than three glyphs fit.
        if (! useEllipsis || numCharacters <= 3 || firstOver < 3)
            return;

        juce::Array<int> dotGlyphs;
        juce::Array<float> dotOffsets;
        font.getGlyphPositions ("..", dotGlyphs, dotOffsets);

        if (dotGlyphs.isEmpty())
            return;

        // The offset after the first dot of ".." is one dot's advance.
        const auto dotWidth = dotOffsets[1];
        auto x = 0.0f;

        // Drops glyphs from the end until three dots fit from the left edge of the last one
        // dropped. With maxWidth 100 and dotWidth 4, x must reach 88 or less.
        while (line.getNumGlyphs() > 0)
        {
            const auto last = line.getNumGlyphs() - 1;
            x = line.getGlyph (last).getLeft();
            line.removeRangeOfGlyphs (last, 1);

            if (x + dotWidth * 3.0f <= maxWidth)
                break;
        }

        // A dot that ends past maxWidth is still added, but no dot follows it.
        for (int i = 0; i < 3; ++i)
        {
            line.addGlyph (juce::PositionedGlyph (font, '.', dotGlyphs.getFirst(), x, 0.0f, dotWidth, false));
            x += dotWidth;

            if (x > maxWidth)
                break;
        }
    }

    /** Moves the line into the area; the baseline is where the own font alone would put it. */
    void place (juce::GlyphArrangement& line, const juce::Font& font, juce::Rectangle<float> area, juce::Justification justification)
    {
        // Trailing whitespace counts toward the width only for left or right alignment.
        const auto bounds = line.getBoundingBox (0, -1, ! justification.testFlags (juce::Justification::horizontallyJustified
                                                                                    | juce::Justification::horizontallyCentred));
        auto dx = area.getX();

        if (justification.testFlags (juce::Justification::horizontallyCentred))
            dx += (area.getWidth() - bounds.getWidth()) * 0.5f - bounds.getX();
        else if (justification.testFlags (juce::Justification::right))
            dx += area.getWidth() - bounds.getRight();
        else
            dx -= bounds.getX();

        // Centres the font's height, not the glyphs' bounds. Area y 10, height 30, font height 20
        // and ascent 16 give a baseline at 10 + 5 + 16 = 31.
        auto baseline = area.getY() + (area.getHeight() - font.getHeight()) * 0.5f + font.getAscent();

        if (justification.testFlags (juce::Justification::top))
            baseline = area.getY() + font.getAscent();
        else if (justification.testFlags (juce::Justification::bottom))
            baseline = area.getBottom() - font.getDescent();

        // Glyphs were laid out on baseline 0, so moving them by the baseline value sets them on
        // it.
        line.moveRangeOfGlyphs (0, -1, dx, baseline);
    }

    //==============================================================================
    struct LineKey
    {
        const juce::Typeface* typeface;
        float height, horizontalScale, extraKerning;
        int styleFlags;
        juce::String text;
        // The area's bounds; height_ is the area's height, distinct from the font height above.
        int x, y, width, height_;
        int justification;
        bool useEllipsis;

        auto tie() const
        {
            return std::tie (typeface, height, horizontalScale, extraKerning, styleFlags, text,
                             x, y, width, height_, justification, useEllipsis);
        }

        // Lexicographic order over every field; float fields are compared exactly, so any change
        // of size makes a new entry.
        bool operator< (const LineKey& other) const     { return tie() < other.tie(); }
    };

    struct Line
    {
        juce::Font font;                    // keeps the typefaces of the key alive
        // True means the caller draws the text with the framework's drawText and glyphs stays
        // empty.
        bool drawnByOwnFace = true;
        juce::GlyphArrangement glyphs;
    };

    Line layOut (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                 juce::Justification justification, bool useEllipsis)
    {
        Line line { font, true, {} };
        const auto typeface = font.getTypefacePtr();

        if (typeface == nullptr)
            return line;

        const auto ownFace = FallbackFaceFinder::getInstance()->coverageOf (*typeface);

        if (ownFace == nullptr)
            return line;

        const auto runs = splitIntoRuns (text, *ownFace);

        // A single run with no system face means no character needed another face, so the
        // framework's layout is used.
        if (runs.size() == 1 && runs.front().face == nullptr)
            return line;

        line.drawnByOwnFace = false;
        auto x = 0.0f;

        for (const auto& run : runs)
        {
            const auto runFont = run.face != nullptr ? fallbackFont (font, *ownFace, run.face) : font;
            const auto before = line.glyphs.getNumGlyphs();
            line.glyphs.addLineOfText (runFont, run.text, x, 0.0f);

            // Each run starts where the last glyph so far ends; a run that added no glyphs leaves
            // x as it was.
            if (line.glyphs.getNumGlyphs() > before)
                x = line.glyphs.getGlyph (line.glyphs.getNumGlyphs() - 1).getRight();
        }

        // Curtailing and ellipsis work on the own font, measured against the area width from x 0.
        curtail (line.glyphs, font, (float) area.getWidth(), text.length(), useEllipsis);
        place (line.glyphs, font, area.toFloat(), justification);
        return line;
    }

    /** Laid-out lines by font, text and area; emptied when it grows past a few screens' worth,
        and freed with the framework (as the faces its lines draw with are). */
    struct LaidOutLines  : private juce::DeletedAtShutdown
    {
        // Clearing the instance lets the next getInstance make a fresh map after shutdown.
        ~LaidOutLines() override     { clearSingletonInstance(); }

        std::map<LineKey, Line> lines;

        JUCE_DECLARE_SINGLETON_SINGLETHREADED (LaidOutLines, false)
    };

    JUCE_IMPLEMENT_SINGLETON (LaidOutLines)

    const Line& lineFor (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, bool useEllipsis)
    {
        auto& lines = LaidOutLines::getInstance()->lines;
        constexpr size_t maxLines = 256;

        LineKey key { font.getTypefacePtr().get(), font.getHeight(), font.getHorizontalScale(), font.getExtraKerningFactor(),
                      font.getStyleFlags(), text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                      justification.getFlags(), useEllipsis };

        const auto found = lines.find (key);

        if (found != lines.end())
            return found->second;

        // When full, the whole map is emptied rather than one entry, so it never holds more than
        // 256 lines.
        if (lines.size() >= maxLines)
            lines.clear();

        // The reference stays valid until the map is next cleared, which only a later miss can do.
        return lines.emplace (std::move (key), layOut (font, text, area, justification, useEllipsis)).first->second;
    }
}
#endif

//==============================================================================
void FallbackTextPainter::drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                                    juce::Justification justification, bool useEllipsesIfTooBig)
{
   #if KIRVA_KIT_FONT_FALLBACK
    JUCE_ASSERT_MESSAGE_THREAD

    if (text.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    // Fonts without glyph fallback go straight to the framework, missing-glyph boxes included.
    if (! drawsMissingGlyphsWithFallback (g.getCurrentFont()))
    {
        g.drawText (text, area, justification, useEllipsesIfTooBig);
        return;
    }

    const auto& line = lineFor (g.getCurrentFont(), text, area, justification, useEllipsesIfTooBig);

    if (! line.drawnByOwnFace)
    {
        line.glyphs.draw (g);
        return;
    }
   #endif

    // Reached when fallback is compiled out or when the own face draws the whole line.
    g.drawText (text, area, justification, useEllipsesIfTooBig);
}
} // namespace kirva
