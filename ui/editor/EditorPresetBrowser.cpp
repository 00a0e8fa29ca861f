/*
 * Opens and closes the preset browser pop-up under the preset bar, and loads presets picked from
 * it or stepped to with the arrows. A toggle either closes an open call-out and starts a short
 * reopen guard, or posts an open request to the message loop. showPresetMenu builds the rows from
 * grouped, sorted presets, launches a CallOutBox and pins its corner again twice afterwards.
 * Closing runs through closePresetCallout on the message thread, which also lifts the bar's hover
 * lock. Loading resolves a name through the factory and bare defaults, keeps the bypass unchanged,
 * then re-baselines the slot and refreshes the display.
 */
#include "VelkasKirvaAudioProcessorEditor.h"

#include "PresetListOrder.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/presetlist/PresetCalloutContent.h"

#include <algorithm>

namespace
{
    constexpr int popupWidth = 406;
    constexpr int popupLeftOfPrevButton = 80;
    constexpr int popupGapBelowBar = 6;
    // For this many milliseconds after a toggle closes the pop-up, both the toggle and the posted
    // open request refuse to reopen it.
    constexpr juce::uint32 reopenGuardMs = 220;
    constexpr int popupFadeInMs = 150;
    // The corner is pinned again at 1 ms and at 16 ms after launch, putting it back should the box
    // have moved itself meanwhile.
    constexpr int rePinDelaysMs[] = { 1, 16 };

    constexpr int loadFlashFadeInMs = 50;
    constexpr int loadFlashFadeOutMs = 300;
    // The load flash over the name button rises to 40% opacity in 50 ms and fades out over 300 ms.
    constexpr float loadFlashAlpha = 0.4f;

    const juce::String factoryDefaultName { "Factory/Default" };
    const juce::String bareDefaultName { "Default" };

    using EditorPointer = juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor>;

    bool isUsablePresetFile (const juce::File& file)
    {
        return file.getFullPathName().isNotEmpty() && file.existsAsFile();
    }

    /** How many rows the pop-up shows with the folders' current open and closed states. */
    int countVisibleRows (const std::vector<PresetListEntry>& rows, const std::map<juce::String, bool>& folders)
    {
        int count = 0;
        // Rows that come before any folder header count as expanded.
        auto expanded = true;

        for (const auto& row : rows)
        {
            if (row.kind == PresetListEntry::folder)
            {
                const auto found = folders.find (row.folderKey());
                // A folder with no entry in the map counts as open. Its header row is counted
                // whether it is open or closed.
                expanded = (found == folders.end() || found->second);
                ++count;
            }
            else if (row.kind != PresetListEntry::preset || expanded)
            {
                ++count;
            }
        }

        return count;
    }

    /** Holds the call-out box's top-left corner at an editor point. */
    void pinCallout (VelkasKirvaAudioProcessorEditor& editor, juce::CallOutBox& box,
                     TarvDialog::PresetCalloutContent* content, juce::Point<int> editorPoint)
    {
        auto* parent = box.getParentComponent();
        // The box's parent may not be the editor, so the editor point is converted into the
        // parent's space; with no parent the point is used as is. The content is given the same
        // position.
        const auto position = parent != nullptr ? parent->getLocalPoint (&editor, editorPoint) : editorPoint;

        box.setTopLeftPosition (position);

        if (content != nullptr)
            content->setCalloutPosition (position);
    }
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::togglePresetCallout()
{
    if (shuttingDown)
        return;

    const auto now = kirva::KitClock::millisecondCounter();

    // An open box is closed here, and the guard is set to now + 220 ms. A second toggle 100 ms
    // later then does nothing.
    if (dynamic_cast<juce::CallOutBox*> (presetCallout.getComponent()) != nullptr)
    {
        closePresetCallout();
        presetCalloutReopenTime = now + reopenGuardMs;
        return;
    }

    // Opening is posted through a safe pointer, so it runs after the current event and not at all
    // if the editor has gone meanwhile.
    if (now >= presetCalloutReopenTime)
    {
        juce::MessageManager::callAsync ([safeThis = EditorPointer (this)]
        {
            if (auto* editor = safeThis.getComponent())
                editor->openPresetMenuAsync();
        });
    }
}

bool VelkasKirvaAudioProcessorEditor::isPresetCalloutReopenBlocked() const
{
    return kirva::KitClock::millisecondCounter() < presetCalloutReopenTime;
}

void VelkasKirvaAudioProcessorEditor::openPresetMenuAsync()
{
    // Things may have changed between posting and running, so an open box or a still-running guard
    // stops the request here.
    if (shuttingDown || dynamic_cast<juce::CallOutBox*> (presetCallout.getComponent()) != nullptr
        || isPresetCalloutReopenBlocked())
        return;

    showPresetMenu();
}

void VelkasKirvaAudioProcessorEditor::showPresetMenu()
{
    if (shuttingDown)
        return;

    if (! presetListLoaded)
        refreshPresetList();

    // Any state menu is dismissed first, so that only one pop-up is open.
    dismissStateMenu();

    auto groups = collectPresetMenuGroups();

    // In the factory folder the fallback preset sorts first; all other entries go in natural order
    // of their lower-cased display names.
    for (auto& [folder, entries] : groups.folders)
    {
        const auto defaultFirst = folder.equalsIgnoreCase (PresetStore::factoryFolderName);
        std::sort (entries.begin(), entries.end(), [defaultFirst] (const PresetRecord& a, const PresetRecord& b)
        {
            return kirva::compareEntriesDefaultFirst (defaultFirst, a, b);
        });
    }

    const auto folderOrder = orderFolderNames (groups);
    const auto looseShown = filterLooseEntries (groups);
    // The current preset is matched by exact id, so only a row whose id matches case for case is
    // marked current.
    const auto currentName = slotPresetNames[juce::jlimit (0, 1, activeSlot.load())];

    std::vector<PresetListEntry> rows;
    rows.reserve (256);

    // Each preset row holds its kind, id and display name, whether it is the current preset, and
    // whether its path counts as factory.
    auto addPresetRow = [&rows, &currentName] (const PresetRecord& entry)
    {
        rows.push_back ({ PresetListEntry::preset, entry.id, entry.displayName,
                          entry.id == currentName, isFactoryPresetPath (entry.id) });
    };

    // Folders follow orderFolderNames, which puts the factory folder first. Each header shows its
    // folder name in upper case.
    for (const auto& folder : folderOrder)
    {
        rows.push_back ({ PresetListEntry::folder, folder, folder.toUpperCase(), false, false });

        for (const auto& entry : groups.folders[folder])
            addPresetRow (entry);
    }

    // Loose entries, minus those whose last part matches a factory preset, are listed under a USER
    // header keyed by the store's user folder name.
    if (! looseShown.empty())
    {
        rows.push_back ({ PresetListEntry::folder, PresetStore::userFolderName, "USER", false, false });

        for (const auto& entry : looseShown)
            addPresetRow (entry);
    }

    // Three fixed rows always end the list: a separator, save and delete.
    rows.push_back ({ PresetListEntry::separator, {}, {}, false, false });
    rows.push_back ({ PresetListEntry::saveAction, {}, {}, false, false });
    rows.push_back ({ PresetListEntry::deleteAction, {}, {}, false, false });

    // Delete is offered only when the current name is not a factory path.
    const auto canDelete = ! isFactoryPresetPath (currentName);
    // The height counts visible rows only, using the open states in folderExpanded; the content is
    // also given that map by pointer.
    const auto height = TarvDialog::PresetCalloutContent::heightForRowCount (countVisibleRows (rows, folderExpanded));

    const EditorPointer safeThis (this);

    // Every callback captures a safe pointer, so a choice made after the editor is gone does
    // nothing.
    auto content = std::make_unique<TarvDialog::PresetCalloutContent> (
        std::move (rows),
        [safeThis] (const juce::String& name)
        {
            if (auto* editor = safeThis.getComponent())
                editor->loadPresetEntry (name);
        },
        [safeThis]
        {
            if (auto* editor = safeThis.getComponent())
                editor->savePresetAs();
        },
        [safeThis]
        {
            if (auto* editor = safeThis.getComponent())
                editor->deleteCurrentPreset();
        },
        canDelete, &folderExpanded,
        [safeThis]
        {
            if (auto* editor = safeThis.getComponent())
                editor->closePresetCallout();
        });

    setMenuHoverLock (true);

    // The bar's buttons are held highlighted and locked while the pop-up is open;
    // closePresetCallout unlocks them.
    for (auto* button : { &prevPresetButton, &presetNameButton, &nextPresetButton })
        button->setHoverTarget (1.0f);

    // The pop-up's left edge sits 80 px left of the previous button and its top at the bottom of
    // the name button. The launch target is only 1 px high.
    const auto x = prevPresetButton.getX() - popupLeftOfPrevButton;
    const auto y = presetNameButton.getBottom();
    content->setSize (popupWidth, height);

    auto* contentPointer = content.get();
    // launchAsynchronously takes ownership of the content, so contentPointer is kept in order to
    // reach it afterwards.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), { x, y, popupWidth, 1 }, this);

    if (&box.getLookAndFeel() != calloutLookAndFeel.get())
        box.setLookAndFeel (calloutLookAndFeel.get());

    // The box has no arrow and the editor listens to its events. It is sized to the content and
    // then pinned 6 px below the bar.
    box.setArrowSize (0.0f);
    box.addComponentListener (this);
    box.setSize (popupWidth, height);

    const juce::Point<int> pinPoint (x, y + popupGapBelowBar);
    pinCallout (*this, box, contentPointer, pinPoint);

    const juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);
    const juce::Component::SafePointer<TarvDialog::PresetCalloutContent> safeContent (contentPointer);

    for (auto delay : rePinDelaysMs)
    {
        // Each re-pin checks both safe pointers, and a gone editor or box skips it. A gone content
        // is passed as null, in which case only the box moves.
        juce::Timer::callAfterDelay (delay, [safeThis, safeBox, safeContent, pinPoint]
        {
            auto* editor = safeThis.getComponent();
            auto* callout = safeBox.getComponent();

            if (editor != nullptr && callout != nullptr)
                pinCallout (*editor, *callout, safeContent.getComponent(), pinPoint);
        });
    }

    // The box starts fully transparent and fades in over 150 ms.
    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, popupFadeInMs);

    // The box is remembered so that the toggle, the open request and closePresetCallout can find
    // it.
    presetCallout = &box;
    updateZOrder();
}

void VelkasKirvaAudioProcessorEditor::closePresetCallout()
{
    // Without a message manager there is nothing to close. A call from another thread is posted
    // back to the message thread, unless the editor is shutting down.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr)
        return;

    if (! messageManager->isThisTheMessageThread())
    {
        if (! shuttingDown)
        {
            juce::MessageManager::callAsync ([safeThis = EditorPointer (this)]
            {
                if (auto* editor = safeThis.getComponent())
                    editor->closePresetCallout();
            });
        }

        return;
    }

    if (auto* box = dynamic_cast<juce::CallOutBox*> (presetCallout.getComponent()))
    {
        // Any running fade is stopped and its end state applied. The listener and look-and-feel
        // are detached before dismissing, so the box keeps no reference to the editor's objects.
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        box->dismiss();
    }

    // The stored pointer is cleared and the lock lifted even when no box was found.
    presetCallout = nullptr;
    setMenuHoverLock (false);

    if (! shuttingDown)
    {
        // Hover is released on a later message-loop turn, and only for buttons the mouse is not
        // over.
        juce::Timer::callAfterDelay (1, [safeThis = EditorPointer (this)]
        {
            if (auto* editor = safeThis.getComponent())
                if (! editor->shuttingDown)
                    editor->releasePresetBarHover();
        });
    }
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::loadPresetEntry (const juce::String& presetName)
{
    if (presetStore == nullptr)
        return;

    // A blank name becomes the fallback. A name without a usable file tries Factory/Default, then
    // Default; for example, a deleted "User/Old" loads Factory/Default when that file exists.
    auto name = presetName.trim();

    if (name.isEmpty())
        name = fallbackPresetName();

    auto file = presetStore->getPresetFile (name);

    if (! isUsablePresetFile (file) && ! name.equalsIgnoreCase (factoryDefaultName))
    {
        const auto fallback = presetStore->getPresetFile (factoryDefaultName);

        if (isUsablePresetFile (fallback))
        {
            name = factoryDefaultName;
            file = fallback;
        }
    }

    if (! isUsablePresetFile (file) && ! name.equalsIgnoreCase (bareDefaultName))
    {
        const auto fallback = presetStore->getPresetFile (bareDefaultName);

        if (isUsablePresetFile (fallback))
        {
            name = bareDefaultName;
            file = fallback;
        }
    }

    const auto slot = juce::jlimit (0, 1, activeSlot.load());

    // When no candidate is usable, the slot shows Default, is marked clean and nothing is loaded;
    // the pop-up is not closed in this case.
    if (! isUsablePresetFile (file))
    {
        slotPresetNames[slot] = bareDefaultName;
        cachedSlotDirty[slot] = false;
        updatePresetDisplay();
        return;
    }

    closePresetCallout();

    // Loading a preset never changes the bypass.
    auto* bypass = audioProcessor.parameters.getParameter ("bypassOn");
    // The bypass is read as on above 0.5 before loading, and restored after loading only if the
    // load changed it.
    const auto wasBypassed = bypass != nullptr && bypass->getValue() > 0.5f;

    slotPresetNames[slot] = name;
    audioProcessor.setSlotPresetName (slot, name);

    presetStore->loadPreset (file);

    if (bypass != nullptr && (bypass->getValue() > 0.5f) != wasBypassed)
        bypass->setValueNotifyingHost (wasBypassed ? 1.0f : 0.0f);

    updateLimiterButton();
    updateFilterAndPolarityButtons();
    updateChannelModeButton();

    // The slot carries the name the browser resolved, not the one the store reported.
    slotPresetNames[slot] = name;
    audioProcessor.setSlotPresetName (slot, name);

    // The flash overlay is placed over the name button, raised and pulsed once, and the name
    // button's hover is dropped.
    presetFlashOverlay.setBounds (presetNameButton.getBounds());
    presetFlashOverlay.toFront (false);
    presetFlashOverlay.pulse (loadFlashFadeInMs, loadFlashFadeOutMs, loadFlashAlpha, 1);
    presetNameButton.setHoverTarget (0.0f);

    // The slot is re-baselined after the load, so the display that follows shows it as clean under
    // its new name.
    rebaselineSlot (slot);
    updatePresetDisplay();
    updateZOrder();
}

void VelkasKirvaAudioProcessorEditor::stepPreset (int direction)
{
    if (! presetListLoaded)
        refreshPresetList();

    // Nothing is stepped without a store or when the list is empty.
    if (presetStore == nullptr || presetList.empty())
        return;

    auto current = slotPresetNames[juce::jlimit (0, 1, activeSlot.load())].trim();

    // A blank current name starts from the first id.
    if (current.isEmpty())
        current = presetList.front().id;

    // An exact match first: "User/Mine" and "User/mine" can both exist where names are case
    // sensitive, and stepping from either must move on.
    auto found = std::find_if (presetList.begin(), presetList.end(),
                               [&current] (const PresetRecord& r) { return r.id == current; });

    if (found == presetList.end())
        found = std::find_if (presetList.begin(), presetList.end(),
                              [&current] (const PresetRecord& r) { return r.id.equalsIgnoreCase (current); });

    const auto n = (int) presetList.size();
    // A name not found by either search counts as index 0.
    const auto index = found != presetList.end() ? (int) std::distance (presetList.begin(), found) : 0;
    // Wraps in both directions for any step size. For example, with n=5, index 0 and direction -1
    // the result is 4, the last preset; index 4 and +1 gives 10%5=0; index 0 and -7 gives -2, then
    // 3.
    const auto next = ((n + index + direction) % n + n) % n;

    loadPresetEntry (presetList[(size_t) next].id);
}
