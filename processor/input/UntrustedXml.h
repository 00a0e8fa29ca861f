#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kirva
{
/**
    Reading of XML that comes from outside: host projects, the slot texts inside them, preset
    files, the A/B clipboard.

    Such text is parsed by pugixml, a parser made for untrusted input: it reads in one pass
    without recursion, in time and memory in proportion to the text, and expands no DTD or
    entity. Its memory is budgeted too: beyond its copy of the text it may take 1 MiB for the
    tree (a flood of empty elements would make 16 bytes of tree per byte of text), after which
    it stops and the document is refused. The framework's XmlDocument never sees outside text
    (it expands entities declared in a DOCTYPE without a bound, recurses once per nested element
    and can loop without end on a cut-off document). What pugixml read is then checked, and only a document that passes every
    check becomes the juce::XmlElement the rest of the code takes, built node by node; the tree
    is the one the framework's reader gives for the same text (text between elements that is
    only white space is dropped, text around comments is joined, a CR LF in text becomes LF).

    A document is refused when pugixml finds it malformed (a comment inside a tag, a tag left
    open, a name that does not match its end tag...), and when:
    - it holds a DOCTYPE or a processing instruction other than the XML declaration, more than
      one root element, or a name of other characters than ASCII letters, digits and "_-.:", or
      longer than maximumXmlNameBytes (every name enters the framework's process-wide string
      pool, which compares names character by character; KIRVA's longest is 25 characters);
    - an element names one attribute twice (which of the two a reader sees depends on the reader);
    - its XML declaration does not end at the first "?>" after it, where the framework ends it
      (pugixml reads "?>" inside a quoted value, and ends some malformed declarations earlier);
    - an "&" in an attribute value or in text does not begin one of the five predefined
      references or a character reference ("&#digits;" with at most 12 digits, "&#xhex;" with at
      most 8) to a character from U+0001 to U+10FFFF that is no surrogate. pugixml is asked to
      leave references as they stand, so that they are counted and decoded here, token by token
      in values pugixml delimited; every reference the framework writes is among these.

    Reading stays in proportion to the text, and the names a document brings into the framework's
    process-wide string pool (a sorted array each new name is inserted into, kept until it is
    swept at most every 30 s) stay few, so these bounds hold, counted on what pugixml read before
    any framework object is made, far above anything KIRVA writes (its largest element, the host
    state's root, has 12 attributes; its largest document, a parameter state, has 15 elements
    and 29 attributes; a slot name of 1024 characters, each written as a reference, makes a value
    of about 10 KiB at most):
    - elements nest at most maximumXmlDepth deep;
    - an element has at most maximumXmlAttributesPerElement attributes, a document at most
      maximumXmlAttributes;
    - a document has at most maximumXmlNodes elements and text nodes (each CDATA section, and
      each run of text between elements that is not only white space, is one);
    - attribute values hold at most maximumXmlValueReferences references in all, and a value
      that holds one is at most maximumReferencingValueBytes long as written.

    Once read, attributes whose name begins with "base64:" are dropped (the value-tree conversion
    would allocate whatever size they claim) and every "value" attribute has a long exponent
    bounded (see withBoundedExponent).
*/
inline constexpr int maximumXmlNameBytes = 64;
inline constexpr int maximumXmlDepth = 32;
inline constexpr int maximumXmlAttributesPerElement = 256;
inline constexpr int maximumXmlNodes = 256;
inline constexpr int maximumXmlAttributes = 512;
inline constexpr int maximumXmlValueReferences = 8192;
inline constexpr int maximumReferencingValueBytes = 16 * 1024;

/** True when the bytes are well-formed UTF-8. */
bool isValidUtf8 (const void* data, size_t sizeInBytes);

/** Text from outside as a string: UTF-16 with a byte-order mark (a surrogate pair is one
    character; a lone surrogate gives an empty string), or well-formed UTF-8 (with or without its
    mark); an empty string for anything else, and for a mark alone. Reads no byte beyond the data.
*/
juce::String decodeUntrustedText (const void* data, size_t sizeInBytes);

/** The text with every code point that is no character (a surrogate, or one above U+10FFFF)
    replaced by U+FFFD. Names that come from outside or from the user go through this before
    KIRVA keeps them: the framework would write such a code point as a reference that no reader,
    this one included, takes.
*/
juce::String withNonCharactersReplaced (const juce::String& text);

/** Parses XML text from outside; nullptr when it is refused or malformed. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

/** Reads the framework's binary XML form (magic number, length, UTF-8 text) from outside.
    The length in the header is never trusted beyond the bytes actually given; a length the
    framework reads as negative (2^31 or more) refuses the block, as the framework does.
*/
std::unique_ptr<juce::XmlElement> parseUntrustedBinaryXml (const void* data, size_t sizeInBytes);

/** The text with the exponent of its leading number (as the framework reads numbers: blanks, a
    sign, digits with at most one point, then "e" or "E", a sign and digits) cut to at most
    eight significant digits, all nines. Such an exponent is far beyond any double's range, so
    the value read is the same (infinity or zero); only the framework's int overflow is gone.
    Any other text comes back unchanged.
*/
juce::String withBoundedExponent (const juce::String& text);

/** The number at the start of a text from outside, read as juce::String::getDoubleValue reads
    it (0 when there is none), without its overflow on long exponents.
*/
double readUntrustedNumber (const juce::String& text);
} // namespace kirva
