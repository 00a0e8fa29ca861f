#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/input/UntrustedXml.h"
#include "XmlTreeText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace kirva;

TEST (UntrustedXml, ReadsTheTreeTheFrameworksReaderReads)
{
    // Shapes where a reader could differ from the framework's: white space between elements
    // (dropped), text joined across comments, CDATA sections (kept as written, even blank), line
    // ends (CR LF becomes LF in text only), references in text and values, the declaration.
    for (auto* text : { "<A/>",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<A b=\"1\">\r\n  <C d='x > y'/>\r\n</A>\r\n",
                        "<?xml version=\"1.0\"?>\n<A b=\"1\"><C d='x > y'/><!-- <E> --><![CDATA[<F>]]></A>\n",
                        "<!-- before --><A>  <!-- c -->  <B/> \t\n <![CDATA[ ]]> <![CDATA[]]></A><!-- after -->",
                        "<A>one<!-- c --> <!-- d -->two<B/>three <![CDATA[four\r\n]]> five\r\nsix\rseven\r</A>",
                        "<A>&#13;&#10;x&#32;\r&#10;</A><!-- CR LF from references stays -->",
                        "<A> &#32; <B/>&#9;</A>",
                        "<A b=\"line\r\nend\ttab &#13;&#10;&#9;\" c='&amp;&lt;&gt;&quot;&apos;&#1;&#x1f;&#228;&#x1F3B8;&#000000000065;'/>",
                        "<A b=\"x<y\">a &lt;B/&gt; ]]&gt; b</A>",
                        "<A\n\tb\n=\n'1'\n/>",
                        "<N.a-m:e_1 x:y=\"1\" base64:z=\"2\"></N.a-m:e_1 >",
                        "<A><B><C><D>deep</D></C></B>tail</A>" })
    {
        SCOPED_TRACE (test::visibleText (text));
        const auto read = parseUntrustedXml (text);
        const auto framework = juce::parseXML (text);
        ASSERT_NE (read, nullptr);
        ASSERT_NE (framework, nullptr);
        test::applyTheUntrustedReadersChanges (*framework);
        EXPECT_EQ (test::xmlTreeText (*read), test::xmlTreeText (*framework));
    }
}

TEST (UntrustedXml, RefusesWhatTheFrameworksReaderWouldReadOtherwiseOrUnsafely)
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
                              juce::String ("<A></B>"),                      // closed by another name
                              juce::String ("<A> <?xml version=\"2.0\"?> </A>"),
                              juce::String ("<?xml v=\"?>\"?><A/>"),        // declarations the framework ends elsewhere
                              juce::String ("<?xml a=\"1\"/><A><!-- ?> --></A>"),
                              juce::String ("<?p x?><A/>"),                  // processing instructions
                              juce::String ("<A><?p x?></A>"),
                              juce::String ("<A/><B/>"),                     // two roots
                              juce::String ("x<A/>"),                        // text outside the root
                              juce::String ("<A/>x"),
                              juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf<A/>")),   // a mark the data did not begin with
                              juce::String (juce::CharPointer_UTF8 ("<A\xc3\xa4 b=\"1\"/>")),  // a name beyond ASCII
                              juce::String ("<A <!-- > --> b=\"1\"/>"),      // a comment inside a tag
                              juce::String ("<A b=1/>"),
                              juce::String ("< A/>"),
                              juce::String (""),
                              juce::String (" \n") })
    {
        SCOPED_TRACE (test::visibleText (text.substring (0, 60)));
        EXPECT_EQ (parseUntrustedXml (text), nullptr);
    }
}

TEST (UntrustedXml, TakesOnlyWellFormedReferencesToCharacters)
{
    // The framework reads a reference to the next ";" wherever it is, names in any case, a
    // numeric one over up to twelve characters of any kind, and an unknown name as its own text;
    // only the references it and this reader read alike are taken.
    struct Case { juce::String text; bool accepted; };

    const Case cases[] = {
        { "<A b=\"&amp;&lt;&gt;&quot;&apos;\">&amp;</A>",                   true },
        { "<A b=\"&#65;&#x41;&#x10FFFF;&#000000000065;&#x0000004A;\"/>",    true },   // 12 and 8 digits at most
        { "<A b=\"&#1;&#x1f;&#xFFFD;\">&#1;</A>",                            true },
        { "<A b=\"&unknown;\"/>",                                            false },
        { "<A>&other.name:1;</A>",                                           false },
        { "<A b=\"&AMP;\"/>",                                                false },
        { "<A b=\"&#X41;\"/>",                                               false },
        { "<A b=\"&amp\"/>",                                                 false },
        { "<A b=\"&\"/>",                                                    false },
        { "<A b=\"&#;\"/>",                                                  false },
        { "<A b=\"&#x;\"/>",                                                 false },
        { "<A b=\"&#0;\"/>",                                                 false },
        { "<A b=\"&#xD800;\"/>",                                             false },  // a surrogate
        { "<A b=\"&#0000000000065;\"/>",                                     false },  // thirteen digits
        { "<A b=\"&#x000000041;\"/>",                                        false },  // nine
        { "<A b=\"&#1114112;\"/>",                                           false },  // past U+10FFFF
        { "<A b=\"&#x110000;\"/>",                                           false },
        { "<A b=\"&#6a;\"/>",                                                false },
        { "<A b=\"&a b;\"/>",                                                false },
        { "<A>&amp</A>",                                                     false },
        { "<A b=\"&#1\" ><!-- \"> <E1/><E2/> --></A>",                       false },
        { "<A>&x<!-- ;<E1/><E2/> --></A>",                                   false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto read = parseUntrustedXml (c.text);
        ASSERT_EQ (read != nullptr, c.accepted);

        if (read != nullptr)
        {
            EXPECT_EQ (test::xmlTreeText (*read), test::xmlTreeText (*juce::parseXML (c.text)));
        }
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

namespace
{
    /** The text decoded from exactly these bytes, held in a buffer of exactly their size, so that
        AddressSanitizer sees a read past them.
    */
    juce::String decodedFromExactBuffer (const std::vector<juce::uint8>& bytes)
    {
        const auto copy = std::make_unique<juce::uint8[]> (juce::jmax ((size_t) 1, bytes.size()));
        std::copy (bytes.begin(), bytes.end(), copy.get());
        return decodeUntrustedText (copy.get(), bytes.size());
    }

    juce::String fromCodePoints (std::vector<juce::juce_wchar> codePoints)
    {
        codePoints.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (codePoints.data()));
    }
}

TEST (UntrustedXml, DecodesShortTextsAndMarksWithoutReadingPastThem)
{
    // A mark alone, a mark and one byte, and up to three bytes of either form: nothing is read
    // past the data (a UTF-8 mark alone read the byte after it), a mark alone is empty.
    struct Case { std::vector<juce::uint8> bytes; juce::String text; };

    const Case cases[] = {
        { {},                       {} },
        { { 'A' },                  "A" },
        { { 0xc3 },                 {} },
        { { 0xef, 0xbb },           {} },
        { { 0xef, 0xbb, 0xbf },     {} },
        { { 0xef, 0xbb, 0xbf, 'A' }, "A" },
        { { 0xef, 0xbb, 0xbf, 0xc3 }, {} },
        { { 'A', 'B', 'C' },        "ABC" },
        { { 0xff, 0xfe },           {} },
        { { 0xfe, 0xff },           {} },
        { { 0xff, 0xfe, 'A' },      {} },      // an odd last byte is ignored, as the framework does
        { { 0xfe, 0xff, 0 },        {} },
        { { 0xff, 0xfe, 'A', 0 },   "A" },
        { { 0xfe, 0xff, 0, 'A' },   "A" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.bytes.data(), (int) c.bytes.size()));
        EXPECT_EQ (decodedFromExactBuffer (c.bytes), c.text);
    }
}

TEST (UntrustedXml, Utf16SurrogatePairsAreOneCharacterAndALoneSurrogateRefusesTheText)
{
    // U+1F3B8 is D83C DFB8 in UTF-16.
    const auto guitar = fromCodePoints ({ '<', 'A', ' ', 'b', '=', '"', 0x1f3b8, '"', '/', '>' });

    const std::vector<juce::uint8> littleEndian { 0xff, 0xfe, '<', 0, 'A', 0, ' ', 0, 'b', 0, '=', 0, '"', 0,
                                                  0x3c, 0xd8, 0xb8, 0xdf, '"', 0, '/', 0, '>', 0 };
    const std::vector<juce::uint8> bigEndian { 0xfe, 0xff, 0, '<', 0, 'A', 0, ' ', 0, 'b', 0, '=', 0, '"',
                                               0xd8, 0x3c, 0xdf, 0xb8, 0, '"', 0, '/', 0, '>' };

    for (const auto& bytes : { littleEndian, bigEndian })
    {
        const auto text = decodedFromExactBuffer (bytes);
        EXPECT_EQ (text, guitar);
        const auto xml = parseUntrustedXml (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("b"), fromCodePoints ({ 0x1f3b8 }));
    }

    // A high surrogate at the end, before another character or before another high one; a low
    // surrogate alone.
    for (const auto& units : { std::vector<juce::uint8> { 0xff, 0xfe, 'A', 0, 0x3c, 0xd8 },
                               std::vector<juce::uint8> { 0xff, 0xfe, 0x3c, 0xd8, 'A', 0 },
                               std::vector<juce::uint8> { 0xff, 0xfe, 0x3c, 0xd8, 0x3c, 0xd8, 0xb8, 0xdf },
                               std::vector<juce::uint8> { 0xff, 0xfe, 'A', 0, 0xb8, 0xdf } })
    {
        SCOPED_TRACE (juce::String::toHexString (units.data(), (int) units.size()));
        EXPECT_TRUE (decodedFromExactBuffer (units).isEmpty());
    }
}

TEST (UntrustedXml, NamesAreBoundedInLength)
{
    // Every name enters the framework's process-wide string pool: 5 KiB names in a host state
    // cost 145-316 ms a load and left megabytes in the pool.
    const auto name = [] (int length) { return "N" + juce::String::repeatedString ("a", length - 1); };

    struct Case { juce::String text; bool accepted; };

    const Case cases[] = {
        { "<" + name (maximumXmlNameBytes) + "/>",                                          true },
        { "<" + name (maximumXmlNameBytes + 1) + "/>",                                      false },
        { "<A><" + name (maximumXmlNameBytes + 1) + "/></A>",                              false },
        { "<A " + name (maximumXmlNameBytes) + "=\"1\"/>",                                  true },
        { "<A " + name (maximumXmlNameBytes + 1) + "=\"1\"/>",                              false },
        { "<A><B c=\"1\" " + name (maximumXmlNameBytes + 1) + "=\"1\"/></A>",              false },
        { "<A " + name (5000) + "=\"1\"/>",                                                 false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substring (0, 80));
        EXPECT_EQ (parseUntrustedXml (c.text) != nullptr, c.accepted);
    }
}

TEST (UntrustedXml, ABinaryLengthTheFrameworkReadsAsNegativeRefusesTheBlock)
{
    for (const auto length : { 0x7fffffffu, 0x80000000u, 0xffffffffu })
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) length));
        juce::MemoryOutputStream binary;
        binary.writeInt (0x21324356);
        binary.writeInt ((int) length);
        binary << "<A b=\"1\"/>";
        binary.writeByte (0);

        const auto framework = juce::AudioProcessor::getXmlFromBinary (binary.getData(), (int) binary.getDataSize());
        const auto read = parseUntrustedBinaryXml (binary.getData(), binary.getDataSize());
        EXPECT_EQ (read != nullptr, length < 0x80000000u);
        EXPECT_EQ (read != nullptr, framework != nullptr);
    }
}

TEST (UntrustedXml, CodePointsThatAreNoCharactersBecomeTheReplacementCharacter)
{
    EXPECT_EQ (withNonCharactersReplaced (fromCodePoints ({ 'x', 0xd800, 'y', 0xdfff, 0x110000, 0x10ffff, 0xfffd })),
               fromCodePoints ({ 'x', 0xfffd, 'y', 0xfffd, 0xfffd, 0x10ffff, 0xfffd }));
    const auto plain = juce::String::fromUTF8 ("plain \xc3\xa4 \xf0\x9f\x8e\xb8");
    EXPECT_EQ (withNonCharactersReplaced (plain), plain);
}
