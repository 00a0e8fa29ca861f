/*
 * Exercises the host state that getStateInformation writes and setStateInformation reads. Its root
 * element carries flat attributes for the active slot, shortcuts, bypass, slot names, dirty flags
 * and baselines. The STATE_A and STATE_B children hold each slot's parameter state as JUCE base64
 * text: a byte count, a dot, then the encoded bytes. The HostState fixture saves the processor to
 * XML, lets a test edit attributes or slot texts, and loads the result back, so each test pins one
 * reading rule. Together the tests cover byte-exact round trips, fallbacks, size and format
 * limits, falling back to the other slot, filter migration and the older preset_meta layout.
 */
#include <gtest/gtest.h>

#include "SlotStateTestSupport.h"

using namespace kirva;
using namespace kirva::test;

namespace
{
    struct HostState  : ProcessorFixture
    {
        /** A state saved from this processor, as XML to be edited. */
        std::unique_ptr<juce::XmlElement> savedXml()
        {
            // Saves through the host path and parses the binary XML back, so tests edit exactly
            // what a host would store.
            return fromBinary (saveState (*processor));
        }

        /** Loads an edited state into this processor. */
        void load (const juce::XmlElement& xml)
        {
            loadState (*processor, toBinary (xml));
        }

        juce::String names (int slot)
        {
            juce::String a, b;
            processor->getSlotPresetNames (a, b);
            // getSlotPresetNames fills both names at once; slot 0 selects A, and any other value
            // selects B.
            return slot == 0 ? a : b;
        }

        /** The text a slot state is carried in. */
        static juce::String slotText (const juce::XmlElement& slotState)
        {
            // A slot child holds its slot's binary XML in this form; an empty slot is written as
            // "0.".
            return toBinary (slotState).toBase64Encoding();
        }

        static void setChildText (juce::XmlElement& root, const char* tag, const juce::String& text)
        {
            auto* child = root.getChildByName (tag);
            // The old text is removed first, so the child holds only the new text.
            child->deleteAllChildElements();
            child->addTextElement (text);
        }

        /** The live state as slot-state XML, with one parameter's value replaced. */
        std::unique_ptr<juce::XmlElement> liveSlotXmlWith (const char* id, const juce::String& value)
        {
            juce::MemoryBlock state;
            // The slot state comes from the live values, so the edited copy differs from them only
            // in the one parameter.
            EXPECT_TRUE (processor->getSlotState (processor->getActiveSlot(), state));
            auto xml = slotStateXml (state);
            findParam (*xml, id)->setAttribute ("value", value);
            return xml;
        }
    };
}

//==============================================================================
TEST_F (HostState, AFreshSaveHoldsTheDefaultsInOrder)
{
    auto xml = savedXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KIRVAStateV1");

    // Attribute order is part of the saved bytes, which the round trip compares, so the exact
    // order is pinned here.
    const juce::StringArray expectedOrder { "isStateA", "uiShortcutsEnabled", "globalBypassOn", "slotPresetA", "slotPresetB",
                                            "slotDirtyA", "slotDirtyB", "slotHasBaselineA", "slotHasBaselineB",
                                            "slotBaselineA01", "slotBaselineB01", "pluginVersion" };
    juce::StringArray order;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        order.add (xml->getAttributeName (i));

    EXPECT_EQ (order, expectedOrder);
    EXPECT_EQ (xml->getStringAttribute ("isStateA"), "1");
    EXPECT_EQ (xml->getStringAttribute ("uiShortcutsEnabled"), "1");
    EXPECT_EQ (xml->getStringAttribute ("globalBypassOn"), "0");
    EXPECT_EQ (xml->getStringAttribute ("slotPresetA"), "Factory/Default");
    EXPECT_EQ (xml->getStringAttribute ("slotPresetB"), "Factory/Default");
    EXPECT_EQ (xml->getStringAttribute ("slotHasBaselineB"), "0");
    // B has no baseline yet, so its 13 values are written as zeros with seven decimals.
    EXPECT_EQ (xml->getStringAttribute ("slotBaselineB01"), "0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,"
                                                           "0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,0.0000000");
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "1.3.23");

    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "STATE_A");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "STATE_B");
    // The unused slot B is stored in the empty base64 form: a count of 0 and a dot.
    EXPECT_EQ (xml->getChildElement (1)->getAllSubText(), "0.");

    juce::MemoryBlock slotA;
    ASSERT_TRUE (slotA.fromBase64Encoding (xml->getChildElement (0)->getAllSubText()));
    auto stateA = slotStateXml (slotA);
    ASSERT_NE (stateA, nullptr);
    EXPECT_EQ (stateA->getTagName(), "KIRVAParamsV1");
    EXPECT_EQ (stateA->getStringAttribute ("filterOffSentinelsVersion"), "1");
    // bypassOn is not part of a slot state, which is why switching slots leaves it as it was.
    EXPECT_EQ (findParam (*stateA, ids::bypassOn), nullptr);
    EXPECT_EQ (paramValueText (*stateA, ids::kirvaDrive), "5.0");
}

TEST_F (HostState, ARoundTripRestoresEverythingAndSavesTheSameBytes)
{
    // Slot A takes a baseline and then drifts (drive, hpf); slot B takes its own and drifts (mix),
    // so both flags are dirty and the slots differ before saving.
    processor->captureBaselineFromLiveValues (0);
    setPlain (*processor, ids::kirvaDrive, 7.25f);
    setPlain (*processor, ids::hpfHz, 120.0f);
    processor->setSlotPresetName (0, "User/Lead");
    processor->switchToSlotB();
    processor->setSlotPresetName (1, "Factory/Warm");
    processor->captureBaselineFromLiveValues (1);
    setPlain (*processor, ids::globalMix, 35.0f);
    // Bypass and shortcuts are global, set while B is active.
    setPlain (*processor, ids::bypassOn, 1.0f);
    processor->uiShortcutsEnabled = false;
    ASSERT_TRUE (processor->isSlotDirty (0));
    ASSERT_TRUE (processor->isSlotDirty (1));

    const auto saved = saveState (*processor);

    auto restored = makeOtherProcessor();
    pumpMessagesFor (10);
    loadState (*restored, saved);

    EXPECT_FALSE (restored->isStateA.load());
    EXPECT_FALSE (restored->uiShortcutsEnabled.load());
    EXPECT_TRUE (isBypassed (*restored));
    EXPECT_FLOAT_EQ (getPlain (*restored, ids::globalMix), 35.0f);
    EXPECT_FLOAT_EQ (getPlain (*restored, ids::kirvaDrive), 7.25f);

    juce::String a, b;
    restored->getSlotPresetNames (a, b);
    EXPECT_EQ (a, "User/Lead");
    EXPECT_EQ (b, "Factory/Warm");

    for (int slot = 0; slot < 2; ++slot)
    {
        std::vector<float> original, copy;
        processor->getSlotBaseline (slot, original);
        restored->getSlotBaseline (slot, copy);
        ASSERT_EQ (copy.size(), original.size());

        for (size_t i = 0; i < original.size(); ++i)
            EXPECT_NEAR (copy[i], original[i], 1.0e-7f) << slot << " " << i;     // stored with 7 decimals
        EXPECT_EQ (restored->isSlotDirty (slot), processor->isSlotDirty (slot)) << slot;
        EXPECT_TRUE (restored->slotHasBaseline[slot].load()) << slot;
    }

    // The inactive slot's stored state and the whole saved block must match byte for byte, so
    // loading and saving again reproduces the input.
    EXPECT_EQ (ProcessorTestAccess (*restored).storedSlotState (0), access.storedSlotState (0));
    EXPECT_EQ (saveState (*restored), saved);

    // Slot A comes back as it was left.
    restored->switchToSlotA();
    EXPECT_FLOAT_EQ (getPlain (*restored, ids::kirvaDrive), 7.25f);
    EXPECT_FLOAT_EQ (getPlain (*restored, ids::hpfHz), 120.0f);
    // globalMix returns to 100 because the 35 % was set while B was active.
    EXPECT_FLOAT_EQ (getPlain (*restored, ids::globalMix), 100.0f);
    // Bypass stays on across the switch, as it is not stored per slot.
    EXPECT_TRUE (isBypassed (*restored));
}

TEST_F (HostState, AttributesReadWithTheirFallbacks)
{
    // Visiting B gives it a copy of the live values; drive 2 is then set there, and returning to A
    // stores B, so the drive after a load shows which slot was applied.
    processor->switchToSlotB();     // fill both slots
    setPlain (*processor, ids::kirvaDrive, 2.0f);
    processor->switchToSlotA();
    const auto base = savedXml();

    struct Case
    {
        const char* attribute;
        const char* value;      // nullptr: the attribute is removed
        bool expectA, expectShortcuts, expectBypass;
    };

    // The cases show isStateA read as a boolean from its first non-blank character (1, t, T, y or
    // Y give true), while shortcuts and bypass are read as integers where any non-zero value is
    // true, so "true" reads as 0. Absent attributes give A, shortcuts on and bypass off.
    const Case cases[] {
        { "isStateA",           nullptr, true,  true,  false },
        { "isStateA",           "0",     false, true,  false },
        { "isStateA",           " yes",  true,  true,  false },
        { "isStateA",           "True",  true,  true,  false },
        { "isStateA",           "no",    false, true,  false },
        { "uiShortcutsEnabled", nullptr, true,  true,  false },
        { "uiShortcutsEnabled", "true",  true,  false, false },
        { "uiShortcutsEnabled", " -7x",  true,  true,  false },
        { "uiShortcutsEnabled", "0",     true,  false, false },
        { "globalBypassOn",     "true",  true,  true,  false },
        { "globalBypassOn",     "2",     true,  true,  true },
        { "globalBypassOn",     "99999999999999999999", true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attribute) + "=" + (c.value != nullptr ? c.value : "<absent>"));

        // Bypass and shortcuts are set opposite to what each case expects, so a passing result
        // must come from the loaded attribute.
        setPlain (*processor, ids::bypassOn, c.expectBypass ? 0.0f : 1.0f);
        processor->uiShortcutsEnabled = ! c.expectShortcuts;

        juce::XmlElement xml (*base);

        if (c.value == nullptr)
            xml.removeAttribute (c.attribute);
        else
            xml.setAttribute (c.attribute, c.value);

        load (xml);
        EXPECT_EQ (processor->isStateA.load(), c.expectA);
        EXPECT_EQ (processor->uiShortcutsEnabled.load(), c.expectShortcuts);
        EXPECT_EQ (isBypassed (*processor), c.expectBypass);
        // Drive 5 comes from slot A and 2 from slot B.
        EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), c.expectA ? 5.0f : 2.0f);
    }
}

TEST_F (HostState, BlocksOutsideTheLimitsChangeNothing)
{
    auto xml = savedXml();
    xml->setAttribute ("globalBypassOn", "1");
    xml->setAttribute ("slotPresetA", "User/Changed");
    const auto valid = toBinary (*xml);

    auto padded = valid;
    // One byte over maximumHostStateBytes is refused even though the leading bytes form a valid
    // state.
    padded.setSize (VelkasKirvaAudioProcessor::maximumHostStateBytes + 1, true);

    auto otherRoot = *xml;
    otherRoot.setTagName ("KIRVAStateV2");

    // Bytes that contain the root tag's text but do not form a readable state.
    static constexpr char garbageBytes[] = "VC2!\xff\xff\xff\xff<KIRVAStateV1";
    const juce::MemoryBlock garbage (garbageBytes, sizeof (garbageBytes) - 1);

    // A refused block must leave bypass off and A's name at the default, showing nothing was read.
    for (const auto* block : std::initializer_list<const juce::MemoryBlock*> { &padded, &garbage })
    {
        loadState (*processor, *block);
        EXPECT_FALSE (isBypassed (*processor));
        EXPECT_EQ (names (0), "Factory/Default");
    }

    // A zero size and a null pointer both leave the state as it was, as does a root tag of another
    // version.
    processor->setStateInformation (valid.getData(), 0);
    processor->setStateInformation (nullptr, 100);
    load (otherRoot);
    EXPECT_FALSE (isBypassed (*processor));
    EXPECT_EQ (names (0), "Factory/Default");

    // The same state within the limits is read (the root tag in any case).
    xml->setTagName ("kirvastatev1");
    load (*xml);
    EXPECT_TRUE (isBypassed (*processor));
    EXPECT_EQ (names (0), "User/Changed");
}

TEST_F (HostState, SlotTextsOutsideTheLimitsLeaveTheirSlotEmpty)
{
    // Slot A is saved with drive 3 and B with drive 8, so the drive after a load shows which slot
    // text was used.
    setPlain (*processor, ids::kirvaDrive, 3.0f);
    processor->switchToSlotB();
    setPlain (*processor, ids::kirvaDrive, 8.0f);
    processor->switchToSlotA();
    const auto base = savedXml();
    const auto goodText = base->getChildByName ("STATE_A")->getAllSubText();

    // Pads the valid text with extra base64 characters up to a given total length while its count
    // prefix stays the same.
    const auto paddedTo = [&goodText] (int length)
    {
        return goodText + juce::String::repeatedString ("A", length - goodText.length());
    };

    struct Case { juce::String text; bool kept; };

    // The 1398103 characters carry 1398103 × 6 / 8 ≈ 1,048,577 bytes, so that case is not short of
    // its count. Negative, overflowing or signed counts, a count larger than its text ("500." with
    // 4 characters gives 3 bytes), the empty "0.", blank text and text without a dot all leave the
    // slot empty, while surrounding whitespace is trimmed.
    const Case cases[] {
        { paddedTo (VelkasKirvaAudioProcessor::maximumSlotTextLength),     true },
        { paddedTo (VelkasKirvaAudioProcessor::maximumSlotTextLength + 1), false },
        { "1048577." + juce::String::repeatedString ("A", 1398103),        false },
        { "-1.A",                                                           false },
        { "99999999999999999999.AAAA",                                      false },
        { "+5.AAAAAAA",                                                     false },
        { "500.AAAA",                                                       false },    // too few characters for the count
        { "0.",                                                             false },
        { "  \n ",                                                          false },
        { "no dot at all",                                                  false },
        { "  " + goodText + "\n",                                           true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substring (0, 40) + " (" + juce::String (c.text.length()) + " characters)");

        juce::XmlElement xml (*base);
        setChildText (xml, "STATE_A", c.text);
        load (xml);

        // Slot A is named active: when it is left empty the load falls back to B.
        EXPECT_EQ (access.storedSlotState (0).isEmpty(), ! c.kept);
        // When A is refused the load falls back to B, which clears isStateA.
        EXPECT_EQ (processor->isStateA.load(), c.kept);
        EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), c.kept ? 3.0f : 8.0f);
    }
}

TEST_F (HostState, ASlotStateOfAnotherTypeFallsBackToTheOtherSlotAndLeavesItsSlotEmpty)
{
    processor->switchToSlotB();
    setPlain (*processor, ids::kirvaDrive, 8.0f);
    const auto base = savedXml();     // B active

    // Other case, version or name of the slot root tag are all refused; unlike the host root tag,
    // case matters here.
    for (auto* type : { "kirvaParamsV1", "KIRVAParamsV2", "PARAM" })
    {
        SCOPED_TRACE (type);
        // The replacement carries drive 1, so an applied B would show 1 rather than A's 5.
        auto other = liveSlotXmlWith (ids::kirvaDrive, "1.0");
        other->setTagName (type);

        juce::XmlElement xml (*base);
        setChildText (xml, "STATE_B", slotText (*other));
        load (xml);

        // B is named active but unusable, so A is applied and becomes active.
        EXPECT_TRUE (processor->isStateA.load());
        EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 5.0f);
        EXPECT_TRUE (access.storedSlotState (1).isEmpty());

        // B, empty, starts again as a copy of the live values when it is switched to.
        processor->switchToSlotB();
        EXPECT_FALSE (processor->isStateA.load());
        // Drive stays at A's 5, so the empty B took the live values.
        EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 5.0f);
        processor->switchToSlotA();
    }
}

TEST_F (HostState, WhenNeitherSlotAppliesNothingLiveChanges)
{
    setPlain (*processor, ids::kirvaDrive, 4.0f);
    auto xml = savedXml();
    xml->setAttribute ("globalBypassOn", "1");
    xml->setAttribute ("slotPresetB", "User/Read");
    // A's text claims 3 bytes with only 4 characters and B is the empty form, so neither slot can
    // be applied, although the attributes ask for bypass and a new B name.
    setChildText (*xml, "STATE_A", "3.AAAA");
    setChildText (*xml, "STATE_B", "0.");
    const auto counter = processor->stateChangeCounter.load();

    load (*xml);

    EXPECT_TRUE (processor->isStateA.load());
    // Bypass is not applied when no slot is, so it stays off.
    EXPECT_FALSE (isBypassed (*processor));
    EXPECT_FLOAT_EQ (getPlain (*processor, ids::kirvaDrive), 4.0f);
    // An unchanged counter shows that no slot state reached the live parameters.
    EXPECT_EQ (processor->stateChangeCounter.load(), counter);
    EXPECT_EQ (names (1), "User/Read");     // what was read stays
}

TEST_F (HostState, OldFilterValuesAreMigratedOnlyWhenApplied)
{
    // The live values are off either way (10 Hz and 20000 Hz lie on the off boundary of the
    // parameters' travel), so what shows here is the marker the applied tree gains and the
    // stored copy that keeps its old values; the migration's own rule is tested on the
    // transform (SlotsTest).
    struct Case { double hpf, lpf; bool marker; };

    // The first two cases carry no marker, with exact old values and values just inside them; the
    // third carries the marker.
    const Case cases[] {
        { 10.0,    20000.0,    false },
        { 10.0002, 19999.9998, false },
        { 10.0,    20000.0,    true },
    };

    const auto base = savedXml();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hpf, 5) + (c.marker ? " with marker" : ""));

        auto old = liveSlotXmlWith (ids::hpfHz, juce::String (c.hpf, 5));
        // Both filters are written with five decimals, so 10.0002 and 19999.9998 survive as text.
        findParam (*old, ids::lpfHz)->setAttribute ("value", juce::String (c.lpf, 5));

        if (! c.marker)
            old->removeAttribute ("filterOffSentinelsVersion");

        juce::XmlElement xml (*base);
        setChildText (xml, "STATE_A", slotText (*old));
        setChildText (xml, "STATE_B", slotText (*old));
        // Removing the marker from the live tree means it can only come back through the load.
        processor->parameters.state.removeProperty ("filterOffSentinelsVersion", nullptr);
        const auto counterBefore = processor->stateChangeCounter.load();
        load (xml);
        // Exactly one increment shows that one slot state was applied.
        EXPECT_EQ (processor->stateChangeCounter.load(), counterBefore + 1) << "applied";
        EXPECT_FALSE (access.storedSlotState (0).isEmpty());

        EXPECT_TRUE (processor->parameters.state.hasProperty ("filterOffSentinelsVersion")) << "migrated or marked";
        EXPECT_EQ (getPlain (*processor, ids::hpfHz), 0.0f);
        // In every case the live filters read their off values, 0 Hz and 20001 Hz.
        EXPECT_EQ (getPlain (*processor, ids::lpfHz), 20001.0f);

        // The stored copy of the inactive slot keeps what it was given.
        auto stored = slotStateXml (access.storedSlotState (1));
        ASSERT_NE (stored, nullptr);
        // The stored copy still holds the exact value written, with the marker present only where
        // it was given.
        EXPECT_DOUBLE_EQ (findParam (*stored, ids::hpfHz)->getDoubleAttribute ("value"), c.hpf);
        EXPECT_EQ (stored->hasAttribute ("filterOffSentinelsVersion"), c.marker);
    }
}

TEST_F (HostState, BaselineTextsAndDirtyFlags)
{
    processor->switchToSlotB();
    // Switching to B and back gives B a stored state before saving.
    processor->switchToSlotA();
    const auto base = savedXml();     // A active, B inactive

    // Builds a comma list of count items: the given first item, then 0.5s; items ("7", 3) gives
    // "7,0.5,0.5".
    const auto items = [] (const char* first, int count)
    {
        juce::StringArray list;
        list.add (first);

        while (list.size() < count)
            list.add ("0.5");

        return list.joinIntoString (",");
    };

    struct Case { juce::String baseline; bool hasBaseline; float first; };

    // Exactly 13 items are needed, so 12 or 14 drop the baseline; NaN and infinity become 0, and
    // values are clamped to 0..1, so -3 gives 0 and 7 gives 1.
    const Case cases[] {
        { items ("0.25", 13),  true,  0.25f },
        { items ("0.25", 12),  false, 0.0f },
        { items ("0.25", 14),  false, 0.0f },
        { items (" nan", 13),  true,  0.0f },
        { items ("inf", 13),   true,  0.0f },
        { items ("-3", 13),    true,  0.0f },
        { items ("7", 13),     true,  1.0f },
        { "",                  false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.baseline);
        // B is reset to no baseline before each case, so a baseline can only come from the
        // attributes.
        processor->setSlotPresetAndBaseline (1, "User/B", false, false, {});

        juce::XmlElement xml (*base);
        xml.setAttribute ("slotBaselineB01", c.baseline);
        xml.setAttribute ("slotHasBaselineB", "1");
        xml.setAttribute ("slotDirtyB", "1");
        load (xml);

        EXPECT_EQ (processor->slotHasBaseline[1].load(), c.hasBaseline);
        EXPECT_EQ (processor->isSlotDirty (1), c.hasBaseline) << "the inactive slot keeps the flag read";

        if (c.hasBaseline)
        {
            EXPECT_EQ (processor->slotBaselines[1][0].load(), c.first);
        }
    }

    // The mask is preferred over the flag; "slotHasBaselineB" of 0 drops a parsed baseline.
    juce::XmlElement xml (*base);
    xml.setAttribute ("slotBaselineB01", items ("0.5", 13));
    xml.setAttribute ("slotHasBaselineB", "1");
    xml.setAttribute ("slotDirtyB", "1");
    xml.setAttribute ("slotDirtyMaskB", "0");
    load (xml);
    EXPECT_TRUE (processor->slotHasBaseline[1].load());
    EXPECT_FALSE (processor->isSlotDirty (1));

    // With the flag at 0 the 13 parsed values are dropped.
    xml.setAttribute ("slotHasBaselineB", "0");
    load (xml);
    EXPECT_FALSE (processor->slotHasBaseline[1].load());

    // An active slot without a baseline gets one from the live values, clean.
    xml.setAttribute ("slotBaselineA01", "broken");
    xml.setAttribute ("slotDirtyA", "1");
    load (xml);
    EXPECT_TRUE (processor->slotHasBaseline[0].load());
    EXPECT_FALSE (processor->isSlotDirty (0));
}

TEST_F (HostState, TheOldPresetMetaFormIsReadWhenNoFlatAttributesExist)
{
    processor->switchToSlotB();
    processor->switchToSlotA();
    auto xml = savedXml();

    // Removing every flat slot attribute makes the reader turn to the preset_meta child.
    for (auto* name : { "slotDirtyA", "slotDirtyB", "slotBaselineA01", "slotBaselineB01", "slotHasBaselineA", "slotHasBaselineB" })
        xml->removeAttribute (name);

    xml->setAttribute ("slotPresetB", "User/FromAttribute");
    auto* meta = xml->createNewChildElement ("preset_meta");
    auto* slotA = meta->createNewChildElement ("SLOT_A");
    slotA->setAttribute ("presetPath", "  User/Old A ");
    // A's mask is not kept: A is active, so its flag is recomputed from the live values against
    // the 0.1 baseline.
    slotA->setAttribute ("dirtyMask", "4");
    slotA->setAttribute ("baseline", "0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1");
    // Child tags match in any case; slot_b has no presetPath, so B keeps its name from
    // slotPresetB.
    auto* slotB = meta->createNewChildElement ("slot_b");
    slotB->setAttribute ("dirtyMask", "1");
    slotB->setAttribute ("baseline", "0.2,0.2,0.2,0.2,0.2,0.2,0.2,0.2,0.2,0.2,0.2,0.2,0.2");

    load (*xml);

    EXPECT_EQ (names (0), "User/Old A");
    EXPECT_EQ (names (1), "User/FromAttribute");
    EXPECT_TRUE (processor->slotHasBaseline[1].load());
    EXPECT_TRUE (processor->isSlotDirty (1));
    EXPECT_FLOAT_EQ (processor->slotBaselines[1][12].load(), 0.2f);
    EXPECT_FLOAT_EQ (processor->slotBaselines[0][0].load(), 0.1f);
    EXPECT_TRUE (processor->isSlotDirty (0)) << "recomputed: the live values differ from 0.1 everywhere";

    // With any flat attribute present the old form is ignored.
    xml->setAttribute ("slotDirtyB", "0");
    load (*xml);
    EXPECT_EQ (names (0), "Factory/Default");
    // slotHasBaselineB is absent, so B has no baseline either.
    EXPECT_FALSE (processor->slotHasBaseline[1].load());
}

TEST_F (HostState, HostileXmlIsRefusedWithoutHarm)
{
    // Wraps text in the framing the loader reads: a fixed int, the text length including its
    // terminating zero, the text, then the zero byte.
    const auto stateWithText = [] (const juce::String& body)
    {
        const auto text = body.toStdString();
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size() + 1);
        out.write (text.data(), text.size());
        out.writeByte (0);
        out.flush();
        return block;
    };

    // 100000 nested opening tags that are never closed.
    const auto deep = juce::String::repeatedString ("<a>", 100000);

    // A self-expanding entity, deep nesting, and base64-prefixed attributes with out-of-range
    // counts; none of the three may apply a slot.
    const juce::String documents[] {
        "<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]><KIRVAStateV1 globalBypassOn=\"1\" slotPresetA=\"&a;\"/>",
        "<KIRVAStateV1 globalBypassOn=\"1\">" + deep + "</KIRVAStateV1>",
        "<KIRVAStateV1 globalBypassOn=\"1\" slotPresetA=\"User/Base64\" base64:slotPresetB=\"-1.A\"><STATE_A base64:x=\"999999999.A\">-1.A</STATE_A></KIRVAStateV1>",
    };

    for (const auto& document : documents)
        loadState (*processor, stateWithText (document));

    EXPECT_FALSE (isBypassed (*processor));     // none applied a slot
    EXPECT_EQ (names (0), "User/Base64");       // the last was read, its base64 attributes dropped
    EXPECT_EQ (names (1), "Factory/Default");
}

// A state whose two slot states both fail to apply keeps the live values; its slot flags must
// then agree with them, so that saving and reopening the project gives the same bytes.
TEST (HostStateRoundTrip, AStateWithNoApplicableSlotSavesTheSameTwice)
{
    kirva::test::TemporaryHome home;
    VelkasKirvaAudioProcessor processor;

    juce::MemoryBlock input;
    // Loads a stored input from the fuzz corpus whose two slot states cannot be applied.
    ASSERT_TRUE (juce::File (KIRVA_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/host_state_fuzzer/crash-dirty-flag-differs-after-reload")
                     .loadFileAsData (input));

    processor.setStateInformation (input.getData(), (int) input.getSize());
    EXPECT_TRUE (processor.isSlotDirty (0));     // its baseline (all 0.5) is not what plays

    juce::MemoryBlock saved, savedAgain;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    processor.getStateInformation (savedAgain);
    // Reloading the first save and saving again must give the same bytes, so the flags written
    // agree with the live values.
    EXPECT_EQ (saved, savedAgain);
}
