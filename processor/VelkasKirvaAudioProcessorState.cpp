#include "VelkasKirvaAudioProcessor.h"
#include "processor/state/MemoryBlockCopy.h"

#include "processor/input/UntrustedXml.h"
#include "processor/state/ParameterStateFromOutside.h"

#include <cmath>

// The host state: the "KIRVAStateV1" element with both A/B slots, their names, baselines and
// dirty flags; and the slot state, the parameter tree without bypass as binary XML.
//
// Everything read here comes from outside (projects and presets are shared), so every size is
// checked before anything is allocated for it, XML goes through the untrusted-XML guard, and a
// part that fails its check is dropped, never trusted.

namespace
{
    const juce::String hostStateTag ("KIRVAStateV1");
    const juce::String pluginVersion ("1.3.23");
    const juce::String defaultPresetName ("Factory/Default");
    const juce::String parameterStateType ("KIRVAParamsV1");

    const juce::Identifier filterOffMarker (kirva::stateNames::filterOffMarker);
    const juce::Identifier paramType (kirva::stateNames::parameterTag);
    const juce::Identifier idProperty (kirva::stateNames::idAttribute);
    const juce::Identifier valueProperty (kirva::stateNames::valueAttribute);

    /** Whether an attribute's integer, read as the C library's atoi reads it (blanks, a sign,
        then digits up to the first other character), is non-zero. Never overflows.
    */
    bool integerIsNonZero (const juce::String& text)
    {
        auto p = text.getCharPointer();

        while (p.isWhitespace())
            ++p;

        if (*p == '+' || *p == '-')
            ++p;

        for (; *p >= '0' && *p <= '9'; ++p)
            if (*p != '0')
                return true;

        return false;
    }

    bool integerAttributeIsNonZero (const juce::XmlElement& element, const juce::String& name, bool whenAbsent)
    {
        if (! element.hasAttribute (name))
            return whenAbsent;

        return integerIsNonZero (element.getStringAttribute (name));
    }

    /** True when absent, or when the first non-blank character is 1, t, T, y or Y. */
    bool readActiveSlotFlag (const juce::XmlElement& root)
    {
        if (! root.hasAttribute ("isStateA"))
            return true;

        const auto first = root.getStringAttribute ("isStateA").trimStart()[0];
        return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    }

    juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }

    juce::String childText (const juce::XmlElement& parent, const juce::String& tag)
    {
        if (auto* child = findChildIgnoringCase (parent, tag))
            return child->getAllSubText();

        return {};
    }

    float limitedBaselineValue (double value) noexcept
    {
        if (! std::isfinite (value) || value < 0.0)
            return 0.0f;

        return value > 1.0 ? 1.0f : (float) value;
    }
}

//==============================================================================
juce::CriticalSection& VelkasKirvaAudioProcessor::slotOperationLockForSave() noexcept
{
    if (saveWaitSignal != nullptr)
    {
        if (slotOperationLock.tryEnter())
            slotOperationLock.exit();
        else
            saveWaitSignal->signal();
    }

    return slotOperationLock;
}

void VelkasKirvaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock operationLock (slotOperationLockForSave());

    juce::XmlElement root (hostStateTag);

    const auto* bypassValue = rawParameterValues[(size_t) kirva::rawBypassOn];
    const auto bypassOn = bypassValue != nullptr && bypassValue->load (std::memory_order_relaxed) > 0.5f;

    root.setAttribute ("isStateA", isStateA.load (std::memory_order_relaxed) ? "1" : "0");
    root.setAttribute ("uiShortcutsEnabled", uiShortcutsEnabled.load (std::memory_order_relaxed) ? "1" : "0");
    root.setAttribute ("globalBypassOn", bypassOn ? "1" : "0");

    juce::String nameA, nameB;
    getSlotPresetNames (nameA, nameB);
    root.setAttribute ("slotPresetA", nameA);
    root.setAttribute ("slotPresetB", nameB);

    root.setAttribute ("slotDirtyA", slotDirty[0].load (std::memory_order_relaxed) ? "1" : "0");
    root.setAttribute ("slotDirtyB", slotDirty[1].load (std::memory_order_relaxed) ? "1" : "0");
    root.setAttribute ("slotHasBaselineA", slotHasBaseline[0].load (std::memory_order_relaxed) ? "1" : "0");
    root.setAttribute ("slotHasBaselineB", slotHasBaseline[1].load (std::memory_order_relaxed) ? "1" : "0");
    root.setAttribute ("slotBaselineA01", formatBaseline (0));
    root.setAttribute ("slotBaselineB01", formatBaseline (1));

    {
        const juce::SpinLock::ScopedLockType stateLock (slotStateLock);

        // A save from inside a switch (a host calling back while the incoming slot's values are
        // being applied) keeps the copy the switch stored for the slot it is leaving: the live
        // values then belong to neither slot.
        if (! slotSwitchInProgress)
            captureLiveState (isStateA.load (std::memory_order_relaxed) ? slotStateA : slotStateB);

        root.createNewChildElement ("STATE_A")->addTextElement (slotStateA.toBase64Encoding());
        root.createNewChildElement ("STATE_B")->addTextElement (slotStateB.toBase64Encoding());
    }

    root.setAttribute ("pluginVersion", pluginVersion);

    copyXmlToBinary (root, destData);
}

void VelkasKirvaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || (size_t) sizeInBytes > maximumHostStateBytes)
        return;

    const auto root = kirva::parseUntrustedBinaryXml (data, (size_t) sizeInBytes);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (hostStateTag))
        return;

    const juce::ScopedLock operationLock (slotOperationLock);

    const auto bypassOn = integerAttributeIsNonZero (*root, "globalBypassOn", false);

    const auto nameA = root->getStringAttribute ("slotPresetA", defaultPresetName);
    const auto nameB = root->getStringAttribute ("slotPresetB", defaultPresetName);
    setSlotPresetNames (nameA, nameB);

    uiShortcutsEnabled.store (integerAttributeIsNonZero (*root, "uiShortcutsEnabled", true), std::memory_order_relaxed);

    for (int slot = 0; slot < 2; ++slot)
    {
        slotDirty[slot].store (false, std::memory_order_relaxed);
        slotHasBaseline[slot].store (false, std::memory_order_relaxed);
    }

    const auto hasFlatSlotAttributes = [&root]
    {
        for (auto* name : { "slotDirtyA", "slotDirtyB", "slotDirtyMaskA", "slotDirtyMaskB", "slotBaselineA01", "slotBaselineB01" })
            if (root->hasAttribute (name))
                return true;

        return false;
    }();

    if (hasFlatSlotAttributes)
    {
        const bool dirty[2] { readDirtyAttribute (*root, "slotDirtyMaskA", "slotDirtyA"),
                              readDirtyAttribute (*root, "slotDirtyMaskB", "slotDirtyB") };
        const bool parsed[2] { parseBaseline (0, root->getStringAttribute ("slotBaselineA01")),
                               parseBaseline (1, root->getStringAttribute ("slotBaselineB01")) };
        const char* hasBaselineAttributes[2] { "slotHasBaselineA", "slotHasBaselineB" };

        for (int slot = 0; slot < 2; ++slot)
        {
            const auto hasBaseline = parsed[slot] && integerAttributeIsNonZero (*root, hasBaselineAttributes[slot], true);
            slotHasBaseline[slot].store (hasBaseline, std::memory_order_relaxed);
            slotDirty[slot].store (dirty[slot], std::memory_order_relaxed);
        }
    }
    else if (auto* presetMeta = findChildIgnoringCase (*root, "PRESET_META"))
    {
        readSlotMeta (0, *presetMeta, "SLOT_A", nameA);
        readSlotMeta (1, *presetMeta, "SLOT_B", nameB);
    }

    // A slot without a baseline is never dirty, whatever the state claims.
    for (int slot = 0; slot < 2; ++slot)
        if (! slotHasBaseline[slot].load (std::memory_order_relaxed))
            slotDirty[slot].store (false, std::memory_order_relaxed);

    juce::MemoryBlock blobs[2];
    decodeSlotBlob (childText (*root, "STATE_A"), blobs[0]);
    decodeSlotBlob (childText (*root, "STATE_B"), blobs[1]);

    for (auto& blob : blobs)
    {
        stripNonSlotDataFromBlob (blob);

        // A slot whose state cannot be applied is left empty, so that switching to it takes a
        // copy of the live values as for a slot never filled.
        if (! isValidSlotState (blob))
            blob.reset();
    }

    {
        const juce::SpinLock::ScopedLockType stateLock (slotStateLock);
        slotStateA = kirva::copyOfBlock (blobs[0]);
        slotStateB = kirva::copyOfBlock (blobs[1]);
    }

    // The slot named active first, the other one as the fallback. The blocks are applied from
    // local copies; the operation lock keeps every other slot operation out meanwhile.
    const auto preferred = readActiveSlotFlag (*root) ? 0 : 1;
    int applied = -1;

    for (const auto slot : { preferred, 1 - preferred })
    {
        if (applySlotState (blobs[slot]))
        {
            applied = slot;
            break;
        }
    }

    // Neither slot could be applied: the live values, the active slot and the bypass stay as they
    // were. The active slot's baseline and dirty flag are settled against them as after an apply,
    // so that they never claim what the state read cannot vouch for (a save and a reload would
    // otherwise disagree).
    if (applied < 0)
    {
        const auto active = getActiveSlot();

        if (! slotHasBaseline[active].load (std::memory_order_relaxed))
            captureBaselineFromLiveValues (active);

        updateSlotDirty (active);
        return;
    }

    isStateA.store (applied == 0, std::memory_order_relaxed);

    if (! slotHasBaseline[applied].load (std::memory_order_relaxed))
        captureBaselineFromLiveValues (applied);

    updateSlotDirty (applied);
    clearTrackingHoldOff();

    if (auto* bypass = parameters.getParameter (kirva::ids::bypassOn))
    {
        bypass->beginChangeGesture();
        bypass->setValueNotifyingHost (bypassOn ? 1.0f : 0.0f);
        bypass->endChangeGesture();
    }

    requestChangeNotification();
    requestMeterRefresh();
}

//==============================================================================
juce::ValueTree VelkasKirvaAudioProcessor::copyLiveTree()
{
    // Flushes the parameters' current values into the tree first, under the state's own lock.
    return parameters.copyState();
}

void VelkasKirvaAudioProcessor::captureLiveState (juce::MemoryBlock& slotState)
{
    auto copy = copyLiveTree();
    copy.setProperty (filterOffMarker, 1, nullptr);
    stripNonSlotData (copy);
    stateToBinary (copy, slotState);
}

juce::ValueTree VelkasKirvaAudioProcessor::readSlotStateTree (const juce::MemoryBlock& slotState)
{
    if (slotState.getSize() == 0 || slotState.getSize() > maximumSlotStateBytes)
        return {};

    const auto xml = kirva::parseUntrustedBinaryXml (slotState.getData(), slotState.getSize());

    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || tree.getType().toString() != parameterStateType)
        return {};

    return kirva::parameterStateFromOutside (tree);
}

bool VelkasKirvaAudioProcessor::isValidSlotState (const juce::MemoryBlock& slotState)
{
    return readSlotStateTree (slotState).isValid();
}

bool VelkasKirvaAudioProcessor::replaceLiveStateWith (const juce::MemoryBlock& slotState)
{
    auto newTree = readSlotStateTree (slotState);

    if (! newTree.isValid())
        return false;

    const auto liveTree = copyLiveTree();

    migrateFilterOffSentinels (newTree);
    stripNonSlotData (newTree);
    keepCurrentBypass (liveTree, newTree, kirva::ids::bypassOn);

    parameters.replaceState (newTree);
    return true;
}

bool VelkasKirvaAudioProcessor::applySlotState (const juce::MemoryBlock& slotState)
{
    isLoadingState.store (true, std::memory_order_relaxed);
    const auto replaced = replaceLiveStateWith (slotState);
    isLoadingState.store (false, std::memory_order_relaxed);

    if (! replaced)
        return false;

    clearTrackingHoldOff();
    stateChangeCounter.fetch_add (1);
    requestChangeNotification();
    return true;
}

//==============================================================================
void VelkasKirvaAudioProcessor::stripNonSlotData (juce::ValueTree& tree)
{
    tree.removeProperty ("isStateA", nullptr);
    tree.removeProperty ("presetName", nullptr);
    removeParamById (tree, kirva::ids::bypassOn);
}

void VelkasKirvaAudioProcessor::removeParamById (juce::ValueTree& tree, const juce::String& id)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);

        if (child.getType() == paramType && child.getProperty (idProperty).toString() == id)
            tree.removeChild (i, nullptr);
    }
}

bool VelkasKirvaAudioProcessor::keepCurrentBypass (const juce::ValueTree& liveTree, juce::ValueTree& newTree, const juce::String& id)
{
    removeParamById (newTree, id);

    for (const auto& child : liveTree)
    {
        if (child.getType() == paramType && child.getProperty (idProperty).toString() == id)
        {
            newTree.appendChild (child.createCopy(), nullptr);
            return true;
        }
    }

    return false;
}

void VelkasKirvaAudioProcessor::migrateFilterOffSentinels (juce::ValueTree& tree)
{
    if (! tree.isValid() || tree.hasProperty (filterOffMarker))
        return;

    const std::function<void (juce::ValueTree)> visit = [&visit] (juce::ValueTree node)
    {
        if (node.getType() == paramType)
        {
            const auto id = node.getProperty (idProperty).toString();
            const auto value = (double) node.getProperty (valueProperty);

            if (id == kirva::ids::hpfHz && std::abs (value - 10.0) <= 0.0001)
                node.setProperty (valueProperty, 0.0f, nullptr);
            else if (id == kirva::ids::lpfHz && std::abs (value - 20000.0) <= 0.0001)
                node.setProperty (valueProperty, 20001.0f, nullptr);
        }

        for (const auto& child : node)
            visit (child);
    };

    visit (tree);
    tree.setProperty (filterOffMarker, 1, nullptr);
}

bool VelkasKirvaAudioProcessor::stateToBinary (const juce::ValueTree& tree, juce::MemoryBlock& block)
{
    block.reset();

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, block);

    return block.getSize() > 0;
}

void VelkasKirvaAudioProcessor::stripNonSlotDataFromBlob (juce::MemoryBlock& slotState)
{
    // Only what the parameters read is kept: a slot state is written again into every project
    // saved afterwards, and into the user presets saved from it.
    auto tree = readSlotStateTree (slotState);

    if (! tree.isValid())
        return;

    stripNonSlotData (tree);
    stateToBinary (tree, slotState);
}

void VelkasKirvaAudioProcessor::decodeSlotBlob (const juce::String& text, juce::MemoryBlock& slotState)
{
    slotState.reset();

    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.length() > maximumSlotTextLength)
        return;

    // The framework's decoder allocates whatever byte count the text claims before the ".",
    // negative counts included, so the count is checked here: 1 to 7 digits, a size within the
    // limit, and enough characters after the "." to carry that many bytes.
    const auto dot = trimmed.indexOfChar ('.');

    if (dot < 1 || dot > 7 || ! trimmed.substring (0, dot).containsOnly ("0123456789"))
        return;

    const auto claimedBytes = (size_t) trimmed.substring (0, dot).getLargeIntValue();
    const auto charactersNeeded = (claimedBytes * 8 + 5) / 6;
    const auto charactersGiven = (size_t) (trimmed.length() - dot - 1);

    if (claimedBytes < 1 || claimedBytes > maximumSlotStateBytes || charactersGiven < charactersNeeded)
        return;

    juce::MemoryBlock decoded;

    if (! decoded.fromBase64Encoding (trimmed) || decoded.getSize() != claimedBytes)
        return;

    slotState.swapWith (decoded);
}

//==============================================================================
bool VelkasKirvaAudioProcessor::parseBaseline (int slot, const juce::String& text)
{
    slot = juce::jlimit (0, 1, slot);

    // At most 13 items are wanted: a longer text is refused without splitting all of it.
    if (text.length() > 256 * kirva::numTrackedParameters)
        return false;

    juce::StringArray items;
    items.addTokens (text, ",", {});

    if (items.size() != kirva::numTrackedParameters)
        return false;

    for (int i = 0; i < kirva::numTrackedParameters; ++i)
        slotBaselines[slot][i].store (limitedBaselineValue (kirva::readUntrustedNumber (items[i])), std::memory_order_relaxed);

    return true;
}

juce::String VelkasKirvaAudioProcessor::formatBaseline (int slot) const
{
    slot = juce::jlimit (0, 1, slot);

    juce::StringArray items;

    for (int i = 0; i < kirva::numTrackedParameters; ++i)
        items.add (juce::String ((double) slotBaselines[slot][i].load (std::memory_order_relaxed), 7));

    return items.joinIntoString (",");
}

void VelkasKirvaAudioProcessor::readSlotMeta (int slot, const juce::XmlElement& presetMeta, const juce::String& tag,
                                              const juce::String& nameAlreadyRead)
{
    const auto* meta = findChildIgnoringCase (presetMeta, tag);

    if (meta == nullptr)
        return;

    storeSlotPresetName (slot, meta->getStringAttribute ("presetPath", nameAlreadyRead));
    slotDirty[slot].store (integerAttributeIsNonZero (*meta, "dirtyMask", false), std::memory_order_relaxed);
    slotHasBaseline[slot].store (parseBaseline (slot, meta->getStringAttribute ("baseline")), std::memory_order_relaxed);
}

bool VelkasKirvaAudioProcessor::readDirtyAttribute (const juce::XmlElement& root, const juce::String& maskAttribute,
                                                    const juce::String& flagAttribute)
{
    if (root.hasAttribute (maskAttribute))
        return integerIsNonZero (root.getStringAttribute (maskAttribute));

    return integerIsNonZero (root.getStringAttribute (flagAttribute));
}
