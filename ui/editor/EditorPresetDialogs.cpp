/*
 * Runs the save-as and delete flows of the preset menu through modal dialogs. Both launchers first
 * dismiss the state menu and close the preset pop-up, then wrap the caller's callback so the
 * editor repaints after it runs. The result handlers are static and take a safe pointer, so a
 * dialog answered after the editor is gone does nothing, and only a result of 1 counts as
 * confirmation. Saving cleans the name, asks before overwriting a user file, then rebuilds the
 * list and loads the saved preset. Deleting removes only a file inside the user folder and then
 * picks what to load next.
 */
#include "VelkasKirvaAudioProcessorEditor.h"

#include "ui/kit/dialogs/DialogLaunchers.h"

namespace
{
    const juce::String factoryDefaultName { "Factory/Default" };
    const juce::String bareDefaultName { "Default" };
    const juce::String defaultNewPresetName { "My Preset" };

    const juce::String invalidNameTitle { "Invalid Name" };
    const juce::String invalidNameMessage { "That preset name is not valid on macOS/Windows. Remove reserved characters or trailing dots/spaces." };
    const juce::String deleteTitle { "Delete Preset" };

    using EditorPointer = juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor>;

    /** The editor a dialog's result is for, when it still exists and the result confirms; a
        cancelled dialog only repaints it.
    */
    VelkasKirvaAudioProcessorEditor* editorForConfirmedResult (EditorPointer editor, int result)
    {
        // Returns null both when the editor is gone and when the result is not 1; only the second
        // case repaints.
        auto* self = editor.getComponent();

        if (self != nullptr && result != 1)
        {
            self->repaint();
            return nullptr;
        }

        return self;
    }

    /** The title and message that report a failed save, by the store's result code. */
    std::pair<juce::String, juce::String> saveFailureTexts (int code)
    {
        // The store's codes 1 to 7 each get their own title and message. Any other code gives a
        // generic title with an empty message.
        switch (code)
        {
            case 1:  return { invalidNameTitle, invalidNameMessage };
            case 2:  return { "Preset Folder Error", "The preset folder could not be created." };
            case 3:  return { "No Write Access", "This preset location is not writable. Check folder permissions." };
            case 4:  return { "Temporary File Error", "A temporary preset file could not be created." };
            case 5:  return { "Write Error", "The preset data could not be written to disk." };
            case 6:  return { "Commit Error", "The preset file could not replace the target file." };
            case 7:  return { "Save Failed", "The preset could not be saved." };
            default: return { "Save Failed", {} };
        }
    }

    // Returns the part after the last slash for a folder path, so "User/Sub/Warm" gives "Warm"; a
    // name without a folder comes back whole.
    juce::String displayPartOf (const juce::String& name)
    {
        juce::String folder, shown;
        return VelkasKirvaAudioProcessorEditor::splitPresetPath (name, folder, shown) ? shown : name;
    }
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::launchConfirmDialog (const juce::String& title, const juce::String& message,
                                                           const juce::String& confirmText, const juce::String& cancelText,
                                                           std::function<void (int)> onResult)
{
    // Nothing is shown while shutting down, and the callback is then never called.
    if (shuttingDown)
        return;

    dismissStateMenu();
    closePresetCallout();

    // The caller's callback runs even when the editor is gone, so it must check its own safe
    // pointer, as the static handlers here do.
    auto wrapper = [safeThis = EditorPointer (this), callback = std::move (onResult)] (int result)
    {
        if (callback != nullptr)
            callback (result);

        if (auto* editor = safeThis.getComponent())
            editor->repaint();
    };

    TarvDialog::showConfirmDialog (this, title, message, confirmText, cancelText, std::move (wrapper));
}

void VelkasKirvaAudioProcessorEditor::launchPresetNameDialog (const juce::String& title, const juce::String& message,
                                                              const juce::String& initialText,
                                                              std::function<void (int, const juce::String)> onResult)
{
    if (shuttingDown)
        return;

    dismissStateMenu();
    closePresetCallout();

    // The same wrapping is used for the name dialog, which also passes on the entered text.
    auto wrapper = [safeThis = EditorPointer (this), callback = std::move (onResult)] (int result, juce::String text)
    {
        if (callback != nullptr)
            callback (result, text);

        if (auto* editor = safeThis.getComponent())
            editor->repaint();
    };

    TarvDialog::showPresetNameDialog (this, title, message, initialText, std::move (wrapper));
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::savePresetAs()
{
    if (! presetListLoaded)
        refreshPresetList();

    // The field starts with the current preset's display part, so "User/Warm" offers "Warm". It
    // starts with the default new name when no preset or Factory/Default is current, or when the
    // part is empty.
    auto initial = defaultNewPresetName;
    const auto current = slotPresetNames[juce::jlimit (0, 1, activeSlot.load())].trim();

    if (current.isNotEmpty() && ! current.equalsIgnoreCase (factoryDefaultName))
    {
        initial = displayPartOf (current);

        if (initial.isEmpty())
            initial = defaultNewPresetName;
    }

    launchPresetNameDialog ("Save Preset", "Enter a name for the new preset", initial,
                            [safeThis = EditorPointer (this)] (int result, const juce::String text)
                            {
                                savePresetWithName (safeThis, result, text);
                            });
}

void VelkasKirvaAudioProcessorEditor::savePresetWithName (EditorPointer editor, int result, juce::String enteredText)
{
    auto* self = editorForConfirmedResult (editor, result);

    if (self == nullptr)
        return;

    // When the store's sanitiser leaves nothing of the name, it is reported as invalid and no save
    // is attempted.
    const auto clean = PresetStore::sanitisePresetName (enteredText);

    if (clean.isEmpty())
    {
        self->launchConfirmDialog (invalidNameTitle, invalidNameMessage, "OK", {}, [] (int) {});
        self->repaint();
        return;
    }

    // Existence is checked only in the user folder, as the name plus the preset extension. Without
    // a store the path is empty, which goes straight to writing, and writePresetAndReport then
    // returns at once.
    const auto target = self->presetStore != nullptr
                          ? self->presetStore->userFolder.getChildFile (clean + PresetStore::presetExtension)
                          : juce::File();

    if (target.getFullPathName().isEmpty() || ! target.existsAsFile())
    {
        self->writePresetAndReport (clean);
        self->repaint();
        return;
    }

    // An existing file needs a second confirmation. The handler captures the clean name, so the
    // name checked is the name written.
    self->launchConfirmDialog ("Overwrite Preset", "\"" + clean + "\" already exists. Overwrite it?", "OVERWRITE", "CANCEL",
                               [editor, clean] (int overwriteResult)
                               {
                                   if (auto* e = editor.getComponent())
                                   {
                                       if (overwriteResult == 1)
                                           e->writePresetAndReport (clean);

                                       e->repaint();
                                   }
                               });
}

void VelkasKirvaAudioProcessorEditor::writePresetAndReport (const juce::String& name)
{
    if (presetStore == nullptr)
        return;

    juce::String savedName;
    // The store reports the name it saved under in savedName. The list is rebuilt before that name
    // is loaded, so the display finds the new file.
    const auto result = presetStore->saveUserPreset (name, savedName);

    if (result.code == SaveResult::saved)
    {
        refreshPresetList();
        loadPresetEntry (savedName);
        return;
    }

    const auto [title, message] = saveFailureTexts (result.code);
    launchConfirmDialog (title, message, "OK", {}, [] (int) {});
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::deleteCurrentPreset()
{
    if (! presetListLoaded)
        refreshPresetList();

    // The name is taken untrimmed; blank and factory names are answered with a message before any
    // question is asked.
    const auto name = slotPresetNames[juce::jlimit (0, 1, activeSlot.load())];

    if (name.isEmpty())
    {
        launchConfirmDialog (deleteTitle, "No preset selected. Select a preset to delete.", "OK", {}, [] (int) {});
        return;
    }

    if (isFactoryPresetPath (name))
    {
        launchConfirmDialog (deleteTitle, "Factory presets cannot be deleted.", "OK", {}, [] (int) {});
        return;
    }

    // The preset named now is the one deleted on confirmation, even if the slot or its preset
    // changes while the question is open (the shortcuts still reach the editor).
    launchConfirmDialog (deleteTitle,
                         "Are you sure you want to permanently delete\n\"" + displayPartOf (name) + "\"?",
                         "Delete", "Cancel",
                         [safeThis = EditorPointer (this), name] (int result)
                         {
                             deletePresetConfirmed (safeThis, result, name);
                         });
}

void VelkasKirvaAudioProcessorEditor::deletePresetConfirmed (EditorPointer editor, int result, const juce::String& presetName)
{
    auto* self = editorForConfirmedResult (editor, result);

    if (self == nullptr)
        return;

    auto* store = self->presetStore;

    if (store != nullptr && presetName.isNotEmpty())
    {
        // Only a user preset's file is ever deleted; the outcome is not reported.
        const auto file = store->getPresetFile (presetName);

        // The file must exist, lie inside the user folder and lie outside the factory folder; any
        // other file is left alone, and the list is refreshed either way.
        if (file.getFullPathName().isNotEmpty() && file.existsAsFile()
            && ! file.isAChildOf (store->factoryFolder) && file.isAChildOf (store->userFolder))
            file.deleteFile();
    }

    self->refreshPresetList();

    // Keys still reach the editor while the question is open: when another preset or slot has
    // become current meanwhile, that one stays; only the name shown is checked again.
    if (self->slotPresetNames[juce::jlimit (0, 1, self->activeSlot.load())].trim() != presetName.trim())
    {
        self->updatePresetDisplay();
        self->repaint();
        return;
    }

    // When the deleted preset is still current, the next one is Factory/Default, then Default,
    // then the first listed id. With no files at all, Default is passed and loadPresetEntry shows
    // it without loading anything.
    juce::String next = bareDefaultName;

    if (self->presetFileExists (factoryDefaultName))
        next = factoryDefaultName;
    else if (self->presetFileExists (bareDefaultName))
        next = bareDefaultName;
    else if (! self->presetList.empty())
        next = self->presetList.front().id;

    self->loadPresetEntry (next);
    self->repaint();
}
