#include "SlotCanonicalText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kirva
{
namespace
{
    void setText (CanonicalText& text, const char* characters) noexcept
    {
        text.length = (int) std::strlen (characters);
        std::memcpy (text.characters, characters, (size_t) text.length);
    }

    void setWholeNumber (CanonicalText& text, int number) noexcept
    {
        auto* first = text.characters;
        const auto result = std::to_chars (first, first + sizeof (text.characters), number);
        text.length = (int) (result.ptr - first);
    }

    /** The text of a non-finite value, as the standard library's fixed formatting writes it. */
    bool setNonFinite (CanonicalText& text, float value) noexcept
    {
        if (std::isnan (value))
            setText (text, std::signbit (value) ? "-nan" : "nan");
        else if (std::isinf (value))
            setText (text, value < 0.0f ? "-inf" : "inf");
        else
            return false;

        return true;
    }
}

bool CanonicalText::operator== (const CanonicalText& other) const noexcept
{
    return length == other.length && std::memcmp (characters, other.characters, (size_t) length) == 0;
}

CanonicalText makeCanonicalText (CanonicalForm form, float value) noexcept
{
    CanonicalText text;

    switch (form)
    {
        case CanonicalForm::highPassText:
            // As hpfValueToText: "OFF" below 10 Hz (and for NaN), else the whole hertz.
            if (! isHpfEnabled (value))
                setText (text, "OFF");
            else
                setWholeNumber (text, juce::roundToInt (juce::jmin (value, 20000.0f)));
            break;

        case CanonicalForm::lowPassText:
            // As lpfValueToText: "OFF" above 20000 Hz (and for NaN), else the whole hertz.
            if (std::isnan (value) || ! isLpfEnabled (value))
                setText (text, "OFF");
            else
                setWholeNumber (text, juce::roundToInt (juce::jmax (value, 0.0f)));
            break;

        case CanonicalForm::wholeNumber:
            if (! setNonFinite (text, value))
                setWholeNumber (text, juce::roundToInt (value));
            break;

        case CanonicalForm::twoDecimals:
        default:
            // Correctly rounded from the exact binary value, as the C library's "%.2f" and
            // juce::String (value, 2) write it.
            if (! setNonFinite (text, value))
            {
                auto* first = text.characters;
                const auto result = std::to_chars (first, first + sizeof (text.characters), value, std::chars_format::fixed, 2);
                text.length = result.ec == std::errc() ? (int) (result.ptr - first) : 0;
            }
            break;
    }

    return text;
}
} // namespace kirva
