/*
 * Handles the editor's buttons and the A/B slot operations: slot selection, limiter mode cycling,
 * a white flash over a clicked button, the right-click state menu, and copying and pasting slot
 * state through the shared clipboard. buttonClicked routes each click to a helper. The menu's row
 * callbacks reach back into the editor through SafePointers, call copySlot,
 * copySlotStateToClipboard, pasteStateIntoSlot or resetSlotToDefaults, then refresh and flash the
 * slot button. There is a single flash overlay, moved onto whichever button flashes, and
 * stateCallout tracks the open menu box until dismissStateMenu closes it.
 */
#include "VelkasKirvaAudioProcessorEditor.h"

#include "StateClipboard.h"
#include "TarvStateMenu.h"
#include "WebPageOpener.h"

#include "processor/state/MemoryBlockCopy.h"

namespace
{
    // Flash strength for each cause, clamped to 0..1 by flashButton; the fade times are in
    // milliseconds.
    constexpr float clickFlashIntensity = 0.4f;
    constexpr float pasteFlashIntensity = 0.35f;
    constexpr float resetFlashIntensity = 0.3f;
    constexpr float slotFlashIntensity = 0.4f;
    constexpr int flashFadeInMs = 60;
    constexpr int flashFadeOutMs = 260;

    // The height is four rows of 32 pixels, 128 in all; the menu sits 12 pixels above its anchor
    // and fades in and out over 150 ms.
    constexpr int stateMenuWidth = 160;
    constexpr int stateMenuHeight = TarvStateMenu::numRows * TarvStateMenu::rowHeight;
    constexpr int stateMenuLift = 12;
    constexpr int stateMenuFadeMs = 150;

    const juce::String fallbackSlotName { "Factory/Default" };

    // Whitespace is trimmed first, so a name of only spaces falls back to "Factory/Default" just
    // as an empty one does.
    juce::String slotNameOrFallback (const juce::String& name)
    {
        const auto trimmed = name.trim();
        return trimmed.isEmpty() ? fallbackSlotName : trimmed;
    }

    /** Gives the editor's button flash overlay the button's look and puts it over the button,
        as a child of the button's parent (the editor, or a panel).
    */
    void placeFlashOverlay (VelkasKirvaAudioProcessorEditor& editor, juce::Button& button)
    {
        auto& overlay = editor.buttonFlashOverlay;

        overlay.colour = juce::Colours::white;
        overlay.repaint();

        // A BarButton lends its radius and its choice of rounded corners; any other button gets a
        // 12-pixel radius on all four corners.
        if (auto* bar = dynamic_cast<BarButton*> (&button))
        {
            overlay.cornerRadius = bar->cornerRadius;
            overlay.roundTopLeft = bar->curveTopLeft;
            overlay.roundTopRight = bar->curveTopRight;
            overlay.roundBottomRight = bar->curveBottomRight;
            overlay.roundBottomLeft = bar->curveBottomLeft;
        }
        else
        {
            overlay.cornerRadius = 12.0f;
            overlay.roundTopLeft = overlay.roundTopRight = overlay.roundBottomRight = overlay.roundBottomLeft = true;
        }

        overlay.repaint();

        // The overlay must share the button's parent so that button.getBounds() lines up with it;
        // a button without a parent falls back to the editor.
        auto* parent = button.getParentComponent();

        if (parent == nullptr)
            parent = &editor;

        // The overlay is moved only when the parent changes; addChildComponent keeps its
        // visibility as it is, so it is made visible first.
        if (overlay.getParentComponent() != parent)
        {
            if (auto* oldParent = overlay.getParentComponent())
                oldParent->removeChildComponent (&overlay);

            overlay.setVisible (true);
            parent->addChildComponent (overlay);
        }

        overlay.setBounds (button.getBounds());
        // Raises the overlay above the button without taking keyboard focus.
        overlay.toFront (false);
    }
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == nullptr || shuttingDown)
        return;

    // Every BarButton except the preset name flashes on click, before its action runs.
    if (dynamic_cast<BarButton*> (button) != nullptr && button != &presetNameButton)
        flashButton (button, clickFlashIntensity);

    // Any button not matched below gets only the flash above.
    if (button == &slotAButton)
        selectSlot (0);
    else if (button == &slotBButton)
        selectSlot (1);
    else if (button == &prevPresetButton)
        stepPreset (-1);
    else if (button == &nextPresetButton)
        stepPreset (1);
    else if (button == &presetNameButton)
        togglePresetCallout();
    else if (button == &manualButton)
        kirva::openWebPage (juce::URL (kirva::manualPageAddress));
    else if (button == &websiteButton)
        kirva::openWebPage (juce::URL (kirva::homePageAddress));
    else if (button == &shortcutsButton)
        toggleShortcutsEnabled();
    else if (button == &limiterModeButton)
        cycleLimiterMode();

    // "+", channel mode, polarity and filter placement: their attachments and onClick do the work.
}

void VelkasKirvaAudioProcessorEditor::selectSlot (int slot)
{
    // Out-of-range slots are clamped: -3 selects A and 7 selects B.
    if (juce::jlimit (0, 1, slot) == 0)
        audioProcessor.switchToSlotA();
    else
        audioProcessor.switchToSlotB();

    // A switch that the processor refused leaves the previous slot active: show that one.
    const auto active = audioProcessor.getActiveSlot();

    slotAButton.setActive (active == 0);
    slotBButton.setActive (active == 1);
    activeSlot.store (active, std::memory_order_relaxed);

    // The baseline is taken again for the slot now active, and the processor gets that slot's
    // stored preset name before the display updates.
    rebaselineSlot (active);
    audioProcessor.setSlotPresetName (active, slotPresetNames[active]);
    updatePresetDisplay();
}

void VelkasKirvaAudioProcessorEditor::cycleLimiterMode()
{
    auto& state = audioProcessor.parameters;
    // Steps through the limiter modes 0, 1 and 2 and wraps: from 2 the next is (2 + 1) % 3 = 0.
    const auto next = (getLimiterModeIndex (state, kirva::ids::limiterButton) + 1) % 3;

    if (auto* parameter = state.getParameter (kirva::ids::limiterButton))
    {
        // The mode index is mapped through the parameter's range to the 0..1 value the host
        // expects, and the gesture brackets make the change one host edit.
        const auto normalised = parameter->getNormalisableRange().convertTo0to1 ((float) juce::jlimit (0, 2, next));

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }

    // The button is updated even when no parameter was found.
    updateLimiterButton();
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::flashButton (juce::Button* button, float intensity)
{
    if (button == nullptr)
        return;

    // The overlay takes the button's shape and place before the pulse starts; updateZOrder runs
    // afterwards.
    placeFlashOverlay (*this, *button);
    buttonFlashOverlay.pulse (flashFadeInMs, flashFadeOutMs, juce::jlimit (0.0f, 1.0f, intensity), 1);
    updateZOrder();
}

void VelkasKirvaAudioProcessorEditor::flashSlotButton (int slot)
{
    // Any slot other than 0 or 1 means the inactive slot: with A active this flashes B.
    if (slot < 0 || slot > 1)
        slot = audioProcessor.isStateA.load (std::memory_order_relaxed) ? 1 : 0;

    placeFlashOverlay (*this, slot == 0 ? slotAButton : slotBButton);
    buttonFlashOverlay.pulse (flashFadeInMs, flashFadeOutMs, slotFlashIntensity, 2);
    updateZOrder();
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::showStateMenu (int slot, juce::Component* anchor)
{
    if (shuttingDown)
        return;

    // The slot is clamped, and other is the slot a copy goes to: s = 1 gives other = 0 and the
    // title "Copy B to A".
    const auto s = juce::jlimit (0, 1, slot);
    const auto other = 1 - s;

    // Only one state menu is open at a time: an open one is closed first, and the preset pop-up is
    // closed too.
    if (stateCallout != nullptr && stateCallout->isShowing())
        dismissStateMenu();

    closePresetCallout();

    juce::MemoryBlock clipboardData;

    {
        auto& clipboard = stateClipboard();
        const juce::ScopedLock lock (clipboard.lock);
        clipboardData = kirva::copyOfBlock (clipboard.stateData);
    }

    const auto canPaste = StateClipboard::isPastable (clipboardData, audioProcessor.parameters.state.getType());
    const auto title = s == 0 ? juce::String ("Copy A to B") : juce::String ("Copy B to A");

    using SafeEditor = juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor>;
    // Each row callback holds a SafePointer, since the call-out can run it after the editor is
    // gone, in which case it does nothing.
    const SafeEditor safeThis (this);

    // On success the target slot is reloaded and flashed; on failure nothing happens.
    auto onCopyToOther = [safeThis, s, other]
    {
        if (auto* editor = safeThis.getComponent())
        {
            if (editor->audioProcessor.copySlot (s, other))
            {
                editor->refreshSlotFromProcessor (other);
                editor->flashSlotButton (other);
            }
        }
    };

    // Copy state flashes the source slot; Paste and Reset flash the changed slot, each with its
    // own intensity.
    auto onCopyState = [safeThis, s]
    {
        if (auto* editor = safeThis.getComponent())
            if (editor->copySlotStateToClipboard (s))
                editor->flashSlotButton (s);
    };

    auto onPaste = [safeThis, s]
    {
        if (auto* editor = safeThis.getComponent())
            if (editor->pasteStateIntoSlot (s))
                editor->flashButton (s == 0 ? &editor->slotAButton : &editor->slotBButton, pasteFlashIntensity);
    };

    auto onReset = [safeThis, s]
    {
        if (auto* editor = safeThis.getComponent())
        {
            if (editor->audioProcessor.resetSlotToDefaults (s))
            {
                editor->refreshSlotFromProcessor (s);
                editor->flashButton (s == 0 ? &editor->slotAButton : &editor->slotBButton, resetFlashIntensity);
            }
        }
    };

    auto onDismiss = [safeThis]
    {
        if (auto* editor = safeThis.getComponent())
            editor->dismissStateMenu();
    };

    // The menu takes the five callbacks; its onDismiss runs after each row's action.
    auto menu = std::make_unique<TarvStateMenu> (title, canPaste, std::move (onCopyToOther), std::move (onCopyState),
                                                 std::move (onPaste), std::move (onReset), std::move (onDismiss));
    menu->setSize (stateMenuWidth, stateMenuHeight);

    // Without an anchor the menu points at the slot's own button; the area is converted into
    // editor coordinates and lifted 12 pixels.
    juce::Component* target = anchor != nullptr ? anchor : (s == 0 ? &slotAButton : &slotBButton);
    const auto area = getLocalArea (target, target->getLocalBounds()).translated (0, -stateMenuLift);

    // The box deletes itself when dismissed, so stateCallout keeps only a pointer to it.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (menu), area, this);

    // The editor's call-out look-and-feel is set on the box only when it differs; dismissStateMenu
    // clears it again before the box goes.
    if (calloutLookAndFeel != nullptr && &box.getLookAndFeel() != calloutLookAndFeel.get())
        box.setLookAndFeel (calloutLookAndFeel.get());

    box.setArrowSize (0.0f);
    // The editor listens to the box's component events until dismissStateMenu removes that
    // listener.
    box.addComponentListener (this);

    // Starts transparent and fades in over 150 ms.
    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, stateMenuFadeMs);

    stateCallout = &box;
    updateZOrder();

    // An open dialog stays above the menu.
    if (openDialogCount.load() > 0)
        if (auto* host = currentDialogHost.getComponent())
            host->toFront (true);
}

void VelkasKirvaAudioProcessorEditor::dismissStateMenu()
{
    // With no message manager the call returns at once and stateCallout is left as it is.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr)
        return;

    // From another thread the call is reposted to the message thread, unless the editor is
    // shutting down; the repost checks a SafePointer so a deleted editor is skipped.
    if (! messageManager->isThisTheMessageThread())
    {
        if (shuttingDown)
            return;

        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor> (this)]
        {
            if (auto* editor = safeThis.getComponent())
                editor->dismissStateMenu();
        });

        return;
    }

    if (auto* box = dynamic_cast<juce::CallOutBox*> (stateCallout.getComponent()))
    {
        auto& animator = juce::Desktop::getInstance().getAnimator();
        // A running fade is stopped, and the box stops reporting to the editor and taking clicks
        // while it closes.
        animator.cancelAnimation (box, false);

        box->removeComponentListener (this);
        box->setInterceptsMouseClicks (false, false);

        // During shutdown the box is dismissed at once, after it stops using calloutLookAndFeel,
        // which belongs to the editor.
        if (shuttingDown)
        {
            box->setLookAndFeel (nullptr);
            box->dismiss();
        }
        else
        {
            // Otherwise the box is hidden and dismissed after the fade time; the delayed call
            // checks a SafePointer in case the box was deleted in between.
            if (box->isShowing())
                animator.animateComponent (box, box->getBounds(), 0.0f, stateMenuFadeMs, true, 1.0, 1.0);

            box->setVisible (false);

            juce::Timer::callAfterDelay (stateMenuFadeMs, [safeBox = juce::Component::SafePointer<juce::CallOutBox> (box)]
            {
                if (auto* closingBox = safeBox.getComponent())
                {
                    closingBox->setLookAndFeel (nullptr);
                    closingBox->dismiss();
                }
            });
        }
    }

    // Cleared on every call that reaches the message thread, also when no box was open.
    stateCallout = nullptr;
}

//==============================================================================
bool VelkasKirvaAudioProcessorEditor::copySlotStateToClipboard (int slot)
{
    // The slot is clamped to 0 or 1; when the processor gives no state, the clipboard keeps its
    // old contents and false is returned.
    const auto s = juce::jlimit (0, 1, slot);

    juce::MemoryBlock slotState;

    if (! audioProcessor.getSlotState (s, slotState))
        return false;

    const auto name = slotNameOrFallback (slotPresetNames[s]);
    // Name and baseline are prepared before the lock, so the lock covers only the assignments.
    std::vector<float> baseline (std::begin (cachedSlotBaselines[s]), std::end (cachedSlotBaselines[s]));

    auto& clipboard = stateClipboard();
    const juce::ScopedLock lock (clipboard.lock);
    // All fields are replaced together under one lock, so a paste reads either the old entry or
    // the new one, never a mix.
    clipboard.stateData = std::move (slotState);
    clipboard.stateName = name;
    clipboard.dirty = cachedSlotDirty[s];
    clipboard.hasBaseline = cachedSlotHasBaseline[s];
    clipboard.baseline = std::move (baseline);
    return true;
}

bool VelkasKirvaAudioProcessorEditor::pasteStateIntoSlot (int slot)
{
    // Every field is copied out under one lock so that all of them come from the same copy; the
    // checks and processor calls come after the lock is released.
    const auto s = juce::jlimit (0, 1, slot);

    juce::MemoryBlock data;
    juce::String name;
    bool dirty = false, hasBaseline = false;
    std::vector<float> baseline;

    {
        auto& clipboard = stateClipboard();
        const juce::ScopedLock lock (clipboard.lock);
        data = kirva::copyOfBlock (clipboard.stateData);
        name = clipboard.stateName;
        dirty = clipboard.dirty;
        hasBaseline = clipboard.hasBaseline;
        baseline = clipboard.baseline;
    }

    // An empty clipboard fails here because its size is 0, and so does a blob whose tree type
    // differs from this processor's parameter state.
    if (! StateClipboard::isPastable (data, audioProcessor.parameters.state.getType()))
        return false;

    if (! audioProcessor.setSlotState (s, data))
        return false;

    // Preset name, flags and baseline are applied only after the processor has accepted the state.
    audioProcessor.setSlotPresetAndBaseline (s, slotNameOrFallback (name), dirty, hasBaseline, baseline);
    // The slot's controls are reloaded from the processor; the caller does the flash.
    refreshSlotFromProcessor (s);
    return true;
}
