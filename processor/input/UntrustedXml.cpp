#include "UntrustedXml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kirva
{
namespace
{
    /** Code points that are characters: up to U+10FFFF, without the surrogates. */
    bool isSurrogate (juce::uint32 codePoint) noexcept          { return codePoint >= 0xd800 && codePoint <= 0xdfff; }
    bool isCharacterCodePoint (juce::uint32 codePoint) noexcept { return codePoint <= 0x10ffff && ! isSurrogate (codePoint); }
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

        if (codePoint < smallest || ! isCharacterCodePoint (codePoint))
            return false;

        i += continuationBytes + 1;
    }

    return true;
}

namespace
{
    /** UTF-16 after its byte-order mark: a pair of surrogates is one character, a lone surrogate
        makes the text empty, and an odd last byte is ignored (as the framework reads it).
    */
    juce::String decodeUtf16 (const juce::uint8* units, size_t sizeInBytes, bool bigEndian)
    {
        const auto numUnits = sizeInBytes / 2;
        const auto unitAt = [units, bigEndian] (size_t i)
        {
            const auto first = (juce::uint32) units[2 * i], second = (juce::uint32) units[2 * i + 1];
            return bigEndian ? (first << 8) | second : (second << 8) | first;
        };

        std::vector<juce::juce_wchar> characters;
        characters.reserve (numUnits + 1);

        for (size_t i = 0; i < numUnits; ++i)
        {
            auto unit = unitAt (i);

            if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < numUnits && unitAt (i + 1) >= 0xdc00 && unitAt (i + 1) <= 0xdfff)
                unit = 0x10000 + ((unit - 0xd800) << 10) + (unitAt (++i) - 0xdc00);
            else if (isSurrogate (unit))
                return {};

            characters.push_back ((juce::juce_wchar) unit);
        }

        characters.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (characters.data()));
    }
}

juce::String decodeUntrustedText (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0 || sizeInBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (sizeInBytes >= 2 && ((bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe)))
        return decodeUtf16 (bytes + 2, sizeInBytes - 2, bytes[0] == 0xfe);

    if (sizeInBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        sizeInBytes -= 3;
    }

    // Only well-formed UTF-8 is taken (the framework walks malformed sequences past their end),
    // and never an empty rest: the framework's string reads the first byte of what it is given.
    if (sizeInBytes == 0 || ! isValidUtf8 (bytes, sizeInBytes))
        return {};

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) sizeInBytes);
}

juce::String withNonCharactersReplaced (const juce::String& text)
{
    const auto isCharacter = [] (juce::juce_wchar c) { return isCharacterCodePoint ((juce::uint32) c); };
    bool allAreCharacters = true;

    for (auto p = text.getCharPointer(); allAreCharacters && ! p.isEmpty();)
        allAreCharacters = isCharacter (p.getAndAdvance());

    if (allAreCharacters)
        return text;

    std::vector<juce::juce_wchar> characters;
    characters.reserve ((size_t) text.length() + 1);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        characters.push_back (isCharacter (c) ? c : (juce::juce_wchar) 0xfffd);
    }

    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

namespace
{
    /** The value-tree conversion decodes such an attribute with an allocation of whatever size
        its value claims.
    */
    bool isBase64AttributeName (const juce::String& name)
    {
        return name.startsWith ("base64:");
    }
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

//==============================================================================
namespace
{
    /** What pugixml is asked to keep: CDATA sections and text that is only white space (the
        framework joins text across comments, blanks included), and the declaration, DOCTYPEs,
        processing instructions and text outside the root, so that they can be refused.

        Left off on purpose: references stay as written (they are counted and decoded here),
        line ends and white space in values stay as written (the framework keeps them; it turns
        CR LF into LF in text only, which is done here), comments are skipped.
    */
    constexpr unsigned int parseOptions = pugi::parse_cdata | pugi::parse_ws_pcdata | pugi::parse_declaration
                                        | pugi::parse_doctype | pugi::parse_pi | pugi::parse_fragment;

    //==============================================================================
    /** The memory pugixml may take while it parses one outside document, beyond its copy of the
        text. A document within every bound makes a few hundred nodes of 64 bytes or less; a
        flood of empty elements makes 16 bytes of tree for each byte of text, and filling fresh
        memory is what such a flood costs most (a 4 MiB one would take 64 MiB and most of a
        second). When an allocation would pass the budget, pugixml stops with "out of memory"
        and the document is refused.
    */
    constexpr size_t parseTreeBudgetBytes = 1024 * 1024;

    /** The budget left to the parse running on this thread; null outside a parse. */
    thread_local size_t* remainingParseBytes = nullptr;

    void* allocateWithinParseBudget (size_t size)
    {
        if (auto* remaining = remainingParseBytes)
        {
            if (size > *remaining)
                return nullptr;

            *remaining -= size;
        }

        return std::malloc (size);
    }

    void freeParseMemory (void* memory)
    {
        std::free (memory);
    }

    /** Parses text with pugixml's allocations counted against the budget. */
    pugi::xml_parse_result parseWithinBudget (pugi::xml_document& document, const char* text, size_t length)
    {
        // This module's own copy of pugixml (linked statically, its symbols not exported) is used
        // by this reader alone, so its allocation functions are set once, before its first parse.
        static const bool allocatorsSet = []
        {
            pugi::set_memory_management_functions (allocateWithinParseBudget, freeParseMemory);
            return true;
        }();
        juce::ignoreUnused (allocatorsSet);

        auto remaining = length + parseTreeBudgetBytes;
        remainingParseBytes = &remaining;
        const auto result = document.load_buffer (text, length, parseOptions, pugi::encoding_utf8);
        remainingParseBytes = nullptr;
        return result;
    }

    /** Element and attribute names: 1 to maximumXmlNameBytes ASCII letters, digits and "_-.:",
        which both pugixml and the framework read as name characters (pugixml has already checked
        the first one).
    */
    bool isPlainName (const char* name)
    {
        if (*name == 0)
            return false;

        for (auto* c = name; *c != 0; ++c)
            if (c - name >= maximumXmlNameBytes
                 || ! ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
                         || *c == '_' || *c == '-' || *c == '.' || *c == ':'))
                return false;

        return true;
    }

    bool isXmlWhitespace (const char* text)
    {
        for (auto* c = text; *c != 0; ++c)
            if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
                return false;

        return true;
    }

    void appendUtf8 (std::string& out, juce::juce_wchar character)
    {
        char bytes[4];
        juce::CharPointer_UTF8 end (bytes);
        end.write (character);
        out.append (bytes, (size_t) (end.getAddress() - bytes));
    }

    /** Reads the reference that begins with the "&" at text, appending the character it names;
        the reference's length, or 0 when it is none this reader takes: one of the five
        predefined references, or "&#digits;" (at most 12 digits, as the framework reads them)
        or "&#xhex;" (at most 8) naming a character from U+0001 to U+10FFFF that is no surrogate.
    */
    size_t decodeReference (const char* text, std::string& out)
    {
        struct Predefined { const char* reference; char character; };
        static constexpr Predefined predefined[] = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' },
                                                     { "&quot;", '"' }, { "&apos;", '\'' } };

        if (text[1] != '#')
        {
            for (const auto& p : predefined)
            {
                const auto length = std::strlen (p.reference);

                if (std::strncmp (text, p.reference, length) == 0)
                {
                    out += p.character;
                    return length;
                }
            }

            return 0;
        }

        const bool hex = text[2] == 'x';
        const size_t maximumDigits = hex ? 8 : 12;
        size_t i = hex ? 3 : 2, digits = 0;
        juce::uint64 codePoint = 0;

        for (; digits <= maximumDigits; ++i, ++digits)
        {
            const auto c = text[i];
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c)
                                   : (c >= '0' && c <= '9' ? c - '0' : -1);

            if (digit < 0)
                break;

            codePoint = codePoint * (hex ? 16u : 10u) + (juce::uint64) digit;
        }

        if (digits == 0 || digits > maximumDigits || text[i] != ';'
             || codePoint == 0 || codePoint > 0x10ffff || isSurrogate ((juce::uint32) codePoint))
            return 0;

        appendUtf8 (out, (juce::juce_wchar) codePoint);
        return i + 1;
    }

    /** Appends text as pugixml delimited it (an attribute value, or a run of text between
        markup) with its references decoded; false when an "&" begins no reference this reader
        takes. In text, a CR LF or a lone CR becomes LF, as the framework reads it; values and
        CDATA sections keep their line ends.
    */
    bool appendDecoded (const char* raw, bool isText, std::string& out)
    {
        for (auto* c = raw; *c != 0;)
        {
            if (*c == '&')
            {
                const auto length = decodeReference (c, out);

                if (length == 0)
                    return false;

                c += length;
            }
            else if (*c == '\r' && isText)
            {
                if (c[1] != '\n')
                    out += '\n';

                ++c;
            }
            else
            {
                out += *c++;
            }
        }

        return true;
    }

    /** Whether a text holds more than white space, as the framework's reader decides whether
        to keep a text node.
    */
    bool hasNonWhitespace (const std::string& text)
    {
        for (juce::CharPointer_UTF8 c (text.c_str()); ! c.isEmpty(); ++c)
            if (! juce::CharacterFunctions::isWhitespace (*c))
                return true;

        return false;
    }

    //==============================================================================
    /** The document as the framework's reader would see it, flattened into the nodes it would
        make, in document order: each element's start (with its attributes decoded) and end, and
        each text node. Only plain strings: no framework object is made until every bound holds.
    */
    struct ReadDocument
    {
        struct Attribute { const char* name; std::string value; };
        enum class Kind { start, text, end };
        struct Node { Kind kind; const char* name; std::string text; std::vector<Attribute> attributes; };

        std::vector<Node> nodes;
    };

    /** Walks what pugixml read, checking and counting as it goes; false as soon as anything is
        refused. pugixml's tree can be as deep as the text allows, so the walk follows its links
        rather than recursing.
    */
    class DocumentReader
    {
    public:
        explicit DocumentReader (ReadDocument& documentToFill)  : document (documentToFill) {}

        bool read (const pugi::xml_document& parsed)
        {
            pugi::xml_node root;

            for (auto node = parsed.first_child(); node; node = node.next_sibling())
            {
                const auto type = node.type();

                if (type == pugi::node_element && ! root)
                    root = node;
                else if (! ((type == pugi::node_declaration && ! root) || (type == pugi::node_pcdata && isXmlWhitespace (node.value()))))
                    return false;
            }

            return root && readElement (root);
        }

    private:
        ReadDocument& document;
        std::string run;
        bool runHasText = false;
        int depth = 0, nodes = 0, attributes = 0, valueReferences = 0;

        bool readElement (pugi::xml_node root)
        {
            if (! startElement (root))
                return false;

            auto parent = root;
            auto node = root.first_child();

            for (;;)
            {
                if (! node)
                {
                    // The end of parent's children.
                    if (! endRun())
                        return false;

                    document.nodes.push_back ({ ReadDocument::Kind::end, parent.name(), {}, {} });
                    --depth;

                    if (parent == root)
                        return true;

                    node = parent.next_sibling();
                    parent = parent.parent();
                    continue;
                }

                switch (node.type())
                {
                    case pugi::node_pcdata:
                        if (! appendDecoded (node.value(), true, run))
                            return false;

                        runHasText = true;
                        break;

                    case pugi::node_cdata:
                        if (! endRun() || ! addText (node.value()))
                            return false;

                        break;

                    case pugi::node_element:
                        if (! endRun() || ! startElement (node))
                            return false;

                        if (node.first_child())
                        {
                            parent = node;
                            node = node.first_child();
                            continue;
                        }

                        document.nodes.push_back ({ ReadDocument::Kind::end, node.name(), {}, {} });
                        --depth;
                        break;

                    case pugi::node_null:
                    case pugi::node_document:
                    case pugi::node_comment:
                    case pugi::node_pi:
                    case pugi::node_declaration:
                    case pugi::node_doctype:
                    default:
                        return false;
                }

                node = node.next_sibling();
            }
        }

        bool startElement (pugi::xml_node element)
        {
            if (++depth > maximumXmlDepth || ++nodes > maximumXmlNodes || ! isPlainName (element.name()))
                return false;

            ReadDocument::Node start { ReadDocument::Kind::start, element.name(), {}, {} };
            int elementAttributes = 0;

            for (auto attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
            {
                if (++elementAttributes > maximumXmlAttributesPerElement || ++attributes > maximumXmlAttributes
                     || ! isPlainName (attribute.name()))
                    return false;

                const auto* raw = attribute.value();
                const auto rawLength = std::strlen (raw);
                const auto references = std::count (raw, raw + rawLength, '&');

                if (references > 0 && rawLength > (size_t) maximumReferencingValueBytes)
                    return false;

                valueReferences += (int) references;

                if (valueReferences > maximumXmlValueReferences)
                    return false;

                std::string value;

                if (! appendDecoded (raw, false, value))
                    return false;

                start.attributes.push_back ({ attribute.name(), std::move (value) });
            }

            if (namesAnAttributeTwice (start.attributes))
                return false;

            document.nodes.push_back (std::move (start));
            return true;
        }

        static bool namesAnAttributeTwice (const std::vector<ReadDocument::Attribute>& elementAttributes)
        {
            std::vector<const char*> names;

            for (const auto& attribute : elementAttributes)
                names.push_back (attribute.name);

            const auto byName = [] (const char* a, const char* b) { return std::strcmp (a, b) < 0; };
            std::sort (names.begin(), names.end(), byName);

            return std::adjacent_find (names.begin(), names.end(), [] (const char* a, const char* b) { return std::strcmp (a, b) == 0; })
                     != names.end();
        }

        /** A run of text between markup ends: it is a text node when it holds more than blanks. */
        bool endRun()
        {
            const auto keep = runHasText && hasNonWhitespace (run);
            runHasText = false;

            if (keep && ! addText (run))
                return false;

            run.clear();
            return true;
        }

        bool addText (const std::string& text)
        {
            if (++nodes > maximumXmlNodes)
                return false;

            document.nodes.push_back ({ ReadDocument::Kind::text, nullptr, text, {} });
            return true;
        }
    };

    bool hasDeclaration (const pugi::xml_document& parsed)
    {
        for (auto node = parsed.first_child(); node; node = node.next_sibling())
            if (node.type() == pugi::node_declaration)
                return true;

        return false;
    }

    /** The framework ends the XML declaration at the first "?>" after its "<?"; pugixml reads it
        as a tag of attributes, whose quoted values may hold "?>", and in some malformed ones ends
        it at a "/>" before. So the declaration as the framework delimits it is read by pugixml
        alone: when that is one declaration and nothing more, both readers end it at the same
        place. (A "<?" inside a comment before the declaration makes this refuse the document.)
    */
    bool declarationEndsAtItsFirstClose (const char* text, size_t length)
    {
        const std::string_view whole (text, length);
        const auto start = whole.find ("<?");
        const auto close = start == std::string_view::npos ? std::string_view::npos : whole.find ("?>", start + 2);

        if (close == std::string_view::npos)
            return false;

        pugi::xml_document alone;

        if (! parseWithinBudget (alone, text + start, close + 2 - start))
            return false;

        const auto first = alone.first_child();
        return first.type() == pugi::node_declaration && ! first.next_sibling();
    }

    //==============================================================================
    /** Builds the framework's tree from the read nodes, dropping "base64:" attributes and
        bounding the exponent of every "value" attribute.
    */
    std::unique_ptr<juce::XmlElement> buildTree (const ReadDocument& document)
    {
        std::unique_ptr<juce::XmlElement> root;
        std::vector<juce::XmlElement*> open;

        for (const auto& node : document.nodes)
        {
            if (node.kind == ReadDocument::Kind::end)
            {
                open.pop_back();
                continue;
            }

            if (node.kind == ReadDocument::Kind::text)
            {
                open.back()->addChildElement (juce::XmlElement::createTextElement (juce::String::fromUTF8 (node.text.data(), (int) node.text.size())));
                continue;
            }

            auto* element = new juce::XmlElement (juce::String (node.name));

            if (root == nullptr)
                root.reset (element);
            else
                open.back()->addChildElement (element);

            open.push_back (element);

            for (const auto& attribute : node.attributes)
            {
                const juce::String name (attribute.name);

                if (isBase64AttributeName (name))
                    continue;

                const auto value = juce::String::fromUTF8 (attribute.value.data(), (int) attribute.value.size());
                element->setAttribute (juce::Identifier (name), name == "value" ? withBoundedExponent (value) : value);
            }
        }

        return root;
    }
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);

    // A byte-order mark inside the text (decodeUntrustedText removes one at the start of the
    // data) is no XML: pugixml would skip it, the framework would not.
    if (length == 0 || ! isValidUtf8 (utf8, length) || text.startsWithChar ((juce::juce_wchar) 0xfeff))
        return {};

    pugi::xml_document parsed;

    if (! parseWithinBudget (parsed, utf8, length) || (hasDeclaration (parsed) && ! declarationEndsAtItsFirstClose (utf8, length)))
        return {};

    ReadDocument document;

    if (! DocumentReader (document).read (parsed))
        return {};

    return buildTree (document);
}

std::unique_ptr<juce::XmlElement> parseUntrustedBinaryXml (const void* data, size_t sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    // The framework reads the length as a signed int, and refuses a block whose length is not positive.
    const auto claimedLength = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (claimedLength > (size_t) std::numeric_limits<int>::max())
        return {};

    const auto textLength = juce::jmin (sizeInBytes - 8, claimedLength);

    if (textLength == 0 || textLength > (size_t) std::numeric_limits<int>::max())
        return {};

    const auto* text = static_cast<const char*> (data) + 8;

    if (! isValidUtf8 (text, textLength))
        return {};

    return parseUntrustedXml (juce::String::fromUTF8 (text, (int) textLength));
}
} // namespace kirva
