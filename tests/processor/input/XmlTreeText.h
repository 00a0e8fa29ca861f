#pragma once

#include <juce_core/juce_core.h>

#include "processor/input/UntrustedXml.h"

namespace kirva::test
{
/** A text or a name with every character below U+0020 and "\" written as "\xNN", so that what
    differs between two trees shows in a test's output.
*/
inline juce::String visibleText (const juce::String& text)
{
    const auto isHidden = [] (juce::juce_wchar c) { return c < 0x20 || c == '\\'; };

    bool anyHidden = false;

    for (auto c : text)
        anyHidden = anyHidden || isHidden (c);

    if (! anyHidden)
        return text;

    juce::MemoryOutputStream visible;

    for (auto c : text)
    {
        if (isHidden (c))
            visible << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            visible.appendUTF8Char (c);
    }

    return visible.toUTF8();
}

inline void writeXmlTreeText (juce::MemoryOutputStream& out, const juce::XmlElement& element, int depth)
{
    for (int i = 0; i < depth; ++i)
        out << "  ";

    if (element.isTextElement())
    {
        out << "text \"" << visibleText (element.getText()) << "\"\n";
        return;
    }

    out << "<" << element.getTagName();

    for (int i = 0; i < element.getNumAttributes(); ++i)
        out << " " << element.getAttributeName (i) << "=\"" << visibleText (element.getAttributeValue (i)) << "\"";

    out << ">\n";

    for (auto* child : element.getChildIterator())
        writeXmlTreeText (out, *child, depth + 1);
}

/** The whole tree as text, one node a line, indented by depth: each element's tag with its
    attributes in order, and each text node (CDATA sections and runs of text are text nodes).
    Two trees hold the same elements, attributes, values and text exactly when their texts are
    equal.
*/
inline juce::String xmlTreeText (const juce::XmlElement& element)
{
    juce::MemoryOutputStream out;
    writeXmlTreeText (out, element, 0);
    return out.toUTF8();
}

/** A tree from the framework's own reader with the two changes the reader of outside XML makes
    on purpose: "base64:" attributes dropped and the exponents of "value" attributes bounded.
    What is left must equal what that reader returns.
*/
inline void applyTheUntrustedReadersChanges (juce::XmlElement& element)
{
    for (int i = element.getNumAttributes(); --i >= 0;)
        if (element.getAttributeName (i).startsWith ("base64:"))
            element.removeAttribute (element.getAttributeName (i));

    if (element.hasAttribute ("value"))
        element.setAttribute ("value", withBoundedExponent (element.getStringAttribute ("value")));

    for (auto* child : element.getChildIterator())
        applyTheUntrustedReadersChanges (*child);
}

/** What a tree holds, counted: the bounds outside documents are read within. */
struct XmlTreeCounts
{
    int depth = 0, nodes = 0, attributes = 0, mostAttributesOnOneElement = 0;

    explicit XmlTreeCounts (const juce::XmlElement& root)     { count (root, 1); }

private:
    void count (const juce::XmlElement& element, int level)
    {
        ++nodes;

        if (element.isTextElement())
            return;

        depth = juce::jmax (depth, level);
        attributes += element.getNumAttributes();
        mostAttributesOnOneElement = juce::jmax (mostAttributesOnOneElement, element.getNumAttributes());

        for (auto* child : element.getChildIterator())
            count (*child, level + 1);
    }
};
} // namespace kirva::test
