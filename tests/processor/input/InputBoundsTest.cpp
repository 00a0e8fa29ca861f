#include <gtest/gtest.h>

#include "processor/Parameters.h"
#include "processor/VelkasKirvaAudioProcessor.h"
#include "processor/input/UntrustedXml.h"
#include "processor/presets/ShippedPresets.h"
#include "BinaryXmlText.h"
#include "TestHelpers.h"
#include "UniqueTemporaryFolder.h"

#include <cmath>
#include <functional>
#include <memory>

// Outside documents whose reading cost grows faster than their size are refused before they are
// parsed, with the behaviour of any unreadable input; every document an instance writes still
// loads. Each refused shape below took seconds to minutes before it was bounded (the first two
// 150 s and 117 s); here they only have to be refused.

using namespace kirva;
using namespace kirva::test;

namespace
{
    /** unit (0) + unit (1) + ... for the given count, built in one pass. */
    juce::String repeated (int count, const std::function<juce::String (int)>& unit)
    {
        juce::MemoryOutputStream out;

        for (int i = 0; i < count; ++i)
            out << unit (i);

        return out.toUTF8();
    }

    juce::String uniqueAttributes (int count)
    {
        return repeated (count, [] (int i) { return " a" + juce::String (i) + "=\"1\""; });
    }

    juce::String references (int count)
    {
        return repeated (count, [] (int) { return "&#65;"; });
    }

    /** Children of 240 attributes each, every name different from every other. */
    juce::String elementsWithAttributes (int totalAttributes)
    {
        return repeated ((totalAttributes + 239) / 240, [totalAttributes] (int element)
        {
            const auto first = element * 240;
            return "<E" + repeated (juce::jmin (240, totalAttributes - first), [first] (int k) { return " a" + juce::String (first + k) + "=\"1\""; }) + "/>";
        });
    }

    /** The text with its first occurrence of part replaced. */
    juce::String replacedOnce (const juce::String& text, const juce::String& part, const juce::String& replacement)
    {
        const auto index = text.indexOf (part);
        EXPECT_GE (index, 0) << part;
        return index < 0 ? text : text.replaceSection (index, part.length(), replacement);
    }

    juce::String withStateA (const juce::String& hostStateText, const juce::String& slotText)
    {
        const auto start = hostStateText.indexOf ("<STATE_A>") + 9;
        const auto end = hostStateText.indexOf ("</STATE_A>");
        return hostStateText.replaceSection (start, end - start, slotText);
    }

    using Flood = std::function<juce::String (const juce::String& document)>;

    /** A flood inserted after the document's opening root tag name. */
    Flood onRoot (const char* rootTag, const juce::String& flood)
    {
        return [rootTag, flood] (const juce::String& document) { return replacedOnce (document, juce::String ("<") + rootTag + " ", juce::String ("<") + rootTag + flood + " "); };
    }

    /** A flood inserted as the root's last children. */
    Flood beforeEnd (const char* rootTag, const juce::String& flood)
    {
        return [rootTag, flood] (const juce::String& document) { return replacedOnce (document, juce::String ("</") + rootTag + ">", flood + "</" + rootTag + ">"); };
    }

    //==============================================================================
    struct InputBounds  : ::testing::Test
    {
        TemporaryHome home;
        std::unique_ptr<VelkasKirvaAudioProcessor> processor = std::make_unique<VelkasKirvaAudioProcessor>();

        void SetUp() override     { pumpMessagesFor (10); }

        static void set (VelkasKirvaAudioProcessor& p, const char* id, float plainValue)
        {
            auto* parameter = p.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        }

        static float get (VelkasKirvaAudioProcessor& p, const char* id)
        {
            return p.parameters.getRawParameterValue (id)->load();
        }

        static juce::MemoryBlock save (VelkasKirvaAudioProcessor& p)
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            return block;
        }

        static void load (VelkasKirvaAudioProcessor& p, const juce::MemoryBlock& block)
        {
            p.setStateInformation (block.getData(), (int) block.getSize());
        }

        juce::String name (int slot) const
        {
            juce::String a, b;
            processor->getSlotPresetNames (a, b);
            return slot == 0 ? a : b;
        }

        /** The state this processor writes with slot A at drive 8.25 named "User/Crafted". */
        juce::String craftedHostStateText()
        {
            set (*processor, ids::kirvaDrive, 8.25f);
            processor->setSlotPresetName (0, "User/Crafted");
            return binaryXmlText (save (*processor));
        }

        /** Puts the processor into a state of its own (drive 3, "User/Kept"); returns its saved block. */
        juce::MemoryBlock keepAnotherState()
        {
            set (*processor, ids::kirvaDrive, 3.0f);
            processor->setSlotPresetName (0, "User/Kept");
            return save (*processor);
        }
    };
}

//==============================================================================
TEST (InputBoundsGuard, ReferencesMustBeWellFormedWhereverTheyAre)
{
    // The parser reads a reference to the next ";" wherever it is, and a numeric one over up
    // to twelve characters of any kind: a malformed one takes it past the end of a value or
    // into a comment, where the guard no longer sees what it parses.
    struct Case { juce::String text; bool accepted; };

    const Case cases[] = {
        { "<A b=\"&amp;&lt;&gt;&quot;&apos;\">&amp;</A>",                   true },
        { "<A b=\"&#65;&#x41;&#X10FFFF;&#000000000065;\"/>",                true },   // twelve digits at most
        { "<A b=\"&unknown;\">&other.name:1;</A>",                          true },
        { "<A b=\"&amp\"/>",                                                 false },
        { "<A b=\"&\"/>",                                                    false },
        { "<A b=\"&#;\"/>",                                                  false },
        { "<A b=\"&#x;\"/>",                                                 false },
        { "<A b=\"&#0000000000065;\"/>",                                     false },  // thirteen digits
        { "<A b=\"&#1114112;\"/>",                                           false },  // past U+10FFFF
        { "<A b=\"&#x110000;\"/>",                                           false },
        { "<A b=\"&a b;\"/>",                                                false },
        { "<A>&amp</A>",                                                     false },
        // The parser would read the elements inside the comment as children.
        { "<A b=\"&#1\" ><!-- \"> <E1/><E2/> --></A>",                       false },
        { "<A>&x<!-- ;<E1/><E2/> --></A>",                                   false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (isSafeXmlText (c.text), c.accepted);
        EXPECT_EQ (parseUntrustedXml (c.text) != nullptr, c.accepted);
    }
}

//==============================================================================
TEST_F (InputBounds, FloodedHostStatesAreIgnoredAndThoseWithinTheBoundsLoad)
{
    const auto crafted = craftedHostStateText();
    const auto kept = keepAnotherState();
    const auto root = "KIRVAStateV1";

    struct Case { const char* shape; Flood flood; bool accepted; };

    const Case cases[] = {
        { "200,000 attributes on the root (2 MB)",          onRoot (root, uniqueAttributes (200000)),                              false },
        { "a slot name of 500,000 references (2 MB)",        [] (const juce::String& d) { return replacedOnce (d, "slotPresetA=\"User/Crafted\"", "slotPresetA=\"" + repeated (500000, [] (int) { return "&#1;"; }) + "\""); }, false },
        { "256 attributes on the root",                      onRoot (root, uniqueAttributes (256 - 12)),                            true },
        { "257 attributes on the root",                      onRoot (root, uniqueAttributes (257 - 12)),                            false },
        { "512 attributes in the document",                  beforeEnd (root, elementsWithAttributes (512 - 12)),                   true },
        { "513 attributes in the document",                  beforeEnd (root, elementsWithAttributes (513 - 12)),                   false },
        { "256 elements",                                    beforeEnd (root, repeated (256 - 3, [] (int i) { return "<E" + juce::String (i) + "/>"; })), true },
        { "257 elements",                                    beforeEnd (root, repeated (257 - 3, [] (int i) { return "<E" + juce::String (i) + "/>"; })), false },
        { "190,000 elements",                                beforeEnd (root, repeated (190000, [] (int) { return "<E/>"; })),      false },
        { "257 CDATA sections and elements",                 beforeEnd (root, "<E>" + repeated (257 - 4, [] (int) { return "<![CDATA[x]]>"; }) + "</E>"), false },
        { "8,192 references in values",                      onRoot (root, repeated (4, [] (int i) { return " r" + juce::String (i) + "=\"" + references (2048) + "\""; })), true },
        { "8,193 references in values",                      onRoot (root, repeated (4, [] (int i) { return " r" + juce::String (i) + "=\"" + references (i == 0 ? 2049 : 2048) + "\""; })), false },
        { "a 16 KiB value with a reference",                 onRoot (root, " r=\"&#65;" + juce::String::repeatedString ("x", 16 * 1024 - 5) + "\""), true },
        { "a value one byte longer with a reference",        onRoot (root, " r=\"&#65;" + juce::String::repeatedString ("x", 16 * 1024 - 4) + "\""), false },
        { "a 3 MB value without references",                 onRoot (root, " r=\"" + juce::String::repeatedString ("x", 3000000) + "\""), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        load (*processor, kept);
        ASSERT_EQ (get (*processor, ids::kirvaDrive), 3.0f);

        load (*processor, binaryXml (c.flood (crafted)));

        if (c.accepted)
        {
            EXPECT_EQ (get (*processor, ids::kirvaDrive), 8.25f);
            EXPECT_EQ (name (0), "User/Crafted");
        }
        else
        {
            // Ignored as any unreadable state: nothing changed, nothing lost.
            EXPECT_EQ (save (*processor), kept);
            EXPECT_EQ (get (*processor, ids::kirvaDrive), 3.0f);
            EXPECT_EQ (name (0), "User/Kept");
        }
    }
}

TEST_F (InputBounds, AFloodedSlotTextCountsAsInvalidAndTheOtherSlotLoads)
{
    // Slot A (active) at drive 8.25, slot B at drive 6.
    set (*processor, ids::kirvaDrive, 6.0f);
    processor->switchToSlotB();
    processor->switchToSlotA();
    set (*processor, ids::kirvaDrive, 8.25f);
    processor->setSlotPresetNames ("User/Crafted A", "User/Crafted B");
    const auto hostState = binaryXmlText (save (*processor));

    juce::MemoryBlock slotA;
    ASSERT_TRUE (processor->getSlotState (0, slotA));
    const auto slotStateText = binaryXmlText (slotA);
    const auto root = "KIRVAParamsV1";

    struct Case { const char* shape; Flood flood; };

    const Case cases[] = {
        { "80,000 attributes on the root (within 1 MiB)",   onRoot (root, uniqueAttributes (80000)) },
        { "257 elements",                                    beforeEnd (root, repeated (257 - 14, [] (int) { return "<PARAM id=\"kirvaDrive\" value=\"1\"/>"; })) },
        { "8,193 references in values",                      onRoot (root, repeated (5, [] (int i) { return " r" + juce::String (i) + "=\"" + references (i == 0 ? 1641 : 1638) + "\""; })) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        const auto floodedSlot = binaryXml (c.flood (slotStateText));
        ASSERT_LE (floodedSlot.getSize(), VelkasKirvaAudioProcessor::maximumSlotStateBytes);

        processor->resetSlotToDefaults (0);
        processor->resetSlotToDefaults (1);
        load (*processor, binaryXml (withStateA (hostState, floodedSlot.toBase64Encoding())));

        // The rest of the state is read; slot A is left empty and the load falls back to B.
        EXPECT_EQ (processor->getActiveSlot(), 1);
        EXPECT_EQ (get (*processor, ids::kirvaDrive), 6.0f);
        EXPECT_EQ (name (0), "User/Crafted A");
        juce::MemoryBlock stored;
        EXPECT_FALSE (processor->getSlotState (0, stored));

        // Pasted into a slot, it is refused as well.
        EXPECT_FALSE (processor->setSlotState (1, floodedSlot));
        EXPECT_EQ (get (*processor, ids::kirvaDrive), 6.0f);
    }
}

TEST_F (InputBounds, AFloodedPresetFileIsNotLoaded)
{
    auto& store = *processor->presetStore;
    const auto file = store.getPresetFile ("User/Crafted");
    set (*processor, ids::kirvaDrive, 8.25f);
    ASSERT_TRUE (store.savePreset (file).wasSaved());
    const auto preset = file.loadFileAsString();
    const auto root = "KIRVAParamsV1";

    struct Case { const char* shape; Flood flood; bool accepted; };

    const Case cases[] = {
        { "as saved",                                        [] (const juce::String& d) { return d; },                                             true },
        { "5,000 attributes on the root (within 64 KiB)",   onRoot (root, uniqueAttributes (5000)),                                               false },
        { "257 attributes on the root",                      onRoot (root, uniqueAttributes (257 - 1)),                                            false },
        { "257 elements",                                    beforeEnd (root, repeated (257 - 15, [] (int i) { return "<E" + juce::String (i) + "/>"; })), false },
        { "8,193 references in values",                      onRoot (root, repeated (5, [] (int i) { return " r" + juce::String (i) + "=\"" + references (i == 0 ? 1641 : 1638) + "\""; })), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        set (*processor, ids::kirvaDrive, 3.0f);
        processor->setSlotPresetName (0, "User/Kept");

        ASSERT_TRUE (file.replaceWithText (c.flood (preset)));
        ASSERT_LE (file.getSize(), PresetStore::maximumPresetFileSize);
        store.loadPreset (file);

        EXPECT_EQ (get (*processor, ids::kirvaDrive), c.accepted ? 8.25f : 3.0f);
        EXPECT_EQ (name (0), c.accepted ? "User/Crafted" : "User/Kept");
        EXPECT_EQ (PresetStore::readPresetFile (file, processor->parameters.state.getType()).isValid(), c.accepted);
    }
}

//==============================================================================
TEST_F (InputBounds, EveryStateAnInstanceWritesLoadsBackUnchanged)
{
    // Longest slot names an instance keeps, every character written as a reference.
    const auto longName = "User/" + repeated (1024 - 5, [] (int i) { return juce::String::charToString ((juce::juce_wchar) (i % 3 == 0 ? 0x1f3b8 : (i % 3 == 1 ? '&' : 0xe4))); });

    struct Writer { const char* state; std::function<void (VelkasKirvaAudioProcessor&)> prepare; };

    const Writer writers[] = {
        { "fresh", [] (VelkasKirvaAudioProcessor&) {} },
        { "both slots filled, B active and modified", [] (VelkasKirvaAudioProcessor& p)
            {
                set (p, ids::kirvaDrive, 7.5f);
                set (p, ids::hpfHz, 120.0f);
                p.setSlotPresetName (0, "Factory/Kick Slammer");
                p.switchToSlotB();
                set (p, ids::kirvaDrive, 2.25f);
                set (p, ids::lpfHz, 6500.0f);
                set (p, ids::globalMix, 55.0f);
                p.setSlotPresetName (1, "User/Mine <\"&'>");
                p.captureBaselineFromLiveValues (1);
                set (p, ids::outputGain, -4.5f);
                set (p, ids::bypassOn, 1.0f);
            } },
        { "long slot names", [longName] (VelkasKirvaAudioProcessor& p)
            {
                p.setSlotPresetNames (longName, longName.replaceCharacter (0xe4, 'x'));
                p.switchToSlotB();
            } },
    };

    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.state);
        auto written = std::make_unique<VelkasKirvaAudioProcessor>();
        writer.prepare (*written);
        const auto state = save (*written);
        ASSERT_TRUE (isSafeXmlText (binaryXmlText (state)));

        // Read by an instance in another state, it restores the same values: saved again, the
        // state is the same bytes.
        set (*processor, ids::kirvaDrive, 1.0f);
        processor->setSlotPresetNames ("User/Other", "User/Other");
        load (*processor, state);

        EXPECT_EQ (save (*processor), state);
        EXPECT_EQ (processor->getActiveSlot(), written->getActiveSlot());

        for (auto* id : rawParameterOrder)
            EXPECT_EQ (get (*processor, id), get (*written, id)) << id;

        juce::String a, b, writtenA, writtenB;
        processor->getSlotPresetNames (a, b);
        written->getSlotPresetNames (writtenA, writtenB);
        EXPECT_EQ (a, writtenA);
        EXPECT_EQ (b, writtenB);
    }

    EXPECT_EQ (name (0).length(), 1024);
}

TEST_F (InputBounds, EveryFactoryPresetLoadsAndItsStateLoadsBack)
{
    auto& store = *processor->presetStore;
    int presets = 0;

    for (const auto& shipped : makeFactoryPresetList())
    {
        SCOPED_TRACE (shipped.targetPath);
        const auto file = store.presetsRoot.getChildFile (shipped.targetPath);
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        ASSERT_NE (parseUntrustedXml (file.loadFileAsString()), nullptr);

        set (*processor, ids::bypassOn, 0.0f);
        store.loadPreset (file);
        ++presets;

        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");

            if (id != ids::bypassOn)    // a load keeps the current bypass
            {
                // As the parameter holds the value (the filters snap to whole hertz).
                auto* parameter = processor->parameters.getParameter (id);
                ASSERT_NE (parameter, nullptr) << id;
                const auto value = parameter->convertFrom0to1 (parameter->convertTo0to1 ((float) param->getDoubleAttribute ("value")));
                EXPECT_NEAR (get (*processor, id.toRawUTF8()), value, 1.0e-5f * juce::jmax (1.0f, std::abs (value))) << id;
            }
        }

        const auto state = save (*processor);
        auto other = std::make_unique<VelkasKirvaAudioProcessor>();
        load (*other, state);
        EXPECT_EQ (save (*other), state);
    }

    EXPECT_EQ (presets, 10);
}

//==============================================================================
TEST_F (InputBounds, LongMarkerLinesAndTypedNamesAreReadInOnePass)
{
    // Normalised one separator at a time, a 60,000-slash line took seconds; it still names the
    // same preset. A line with more characters than any shipped path names none at all (the
    // framework parses each "." part of a path at a cost that grows with the path).
    const auto root = createUniqueTemporaryFolder ("kirva-marker-");
    const auto shipped = makeFactoryPresetList();
    ASSERT_TRUE (syncShippedPresets (root, shipped).markerWritten);

    struct Case { juce::String line; bool deletes; };

    const Case cases[] = {
        { juce::String::repeatedString ("/", 30000) + "Factory" + juce::String::repeatedString ("/", 30000) + "Retired.tarv",  true },
        { "Factory" + juce::String::repeatedString ("/.", 500) + "/Retired.tarv",                                                true },
        { "Factory" + juce::String::repeatedString ("/.", 30000) + "/Retired.tarv",                                              false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line.substring (0, 40));
        const auto retired = root.getChildFile ("Factory/Retired.tarv");
        ASSERT_TRUE (retired.replaceWithText ("<KIRVAParamsV1/>"));
        ASSERT_TRUE (root.getChildFile (shippedPresetsMarkerName).replaceWithText (c.line + "\n"));

        const auto report = syncShippedPresets (root, shipped);
        EXPECT_EQ (report.deleteFailures, 0);
        EXPECT_EQ (retired.existsAsFile(), ! c.deletes);
    }

    root.deleteRecursively();

    // A pasted name is cleaned to at most 64 characters whatever its length and make-up.
    EXPECT_EQ (PresetStore::sanitisePresetName ("Crunch" + juce::String::repeatedString (".", 100000)), "Crunch");
    EXPECT_EQ (PresetStore::sanitisePresetName (juce::String::repeatedString (" \t x", 100000)), juce::String::repeatedString ("x ", 32).trimEnd());
    EXPECT_EQ (PresetStore::sanitisePresetName (juce::String::repeatedString ("?", 100000) + "Lead"), "Lead");
}
