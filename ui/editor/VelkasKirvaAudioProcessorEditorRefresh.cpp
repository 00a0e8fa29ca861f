/*
 * Keeps the editor in step with the processor by polling from a timer, and owns the stacking order
 * and the dialog-host list. Each tick, syncFromProcessor adopts a new A/B state when the
 * processor's state counter moves; refreshFromParameters then compares bypass, filter, polarity,
 * limiter and channel mode with cached copies, and the dirty flag of the active slot. The change
 * listener and the callout callbacks only set flags or schedule work, and the timer or a deferred
 * call does the actual update. updateZOrder defines the back-to-front order, and dialog hosts are
 * removed through the two remove methods, which keep openDialogCount and currentDialogHost
 * consistent.
 */
#include "VelkasKirvaAudioProcessorEditor.h"

#include "ui/kit/dialogs/EmbeddedDialogHost.h"
#include "ui/kit/Palette.h"

/*
    The refresh loop. The editor listens to no parameter and no processor member: every 16 ms,
    while it is showing, it compares a small mirror of what it last showed with the processor and
    the parameter values, and repaints only what changed. A quiet tick reads a counter, five
    parameter values, one dirty flag, the channel counts and the host-playing flag, and advances
    the two meters; it repaints nothing and leaves the stacking order alone.
*/

namespace
{
    // A parameter counts as on when its normalised value is above 0.5. A missing parameter is
    // always off.
    bool isParameterOn (const juce::RangedAudioParameter* parameter)
    {
        return parameter != nullptr && parameter->getValue() > 0.5f;
    }

    bool isParameterOn (juce::AudioProcessorValueTreeState& state, const char* parameterId)
    {
        return isParameterOn (state.getParameter (parameterId));
    }

    const VelkasKirvaAudioProcessorEditor::BarButtonStyle lightStyle     { Palette::knobFace, juce::Colours::white, false };
    const VelkasKirvaAudioProcessorEditor::BarButtonStyle darkStyle      { Palette::surfaceDark, juce::Colours::white, false };
    // The aggressive style alone turns on the accent hover ring, and its text uses the dark
    // surface colour on the light knob face.
    const VelkasKirvaAudioProcessorEditor::BarButtonStyle aggressiveStyle { Palette::knobFace, Palette::surfaceDark, true };

    constexpr float bypassOverlayAlpha = 0.72f;
    constexpr int bypassFadeMs = 200;
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::timerCallback()
{
    if (shuttingDown)
        return;

    bool changed = false;

    // Sync comes before the pending-flag checks, so a state change adopted here can raise
    // presetDisplayPending and be picked up in this same tick.
    syncFromProcessor();
    refreshFromParameters();

    // exchange reads and clears the flag in one step, so a request raised from elsewhere after
    // this read survives to the next tick.
    if (presetDisplayPending.exchange (false))
    {
        updatePresetDisplay();
        changed = true;
    }

    if (slotNamesPending.exchange (false))
    {
        const auto names = readProcessorSlotNames();

        for (int slot = 0; slot < 2; ++slot)
        {
            // An empty name from the processor never overwrites the cached one.
            if (names[(size_t) slot].isNotEmpty())
                slotPresetNames[slot] = names[(size_t) slot];

            cachedSlotDirty[slot] = audioProcessor.slotDirty[slot].load (std::memory_order_relaxed);
        }

        updateChannelModeButton();
        updatePresetDisplay();
        changed = true;
    }

    meterHostPlaying = audioProcessor.hostIsPlaying.load (std::memory_order_relaxed);
    inputMeter.tick();
    outputMeter.tick();

    const auto inputChannels = audioProcessor.getTotalNumInputChannels();
    const auto outputChannels = audioProcessor.getTotalNumOutputChannels();

    // A change in channel counts can switch the channel-mode button between its stereo and mono
    // forms, so the button is rebuilt before restacking.
    if (inputChannels != lastInputChannels || outputChannels != lastOutputChannels)
    {
        lastInputChannels = inputChannels;
        lastOutputChannels = outputChannels;
        updateChannelModeButton();
        updateZOrder();
    }
    else if (changed)
    {
        updateZOrder();
    }
}

void VelkasKirvaAudioProcessorEditor::syncFromProcessor()
{
    // The counter is the only gate: while it is unchanged, nothing below runs, whatever else the
    // processor holds.
    const auto counter = audioProcessor.stateChangeCounter.load (std::memory_order_relaxed);

    if (counter == lastStateCounter)
        return;

    lastStateCounter = counter;

    const auto isStateA = audioProcessor.isStateA.load (std::memory_order_relaxed);
    // Slot 0 is A and slot 1 is B, matching the indices used by showStateMenu and the slot arrays.
    activeSlot.store (isStateA ? 0 : 1, std::memory_order_relaxed);
    slotAButton.setActive (isStateA);
    slotBButton.setActive (! isStateA);

    const auto names = readProcessorSlotNames();

    for (int slot = 0; slot < 2; ++slot)
        if (names[(size_t) slot].isNotEmpty())
            slotPresetNames[slot] = names[(size_t) slot];

    // The preset list is loaded before the names are checked, because validateSlotPresetName looks
    // each name up with presetFileExists.
    if (! presetListLoaded)
        refreshPresetList();

    validateSlotPresetName (0);
    validateSlotPresetName (1);

    // Whenever the editor adopts a new state, the active slot counts as not modified.
    rebaselineSlot (activeSlot.load (std::memory_order_relaxed));

    updateLimiterButton();
    updateFilterAndPolarityButtons();
    updateShortcutsButton();
    updateChannelModeButton();
    updatePresetDisplay();

    // Setting the flag makes timerCallback repeat the display update and then restack within the
    // same tick.
    presetDisplayPending = true;
}

void VelkasKirvaAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (shuttingDown)
        return;

    // Only changes from the processor itself count. The names are read later on the timer, not
    // inside this callback.
    if (source == static_cast<juce::ChangeBroadcaster*> (&audioProcessor))
        slotNamesPending = true;
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::refreshFromParameters()
{
    const auto bypassed = isParameterOn (bypassParameter);

    if (bypassed != lastBypass)
    {
        lastBypass = bypassed;
        ledImageComponent.setVisible (! bypassed);

        if (bypassed != bypassOverlayShown)
        {
            bypassOverlayShown = bypassed;
            bypassOverlay.toFront (false);

            // The overlay is raised before it fades in so it covers the controls. A fade-out runs
            // only if something is still visible, with alpha above 0.001, so an overlay that is
            // already hidden is not faded again.
            if (bypassed)
                bypassOverlay.fadeIn (bypassFadeMs, bypassOverlayAlpha);
            else if (bypassOverlay.isVisible() || bypassOverlay.getAlpha() > 0.001f)
                bypassOverlay.fadeOut (bypassFadeMs);

            updateZOrder();
        }
    }

    const auto post = isParameterOn (filterButtonParameter);
    const auto flipped = isParameterOn (wetPolarityParameter);

    if (post != lastFilterPost || flipped != lastPolarityFlipped)
    {
        lastFilterPost = post;
        lastPolarityFlipped = flipped;
        updateFilterAndPolarityButtons();
    }

    int limiterIndex = 0;

    // The choice parameter is used first. The generic one is a fallback, and with neither present
    // the index is 0 (OFF).
    if (limiterChoiceParameter != nullptr)
        limiterIndex = juce::roundToInt ((float) limiterChoiceParameter->getIndex());
    else if (limiterParameter != nullptr)
        limiterIndex = juce::roundToInt (limiterParameter->convertFrom0to1 (limiterParameter->getValue()));

    limiterIndex = juce::jlimit (0, 2, limiterIndex);

    if (limiterIndex != lastLimiterIndex)
    {
        lastLimiterIndex = limiterIndex;
        updateLimiterButton();
    }

    const auto dual = isParameterOn (channelModeParameter);

    if (dual != lastChannelModeDual)
    {
        lastChannelModeDual = dual;
        updateChannelModeButton();
    }

    // The "*" after the preset name shows as soon as a tracked parameter moves.
    const auto slot = activeSlot.load (std::memory_order_relaxed);

    // activeSlot is checked before it indexes the slot arrays, so any value other than 0 or 1 is
    // ignored.
    if (slot == 0 || slot == 1)
    {
        const auto dirty = audioProcessor.slotDirty[slot].load (std::memory_order_relaxed);

        if (dirty != cachedSlotDirty[slot])
        {
            cachedSlotDirty[slot] = dirty;
            updatePresetDisplay();
        }
    }
}

void VelkasKirvaAudioProcessorEditor::updateChannelModeButton()
{
    const auto stereoCapable = audioProcessor.getTotalNumInputChannels() == 2
                            && audioProcessor.getTotalNumOutputChannels() == 2;

    auto* parameter = audioProcessor.parameters.getParameter (kirva::ids::channelMode);
    // With no parameter, the button keeps its own toggle state as the source of truth.
    const auto dual = parameter != nullptr ? isParameterOn (parameter) : channelModeButton.getToggleState();

    channelModeButton.setToggleState (dual, juce::dontSendNotification);
    channelModeButton.hoverRing = false;

    if (stereoCapable)
    {
        channelModeButton.setInterceptsMouseClicks (true, true);
        channelModeButton.setClickingTogglesState (true);
        channelModeButton.setButtonText (dual ? "DUAL MONO" : "STEREO");
        channelModeButton.setCustomColours (dual ? Palette::knobFace : Palette::surfaceDark,
                                            dual ? juce::Colours::black : juce::Colours::white);
    }
    else
    {
        // Mono material ignores the channel mode: the button says so and takes no clicks.
        channelModeButton.setInterceptsMouseClicks (false, false);
        // Stopping the hover timer and zeroing the three hover values leaves no hover highlight
        // frozen on a button that now ignores the mouse.
        channelModeButton.setClickingTogglesState (false);
        channelModeButton.stopTimer();
        channelModeButton.hoverAmount = 0.0f;
        channelModeButton.hoverFrom = 0.0f;
        channelModeButton.hoverTo = 0.0f;
        channelModeButton.setButtonText ("MONO");
        // The background is the dark surface at alpha 140 of 255, with grey text, so it reads as
        // inactive.
        channelModeButton.setCustomColours (Palette::surfaceDark.withAlpha ((juce::uint8) 140), Palette::grey);
    }

    channelModeButton.repaint();
}

void VelkasKirvaAudioProcessorEditor::updateFilterAndPolarityButtons()
{
    auto& state = audioProcessor.parameters;
    const auto post = isParameterOn (state, kirva::ids::filterButton);
    const auto flipped = isParameterOn (state, kirva::ids::wetPolarity);

    filterPlacementButton.setButtonText (post ? "FILTERS: POST" : "FILTERS: PRE");
    applyBarButtonStyle (filterPlacementButton, post ? lightStyle : darkStyle);

    polarityButton.setButtonText (flipped ? "PH 180" : "PH 0");
    applyBarButtonStyle (polarityButton, flipped ? lightStyle : darkStyle);
}

void VelkasKirvaAudioProcessorEditor::updateLimiterButton()
{
    const auto index = juce::jlimit (0, 2, getLimiterModeIndex (audioProcessor.parameters, kirva::ids::limiterButton));
    static const char* const texts[] { "OFF", "SAFE", "AGGRO" };

    limiterModeButton.setButtonText (texts[index]);
    // Index 0 (OFF) uses the dark style, 1 (SAFE) the light style and 2 (AGGRO) the aggressive
    // style.
    applyBarButtonStyle (limiterModeButton, index == 1 ? lightStyle : index == 2 ? aggressiveStyle : darkStyle);
}

void VelkasKirvaAudioProcessorEditor::applyBarButtonStyle (BarButton& button, const BarButtonStyle& style)
{
    button.setCustomColours (style.background, style.text);
    button.setAccentHoverRing (style.accentHoverRing);
    button.repaint();
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::rebaselineSlot (int slot)
{
    if (slot < 0 || slot > 1)
        return;

    // The cached baseline is marked missing while the processor recaptures it from the live
    // values, then the new baseline, dirty flag and has-baseline flag are copied back.
    cachedSlotHasBaseline[slot] = false;
    audioProcessor.captureBaselineFromLiveValues (slot);

    for (int i = 0; i < kirva::numTrackedParameters; ++i)
        cachedSlotBaselines[slot][i] = audioProcessor.slotBaselines[slot][i].load (std::memory_order_relaxed);

    cachedSlotDirty[slot] = audioProcessor.slotDirty[slot].load (std::memory_order_relaxed);
    cachedSlotHasBaseline[slot] = audioProcessor.slotHasBaseline[slot].load (std::memory_order_relaxed);
    presetDisplayPending = true;
}

void VelkasKirvaAudioProcessorEditor::refreshSlotFromProcessor (int slot)
{
    if (slot < 0 || slot > 1)
        return;

    const auto name = readProcessorSlotNames()[(size_t) slot].trim();
    // A name that is empty after trimming is shown as "Factory/Default".
    slotPresetNames[slot] = name.isNotEmpty() ? name : juce::String ("Factory/Default");

    for (int i = 0; i < kirva::numTrackedParameters; ++i)
        cachedSlotBaselines[slot][i] = audioProcessor.slotBaselines[slot][i].load (std::memory_order_relaxed);

    cachedSlotDirty[slot] = audioProcessor.slotDirty[slot].load (std::memory_order_relaxed);
    cachedSlotHasBaseline[slot] = audioProcessor.slotHasBaseline[slot].load (std::memory_order_relaxed);

    updatePresetDisplay();
    repaint();
}

std::array<juce::String, 2> VelkasKirvaAudioProcessorEditor::readProcessorSlotNames() const
{
    std::array<juce::String, 2> names;
    audioProcessor.getSlotPresetNames (names[0], names[1]);
    return names;
}

void VelkasKirvaAudioProcessorEditor::validateSlotPresetName (int slot)
{
    if (slot < 0 || slot > 1)
        return;

    auto name = slotPresetNames[slot].trim();

    // Both an empty name and a name with no preset file fall back to the same name. The result is
    // written to the processor as well, so the two stay in agreement.
    if (name.isEmpty())
        name = fallbackPresetName();

    if (! presetFileExists (name))
        name = fallbackPresetName();

    slotPresetNames[slot] = name;
    audioProcessor.setSlotPresetName (slot, name);
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::updateZOrder()
{
    // Each toFront call moves its component above the ones before it, so this sequence sets the
    // order from back to front: panels, then bypass overlay, bar buttons, hitbox, flash overlays,
    // callouts and finally the dialog host.
    for (auto* panel : { static_cast<juce::Component*> (&advancedPanel), static_cast<juce::Component*> (&tarvioPanel),
                         static_cast<juce::Component*> (&bypassOverlay) })
        if (panel->isVisible())
            panel->toFront (false);

    for (auto* button : { &prevPresetButton, &presetNameButton, &nextPresetButton, &slotAButton, &slotBButton,
                          &advancedButton })
        button->toFront (false);

    panelToggleHitbox.toFront (false);

    for (auto* overlay : { &presetFlashOverlay, &buttonFlashOverlay })
        if (overlay->isVisible())
            overlay->toFront (false);

    // Bringing a call-out or the dialog forward never takes the keyboard focus away from a
    // component inside it that already holds it (the preset-name field of a dialog).
    for (auto* callout : { &presetCallout, &stateCallout })
        if (auto* box = dynamic_cast<juce::CallOutBox*> (callout->getComponent()))
            box->toFront (! box->hasKeyboardFocus (true));

    // The dialog host always spans the whole editor. It takes the keyboard focus only when nothing
    // inside it already holds it.
    if (auto* host = currentDialogHost.getComponent())
    {
        host->setBounds (0, 0, getWidth(), getHeight());

        if (host->hasKeyboardFocus (true))
        {
            host->toFront (false);
        }
        else
        {
            host->toFront (true);
            host->grabKeyboardFocus();
        }
    }
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::removeDialogHost (juce::Component* host)
{
    if (host == nullptr)
        return;

    const auto found = std::find_if (dialogHosts.begin(), dialogHosts.end(),
                                     [host] (const auto& owned) { return owned.get() == host; });

    // A host that is not in the list is ignored, so removing the same host twice does nothing the
    // second time.
    if (found == dialogHosts.end())
        return;

    host->setLookAndFeel (nullptr);   // it may borrow its card's, which dies with it

    removeChildComponent (host);
    dialogHosts.erase (found);

    auto count = openDialogCount.load();
    // The count drops by one but never below zero: 2 becomes 1, 1 becomes 0 and 0 stays 0. The
    // compare-exchange loop retries if another thread changed the count in between.
    while (! openDialogCount.compare_exchange_weak (count, count <= 1 ? 0 : count - 1)) {}

    // The most recently added remaining host becomes the current one.
    currentDialogHost = dialogHosts.empty() ? nullptr : dialogHosts.back().get();
    updateZOrder();
}

void VelkasKirvaAudioProcessorEditor::removeAllDialogHosts()
{
    for (auto& host : dialogHosts)
    {
        host->setLookAndFeel (nullptr);
        removeChildComponent (host.get());
    }

    dialogHosts.clear();
    currentDialogHost = nullptr;
    openDialogCount.store (0);
    updateZOrder();
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::visibilityChanged()
{
    if (shuttingDown)
        return;

    // When the editor becomes visible it refreshes at once, without waiting one timer interval.
    // While it is hidden, no polling happens.
    if (isShowing())
    {
        updateChannelModeButton();
        startTimer (refreshIntervalMs);
        timerCallback();
    }
    else
    {
        stopTimer();
    }
}

void VelkasKirvaAudioProcessorEditor::parentHierarchyChanged()
{
    // Whether the editor is showing also depends on its parents, so a change in the parent
    // hierarchy re-runs the same check.
    visibilityChanged();
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    if (shuttingDown)
        return;

    if (dynamic_cast<juce::CallOutBox*> (&component) != nullptr)
        scheduleCalloutHoverRelease();
}

void VelkasKirvaAudioProcessorEditor::componentBeingDeleted (juce::Component& component)
{
    if (shuttingDown)
        return;

    // References to a callout are dropped when that callout is deleted.
    if (presetCallout.getComponent() == &component)
        presetCallout = nullptr;

    if (stateCallout.getComponent() == &component)
        stateCallout = nullptr;

    if (dynamic_cast<juce::CallOutBox*> (&component) != nullptr)
        scheduleCalloutHoverRelease();
}

void VelkasKirvaAudioProcessorEditor::scheduleCalloutHoverRelease()
{
    // The work is deferred so it runs after the callout has finished hiding or being deleted. The
    // menu hover lock is released only when no preset callout is still showing, while the
    // preset-bar hover is released every time.
    juce::Timer::callAfterDelay (1, [safeThis = juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor> (this)]
    {
        if (safeThis == nullptr || safeThis->shuttingDown)
            return;

        auto* callout = safeThis->presetCallout.getComponent();

        if (callout == nullptr || ! callout->isShowing())
            safeThis->setMenuHoverLock (false);

        safeThis->releasePresetBarHover();
    });
}
