#include "UntrustedXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace kirva
{
namespace
{
    /** The scan works on the UTF-8 bytes: every character it looks for is ASCII, and the bytes of
        a multi-byte UTF-8 sequence are never ASCII, so no decision differs from a scan over the
        characters. Indexing a juce::String by character would cost a walk from its start each
        time, which made a scan of a large document (a 1 MiB slot state) take hours.
    */
    char asciiLowerCase (char c) noexcept
    {
        return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
    }

    /** Whether the text holds the ASCII prefix at index, ignoring the case of ASCII letters. */
    bool startsWithAt (const char* text, size_t length, size_t index, const char* prefix)
    {
        const auto prefixLength = std::strlen (prefix);

        if (index + prefixLength > length)
            return false;

        for (size_t k = 0; k < prefixLength; ++k)
            if (asciiLowerCase (text[index + k]) != asciiLowerCase (prefix[k]))
                return false;

        return true;
    }

    /** Whether a markup start ("<" and an ASCII word) occurs anywhere in the text, ignoring case.
        The framework's own case-blind search folds every character through the C library and
        took most of the time of reading a large document.
    */
    bool containsMarkup (const char* text, size_t length, const char* markup)
    {
        for (const auto* p = text; (p = static_cast<const char*> (std::memchr (p, '<', (size_t) (text + length - p)))) != nullptr; ++p)
            if (startsWithAt (text, length, (size_t) (p - text), markup))
                return true;

        return false;
    }

    bool isReferenceNameCharacter (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == '.' || c == ':';
    }

    /** The length of the reference that starts with the "&" at index, up to and including its
        ";", or 0 when it is none of "&name;", "&#digits;" (at most 12 digits) or "&#xhex;" (at
        most 8 digits) naming a character up to U+10FFFF.

        The framework's parser reads a reference to the next ";" wherever that is, and a numeric
        one over any character up to its digit limit: a malformed reference would carry it past
        a closing quote or into a comment, where this scan no longer sees what it parses.
    */
    size_t referenceLength (const char* text, size_t length, size_t index)
    {
        auto i = index + 1;

        if (i < length && text[i] == '#')
        {
            ++i;
            const bool hex = i < length && (text[i] == 'x' || text[i] == 'X');
            const size_t maximumDigits = hex ? 8 : 12;
            i += hex ? 1 : 0;

            juce::uint64 codePoint = 0;
            size_t digits = 0;

            for (; i < length && digits <= maximumDigits; ++i, ++digits)
            {
                const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i])
                                       : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);

                if (digit < 0)
                    break;

                codePoint = juce::jmin ((juce::uint64) 0x110000, codePoint * (hex ? 16u : 10u) + (juce::uint64) digit);
            }

            if (digits == 0 || digits > maximumDigits || codePoint > 0x10ffff || i >= length || text[i] != ';')
                return 0;

            return i + 1 - index;
        }

        while (i < length && isReferenceNameCharacter (text[i]))
            ++i;

        if (i == index + 1 || i >= length || text[i] != ';')
            return 0;

        return i + 1 - index;
    }

    /** Checks the raw text for every shape the framework's parser or the value-tree conversion
        cannot handle in time or safely, in one pass over it. Comments, CDATA sections,
        processing instructions and quoted attribute values are skipped, so nothing in them can
        lower a count.

        It also counts what costs the framework more than its size (see the header): attributes
        per element and per document, elements and CDATA sections (each a text node of its own),
        and references in attribute values with the length of each value that holds one.
    */
    bool shapeWithinBounds (const juce::String& document)
    {
        const auto* text = document.toRawUTF8();
        const auto length = std::strlen (text);
        int depth = 0, nodes = 0, attributes = 0, valueReferences = 0;
        size_t i = 0;
        bool unterminated = false, seenElement = false;

        auto skipPast = [&] (const char* terminator)
        {
            const auto terminatorLength = std::strlen (terminator);
            const auto* end = std::search (text + i, text + length, terminator, terminator + terminatorLength);
            unterminated = unterminated || end == text + length;
            i = end == text + length ? length : (size_t) (end - text) + terminatorLength;
        };

        while (i < length)
        {
            if (text[i] == '&')
            {
                const auto reference = referenceLength (text, length, i);

                if (reference == 0)
                    return false;

                i += reference;
                continue;
            }

            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            if (startsWithAt (text, length, i, "<!--"))          { skipPast ("-->"); continue; }
            if (startsWithAt (text, length, i, "<![CDATA["))
            {
                // Each section is a text node of its own.
                if (++nodes > maximumXmlNodes)
                    return false;

                skipPast ("]]>");
                continue;
            }

            if (startsWithAt (text, length, i, "<?"))     { skipPast ("?>"); continue; }

            if (startsWithAt (text, length, i, "</"))
            {
                depth = juce::jmax (0, depth - 1);
                skipPast (">");
                continue;
            }

            // An opening tag: walk to its end, skipping quoted attribute values.
            if (! seenElement)
            {
                // A processing instruction belongs before the root element only; inside one,
                // the framework's parser can loop without end. Its idea of where a tag or an
                // attribute ends need not be this scan's, so none may follow anywhere.
                constexpr const char* instructionStart = "<?";
                if (std::search (text + i, text + length, instructionStart, instructionStart + 2) != text + length)
                    return false;

                seenElement = true;
            }

            if (++nodes > maximumXmlNodes)
                return false;

            ++i;
            char quote = 0;
            size_t valueStart = 0;
            int elementAttributes = 0;
            bool selfClosing = false, closed = false, valueHasReference = false;

            while (i < length)
            {
                const auto c = text[i];

                if (quote != 0)
                {
                    // Well-formed XML writes "<" in a value as "&lt;"; a raw one means the
                    // quotes do not pair up as this scan assumes.
                    if (c == '<')
                        return false;

                    if (c == '&')
                    {
                        const auto reference = referenceLength (text, length, i);

                        if (reference == 0 || ++valueReferences > maximumXmlValueReferences)
                            return false;

                        valueHasReference = true;
                        i += reference;
                        continue;
                    }

                    if (c == quote)
                    {
                        quote = 0;

                        if (valueHasReference && i - valueStart > (size_t) maximumReferencingValueBytes)
                            return false;
                    }
                }
                else if (c == '"' || c == '\'')
                {
                    // Each quoted value is one attribute to the parser.
                    if (++elementAttributes > maximumXmlAttributesPerElement || ++attributes > maximumXmlAttributes)
                        return false;

                    quote = c;
                    valueStart = i + 1;
                    valueHasReference = false;
                }
                else if (c == '>')
                {
                    selfClosing = text[i - 1] == '/';
                    closed = true;
                    break;
                }

                ++i;
            }

            // A document cut off inside a tag or an attribute value can send the framework's
            // parser into a loop that never ends.
            if (! closed)
                return false;

            ++i;

            if (! selfClosing && ++depth > maximumXmlDepth)
                return false;
        }

        // Every element opened is closed again.
        return ! unterminated && depth == 0;
    }
}

bool isValidUtf8 (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes > (size_t) std::numeric_limits<int>::max())
        return false;

    // Strict UTF-8: the framework's own check lets overlong forms through (C0 B2 for "2"), and
    // a string made from one is later copied into a buffer sized for its shorter, decoded form.
    const auto* bytes = static_cast<const juce::uint8*> (data);
    size_t i = 0;

    while (i < sizeInBytes)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t continuationBytes = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)       { continuationBytes = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0)  { continuationBytes = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0)  { continuationBytes = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                             { return false; }

        if (sizeInBytes - i <= continuationBytes)
            return false;

        for (size_t k = 1; k <= continuationBytes; ++k)
        {
            const auto next = bytes[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += continuationBytes + 1;
    }

    return true;
}

juce::String decodeUntrustedText (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0 || sizeInBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const bool utf16 = sizeInBytes >= 2 && ((bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe));

    // UTF-16 is converted by the framework, which writes valid UTF-8; UTF-8 is taken only when
    // it is well formed, since the framework walks malformed sequences past their end.
    if (! utf16 && ! isValidUtf8 (data, sizeInBytes))
        return {};

    return juce::String::createStringFromData (data, (int) sizeInBytes);
}

bool isSafeXmlText (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    const auto length = std::strlen (raw);

    if (! isValidUtf8 (raw, length))
        return false;

    if (containsMarkup (raw, length, "<!DOCTYPE") || containsMarkup (raw, length, "<!ENTITY"))
        return false;

    return shapeWithinBounds (text);
}

void dropBase64Attributes (juce::XmlElement& element)
{
    for (int i = element.getNumAttributes(); --i >= 0;)
    {
        const auto name = element.getAttributeName (i);

        if (name.startsWith ("base64:"))
            element.removeAttribute (name);
    }

    for (auto* child : element.getChildIterator())
        dropBase64Attributes (*child);
}

juce::String withBoundedExponent (const juce::String& text)
{
    constexpr int maximumExponentDigits = 8;

    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    bool seenPoint = false;

    while (p.isDigit() || (*p == '.' && ! seenPoint))
    {
        seenPoint = seenPoint || *p == '.';
        ++p;
    }

    if (*p != 'e' && *p != 'E')
        return text;

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    while (*p == '0')
        ++p;

    const auto digitsStart = p;
    int digits = 0;

    while (p.isDigit())
    {
        ++p;
        ++digits;
    }

    if (digits <= maximumExponentDigits)
        return text;

    return juce::String (text.getCharPointer(), digitsStart)
         + juce::String::repeatedString ("9", maximumExponentDigits)
         + juce::String (p);
}

double readUntrustedNumber (const juce::String& text)
{
    return withBoundedExponent (text).getDoubleValue();
}

namespace
{
    /** An element that names one attribute twice is not well formed; the framework's parser
        keeps both, and which of them a reader sees depends on the reader.
    */
    bool hasRepeatedAttributes (const juce::XmlElement& element)
    {
        std::vector<juce::String> names;
        names.reserve ((size_t) element.getNumAttributes());

        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.push_back (element.getAttributeName (i));

        std::sort (names.begin(), names.end());

        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return true;

        for (auto* child : element.getChildIterator())
            if (hasRepeatedAttributes (*child))
                return true;

        return false;
    }

    /** The framework's parameter state finds a parameter's element by its "id" alone, whatever
        the element's tag, so every "value" attribute is treated as a parameter value.
    */
    void boundParameterValueExponents (juce::XmlElement& element)
    {
        if (element.hasAttribute ("value"))
        {
            const auto& value = element.getStringAttribute ("value");
            const auto bounded = withBoundedExponent (value);

            if (bounded != value)
                element.setAttribute ("value", bounded);
        }

        for (auto* child : element.getChildIterator())
            boundParameterValueExponents (*child);
    }
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (text.isEmpty() || ! isSafeXmlText (text))
        return {};

    auto xml = juce::parseXML (text);

    if (xml == nullptr || hasRepeatedAttributes (*xml))
        return {};

    dropBase64Attributes (*xml);
    boundParameterValueExponents (*xml);
    return xml;
}

std::unique_ptr<juce::XmlElement> parseUntrustedBinaryXml (const void* data, size_t sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto claimedLength = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto textLength = juce::jmin (sizeInBytes - 8, claimedLength);

    if (textLength == 0 || textLength > (size_t) std::numeric_limits<int>::max())
        return {};

    const auto* text = static_cast<const char*> (data) + 8;

    if (! isValidUtf8 (text, textLength))
        return {};

    return parseUntrustedXml (juce::String::fromUTF8 (text, (int) textLength));
}
} // namespace kirva
