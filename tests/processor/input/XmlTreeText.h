#pragma once

#include <juce_core/juce_core.h>

namespace kirva::test
{
/** A text or a name with every character below U+0020 and "\" written as "\xNN", so that what
    differs between two trees shows in a test's output.
*/
inline juce::String visibleText (const juce::String& text)
{
    juce::String visible;

    for (auto c : text)
    {
        if (c < 0x20 || c == '\\')
            visible << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            visible << juce::String::charToString (c);
    }

    return visible;
}

/** The whole tree as text, one node a line, indented by depth: each element's tag with its
    attributes in order, and each text node (CDATA sections and runs of text are text nodes).
    Two trees hold the same elements, attributes, values and text exactly when their texts are
    equal.
*/
inline juce::String xmlTreeText (const juce::XmlElement& element, int depth = 0)
{
    const auto indent = juce::String::repeatedString ("  ", depth);

    if (element.isTextElement())
        return indent + "text \"" + visibleText (element.getText()) + "\"\n";

    auto line = indent + "<" + element.getTagName();

    for (int i = 0; i < element.getNumAttributes(); ++i)
        line << " " << element.getAttributeName (i) << "=\"" << visibleText (element.getAttributeValue (i)) << "\"";

    line << ">\n";

    for (auto* child : element.getChildIterator())
        line << xmlTreeText (*child, depth + 1);

    return line;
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
