#include <gtest/gtest.h>

#include "processor/input/UntrustedXml.h"

#include <cmath>
#include <string>

using namespace kirva;

TEST (UntrustedXml, AcceptsOrdinaryDocuments)
{
    for (auto* text : { "<A/>",
                        "<?xml version=\"1.0\"?>\n<A b=\"1\"><C d='x > y'/><!-- <E> --><![CDATA[<F>]]></A>\n" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (isSafeXmlText (text));
        EXPECT_NE (parseUntrustedXml (text), nullptr);
    }
}

TEST (UntrustedXml, RefusesWhatTheParserCannotHandleSafely)
{
    const auto deep = juce::String::repeatedString ("<A>", maximumXmlDepth + 1) + juce::String::repeatedString ("</A>", maximumXmlDepth + 1);

    for (const auto& text : { juce::String ("<!DOCTYPE A [<!ENTITY e \"x\">]><A>&e;</A>"),
                              juce::String ("<A><!ENTITY e \"x\"></A>"),
                              deep,
                              juce::String ("<A><B c=\"1\"/><B c=\"x"),      // cut off inside an attribute value
                              juce::String ("<A><B c=\"1\""),                // cut off inside a tag
                              juce::String ("<A><!-- never closed"),
                              juce::String ("<A><![CDATA[ never closed"),
                              juce::String ("<A><B/>"),                      // never closed
                              juce::String ("<A> <?xml version=\"2.0\"?> </A>"),
                              juce::String ("<A b=\"x<?p?>\"> t</A>") })   // a raw "<" in a value
    {
        SCOPED_TRACE (text.substring (0, 60));
        EXPECT_FALSE (isSafeXmlText (text));
        EXPECT_EQ (parseUntrustedXml (text), nullptr);
    }
}

TEST (UntrustedXml, RefusesAnAttributeNamedTwice)
{
    // The reader would see the first, the value tree the last.
    EXPECT_EQ (parseUntrustedXml ("<A><PARAM id=\"hpfHz\" value=\"1\" value=\"1e999999999999\"/></A>"), nullptr);
    EXPECT_NE (parseUntrustedXml ("<A><PARAM id=\"hpfHz\" value=\"1\"/><PARAM id=\"lpfHz\" value=\"1\"/></A>"), nullptr);
}

TEST (UntrustedXml, DropsBase64Attributes)
{
    auto xml = parseUntrustedXml ("<A base64:x=\"1000.AAAA\" keep=\"1\"><B base64:y=\"-1.A\"/></A>");
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("base64:x"));
    EXPECT_TRUE (xml->hasAttribute ("keep"));
    EXPECT_FALSE (xml->getChildElement (0)->hasAttribute ("base64:y"));
}

TEST (UntrustedXml, MalformedUtf8IsRefusedBeforeItIsWalked)
{
    // A lead byte that promises more bytes than follow, at the very end of the data.
    const char truncated[] = { '<', 'A', '/', '>', '\xf4' };

    EXPECT_FALSE (isValidUtf8 (truncated, sizeof (truncated)));

    // Overlong forms ("2" as C0 B2, a two-byte character as three bytes), surrogates and code
    // points past U+10FFFF are refused as well; a string made from an overlong form is copied
    // later into a buffer sized for its shorter decoded form.
    for (const auto& bytes : { std::string ("\xc0\xb2"), std::string ("\xe0\x86\x86"), std::string ("\xed\xa0\x80"),
                               std::string ("\xf4\x90\x80\x80"), std::string ("\xf8\x88\x80\x80\x80") })
        EXPECT_FALSE (isValidUtf8 (bytes.data(), bytes.size())) << juce::String::toHexString (bytes.data(), (int) bytes.size());

    for (const auto& bytes : { std::string ("Crunch \xc3\xa4\xe2\x82\xac\xf0\x9f\x8e\xb8"), std::string ("\xed\x9f\xbf\xf4\x8f\xbf\xbf") })
        EXPECT_TRUE (isValidUtf8 (bytes.data(), bytes.size())) << juce::String::toHexString (bytes.data(), (int) bytes.size());
    EXPECT_TRUE (decodeUntrustedText (truncated, sizeof (truncated)).isEmpty());

    // The binary form takes the same check on its text.
    juce::MemoryOutputStream binary;
    binary.writeInt (0x21324356);
    binary.writeInt ((int) sizeof (truncated));
    binary.write (truncated, sizeof (truncated));
    EXPECT_EQ (parseUntrustedBinaryXml (binary.getData(), binary.getDataSize()), nullptr);

    // Well-formed text with and without a byte-order mark, and UTF-16, pass.
    const char withMark[] = { '\xef', '\xbb', '\xbf', '<', 'A', '/', '>' };
    EXPECT_EQ (decodeUntrustedText (withMark, sizeof (withMark)), "<A/>");
    const char utf16[] = { '\xff', '\xfe', '<', 0, 'A', 0, '/', 0, '>', 0 };
    EXPECT_EQ (decodeUntrustedText (utf16, sizeof (utf16)), "<A/>");
}

TEST (UntrustedXml, LongExponentsAreBoundedWithoutChangingTheValueRead)
{
    struct Case { const char* text; const char* bounded; double value; };

    const Case cases[] = {
        { "51.9e5299530029297",        "51.9e99999999",        HUGE_VAL },
        { " -2e-123456789012 dB",      " -2e-99999999 dB",     -0.0 },
        { "2.5E+0000000000003",        "2.5E+0000000000003",   2500.0 },   // leading zeros are no digits
        { "1e12345678",                "1e12345678",           HUGE_VAL },
        { "Take 1e1234567890",         "Take 1e1234567890",    0.0 },      // no number at the start
        { "0.25",                      "0.25",                 0.25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (withBoundedExponent (c.text), juce::String (c.bounded));
        EXPECT_EQ (readUntrustedNumber (c.text), c.value);
    }

    // Parameter values in parsed documents get the same bound; other attributes keep their text.
    // (whatever their element's tag: the framework finds a parameter by its id alone).
    auto xml = parseUntrustedXml ("<A name=\"1e12345678901\"><PARAM id=\"hpfHz\" value=\"7e-12345678901\"/>"
                                  "<PARxAM id=\"lpfHz\" value=\"7e12345678901\"/></A>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "1e12345678901");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"), "7e-99999999");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("value"), "7e99999999");
}
