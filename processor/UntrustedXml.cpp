/*
 * Screens XML text from outside before the framework parses it. Text containing a DOCTYPE or
 * ENTITY declaration, or nesting elements deeper than maximumXmlDepth, is refused. Every attribute
 * whose name starts with "base64:" is removed from the parsed tree. The binary entry point checks
 * a magic number and a length field, then passes the UTF-8 text to the same path.
 */
#include "UntrustedXml.h"

#include <limits>

namespace kirva
{
namespace
{
    // Case-insensitive match of prefix at index. Because substring clips at the text's end, a
    // prefix running past the end simply fails.
    bool startsWithAt (const juce::String& text, int index, const char* prefix)
    {
        return text.substring (index, index + (int) std::strlen (prefix)).equalsIgnoreCase (prefix);
    }

    /** Counts element nesting on the raw text. Comments, CDATA sections, processing instructions
        and quoted attribute values are skipped, so nothing in them can lower the count.
    */
    bool nestingWithinBound (const juce::String& text)
    {
        int depth = 0;
        const auto length = text.length();
        int i = 0;

        // Moves i past the next terminator, or to the end when none follows, so an unterminated
        // comment ends the scan.
        auto skipPast = [&] (const char* terminator)
        {
            const auto end = text.indexOf (i, terminator);
            i = end < 0 ? length : end + (int) std::strlen (terminator);
        };

        while (i < length)
        {
            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            if (startsWithAt (text, i, "<!--"))          { skipPast ("-->"); continue; }
            if (startsWithAt (text, i, "<![CDATA["))     { skipPast ("]]>"); continue; }
            if (startsWithAt (text, i, "<?"))            { skipPast ("?>"); continue; }

            if (startsWithAt (text, i, "</"))
            {
                // Clamped at 0, so stray closing tags cannot buy headroom for later opening ones.
                depth = juce::jmax (0, depth - 1);
                skipPast (">");
                continue;
            }

            // An opening tag: walk to its end, skipping quoted attribute values.
            ++i;
            juce::juce_wchar quote = 0;
            bool selfClosing = false;

            // Inside quotes a '>' does not end the tag, as in <a b=">">.
            while (i < length)
            {
                const auto c = text[i];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    // A tag ending in "/>" adds no depth.
                    selfClosing = text[i - 1] == '/';
                    break;
                }

                ++i;
            }

            // Steps past '>'. A tag left open at the end pushes i beyond length, which ends the
            // outer loop.
            ++i;

            // For example, <a><b></b><b> peaks at depth 2, while <a/><a/> never rises above 0.
            if (! selfClosing && ++depth > maximumXmlDepth)
                return false;
        }

        return true;
    }
}

bool isSafeXmlText (const juce::String& text)
{
    // Searched on the raw text, so these declarations are refused even inside comments or CDATA.
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return false;

    return nestingWithinBound (text);
}

void dropBase64Attributes (juce::XmlElement& element)
{
    // Walks backwards, so a removal does not shift the indexes still to visit.
    for (int i = element.getNumAttributes(); --i >= 0;)
    {
        const auto name = element.getAttributeName (i);

        if (name.startsWith ("base64:"))
            element.removeAttribute (name);
    }

    for (auto* child : element.getChildIterator())
        dropBase64Attributes (*child);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (text.isEmpty() || ! isSafeXmlText (text))
        return {};

    auto xml = juce::parseXML (text);

    if (xml != nullptr)
        dropBase64Attributes (*xml);

    return xml;
}

std::unique_ptr<juce::XmlElement> parseUntrustedBinaryXml (const void* data, size_t sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    // Needs at least 9 bytes: the 4-byte magic number, the 4-byte length and some text.
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto claimedLength = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    // The claimed length is capped by the bytes present; for example, 20 bytes claiming 100 give
    // 12 bytes of text.
    const auto textLength = juce::jmin (sizeInBytes - 8, claimedLength);

    // Refuses a length that does not fit the int count String::fromUTF8 takes.
    if (textLength == 0 || textLength > (size_t) std::numeric_limits<int>::max())
        return {};

    return parseUntrustedXml (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, (int) textLength));
}
} // namespace kirva
