/*
 * Checks that the blocks compiled into the binary match the files under resources/, then checks
 * what those files hold. The lookup tables must list every block in a fixed order, and each
 * block's bytes must equal its source file. The factory presets must keep their byte sizes, line
 * ends and parameter values. Lookups of unknown names return null with a size of zero, and a name
 * whose hash equals an identifier's hash finds that identifier's block. Images are checked once in
 * the raw PNG header and again after loading, with pixel tests on opacity and transparent edges,
 * and fonts must load as typefaces. The tests share resourceTable and imageTable, and the helpers
 * give an empty block or an invalid image when the lookup returns null, which the size and
 * validity checks then report.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <BinaryData.h>

#include <cmath>
#include <array>
#include <cstring>
#include <set>

namespace
{
    // Reads from the source tree named by KIRVA_SOURCE_DIR, so each embedded copy is compared with
    // the file on disk and not with itself.
    juce::File resourcesFolder()
    {
        return juce::File (KIRVA_SOURCE_DIR).getChildFile ("resources");
    }

    // One embedded block, described three ways: by the identifier the lookup takes, by the file
    // name the tables report, and by the path of its source file.
    struct ResourceRow
    {
        // As the rows show, this is the file name with spaces and dots turned into underscores,
        // and with a leading underscore when the name would start with a digit ("808 On Fire.tarv"
        // becomes "_808_On_Fire_tarv").
        const char* identifier;
        const char* fileName;
        const char* sourcePath;   // below resources/
    };

    // The embedded blocks, in the order of the lookup tables.
    const ResourceRow resourceTable[] {
        { "_808_On_Fire_tarv",             "808 On Fire.tarv",              "presets/808 On Fire.tarv" },
        { "Bass_Madness_tarv",             "Bass Madness.tarv",             "presets/Bass Madness.tarv" },
        { "Classic_Pedal_Saturation_tarv", "Classic Pedal Saturation.tarv", "presets/Classic Pedal Saturation.tarv" },
        { "Crunchy_Drum_Rooms_tarv",       "Crunchy Drum Rooms.tarv",       "presets/Crunchy Drum Rooms.tarv" },
        { "Default_tarv",                  "Default.tarv",                  "presets/Default.tarv" },
        { "Grindy_Pedal_tarv",             "Grindy Pedal.tarv",             "presets/Grindy Pedal.tarv" },
        { "Kick_Slammer_tarv",             "Kick Slammer.tarv",             "presets/Kick Slammer.tarv" },
        { "Natural_Crunch_tarv",           "Natural Crunch.tarv",           "presets/Natural Crunch.tarv" },
        { "Slight_Push_tarv",              "Slight Push.tarv",              "presets/Slight Push.tarv" },
        { "Spitty_Pedal_tarv",             "Spitty Pedal.tarv",             "presets/Spitty Pedal.tarv" },
        { "ELE_VELKAS_OD_LED_png",         "ELE_VELKAS_OD_LED.png",         "images/ELE_VELKAS_OD_LED.png" },
        { "JostBlack_ttf",                 "JostBlack.ttf",                 "fonts/JostBlack.ttf" },
        { "KON_VELKAS_CMP_TOGGLE_png",     "KON_VELKAS_CMP_TOGGLE.png",     "images/KON_VELKAS_CMP_TOGGLE.png" },
        { "KON_VELKAS_OD_KNOB_png",        "KON_VELKAS_OD_KNOB.png",        "images/KON_VELKAS_OD_KNOB.png" },
        { "KON_VELKAS_OD_SWITCH_png",      "KON_VELKAS_OD_SWITCH.png",      "images/KON_VELKAS_OD_SWITCH.png" },
        { "MontserratBold_ttf",            "MontserratBold.ttf",            "fonts/MontserratBold.ttf" },
        { "MontserratLight_ttf",           "MontserratLight.ttf",           "fonts/MontserratLight.ttf" },
        { "MontserratMedium_ttf",          "MontserratMedium.ttf",          "fonts/MontserratMedium.ttf" },
        { "VELKAS_BG_png",                 "VELKAS_BG.png",                 "images/VELKAS_BG.png" },
        { "VELKAS_WHITE_KNOB_png",         "VELKAS_WHITE_KNOB.png",         "images/VELKAS_WHITE_KNOB.png" },
    };

    // Copies the block so that it can be compared with file bytes using ==. An unknown identifier
    // gives an empty block, and that can never equal the non-empty file the first test requires.
    juce::MemoryBlock embeddedBytes (const char* identifier)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (identifier, size);
        return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
    }

    /** The lookup's hash: each byte taken as a signed 8-bit value, 32-bit wrap-around. */
    juce::uint32 resourceNameHash (const char* name)
    {
        // The hash starts at zero and becomes hash * 31 + byte for each byte. For example, "ab"
        // gives 97 * 31 + 98 = 3105.
        juce::uint32 hash = 0;

        // The int8 cast makes bytes from 0x80 up negative, and the int32 cast extends the sign.
        // The uint32 cast then wraps the result, so adding byte 0xDB (-37) is the same as
        // subtracting 37 modulo 2^32.
        for (auto* p = name; *p != 0; ++p)
            hash = hash * 31u + (juce::uint32) (juce::int32) (juce::int8) *p;

        return hash;
    }
}

//==============================================================================
TEST (EmbeddedResources, TablesListEveryBlockInOrderWithTheBytesOfItsFile)
{
    // This is an ASSERT so that a longer generated list stops the test before the loop reads past
    // the end of resourceTable.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (resourceTable));

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto& row = resourceTable[i];
        SCOPED_TRACE (row.identifier);

        // Comparing index by index checks the order of the list as well as the names in it.
        EXPECT_STREQ (BinaryData::namedResourceList[i], row.identifier);
        EXPECT_STREQ (BinaryData::originalFilenames[i], row.fileName);
        // The by-name lookup must report the same file name as the parallel array at the same
        // index.
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (row.identifier), row.fileName);

        juce::MemoryBlock fileBytes;
        ASSERT_TRUE (resourcesFolder().getChildFile (row.sourcePath).loadFileAsData (fileBytes));
        // Requires a non-empty source file, so two empty blocks cannot pass the comparison below
        // by being equal.
        EXPECT_GT (fileBytes.getSize(), 0u);
        // MemoryBlock equality compares both size and content.
        EXPECT_TRUE (embeddedBytes (row.identifier) == fileBytes);
    }

    // The size constants are the files' sizes too.
    EXPECT_EQ (BinaryData::VELKAS_BG_pngSize, (int) resourcesFolder().getChildFile ("images/VELKAS_BG.png").getSize());
    // This ties the size constant to Default's shipped byte count, which the next test also
    // checks.
    EXPECT_EQ (BinaryData::Default_tarvSize, 654);
}

TEST (EmbeddedResources, FactoryPresetsHaveTheirShippedSizesAndLineEnds)
{
    // These are exact byte counts, so any change to a factory preset changes its entry here,
    // including a change of line ends.
    const std::pair<const char*, int> sizes[] {
        { "_808_On_Fire_tarv", 701 }, { "Bass_Madness_tarv", 719 }, { "Classic_Pedal_Saturation_tarv", 686 },
        { "Crunchy_Drum_Rooms_tarv", 715 }, { "Default_tarv", 654 }, { "Grindy_Pedal_tarv", 673 },
        { "Kick_Slammer_tarv", 681 }, { "Natural_Crunch_tarv", 720 }, { "Slight_Push_tarv", 686 },
        { "Spitty_Pedal_tarv", 686 },
    };

    for (const auto& [identifier, expectedSize] : sizes)
    {
        SCOPED_TRACE (identifier);
        const auto bytes = embeddedBytes (identifier);
        ASSERT_EQ ((int) bytes.getSize(), expectedSize);

        const auto text = bytes.toString();
        // Only these two presets use LF alone, and the other eight must contain at least one CR.
        const auto usesLfOnly = juce::String (identifier) == "Default_tarv" || juce::String (identifier) == "Kick_Slammer_tarv";
        EXPECT_EQ (text.contains ("\r"), ! usesLfOnly);
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        // Each file ends with exactly one line end after the closing root tag.
        EXPECT_TRUE (text.endsWith (usesLfOnly ? "</KIRVAParamsV1>\n" : "</KIRVAParamsV1>\r\n"));
    }
}

TEST (EmbeddedResources, FactoryPresetsHoldTheirValues)
{
    // filterButton, hpfHz, inputGain, limiterButton, lpfHz, kirvaDrive, kirvaLevel, kirvaSwitch
    const std::pair<const char*, std::array<const char*, 8>> presets[] {
        { "_808_On_Fire_tarv",             { "0.0", "0.0", "-4.480000495910645", "0.0", "20001.0", "2.480000019073486", "0.0", "0.0" } },
        { "Bass_Madness_tarv",             { "1.0", "51.95299530029297", "0.0", "1.0", "8110.828125", "9.670000076293945", "-4.080000400543213", "1.0" } },
        { "Classic_Pedal_Saturation_tarv", { "0.0", "180.1726684570312", "0.0", "0.0", "20001.0", "5.0", "0.0", "0.0" } },
        { "Crunchy_Drum_Rooms_tarv",       { "0.0", "90.32498168945312", "0.0", "1.0", "20001.0", "3.509999990463257", "-2.140000581741333", "0.0" } },
        { "Default_tarv",                  { "0.0", "0.0", "0.0", "0.0", "20001.0", "5.0", "0.0", "0.0" } },
        { "Grindy_Pedal_tarv",             { "0.0", "0.0", "0.0", "0.0", "20001.0", "10.0", "0.0", "1.0" } },
        { "Kick_Slammer_tarv",             { "0.0", "45.6065559387207", "0.0", "1.0", "20001.0", "5.759999752044678", "0.0", "1.0" } },
        { "Natural_Crunch_tarv",           { "0.0", "121.6811676025391", "0.0", "1.0", "9335.47265625", "6.079999923706055", "-6.03000020980835", "1.0" } },
        { "Slight_Push_tarv",              { "0.0", "0.0", "0.0", "0.0", "20001.0", "1.819999933242798", "0.0", "0.0" } },
        { "Spitty_Pedal_tarv",             { "0.0", "0.0", "0.0", "0.0", "20001.0", "6.089999675750732", "0.0", "0.0" } },
    };

    // These names are in the same order as each preset's eight-value array above.
    const char* varying[] { "filterButton", "hpfHz", "inputGain", "limiterButton", "lpfHz", "kirvaDrive", "kirvaLevel", "kirvaSwitch" };
    // These six parameters hold the same value in every preset. Together with the eight varying
    // ones they make the 14 children asserted below.
    const std::pair<const char*, const char*> common[] {
        { "bypassOn", "0.0" }, { "channelMode", "0.0" }, { "globalMix", "100.0" },
        { "msDelayForPhase", "0.0" }, { "outputGain", "0.0" }, { "wetPolarity", "0.0" },
    };

    for (const auto& [identifier, values] : presets)
    {
        SCOPED_TRACE (identifier);
        const auto xml = juce::parseXML (embeddedBytes (identifier).toString());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("KIRVAParamsV1"));
        EXPECT_EQ (xml->getStringAttribute ("filterOffSentinelsVersion"), "1");
        // 14 = 8 varying + 6 common parameters.
        ASSERT_EQ (xml->getNumChildElements(), 14);

        juce::StringArray ids;

        for (auto* param : xml->getChildIterator())
            ids.add (param->getStringAttribute ("id"));

        auto sorted = ids;
        // sort(false) is case-sensitive, so the comparison only passes when the children already
        // appear in ascending id order.
        sorted.sort (false);
        EXPECT_EQ (ids, sorted);

        // Returns the value attribute as stored text, so the checks below compare exact digit
        // strings and not floats.
        auto valueOf = [&xml] (const char* id) { return xml->getChildByAttribute ("id", id)->getStringAttribute ("value"); };

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ (valueOf (varying[i]), values[i]) << varying[i];

        for (const auto& [id, value] : common)
            EXPECT_EQ (valueOf (id), value) << id;
    }
}

//==============================================================================
TEST (EmbeddedResources, LookupOfNoNameOrAnUnknownNameGivesNothing)
{
    // None of these is an identifier: a null pointer, an empty name, an identifier without its
    // suffix, a file name, the wrong case, and another block's file name.
    for (const char* name : { (const char*) nullptr, "", "VELKAS_BG", "VELKAS_BG.png", "velkas_bg_png", "Default.tarv" })
    {
        // The size starts non-zero, so the check below shows that the lookup writes 0.
        int size = 12345;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, LookupHashesTheNameWithSignedBytes)
{
    // "Default_tarv" ends in 'r' (114), 'v' (118); 'w' (119) followed by the byte 0xDB (-37 when
    // signed) gives the same hash: 114 * 31 + 118 == 119 * 31 - 37. The lookup compares hashes
    // only, so this name finds the Default preset; with unsigned bytes it would find nothing.
    const char collidingName[] = "Default_taw\xDB";
    // This is an ASSERT: without the collision, the lookup check that follows would prove nothing.
    ASSERT_EQ (resourceNameHash (collidingName), resourceNameHash ("Default_tarv"));

    int size = 0;
    // The returned pointer must be Default's own data, and the size must be Default's too.
    EXPECT_EQ (BinaryData::getNamedResource (collidingName, size), BinaryData::Default_tarv);
    EXPECT_EQ (size, BinaryData::Default_tarvSize);

    // Every identifier's hash is distinct, so each name finds its own block.
    std::set<juce::uint32> hashes;

    for (const auto& row : resourceTable)
        hashes.insert (resourceNameHash (row.identifier));

    // A set keeps one copy of equal hashes, so its size equals the 20 rows only when every hash
    // differs.
    EXPECT_EQ (hashes.size(), std::size (resourceTable));
}

//==============================================================================
namespace
{
    struct ImageRow
    {
        const char* identifier;
        int width, height;
    };

    // The expected pixel size of each embedded image.
    const ImageRow imageTable[] {
        { "ELE_VELKAS_OD_LED_png",     160, 160 },
        { "KON_VELKAS_CMP_TOGGLE_png",  96,  96 },
        { "KON_VELKAS_OD_KNOB_png",    160, 160 },
        { "KON_VELKAS_OD_SWITCH_png",   96,  96 },
        { "VELKAS_BG_png",            1024, 1056 },
        { "VELKAS_WHITE_KNOB_png",     128, 128 },
    };

    // ImageFileFormat::loadFrom chooses a reader from the bytes themselves. A null lookup gives an
    // invalid Image, which the isValid assertions catch.
    juce::Image decodeEmbedded (const char* identifier)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (identifier, size);
        return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    }
}

TEST (EmbeddedResources, ImagesAreEightBitRgbaPngsOfTheirSize)
{
    for (const auto& row : imageTable)
    {
        SCOPED_TRACE (row.identifier);
        const auto bytes = embeddedBytes (row.identifier);
        // 33 bytes = an 8-byte signature + a 4-byte chunk length + 4 type bytes + 13 IHDR data
        // bytes + a 4-byte CRC. Requiring more than that keeps the reads up to b[25] inside the
        // block.
        ASSERT_GT (bytes.getSize(), 33u);

        // PNG signature, then IHDR: width, height, bit depth 8, colour type 6 (RGBA).
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        EXPECT_EQ (std::memcmp (b, "\x89PNG\r\n\x1a\n", 8), 0);
        // Offset 12 skips the signature and the IHDR chunk's 4-byte length.
        EXPECT_EQ (std::memcmp (b + 12, "IHDR", 4), 0);
        // Width is at 16 and height at 20, both big-endian; the bit depth is at 24 and the colour
        // type at 25.
        EXPECT_EQ ((int) juce::ByteOrder::bigEndianInt (b + 16), row.width);
        EXPECT_EQ ((int) juce::ByteOrder::bigEndianInt (b + 20), row.height);
        EXPECT_EQ (b[24], 8);
        EXPECT_EQ (b[25], 6);

        const auto image = decodeEmbedded (row.identifier);
        ASSERT_TRUE (image.isValid());
        // After loading, the image must be in ARGB format with an alpha channel.
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        EXPECT_TRUE (image.hasAlphaChannel());
        EXPECT_EQ (image.getWidth(), row.width);
        EXPECT_EQ (image.getHeight(), row.height);
    }
}

TEST (EmbeddedResources, BackgroundIsOpaque)
{
    const auto image = decodeEmbedded ("VELKAS_BG_png");
    ASSERT_TRUE (image.isValid());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int translucent = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            translucent += pixels.getPixelColour (x, y).getAlpha() != 255 ? 1 : 0;

    EXPECT_EQ (translucent, 0);
}

TEST (EmbeddedResources, KnobImagesAreTransparentOutsideTheirCircle)
{
    // The knobs rotate about their centre: anything outside the inscribed circle would sweep
    // over the background, so those pixels (the corners) must be fully transparent.
    for (const char* identifier : { "KON_VELKAS_OD_KNOB_png", "VELKAS_WHITE_KNOB_png" })
    {
        SCOPED_TRACE (identifier);
        const auto image = decodeEmbedded (identifier);
        ASSERT_TRUE (image.isValid());

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        // One centre is used for both axes, which fits the square knob rows (160 by 160 and 128 by
        // 128).
        const auto centre = image.getWidth() * 0.5;
        int visibleOutside = 0, visibleInside = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Distance is measured from each pixel's centre. For a 160-wide knob the centre is
                // 80, and pixel (0,0) lies at hypot(-79.5, -79.5) ≈ 112.4, which is beyond 80.5,
                // so it must have alpha 0.
                const auto distance = std::hypot (x + 0.5 - centre, y + 0.5 - centre);
                const auto alpha = pixels.getPixelColour (x, y).getAlpha();

                // The extra 0.5 leaves room for edge pixels that lie just past the circle.
                if (distance > centre + 0.5 && alpha != 0)
                    ++visibleOutside;

                // Counts fully opaque pixels within half the radius, a disc of radius 40 for the
                // 160-wide knob.
                if (distance < centre * 0.5 && alpha == 255)
                    ++visibleInside;
            }
        }

        EXPECT_EQ (pixels.getPixelColour (0, 0).getAlpha(), 0);
        EXPECT_EQ (pixels.getPixelColour (image.getWidth() - 1, image.getHeight() - 1).getAlpha(), 0);
        EXPECT_EQ (visibleOutside, 0);
        EXPECT_GT (visibleInside, 0);   // there is a knob at all
    }
}

TEST (EmbeddedResources, LedGlowFadesOutBeforeTheImageBorder)
{
    const auto image = decodeEmbedded ("ELE_VELKAS_OD_LED_png");
    ASSERT_TRUE (image.isValid());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto w = image.getWidth(), h = image.getHeight();
    int visibleOnBorder = 0;

    // Each comparison adds 0 or 1. Corner pixels are counted twice, which does not matter when the
    // total must be zero.
    for (int i = 0; i < w; ++i)
        visibleOnBorder += (pixels.getPixelColour (i, 0).getAlpha() != 0) + (pixels.getPixelColour (i, h - 1).getAlpha() != 0);

    for (int i = 0; i < h; ++i)
        visibleOnBorder += (pixels.getPixelColour (0, i).getAlpha() != 0) + (pixels.getPixelColour (w - 1, i).getAlpha() != 0);

    EXPECT_EQ (visibleOnBorder, 0);
    EXPECT_GT (pixels.getPixelColour (w / 2, h / 2).getAlpha(), 0);   // the lens itself is drawn
}

TEST (EmbeddedResources, FontsLoadAsTypefaces)
{
    const std::pair<const char*, const char*> fonts[] {
        { "JostBlack_ttf", "Jost" }, { "MontserratBold_ttf", "Montserrat" },
        { "MontserratLight_ttf", "Montserrat" }, { "MontserratMedium_ttf", "Montserrat" },
    };

    for (const auto& [identifier, family] : fonts)
    {
        SCOPED_TRACE (identifier);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (identifier, size);
        ASSERT_NE (data, nullptr);

        // Builds a typeface from the memory block. A null result fails the assertion, so the name
        // check below is never reached with a null pointer.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (typeface, nullptr);
        // Only the start of the name is checked, so a name with more text after the family also
        // passes.
        EXPECT_TRUE (typeface->getName().startsWith (family)) << typeface->getName();
    }
}
