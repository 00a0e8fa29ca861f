// Feeds arbitrary bytes to the reader of outside XML, as a preset file's bytes reach it, and
// checks what it gives back: for any input the reader either refuses it or returns a tree within
// every bound, counted on the tree; and a document it takes reads to the same tree as the
// framework's own reader gives (after the reader's two documented changes: "base64:" attributes
// dropped, long exponents of "value" attributes bounded). The framework's reader only sees
// documents the reader took.

#include "FuzzEnvironment.h"

#include "processor/input/UntrustedXml.h"
#include "tests/processor/input/XmlTreeText.h"

namespace
{
    bool isWithinTheBounds (const juce::XmlElement& tree)
    {
        const kirva::test::XmlTreeCounts counts (tree);
        return counts.depth <= kirva::maximumXmlDepth
            && counts.nodes <= kirva::maximumXmlNodes
            && counts.attributes <= kirva::maximumXmlAttributes
            && counts.mostAttributesOnOneElement <= kirva::maximumXmlAttributesPerElement;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kirva::fuzz::initialiseEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return -1;

    const auto text = kirva::decodeUntrustedText (data, size);
    const auto read = kirva::parseUntrustedXml (text);

    if (read == nullptr)
        return 0;

    if (! isWithinTheBounds (*read))
        __builtin_trap();

    auto framework = juce::parseXML (text);

    if (framework == nullptr)
        __builtin_trap();

    kirva::test::applyTheUntrustedReadersChanges (*framework);

    if (kirva::test::xmlTreeText (*read) != kirva::test::xmlTreeText (*framework))
        __builtin_trap();

    return 0;
}
