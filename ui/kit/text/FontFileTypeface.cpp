#include "ui/kit/text/FontFileTypeface.h"

#if KIRVA_KIT_FONT_FALLBACK

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace kirva
{
/**
    The FreeType library the faces are opened with: made with the first face and freed with the
    last one, whichever cache (the finder, a laid-out line, the framework's glyph cache) lets go
    of it last.
*/
class FontFileTypeface::Library
{
public:
    ~Library()      { FT_Done_FreeType (library); }

    /** The library of the faces open now, or a new one; null when FreeType cannot start. */
    static std::shared_ptr<Library> shared()
    {
        static std::weak_ptr<Library> current;

        if (auto existing = current.lock())
            return existing;

        FT_Library made = nullptr;

        if (FT_Init_FreeType (&made) != 0 || made == nullptr)
            return {};

        std::shared_ptr<Library> library (new Library (made));
        current = library;
        return library;
    }

    FT_Library get() const noexcept     { return library; }

private:
    explicit Library (FT_Library made) : library (made) {}

    FT_Library library = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Library)
};

namespace
{
    /** Opened faces that cannot be used (no outlines, no height) are closed again. */
    FT_Face usableOrNull (FT_Error error, FT_Face face)
    {
        if (error != 0 || face == nullptr)
            return nullptr;

        if ((face->face_flags & FT_FACE_FLAG_SCALABLE) == 0 || face->ascender - face->descender <= 0)
        {
            FT_Done_Face (face);
            return nullptr;
        }

        if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0)
        {
            FT_Done_Face (face);
            return nullptr;
        }

        return face;
    }

    /** Turns a FreeType outline into a path, scaled and with y pointing down. */
    struct OutlineToPath
    {
        juce::Path& path;
        float scale;
        bool open = false;

        juce::Point<float> point (const FT_Vector* v) const
        {
            return { scale * (float) v->x, -scale * (float) v->y };
        }

        static OutlineToPath& of (void* user)       { return *static_cast<OutlineToPath*> (user); }

        static int moveTo (const FT_Vector* to, void* user)
        {
            auto& self = of (user);

            if (self.open)
                self.path.closeSubPath();

            self.path.startNewSubPath (self.point (to));
            self.open = true;
            return 0;
        }

        static int lineTo (const FT_Vector* to, void* user)
        {
            of (user).path.lineTo (of (user).point (to));
            return 0;
        }

        static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
        {
            of (user).path.quadraticTo (of (user).point (control), of (user).point (to));
            return 0;
        }

        static int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
        {
            auto& self = of (user);
            self.path.cubicTo (self.point (control1), self.point (control2), self.point (to));
            return 0;
        }
    };
}

//==============================================================================
FontFileTypeface::Ptr FontFileTypeface::fromFile (const juce::File& file, int faceIndex)
{
    if (! file.existsAsFile() || faceIndex < 0)
        return {};

    auto library = Library::shared();

    if (library == nullptr)
        return {};

    FT_Face opened = nullptr;
    const auto error = FT_New_Face (library->get(), file.getFullPathName().toRawUTF8(), (FT_Long) faceIndex, &opened);

    if (auto* face = usableOrNull (error, opened))
        return new FontFileTypeface (std::move (library), face, file.getFileName() + " #" + juce::String (faceIndex));

    return {};
}

FontFileTypeface::Ptr FontFileTypeface::fromMemory (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    auto library = Library::shared();

    if (library == nullptr)
        return {};

    FT_Face opened = nullptr;
    const auto error = FT_New_Memory_Face (library->get(), static_cast<const FT_Byte*> (data), (FT_Long) numBytes, 0, &opened);

    if (auto* face = usableOrNull (error, opened))
        return new FontFileTypeface (std::move (library), face, "in memory");

    return {};
}

FontFileTypeface::FontFileTypeface (std::shared_ptr<Library> openedWith, FT_FaceRec_* openedFace, const juce::String& source)
    : library (std::move (openedWith)), face (openedFace)
{
    const auto height = (float) (face->ascender - face->descender);
    emPerHeight = (float) face->units_per_EM / height;

    // The framework's glyph cache knows a glyph by its font's family name, style and height, not
    // by its typeface: a face named like an embedded one (a system copy of Montserrat, say) would
    // be handed the embedded face's cached glyphs. The prefix and the source keep every face's
    // name apart from the embedded ones and from each other.
    const juce::String family (juce::CharPointer_UTF8 (face->family_name != nullptr ? face->family_name : ""));

    setCharacteristics (familyPrefix + family + " (" + source + ")",
                        juce::String (juce::CharPointer_UTF8 (face->style_name != nullptr ? face->style_name : "")),
                        (float) face->ascender / height,
                        L' ');
}

FontFileTypeface::~FontFileTypeface()
{
    FT_Done_Face (face);
}

bool FontFileTypeface::hasCharacter (juce::juce_wchar character) const noexcept
{
    return FT_Get_Char_Index (face, (FT_ULong) character) != 0;
}

bool FontFileTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) character);

    if (glyphIndex == 0)
        return false;

    if (FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
         || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    const auto scale = 1.0f / (float) (face->ascender - face->descender);
    juce::Path shape;
    OutlineToPath converter { shape, scale };

    FT_Outline_Funcs funcs {};
    funcs.move_to = OutlineToPath::moveTo;
    funcs.line_to = OutlineToPath::lineTo;
    funcs.conic_to = OutlineToPath::conicTo;
    funcs.cubic_to = OutlineToPath::cubicTo;

    if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &converter) != 0)
        return false;

    if (converter.open)
        shape.closeSubPath();

    addGlyph (character, shape, scale * (float) face->glyph->metrics.horiAdvance);
    return true;
}
} // namespace kirva

#endif
