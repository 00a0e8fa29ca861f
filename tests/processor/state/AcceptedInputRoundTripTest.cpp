#include "SlotStateTestSupport.h"

#include "processor/input/UntrustedXml.h"
#include "processor/presets/PresetStore.h"
#include "processor/input/BinaryXmlText.h"

#include <cmath>
#include <functional>
#include <vector>

// Whatever KIRVA accepts from outside, it writes back in a form it reads again. A preset file or
// a slot text that KIRVA loads may hold more than it reads (attributes, elements, names), and the
// framework's writer turns every non-ASCII character, "<", ">", "&", '"' and tab into a reference;
// KIRVA adds its marker attribute and the bypass element of its own. Kept as given, such a
// document loaded, and the project saved afterwards or the user preset saved from it was past the
// reader's bounds: the project fell back to other settings, the preset did not load.

using namespace kirva;
using namespace kirva::test;

namespace
{
    /** What a reload must give back: every parameter, both slot names, both dirty flags and the
        active slot, as one text so that a difference shows whole.
    */
    juce::String settingsOf (VelkasKirvaAudioProcessor& p)
    {
        juce::String a, b;
        p.getSlotPresetNames (a, b);
        juce::String text;

        for (auto* id : rawParameterOrder)
            text << id << "=" << getPlain (p, id) << " ";

        return text << "| A '" << a << "' dirty " << (int) p.isSlotDirty (0) << " | B '" << b << "' dirty "
                    << (int) p.isSlotDirty (1) << " | active " << p.getActiveSlot();
    }

    juce::String parametersOf (VelkasKirvaAudioProcessor& p)
    {
        return settingsOf (p).upToFirstOccurrenceOf ("|", false, false);
    }

    juce::String repeated (const juce::String& unit, int count)
    {
        return juce::String::repeatedString (unit, count);
    }

    juce::String codePoints (std::vector<juce::juce_wchar> characters)
    {
        characters.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (characters.data()));
    }

    /** A copy of the shipped Default.tarv with drive 7.5, reshaped. */
    struct Shape
    {
        const char* name;
        bool marker, bypass;
        juce::String onRoot, children;
    };

    juce::String craftedPreset (const juce::File& shippedDefault, const Shape& shape)
    {
        auto text = shippedDefault.loadFileAsString().replace ("id=\"kirvaDrive\" value=\"5.0\"", "id=\"kirvaDrive\" value=\"7.5\"");
        EXPECT_TRUE (text.contains ("value=\"7.5\""));

        if (! shape.marker)
            text = text.replace (" filterOffSentinelsVersion=\"1\"", "");

        if (! shape.bypass)
            text = text.replace ("  <PARAM id=\"bypassOn\" value=\"0.0\"/>\n", "");

        return text.replace ("<KIRVAParamsV1", "<KIRVAParamsV1" + shape.onRoot)
                   .replace ("</KIRVAParamsV1>", shape.children + "</KIRVAParamsV1>");
    }

    juce::String uniqueAttributes (int count)
    {
        juce::String text;

        for (int i = 0; i < count; ++i)
            text << " a" << i << "=\"1\"";

        return text;
    }

    /** The five shapes: each within every bound of the reader as written, each past one once
        the framework has written it again (or once KIRVA has added its marker or bypass element).
        The default preset has 16 nodes, 15 of them elements, and the marker as its one root
        attribute.
    */
    std::vector<Shape> shapes()
    {
        juce::String fourValues;

        for (int i = 0; i < 4; ++i)
            fourValues << " e" << i << "=\"" << repeated (codePoints ({ 0xe9 }), 2100) << "\"";

        return {
            { "a note of 5,000 CJK characters (15 KB; 40 KB of references written)",
              true, true, " note=\"" + repeated (codePoints ({ 0x3042 }), 5000) + "\"", {} },
            { "four values of 2,100 accented letters",               true, true, fourValues, {} },
            { "a value of 20,000 '>'",                                true, true, " x=\"" + repeated (">", 20000) + "\"", {} },
            { "256 root attributes (257 with the marker)",            false, true, uniqueAttributes (maximumXmlAttributesPerElement), {} },
            { "256 nodes (257 with the bypass element)",              true, false, {}, repeated ("<E/>", maximumXmlNodes - 14) },
        };
    }

    /** Whether the crafted document's drive (7.5) was applied: it was accepted. */
    bool holdsTheCraftedDrive (VelkasKirvaAudioProcessor& p)
    {
        return std::abs (getPlain (p, ids::kirvaDrive) - 7.5f) < 1.0e-6f;
    }

    struct AcceptedInput  : ProcessorFixture
    {
        juce::File shippedDefault() const
        {
            return processor->presetStore->getPresetFile (PresetStore::fallbackPresetName);
        }

        /** Saves the instance's live state as a user preset and loads it into a fresh instance:
            the same parameters, and the active slot named after the preset and clean.
        */
        void expectUserPresetLoadsBack (VelkasKirvaAudioProcessor& saved)
        {
            juce::String savedName;
            ASSERT_TRUE (saved.presetStore->saveUserPreset ("Round Trip", savedName).wasSaved());

            auto fresh = makeOtherProcessor();
            fresh->presetStore->loadPreset (fresh->presetStore->getPresetFile (savedName));

            EXPECT_EQ (parametersOf (*fresh), parametersOf (saved));
            juce::String a, b;
            fresh->getSlotPresetNames (a, b);
            EXPECT_EQ (a, "User/Round Trip");
            EXPECT_FALSE (fresh->isSlotDirty (0));
        }

        /** Saves the instance's project and reloads it into a fresh instance: the same settings. */
        void expectProjectLoadsBack (VelkasKirvaAudioProcessor& saved)
        {
            auto fresh = makeOtherProcessor();
            loadState (*fresh, saveState (saved));
            EXPECT_EQ (settingsOf (*fresh), settingsOf (saved));
        }
    };
}

//==============================================================================
TEST_F (AcceptedInput, PresetFilesLoadedAreSavedInAFormThatLoadsAgain)
{
    const auto file = processor->presetStore->getPresetFile ("User/Crafted");

    for (const auto& shape : shapes())
    {
        SCOPED_TRACE (shape.name);
        ASSERT_TRUE (file.replaceWithText (craftedPreset (shippedDefault(), shape), false, false, nullptr));
        ASSERT_LE (file.getSize(), PresetStore::maximumPresetFileSize);

        auto loaded = makeOtherProcessor();
        loaded->presetStore->loadPreset (file);
        if (! holdsTheCraftedDrive (*loaded))
        {
            ADD_FAILURE() << "refused at the first load, within every bound of the reader";
            continue;
        }

        expectProjectLoadsBack (*loaded);
        expectUserPresetLoadsBack (*loaded);
    }
}

TEST_F (AcceptedInput, SlotTextsLoadedAreSavedInAFormThatLoadsAgain)
{
    // Both slots filled and named, B modified; slot A's text is replaced by the crafted one.
    setPlain (*processor, ids::kirvaDrive, 6.0f);
    processor->switchToSlotB();
    setPlain (*processor, ids::outputGain, -3.0f);
    processor->switchToSlotA();
    processor->setSlotPresetNames ("User/Crafted A", "User/Crafted B");
    const auto hostState = binaryXmlText (saveState (*processor));

    for (const auto& shape : shapes())
    {
        SCOPED_TRACE (shape.name);
        const auto slotText = binaryXml (craftedPreset (shippedDefault(), shape)).toBase64Encoding();
        const auto start = hostState.indexOf ("<STATE_A>") + 9;
        const auto crafted = hostState.replaceSection (start, hostState.indexOf ("</STATE_A>") - start, slotText);

        auto loaded = makeOtherProcessor();
        loadState (*loaded, binaryXml (crafted));
        if (! holdsTheCraftedDrive (*loaded) || loaded->getActiveSlot() != 0)
        {
            ADD_FAILURE() << "refused at the first load, within every bound of the reader";
            continue;
        }

        expectProjectLoadsBack (*loaded);
        expectUserPresetLoadsBack (*loaded);

        // The other slot comes back too.
        auto reloaded = makeOtherProcessor();
        loadState (*reloaded, saveState (*loaded));
        reloaded->switchToSlotB();
        EXPECT_EQ (getPlain (*reloaded, ids::outputGain), -3.0f);
    }
}

TEST_F (AcceptedInput, NamesThatAreNoCharactersComeBackAsReplacementCharactersAndTheProjectReloads)
{
    // A user preset whose file name holds the CESU-8 bytes of a surrogate (x ED A0 80 y), and a
    // pasted slot name with a surrogate and a code point past U+10FFFF.
    const auto fileName = codePoints ({ 'x', 0xd800, 'y' });
    const auto file = processor->presetStore->userFolder.getChildFile (fileName + PresetStore::presetExtension);
    ASSERT_TRUE (file.replaceWithText (craftedPreset (shippedDefault(), { "drive 7.5", true, true, {}, {} })));
    ASSERT_TRUE (file.existsAsFile());

    processor->presetStore->loadPreset (file);
    ASSERT_EQ (getPlain (*processor, ids::kirvaDrive), 7.5f);

    processor->switchToSlotB();
    setPlain (*processor, ids::kirvaDrive, 6.0f);
    processor->setSlotPresetName (1, codePoints ({ 'B', ' ', 0xdc00, 0x110000 }));
    processor->switchToSlotA();

    const auto expectedA = "User/" + codePoints ({ 'x', 0xfffd, 'y' });
    const auto expectedB = codePoints ({ 'B', ' ', 0xfffd, 0xfffd });

    auto reloaded = makeOtherProcessor();
    loadState (*reloaded, saveState (*processor));

    juce::String a, b;
    reloaded->getSlotPresetNames (a, b);
    EXPECT_EQ (a, expectedA);
    EXPECT_EQ (b, expectedB);
    EXPECT_EQ (settingsOf (*reloaded), settingsOf (*processor));
    EXPECT_EQ (getPlain (*reloaded, ids::kirvaDrive), 7.5f);
    reloaded->switchToSlotB();
    EXPECT_EQ (getPlain (*reloaded, ids::kirvaDrive), 6.0f);

    // A typed name is cleaned the same way, so that its file name is UTF-8.
    EXPECT_EQ (PresetStore::sanitisePresetName (fileName), codePoints ({ 'x', 0xfffd, 'y' }));
}

TEST_F (AcceptedInput, AUtf16PresetWithACharacterBeyondTheBasicPlaneLoads)
{
    // UTF-16 was converted unit by unit, into surrogates that the UTF-8 check then refused.
    const auto text = craftedPreset (shippedDefault(), { "a guitar in a note", true, true, " note=\"" + codePoints ({ 0x1f3b8 }) + "\"", {} });
    const auto file = processor->presetStore->getPresetFile ("User/Utf16");

    for (const auto bigEndian : { false, true })
    {
        SCOPED_TRACE (bigEndian ? "big-endian" : "little-endian");
        juce::MemoryOutputStream bytes;
        bytes.writeByte ((char) (bigEndian ? 0xfe : 0xff));
        bytes.writeByte ((char) (bigEndian ? 0xff : 0xfe));

        // Unit by unit: the guitar is a pair of surrogates.
        const auto utf16 = text.toUTF16();

        for (auto* unit = utf16.getAddress(); *unit != 0; ++unit)
            bigEndian ? bytes.writeShortBigEndian ((short) *unit) : bytes.writeShort ((short) *unit);

        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
        setPlain (*processor, ids::kirvaDrive, 1.0f);
        processor->presetStore->loadPreset (file);
        EXPECT_EQ (getPlain (*processor, ids::kirvaDrive), 7.5f);
    }
}
