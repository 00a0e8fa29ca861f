#include <gtest/gtest.h>

#include "processor/Parameters.h"
#include "processor/VelkasKirvaAudioProcessor.h"
#include "processor/input/UntrustedXml.h"
#include "processor/presets/ShippedPresets.h"
#include "BinaryXmlText.h"
#include "XmlTreeText.h"
#include "TestHelpers.h"
#include "UniqueTemporaryFolder.h"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Outside documents are read by a parser made for untrusted text, and what it read is bounded
// before the framework's objects are made: every document an instance writes still loads, and a
// crafted one past a bound, or one that only a second reading of the grammar would have let past
// the bounds (a comment inside a tag), is refused with the behaviour of any unreadable input.
// Before that, 200,000 attributes on one element took 150 s to load, and 80,000 attributes
// behind a comment in the root's start tag about 100 s.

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

    /** Children with count attributes in all, at most 240 on each, every name different. */
    juce::String elementsWithAttributes (int count)
    {
        return repeated ((count + 239) / 240, [count] (int element)
        {
            const auto first = element * 240;
            return "<E" + repeated (juce::jmin (240, count - first), [first] (int k) { return " a" + juce::String (first + k) + "=\"1\""; }) + "/>";
        });
    }

    /** Attributes holding count references in all, at most 2048 in each value. */
    juce::String attributesWithReferences (int count)
    {
        return repeated ((count + 2047) / 2048, [count] (int i) { return " r" + juce::String (i) + "=\"" + references (juce::jmin (2048, count - i * 2048)) + "\""; });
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

    int countOf (const juce::String& text, juce::juce_wchar character)
    {
        int count = 0;

        for (auto c : text)
            count += c == character ? 1 : 0;

        return count;
    }

    /** The counts of a document this test made, read by the framework's reader (trusted here). */
    XmlTreeCounts countsOf (const juce::String& document)
    {
        const auto xml = juce::parseXML (document);
        EXPECT_NE (xml, nullptr);
        return xml != nullptr ? XmlTreeCounts (*xml) : XmlTreeCounts (juce::XmlElement ("none"));
    }

    int rootAttributesOf (const juce::String& document)
    {
        const auto xml = juce::parseXML (document);
        return xml != nullptr ? xml->getNumAttributes() : -1;
    }

    using Flood = std::function<juce::String (const juce::String& document)>;

    /** A flood inserted after the document's opening root tag name. */
    Flood onRoot (const char* rootTag, const juce::String& flood)
    {
        return [rootTag, flood] (const juce::String& document) { return replacedOnce (document, juce::String ("<") + rootTag + " ", juce::String ("<") + rootTag + flood + " "); };
    }

    /** A flood inserted after the root's first attribute. */
    Flood afterFirstAttribute (const char* rootTag, const juce::String& flood)
    {
        return [rootTag, flood] (const juce::String& document)
        {
            const auto tag = document.indexOf (juce::String ("<") + rootTag + " ");
            const auto valueEnd = document.indexOfChar (document.indexOfChar (tag, '"') + 1, '"');
            EXPECT_TRUE (tag >= 0 && valueEnd > tag);
            return document.replaceSection (valueEnd + 1, 0, flood);
        };
    }

    /** A flood inserted as the root's last children. */
    Flood beforeEnd (const char* rootTag, const juce::String& flood)
    {
        return [rootTag, flood] (const juce::String& document) { return replacedOnce (document, juce::String ("</") + rootTag + ">", flood + "</" + rootTag + ">"); };
    }

    //==============================================================================
    /** A document padded to exactly count of one bounded quantity, and how many it then holds,
        counted on the crafted document.
    */
    struct Padding
    {
        const char* quantity;
        std::function<juce::String (const juce::String& document, const char* rootTag, int count)> pad;
        std::function<int (const juce::String& document)> countIn;
    };

    const Padding rootAttributes { "attributes on the root",
        [] (const juce::String& d, const char* root, int n) { return onRoot (root, uniqueAttributes (n - rootAttributesOf (d))) (d); },
        [] (const juce::String& d) { return rootAttributesOf (d); } };

    const Padding documentAttributes { "attributes in the document",
        [] (const juce::String& d, const char* root, int n) { return beforeEnd (root, elementsWithAttributes (n - countsOf (d).attributes)) (d); },
        [] (const juce::String& d) { return countsOf (d).attributes; } };

    const Padding elements { "elements and text nodes, the new ones elements",
        [] (const juce::String& d, const char* root, int n) { return beforeEnd (root, repeated (n - countsOf (d).nodes, [] (int i) { return "<E" + juce::String (i) + "/>"; })) (d); },
        [] (const juce::String& d) { return countsOf (d).nodes; } };

    const Padding textNodes { "elements and text nodes, the new ones CDATA sections in one element",
        [] (const juce::String& d, const char* root, int n) { return beforeEnd (root, "<E>" + repeated (n - countsOf (d).nodes - 1, [] (int) { return "<![CDATA[x]]>"; }) + "</E>") (d); },
        [] (const juce::String& d) { return countsOf (d).nodes; } };

    const Padding depth { "levels of elements",
        [] (const juce::String& d, const char* root, int n)
        {
            const auto levels = n - 1;    // below the root
            return beforeEnd (root, juce::String::repeatedString ("<D>", levels) + juce::String::repeatedString ("</D>", levels)) (d);
        },
        [] (const juce::String& d) { return countsOf (d).depth; } };

    /** Every "&" in the documents these tests make is in an attribute value and begins a reference. */
    const Padding valueReferences { "references in attribute values",
        [] (const juce::String& d, const char* root, int n) { return onRoot (root, attributesWithReferences (n - countOf (d, '&'))) (d); },
        [] (const juce::String& d) { return countOf (d, '&'); } };

    struct BoundCase { const Padding& padding; int count; bool accepted; };

    const BoundCase boundCases[] = {
        { rootAttributes,     maximumXmlAttributesPerElement,     true },
        { rootAttributes,     maximumXmlAttributesPerElement + 1, false },
        { documentAttributes, maximumXmlAttributes,               true },
        { documentAttributes, maximumXmlAttributes + 1,           false },
        { elements,           maximumXmlNodes,                    true },
        { elements,           maximumXmlNodes + 1,                false },
        { textNodes,          maximumXmlNodes,                    true },
        { textNodes,          maximumXmlNodes + 1,                false },
        { depth,              maximumXmlDepth,                    true },
        { depth,              maximumXmlDepth + 1,                false },
        { valueReferences,    maximumXmlValueReferences,          true },
        { valueReferences,    maximumXmlValueReferences + 1,      false },
    };

    /** Each bound case applied to a document: the crafted text, checked to hold exactly the
        case's count.
    */
    juce::String paddedDocument (const BoundCase& c, const juce::String& document, const char* rootTag)
    {
        const auto crafted = c.padding.pad (document, rootTag, c.count);
        EXPECT_EQ (c.padding.countIn (crafted), c.count) << c.padding.quantity;
        return crafted;
    }

    //==============================================================================
    /** The shapes that walked around the counts of a second, hand-written reading of the grammar:
        a comment inside the root's start tag hid what followed it. Each holds count units.
    */
    std::vector<std::pair<juce::String, Flood>> bypassShapes (const char* rootTag, int attributes, int references)
    {
        const auto attributeFlood = repeated (attributes, [] (int i) { return " a" + juce::String (i) + "='x'"; });
        const auto referenceFlood = " r=\"" + repeated (references, [] (int) { return "&amp;"; }) + "\"";

        return {
            { "a comment in the root's start tag, then one attribute",       onRoot (rootTag, " <!-- > --> a0='x'") },
            { "a comment in the root's start tag, then an attribute flood",  onRoot (rootTag, " <!-- > -->" + attributeFlood) },
            { "the same with tabs and newlines around the comment",          onRoot (rootTag, "\t\n<!-- > -->\n\t" + attributeFlood) },
            { "the same after a real attribute",                             afterFirstAttribute (rootTag, "\n\t<!-- > -->\t" + attributeFlood) },
            { "a reference flood behind a comment",                          onRoot (rootTag, " <!-- > -->" + referenceFlood) },
        };
    }

    /** The reader gives the tree the framework's own reader gives for a document KIRVA wrote:
        the same elements, attributes in order, values and text nodes.
    */
    void expectSameTreeAsTheFrameworks (const juce::String& text)
    {
        const auto read = parseUntrustedXml (text);
        const auto framework = juce::parseXML (text);
        ASSERT_NE (framework, nullptr);
        ASSERT_NE (read, nullptr) << text.substring (0, 200);
        EXPECT_EQ (xmlTreeText (*read), xmlTreeText (*framework));
    }

    void expectSameTreeAsTheFrameworks (const juce::MemoryBlock& binary)
    {
        const auto read = parseUntrustedBinaryXml (binary.getData(), binary.getSize());
        const auto framework = juce::AudioProcessor::getXmlFromBinary (binary.getData(), (int) binary.getSize());
        ASSERT_NE (framework, nullptr);
        ASSERT_NE (read, nullptr) << binaryXmlText (binary).substring (0, 200);
        EXPECT_EQ (xmlTreeText (*read), xmlTreeText (*framework));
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

        /** Loads a crafted host state over another one: accepted, it sets slot A's drive and name;
            refused, it is ignored as any unreadable state (nothing changed, nothing lost).
        */
        void expectHostStateRead (const juce::String& crafted, const juce::MemoryBlock& kept, bool accepted)
        {
            load (*processor, kept);
            ASSERT_EQ (get (*processor, ids::kirvaDrive), 3.0f);

            load (*processor, binaryXml (crafted));

            if (accepted)
            {
                EXPECT_EQ (get (*processor, ids::kirvaDrive), 8.25f);
                EXPECT_EQ (name (0), "User/Crafted");
            }
            else
            {
                EXPECT_EQ (save (*processor), kept);
                EXPECT_EQ (get (*processor, ids::kirvaDrive), 3.0f);
                EXPECT_EQ (name (0), "User/Kept");
            }
        }

        /** A host state whose slot A text holds the slot state given (both slots filled, A at
            drive 8.25 and active, B at drive 6): read with it, slot A counts as invalid and the
            load falls back to B; pasted into a slot, it is refused. Accepted, A loads.
        */
        struct SlotFixture
        {
            juce::String hostState, slotState;
        };

        SlotFixture prepareSlots()
        {
            set (*processor, ids::kirvaDrive, 6.0f);
            processor->switchToSlotB();
            processor->switchToSlotA();
            set (*processor, ids::kirvaDrive, 8.25f);
            processor->setSlotPresetNames ("User/Crafted A", "User/Crafted B");

            juce::MemoryBlock slotA;
            EXPECT_TRUE (processor->getSlotState (0, slotA));
            return { binaryXmlText (save (*processor)), binaryXmlText (slotA) };
        }

        void expectSlotTextRead (const SlotFixture& fixture, const juce::String& craftedSlotState, bool accepted)
        {
            const auto slot = binaryXml (craftedSlotState);
            ASSERT_LE (slot.getSize(), VelkasKirvaAudioProcessor::maximumSlotStateBytes);

            processor->resetSlotToDefaults (0);
            processor->resetSlotToDefaults (1);
            load (*processor, binaryXml (withStateA (fixture.hostState, slot.toBase64Encoding())));

            // The rest of the state is read either way.
            EXPECT_EQ (name (0), "User/Crafted A");
            juce::MemoryBlock stored;
            EXPECT_EQ (processor->getSlotState (0, stored), accepted);
            EXPECT_EQ (processor->getActiveSlot(), accepted ? 0 : 1);
            EXPECT_EQ (get (*processor, ids::kirvaDrive), accepted ? 8.25f : 6.0f);

            // Pasted into slot B.
            EXPECT_EQ (processor->setSlotState (1, slot), accepted);
        }

        /** Writes a crafted preset file and loads it over another state. */
        void expectPresetRead (const juce::File& file, const juce::String& crafted, bool accepted)
        {
            set (*processor, ids::kirvaDrive, 3.0f);
            processor->setSlotPresetName (0, "User/Kept");

            ASSERT_TRUE (file.replaceWithText (crafted, false, false, nullptr));
            ASSERT_LE (file.getSize(), PresetStore::maximumPresetFileSize);
            processor->presetStore->loadPreset (file);

            EXPECT_EQ (get (*processor, ids::kirvaDrive), accepted ? 8.25f : 3.0f);
            EXPECT_EQ (name (0), accepted ? "User/Crafted" : "User/Kept");
            EXPECT_EQ (PresetStore::readPresetFile (file, processor->parameters.state.getType()).isValid(), accepted);
        }

        /** A preset file as the store writes it, slot A's drive at 8.25. */
        juce::String savedPreset (const juce::File& file)
        {
            set (*processor, ids::kirvaDrive, 8.25f);
            EXPECT_TRUE (processor->presetStore->savePreset (file).wasSaved());
            return file.loadFileAsString();
        }
    };
}

//==============================================================================
TEST_F (InputBounds, HostStatesAtEachBoundLoadAndOnePastItAreIgnored)
{
    const auto written = craftedHostStateText();
    const auto kept = keepAnotherState();

    for (const auto& c : boundCases)
    {
        SCOPED_TRACE (juce::String (c.count) + " " + c.padding.quantity);
        expectHostStateRead (paddedDocument (c, written, "KIRVAStateV1"), kept, c.accepted);
    }

    struct Case { const char* shape; Flood flood; bool accepted; };

    const Case cases[] = {
        { "200,000 attributes on the root (2 MB)",          onRoot ("KIRVAStateV1", uniqueAttributes (200000)),   false },
        { "190,000 elements",                                beforeEnd ("KIRVAStateV1", repeated (190000, [] (int) { return "<E/>"; })), false },
        { "a slot name of 500,000 references (2 MB)",        [] (const juce::String& d) { return replacedOnce (d, "slotPresetA=\"User/Crafted\"", "slotPresetA=\"" + repeated (500000, [] (int) { return "&#1;"; }) + "\""); }, false },
        { "a 16 KiB value with a reference",                 onRoot ("KIRVAStateV1", " r=\"&#65;" + juce::String::repeatedString ("x", maximumReferencingValueBytes - 5) + "\""), true },
        { "a value one byte longer with a reference",        onRoot ("KIRVAStateV1", " r=\"&#65;" + juce::String::repeatedString ("x", maximumReferencingValueBytes - 4) + "\""), false },
        { "a 3 MB value without references",                 onRoot ("KIRVAStateV1", " r=\"" + juce::String::repeatedString ("x", 3000000) + "\""), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        expectHostStateRead (c.flood (written), kept, c.accepted);
    }
}

TEST_F (InputBounds, SlotTextsAtEachBoundLoadAndOnePastItCountAsInvalid)
{
    const auto fixture = prepareSlots();

    for (const auto& c : boundCases)
    {
        SCOPED_TRACE (juce::String (c.count) + " " + c.padding.quantity);
        expectSlotTextRead (fixture, paddedDocument (c, fixture.slotState, "KIRVAParamsV1"), c.accepted);
    }

    SCOPED_TRACE ("80,000 attributes on the root (within 1 MiB)");
    expectSlotTextRead (fixture, onRoot ("KIRVAParamsV1", uniqueAttributes (80000)) (fixture.slotState), false);
}

TEST_F (InputBounds, PresetFilesAtEachBoundLoadAndOnePastItAreNot)
{
    const auto file = processor->presetStore->getPresetFile ("User/Crafted");
    const auto preset = savedPreset (file);

    expectPresetRead (file, preset, true);

    for (const auto& c : boundCases)
    {
        SCOPED_TRACE (juce::String (c.count) + " " + c.padding.quantity);
        expectPresetRead (file, paddedDocument (c, preset, "KIRVAParamsV1"), c.accepted);
    }

    SCOPED_TRACE ("5,000 attributes on the root (within 64 KiB)");
    expectPresetRead (file, onRoot ("KIRVAParamsV1", uniqueAttributes (5000)) (preset), false);
}

//==============================================================================
TEST_F (InputBounds, ACommentInsideTheRootTagHidesNothingAnywhere)
{
    // Read through a VST3 host, 80,000 attributes behind such a comment took about 100 s to load.
    const auto written = craftedHostStateText();
    const auto kept = keepAnotherState();

    for (const auto& [shape, flood] : bypassShapes ("KIRVAStateV1", 20000, 800000))
    {
        SCOPED_TRACE ("host state: " + shape);
        EXPECT_EQ (parseUntrustedXml (flood (written)), nullptr);
        expectHostStateRead (flood (written), kept, false);
    }

    const auto fixture = prepareSlots();

    for (const auto& [shape, flood] : bypassShapes ("KIRVAParamsV1", 20000, 150000))
    {
        SCOPED_TRACE ("slot text: " + shape);
        EXPECT_EQ (parseUntrustedXml (flood (fixture.slotState)), nullptr);
        expectSlotTextRead (fixture, flood (fixture.slotState), false);
    }

    const auto file = processor->presetStore->getPresetFile ("User/Crafted");
    const auto preset = savedPreset (file);

    for (const auto& [shape, flood] : bypassShapes ("KIRVAParamsV1", 4000, 10000))
    {
        SCOPED_TRACE ("preset file: " + shape);
        EXPECT_EQ (parseUntrustedXml (flood (preset)), nullptr);
        expectPresetRead (file, flood (preset), false);
    }
}

//==============================================================================
TEST_F (InputBounds, EveryStateAnInstanceWritesReadsAsTheFrameworkReadsItAndLoadsBackUnchanged)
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
        { "names with control characters and names beyond Latin", [] (VelkasKirvaAudioProcessor& p)
            {
                p.setSlotPresetNames (juce::String::fromUTF8 ("User/\x01 tab\t line\n\r end\x1f\x7f"),
                                      juce::String::fromUTF8 ("User/\xd0\x9a\xd0\xb8\xd1\x80\xd0\xb2\xd0\xb0 \xe3\x82\xae\xe3\x82\xbf\xe3\x83\xbc \xce\xb4 \xf0\x9f\x8e\xb8"));
                p.switchToSlotB();
                set (p, ids::kirvaDrive, 9.0f);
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
        expectSameTreeAsTheFrameworks (state);

        // The slot texts in it: the slot states as written.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);

        for (auto* slotTag : { "STATE_A", "STATE_B" })
        {
            juce::MemoryBlock slotState;
            ASSERT_TRUE (slotState.fromBase64Encoding (xml->getChildByName (slotTag)->getAllSubText())) << slotTag;

            if (slotState.getSize() > 0)    // an empty slot is written as "0."
                expectSameTreeAsTheFrameworks (slotState);
        }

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

TEST_F (InputBounds, EveryFactoryPresetReadsAsTheFrameworkReadsItAndLoadsAndItsStateLoadsBack)
{
    auto& store = *processor->presetStore;
    int presets = 0, crLfPresets = 0;

    for (const auto& shipped : makeFactoryPresetList())
    {
        SCOPED_TRACE (shipped.targetPath);
        const auto file = store.presetsRoot.getChildFile (shipped.targetPath);
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        crLfPresets += bytes.toString().contains ("\r\n") ? 1 : 0;
        expectSameTreeAsTheFrameworks (decodeUntrustedText (bytes.getData(), bytes.getSize()));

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
    EXPECT_GT (crLfPresets, 0);

    // As the store saves a preset: the framework's default format, CR LF line ends.
    const auto saved = store.getPresetFile ("User/Saved");
    ASSERT_TRUE (store.savePreset (saved).wasSaved());
    ASSERT_TRUE (saved.loadFileAsString().contains ("\r\n"));
    expectSameTreeAsTheFrameworks (saved.loadFileAsString());
}

TEST_F (InputBounds, OlderFormatsReadAsTheFrameworkReadsThem)
{
    // Host states of the older layouts (dirty masks; the preset metadata element) and slot
    // states and preset files without the filter marker, as the framework's writer writes them.
    set (*processor, ids::hpfHz, 10.0f);
    const auto state = save (*processor);
    const auto current = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (current, nullptr);

    juce::MemoryBlock slotState;
    ASSERT_TRUE (slotState.fromBase64Encoding (current->getChildByName ("STATE_A")->getAllSubText()));
    auto oldSlot = juce::AudioProcessor::getXmlFromBinary (slotState.getData(), (int) slotState.getSize());
    ASSERT_NE (oldSlot, nullptr);
    oldSlot->removeAttribute ("filterOffSentinelsVersion");
    juce::MemoryBlock oldSlotState;
    juce::AudioProcessor::copyXmlToBinary (*oldSlot, oldSlotState);

    auto withMasks = std::make_unique<juce::XmlElement> (*current);
    withMasks->setAttribute ("slotDirtyMaskA", 3);
    withMasks->setAttribute ("slotDirtyMaskB", 0);
    withMasks->getChildByName ("STATE_A")->deleteAllTextElements();
    withMasks->getChildByName ("STATE_A")->addTextElement (oldSlotState.toBase64Encoding());

    auto withMeta = std::make_unique<juce::XmlElement> (*withMasks);

    for (auto* attribute : { "slotDirtyA", "slotDirtyB", "slotDirtyMaskA", "slotDirtyMaskB", "slotBaselineA01", "slotBaselineB01" })
        withMeta->removeAttribute (attribute);

    auto* meta = withMeta->createNewChildElement ("PRESET_META");
    auto* slotA = meta->createNewChildElement ("SLOT_A");
    slotA->setAttribute ("presetPath", "User/Old & \"quoted\"");
    slotA->setAttribute ("dirtyMask", 3);
    slotA->setAttribute ("baseline", current->getStringAttribute ("slotBaselineA01"));
    meta->createNewChildElement ("SLOT_B")->setAttribute ("presetPath", "Factory/Default");

    for (auto* old : { withMasks.get(), withMeta.get() })
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*old, block);
        expectSameTreeAsTheFrameworks (block);
        expectSameTreeAsTheFrameworks (old->toString());
    }

    expectSameTreeAsTheFrameworks (oldSlotState);
    expectSameTreeAsTheFrameworks (oldSlot->toString());

    // Read by the processor as before.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*withMeta, block);
    load (*processor, block);
    EXPECT_EQ (name (0), "User/Old & \"quoted\"");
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
