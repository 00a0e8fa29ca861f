/*
 * Keeps two slot states as binary blocks behind a spin lock, while the active slot's values live
 * in the parameter tree itself. Slot operations are serialised by a re-entrant critical section,
 * so that copyActiveSlotToOther, copySlot and setSlotState can nest under the same lock. Each slot
 * also has a baseline of normalised values, one per tracked parameter. parameterChanged compares
 * the live values with the active slot's baseline to set its dirty flag. A hold-off deadline in
 * milliseconds, extended by suppressTrackingFor and cleared once a load is done, keeps the changes
 * made by a load from marking a slot dirty.
 */
#include "VelkasKirvaAudioProcessor.h"
#include "processor/state/MemoryBlockCopy.h"

#include "ProcessorClock.h"
#include "processor/input/UntrustedXml.h"
#include "processor/state/SlotCanonicalText.h"

#include <cmath>

// The A/B slots: switch, copy, reset, copy and paste of a slot state; the slot names, baselines
// and dirty flags; the dirty tracking driven by parameter changes; the preset store's callbacks.

namespace
{
    // Given to a slot reset to defaults, to a copy whose source name is blank, and to any blank or
    // overlong name passed through slotPresetNameFrom.
    const juce::String defaultPresetName ("Factory/Default");
    const juce::Identifier filterOffMarker (kirva::stateNames::filterOffMarker);

    // Any index maps to slot 0 or 1, so a caller out of range acts on the nearest slot: -3 gives
    // 0, 5 gives 1.
    int limitSlot (int slot) noexcept
    {
        return slot < 0 ? 0 : (slot > 1 ? 1 : slot);
    }

    /** A normalised value as baselines hold it: non-finite and negative give 0, above 1 gives 1. */
    float limitedNormalised (float value) noexcept
    {
        if (! (value >= 0.0f))     // NaN too
            return 0.0f;

        return value > 1.0f ? 1.0f : value;
    }

    // Rounds the clock up to whole milliseconds: a reading of 1000.2 gives 1001.
    juce::int64 nowMilliseconds() noexcept
    {
        return (juce::int64) std::ceil (kirva::ProcessorClock::nowMilliseconds());
    }
}

//==============================================================================
void VelkasKirvaAudioProcessor::switchToSlotA()     { switchToSlot (0); }
void VelkasKirvaAudioProcessor::switchToSlotB()     { switchToSlot (1); }

void VelkasKirvaAudioProcessor::switchToSlot (int target)
{
    target = limitSlot (target);

    const juce::ScopedLock operationLock (slotOperationLock);

    const auto leaving = getActiveSlot();

    // Switching to the slot already active does nothing, so its live values are not captured or
    // reapplied.
    if (target == leaving)
        return;

    auto& leavingState = leaving == 0 ? slotStateA : slotStateB;
    auto& targetState = target == 0 ? slotStateA : slotStateB;

    {
        const juce::SpinLock::ScopedLockType stateLock (slotStateLock);
        // The leaving slot gets the live values as they are now, edits made since its last capture
        // included.
        captureLiveState (leavingState);
    }

    juce::MemoryBlock incoming;

    {
        const juce::SpinLock::ScopedLockType stateLock (slotStateLock);

        if (targetState.isEmpty())
            captureLiveState (targetState);     // a slot never filled starts as a copy of the other

        // The block is copied out so that the spin lock is released before the slower parse and
        // apply below.
        incoming = kirva::copyOfBlock (targetState);
    }

    // While this flag is set, parameterChanged returns at once. The 80 ms hold-off also covers
    // change callbacks that arrive after the flag is cleared again.
    isLoadingState.store (true, std::memory_order_relaxed);
    suppressTrackingFor (80);

    // Tells getStateInformation not to capture the live values into the active slot while they are
    // half replaced.
    slotSwitchInProgress = true;
    const auto replaced = replaceLiveStateWith (incoming);
    slotSwitchInProgress = false;

    // The target is made active before tracking resumes, so that a parameter change arriving
    // in between is compared with the target's baseline, not with that of the slot just left.
    if (replaced)
        isStateA.store (target == 0, std::memory_order_relaxed);

    isLoadingState.store (false, std::memory_order_relaxed);

    if (! replaced)
        return;     // the hold-off runs out by itself

    clearTrackingHoldOff();

    // A slot filled by a copy of the live values, or restored without a baseline, gets one now and
    // so starts clean.
    if (! slotHasBaseline[target].load (std::memory_order_relaxed))
        captureBaselineFromLiveValues (target);

    updateSlotDirty (target);
    clearTrackingHoldOff();

    // Each completed switch bumps the counter, the same way as a preset load or an applied state
    // does.
    stateChangeCounter.fetch_add (1);
    requestChangeNotification();
    requestMeterRefresh();
}

// Copies the state, baseline, name, dirty flag and has-baseline flag. All of these are read before
// setSlotState, which applies the state live when the target is the active slot. Equal indices
// succeed at once.
bool VelkasKirvaAudioProcessor::copySlot (int from, int to)
{
    from = limitSlot (from);
    to = limitSlot (to);

    if (from == to)
        return true;

    const juce::ScopedLock operationLock (slotOperationLock);

    juce::MemoryBlock state;

    // Fails for an inactive source slot that was never filled, because getSlotState refuses an
    // empty block.
    if (! getSlotState (from, state))
        return false;

    std::vector<float> baseline;
    getSlotBaseline (from, baseline);

    juce::String names[2];
    getSlotPresetNames (names[0], names[1]);
    const auto name = names[from].trim();

    const auto dirty = slotDirty[from].load (std::memory_order_relaxed);
    const auto hasBaseline = slotHasBaseline[from].load (std::memory_order_relaxed);

    if (! setSlotState (to, state))
        return false;

    setSlotPresetAndBaseline (to, name.isEmpty() ? defaultPresetName : name, dirty, hasBaseline, baseline);
    return true;
}

bool VelkasKirvaAudioProcessor::copyActiveSlotToOther()
{
    const juce::ScopedLock operationLock (slotOperationLock);

    // The lock is held across both reading the active slot and the copy, so a switch cannot come
    // in between. It is re-entrant, so copySlot takes it again.
    const auto active = getActiveSlot();
    return copySlot (active, 1 - active);
}

bool VelkasKirvaAudioProcessor::resetSlotToDefaults (int slot)
{
    slot = limitSlot (slot);

    const juce::ScopedLock operationLock (slotOperationLock);

    auto defaults = copyLiveTree();
    // Marks the tree as already migrated, so replaceLiveStateWith leaves the default filter values
    // as they are.
    defaults.setProperty (filterOffMarker, 1, nullptr);
    setParametersToDefaults (defaults, parameters);
    stripNonSlotData (defaults);

    juce::MemoryBlock state;

    if (! stateToBinary (defaults, state))
        return false;

    // The baseline is built from the same defaults, so the reset slot is clean once it is applied.
    std::vector<float> baseline ((size_t) kirva::numTrackedParameters, 0.0f);

    for (int i = 0; i < kirva::numTrackedParameters; ++i)
        if (auto* parameter = trackedParameters[i])
            baseline[(size_t) i] = limitedNormalised (parameter->getDefaultValue());

    if (! setSlotState (slot, state))
        return false;

    setSlotPresetAndBaseline (slot, defaultPresetName, false, true, baseline);
    return true;
}

// Walks the whole tree recursively. Each parameter element whose id the state knows gets its
// default converted to plain units and snapped to a legal value; elements with unknown ids keep
// their value.
void VelkasKirvaAudioProcessor::setParametersToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state)
{
    for (auto child : tree)
    {
        if (child.getType().toString() == kirva::stateNames::parameterTag)
        {
            if (auto* parameter = state.getParameter (child.getProperty (kirva::stateNames::idAttribute).toString()))
            {
                const auto& range = parameter->getNormalisableRange();
                const auto plain = range.snapToLegalValue (range.convertFrom0to1 (limitedNormalised (parameter->getDefaultValue())));
                child.setProperty (kirva::stateNames::valueAttribute, plain, nullptr);
            }
        }

        setParametersToDefaults (child, state);
    }
}

// Returns false, and leaves the stored block untouched, for a block that is unreadable, or too
// large once stripped. A valid block for the active slot is applied live as well.
bool VelkasKirvaAudioProcessor::setSlotState (int slot, const juce::MemoryBlock& slotState)
{
    slot = limitSlot (slot);

    const juce::ScopedLock operationLock (slotOperationLock);

    auto tree = readSlotStateTree (slotState);

    if (! tree.isValid())
        return false;

    stripNonSlotData (tree);

    juce::MemoryBlock stripped;

    // The size limit is checked after stripping, on the block that is actually stored.
    if (! stateToBinary (tree, stripped) || stripped.getSize() > maximumSlotStateBytes)
        return false;

    storeSlotState (slot, stripped);

    if (slot != getActiveSlot())
    {
        requestChangeNotification();
        return true;
    }

    return applySlotState (stripped);
}

bool VelkasKirvaAudioProcessor::getSlotState (int slot, juce::MemoryBlock& slotState)
{
    slot = limitSlot (slot);

    const juce::ScopedLock operationLock (slotOperationLock);

    // An inactive slot returns its stored block, which fails validation when the slot was never
    // filled.
    if (slot != getActiveSlot())
    {
        {
            const juce::SpinLock::ScopedLockType stateLock (slotStateLock);
            slotState = kirva::copyOfBlock (slot == 0 ? slotStateA : slotStateB);
        }

        return isValidSlotState (slotState);
    }

    // The live values, with the last knob move or automation value flushed into the tree.
    captureLiveState (slotState);
    return isValidSlotState (slotState);
}

void VelkasKirvaAudioProcessor::storeSlotState (int slot, const juce::MemoryBlock& slotState)
{
    const juce::SpinLock::ScopedLockType stateLock (slotStateLock);
    (limitSlot (slot) == 0 ? slotStateA : slotStateB) = kirva::copyOfBlock (slotState);
}

//==============================================================================
void VelkasKirvaAudioProcessor::markSlotPresetLoaded (int slot, const juce::String& presetName)
{
    slot = limitSlot (slot);

    storeSlotPresetName (slot, presetName);
    // The baseline taken from the values just loaded makes a freshly loaded preset clean.
    captureBaselineFromLiveValues (slot);

    slotDirty[slot].store (false, std::memory_order_relaxed);
    slotHasBaseline[slot].store (true, std::memory_order_relaxed);
    clearTrackingHoldOff();
    requestChangeNotification();
}

void VelkasKirvaAudioProcessor::onBeforeLoad (int holdOffMilliseconds)
{
    // Starts or extends the hold-off before a load; markSlotPresetLoaded clears it once the load
    // is done.
    suppressTrackingFor (holdOffMilliseconds);
}

void VelkasKirvaAudioProcessor::onPresetLoaded (const juce::String& presetName)
{
    markSlotPresetLoaded (getActiveSlot(), presetName);
    stateChangeCounter.fetch_add (1);
    requestChangeNotification();
    requestMeterRefresh();
}

//==============================================================================
void VelkasKirvaAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // Runs on whichever thread set the parameter, the audio thread included: no lock, no
    // allocation from here on.
    if (isLoadingState.load (std::memory_order_relaxed))
        return;

    // A non-zero deadline means a hold-off. While it has not expired, changes are ignored. The
    // first change after it expires clears it by compare-exchange, so that a later deadline set
    // meanwhile by suppressTrackingFor is not wiped.
    if (const auto deadline = trackingHoldOffUntilMs.load (std::memory_order_relaxed); deadline != 0)
    {
        if (isTrackingSuppressed (deadline))
            return;

        auto expected = deadline;
        trackingHoldOffUntilMs.compare_exchange_strong (expected, 0, std::memory_order_relaxed);
    }

    bool tracked = false;

    for (const auto& id : trackedParameterIds)
        tracked = tracked || id == parameterID;

    // A change to an untracked parameter never touches the dirty flags.
    if (tracked)
        updateSlotDirty (getActiveSlot());
}

//==============================================================================
void VelkasKirvaAudioProcessor::getSlotPresetNames (juce::String& nameA, juce::String& nameB) const
{
    const juce::SpinLock::ScopedLockType nameLock (slotNameLock);
    nameA = slotPresetNames[0];
    nameB = slotPresetNames[1];
}

namespace
{
    /** A name as a slot keeps it: trimmed; blank or implausibly long names give the default. Code
        points that are no characters become U+FFFD (a file name of CESU-8 bytes, pasted text),
        so that the name is written into the host state in a form that reads again.
    */
    juce::String slotPresetNameFrom (const juce::String& name, int maximumLength)
    {
        const auto trimmed = name.trim();
        return trimmed.isEmpty() || trimmed.length() > maximumLength ? defaultPresetName : kirva::withNonCharactersReplaced (trimmed);
    }
}

void VelkasKirvaAudioProcessor::setSlotPresetNames (const juce::String& nameA, const juce::String& nameB)
{
    // Names are normalised before the lock is taken and swapped in, so no string work happens
    // under the spin lock.
    auto a = slotPresetNameFrom (nameA, maximumSlotPresetNameLength);
    auto b = slotPresetNameFrom (nameB, maximumSlotPresetNameLength);

    const juce::SpinLock::ScopedLockType nameLock (slotNameLock);
    slotPresetNames[0].swapWith (a);
    slotPresetNames[1].swapWith (b);
}

void VelkasKirvaAudioProcessor::setSlotPresetName (int slot, const juce::String& name)
{
    storeSlotPresetName (slot, name);
}

void VelkasKirvaAudioProcessor::storeSlotPresetName (int slot, const juce::String& name)
{
    auto stored = slotPresetNameFrom (name, maximumSlotPresetNameLength);

    const juce::SpinLock::ScopedLockType nameLock (slotNameLock);
    slotPresetNames[limitSlot (slot)].swapWith (stored);
}

void VelkasKirvaAudioProcessor::getSlotBaseline (int slot, std::vector<float>& values) const
{
    slot = limitSlot (slot);
    // Always yields exactly numTrackedParameters values, read one atomic at a time.
    values.resize ((size_t) kirva::numTrackedParameters);

    for (int i = 0; i < kirva::numTrackedParameters; ++i)
        values[(size_t) i] = slotBaselines[slot][i].load (std::memory_order_relaxed);
}

void VelkasKirvaAudioProcessor::setSlotPresetAndBaseline (int slot, const juce::String& name, bool dirty, bool hasBaseline,
                                                          const std::vector<float>& values)
{
    slot = limitSlot (slot);
    storeSlotPresetName (slot, name);

    for (int i = 0; i < kirva::numTrackedParameters; ++i)
    {
        // A short vector is padded with 0 and extra values are ignored; every value is clamped to
        // 0..1.
        const auto value = (size_t) i < values.size() ? values[(size_t) i] : 0.0f;
        slotBaselines[slot][i].store (limitedNormalised (value), std::memory_order_relaxed);
    }

    slotHasBaseline[slot].store (hasBaseline, std::memory_order_relaxed);
    // A slot without a baseline is stored as clean whatever dirty says.
    slotDirty[slot].store (hasBaseline && dirty, std::memory_order_relaxed);
    requestChangeNotification();
}

void VelkasKirvaAudioProcessor::captureBaselineFromLiveValues (int slot)
{
    // Tracking is held off while the baseline is written and cleared at the end. A tracked
    // parameter that is missing records 0.
    suppressTrackingFor (200);

    slot = limitSlot (slot);

    for (int i = 0; i < kirva::numTrackedParameters; ++i)
    {
        const auto* parameter = trackedParameters[i];
        const auto value = parameter != nullptr ? limitedNormalised (parameter->getValue()) : 0.0f;
        slotBaselines[slot][i].store (value, std::memory_order_relaxed);
    }

    slotHasBaseline[slot].store (true, std::memory_order_relaxed);
    slotDirty[slot].store (false, std::memory_order_relaxed);
    clearTrackingHoldOff();
    requestChangeNotification();
}

void VelkasKirvaAudioProcessor::updateSlotDirty (int slot)
{
    // Also runs on the audio thread: the canonical texts are built on the stack.
    slot = limitSlot (slot);

    // Without a baseline the flag is left as it is; the loaders keep such a slot clean.
    if (! slotHasBaseline[slot].load (std::memory_order_relaxed))
        return;

    bool dirty = false;

    for (int i = 0; i < kirva::numTrackedParameters && ! dirty; ++i)
    {
        const auto* parameter = trackedParameters[i];

        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto form = kirva::trackedCanonicalForms[(size_t) i];
        const auto live = limitedNormalised (parameter->getValue());
        const auto base = slotBaselines[slot][i].load (std::memory_order_relaxed);

        // Live and baseline values are compared as canonical texts of their plain values, so float
        // noise that formats the same is not a change. The loop stops at the first difference.
        dirty = kirva::makeCanonicalText (form, range.convertFrom0to1 (live))
             != kirva::makeCanonicalText (form, range.convertFrom0to1 (base));
    }

    // The exchange makes only a real change of the flag trigger a notification.
    if (slotDirty[slot].exchange (dirty) != dirty)
        requestChangeNotification();
}

bool VelkasKirvaAudioProcessor::isSlotDirty (int slot) const noexcept
{
    return slotDirty[limitSlot (slot)].load (std::memory_order_relaxed);
}

//==============================================================================
juce::int64 VelkasKirvaAudioProcessor::suppressTrackingFor (int milliseconds)
{
    const auto now = nowMilliseconds();
    // A request of zero or fewer milliseconds gives a deadline of now, which isTrackingSuppressed
    // already treats as expired.
    const auto candidate = milliseconds <= 0 ? now : now + milliseconds;

    auto previous = trackingHoldOffUntilMs.load (std::memory_order_relaxed);

    // The deadline only ever moves later. With 1500 stored, a request of 80 at 1000 gives 1080,
    // which is not larger, so 1500 stays. A zero means no hold-off and is always replaced.
    while (previous == 0 || candidate > previous)
        if (trackingHoldOffUntilMs.compare_exchange_weak (previous, candidate, std::memory_order_relaxed))
            break;

    // Returns the deadline that was in place before, or the one that stays when it was not
    // extended.
    return previous;
}

bool VelkasKirvaAudioProcessor::isTrackingSuppressed (juce::int64 deadline) const noexcept
{
    // A deadline equal to now counts as expired.
    return deadline != 0 && deadline > nowMilliseconds();
}

void VelkasKirvaAudioProcessor::clearTrackingHoldOff() noexcept
{
    trackingHoldOffUntilMs.store (0, std::memory_order_relaxed);
}
