#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kirva
{
/**
    Parsing of XML that comes from outside: host projects, preset files, the clipboard.

    The framework's parser expands entities declared in a DOCTYPE (recursively, without a bound)
    and recurses once per nested element, and the value-tree conversion decodes "base64:"
    attributes with an allocation of whatever size they claim. Text that could trigger any of
    that is refused here, on the text, before the framework's parser sees it:
    - a document that declares a DOCTYPE or an entity is refused;
    - a document nested deeper than maximumXmlDepth elements is refused;
    - a document cut off inside a tag, comment or attribute value is refused (the parser can
      loop forever on one), and so is malformed UTF-8 (walking it can read past the text);
    - so is a processing instruction after the root element has begun (the parser can loop
      forever on one inside an element) and a raw "<" inside an attribute value;
    - so is an "&" that does not begin a well-formed reference ("&name;", "&#digits;" or
      "&#xhex;" naming a character up to U+10FFFF): the parser reads a malformed one past the
      end of its value or into a comment;
    - attributes whose name begins with "base64:" are dropped from the parsed tree;
    - the framework's number reading overflows an int on an exponent of many digits, so the
      parameter values (every "value" attribute) have such exponents bounded.

    Reading must also take time in proportion to the text, so the shapes whose cost in the
    framework grows faster than their size are refused, with bounds far above anything KIRVA
    writes (its largest element, the host state's root, has 12 attributes; its largest
    document, a parameter state, has 15 elements and 29 attributes; it writes no CDATA section,
    and a slot name of 1024 characters, each written as a reference, makes a value of about
    10 KiB at most):
    - an element has at most maximumXmlAttributesPerElement attributes (attributes are found,
      and read by index, by walking a list of them);
    - a document has at most maximumXmlNodes elements and CDATA sections, and at most
      maximumXmlAttributes attributes: every element and attribute name goes into the
      framework's process-wide string pool, a sorted array that each new name is inserted into,
      and text nodes by the hundred thousand took time growing faster than their number. The
      pool keeps names until it sweeps them (at most every 30 s), so a document's new names
      cost in proportion to all the names that earlier documents brought, as when a host opens
      a project of many instances: these bounds stay low for that reason;
    - attribute values hold at most maximumXmlValueReferences references in all, and a value
      that holds one is at most maximumReferencingValueBytes long (for each reference the
      parser copies the value read so far).
*/
inline constexpr int maximumXmlDepth = 32;
inline constexpr int maximumXmlAttributesPerElement = 256;
inline constexpr int maximumXmlNodes = 256;
inline constexpr int maximumXmlAttributes = 512;
inline constexpr int maximumXmlValueReferences = 8192;
inline constexpr int maximumReferencingValueBytes = 16 * 1024;

/** True when the bytes are well-formed UTF-8. */
bool isValidUtf8 (const void* data, size_t sizeInBytes);

/** Text from outside as a string: UTF-16 with a byte-order mark, or well-formed UTF-8 (with or
    without its mark); an empty string for anything else.
*/
juce::String decodeUntrustedText (const void* data, size_t sizeInBytes);

/** True when the text is well-formed UTF-8, declares no DOCTYPE or entity, ends no tag, comment
    or attribute value early, writes every reference well formed, nests at most maximumXmlDepth
    deep and stays within the bounds on attributes, elements and references above.
*/
bool isSafeXmlText (const juce::String& text);

/** Parses XML text from outside; nullptr when it is refused or malformed. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

/** Reads the framework's binary XML form (magic number, length, UTF-8 text) from outside.
    The length in the header is never trusted beyond the bytes actually given.
*/
std::unique_ptr<juce::XmlElement> parseUntrustedBinaryXml (const void* data, size_t sizeInBytes);

/** Removes every "base64:" attribute from an element and its children. */
void dropBase64Attributes (juce::XmlElement& element);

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
