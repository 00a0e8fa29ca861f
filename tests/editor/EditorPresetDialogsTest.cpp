/*
 * These tests drive the editor's preset save and delete dialogs the way a user would, through a
 * PresetScene. Each test opens the preset pop-up, clicks an action row or calls the editor
 * directly, then types a name, sets it, presses keys or clicks card buttons. It then checks the
 * card's texts, the files in the store's user folder and the slot's current preset name. Each
 * test, and each case in the failure table, builds its own PresetScene.
 */
#include <gtest/gtest.h>

#include "PresetScenarioSupport.h"

using namespace kirva::test;
using namespace kirva::test::presets;

namespace
{
    /** Opens the pop-up and clicks "Save Preset"; returns the name card. */
    TarvDialog::PresetNameContent* openSaveDialog (PresetScene& scene)
    {
        // A null pop-up is passed straight back, so the caller's ASSERT_NE reports it instead of
        // this helper indexing into rows.
        auto* popup = scene.openPopup();

        if (popup == nullptr)
            return nullptr;

        // "Save Preset" is the second row from the end of visibleRows. With 10 visible rows, for
        // example, this clicks index 8.
        scene.clickRow ((int) popup->visibleRows.size() - 2);
        scene.waitForCard();
        // The card's first wait only sees it appear; the extra pumping lets it finish opening
        // before the caller reads its fields.
        pumpMessagesFor (30);
        return scene.nameCard();
    }

    /** Opens the pop-up and clicks "Delete Current Preset". */
    void clickDeleteRow (PresetScene& scene)
    {
        if (auto* popup = scene.openPopup())
        {
            // "Delete Current Preset" is the last row, one below "Save Preset".
            scene.clickRow ((int) popup->visibleRows.size() - 1);
            scene.waitForCard();
            pumpMessagesFor (30);
        }
    }

    /** Replaces the name field's text, as typing a name the keyboard cannot type would. */
    void enterName (TarvDialog::PresetNameContent& card, const juce::String& name)
    {
        // With dontSendNotification, the field's change listeners are not called; only what
        // confirming reads from the field matters here.
        card.textEditor.setText (name, juce::dontSendNotification);
    }

    // Flattens a confirm card to "title / message / confirm[ cancel]", so one EXPECT_EQ checks
    // every text. The cancel text is added only when that button is visible: "... / OK" against
    // "... / OVERWRITE CANCEL". A null card gives "(no card)", so a missing card fails the
    // comparison readably instead of crashing.
    juce::String cardTexts (TarvDialog::ConfirmContent* card)
    {
        if (card == nullptr)
            return "(no card)";

        return card->titleLabel.getText() + " / " + card->messageLabel.getText() + " / "
             + card->confirmButton.getButtonText() + (card->cancelButton.isVisible() ? " " + card->cancelButton.getButtonText() : juce::String());
    }
}

//==============================================================================
TEST (EditorPresetDialogs, TheNameDialogOffersMyPresetOnTheDefaultAndThePresetsOwnNameElsewhere)
{
    PresetScene scene;

    auto* card = openSaveDialog (scene);
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->titleLabel.getText(), "Save Preset");
    EXPECT_EQ (card->messageLabel.getText(), "Enter a name for the new preset");
    // On the starting Factory/Default slot the field offers "My Preset" rather than "Default".
    EXPECT_EQ (card->textEditor.getText(), "My Preset");
    EXPECT_TRUE (card->textEditor.hasKeyboardFocus (false));
    scene.screenshot ("dialog-save-preset");

    // The first card must be gone before another preset is loaded and the dialog is opened again.
    scene.clickButton (card->cancelButton);
    ASSERT_TRUE (scene.waitForNoCard());

    scene.editor().loadPresetEntry ("Factory/Natural Crunch");
    card = openSaveDialog (scene);
    ASSERT_NE (card, nullptr);
    // After a factory preset is loaded, the field holds its name without the "Factory/" folder.
    EXPECT_EQ (card->textEditor.getText(), "Natural Crunch");
}

TEST (EditorPresetDialogs, ReturnInTheNameFieldSavesLoadsAndListsTheNewPreset)
{
    PresetScene scene;
    // Changing drive marks the shown preset dirty. Waiting for that makes the later check, that
    // saving clears the dirty state, meaningful.
    setPlain (scene.processor(), kirva::ids::kirvaDrive, 8.0f);
    pumpMessagesUntil ([&scene] { return shownPresetDirty (scene.editor()); });

    auto* card = openSaveDialog (scene);
    ASSERT_NE (card, nullptr);
    // Typing replaces the pre-filled name, which the dialog opens fully selected.
    scene.type ("Lead Tone");
    scene.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (scene.waitForNoCard());

    const auto file = scene.store().userFolder.getChildFile ("Lead Tone.tarv");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (scene.currentName(), "User/Lead Tone");
    EXPECT_EQ (shownPresetName (scene.editor()), "Lead Tone");
    EXPECT_FALSE (shownPresetDirty (scene.editor()));
    // The processor's own dirty flag for slot 0 is cleared as well as the editor's display.
    EXPECT_FALSE (scene.processor().slotDirty[0].load());

    auto* popup = scene.openPopup();
    ASSERT_NE (popup, nullptr);
    // rowIndexOf gives a negative index when no row has that id, hence the ASSERT_GE before
    // indexing.
    const auto row = scene.rowIndexOf ("User/Lead Tone");
    ASSERT_GE (row, 0);
    EXPECT_TRUE (popup->visibleRows[(size_t) row].isCurrent);
    // The new current preset is a user preset, so the pop-up allows deleting it.
    EXPECT_TRUE (popup->canDelete);
}

TEST (EditorPresetDialogs, AnInvalidNameIsRefusedBeforeAnythingIsWritten)
{
    PresetScene scene;
    auto* card = openSaveDialog (scene);
    ASSERT_NE (card, nullptr);

    enterName (*card, " ... ");
    scene.clickButton (card->confirmButton);
    // The refusal card appears asynchronously; pumpMessagesUntil's result is asserted, so a card
    // that never comes fails here.
    ASSERT_TRUE (pumpMessagesUntil ([&scene] { return scene.confirmCard() != nullptr; }));

    EXPECT_EQ (cardTexts (scene.confirmCard()),
               "Invalid Name / That preset name is not valid on macOS/Windows. Remove reserved characters or trailing dots/spaces. / OK");
    // The non-recursive listing of the user folder must be empty: the name was refused before any
    // file was made.
    EXPECT_TRUE (scene.store().userFolder.findChildFiles (juce::File::findFiles, false).isEmpty());
    scene.screenshot ("dialog-invalid-name");

    // Return dismisses a card that has only an OK button.
    scene.press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (scene.waitForNoCard());
}

TEST (EditorPresetDialogs, AnExistingUserPresetAsksBeforeItIsOverwritten)
{
    PresetScene scene;
    scene.saveUserPreset ("Mine");
    const auto file = scene.store().userFolder.getChildFile ("Mine.tarv");
    const auto before = file.loadFileAsString();
    // Changing drive after the save means an overwrite would change the file, so comparing with
    // before shows whether anything was written.
    setPlain (scene.processor(), kirva::ids::kirvaDrive, 7.0f);

    auto* card = openSaveDialog (scene);
    ASSERT_NE (card, nullptr);
    // The typed ".tarv" and trailing space are dropped before the name is matched, so the question
    // names "Mine" and the existing file.
    enterName (*card, "Mine.tarv ");
    scene.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&scene] { return scene.confirmCard() != nullptr; }));

    EXPECT_EQ (cardTexts (scene.confirmCard()), "Overwrite Preset / \"Mine\" already exists. Overwrite it? / OVERWRITE CANCEL");
    scene.screenshot ("dialog-overwrite");

    // CANCEL writes nothing.
    scene.clickButton (scene.confirmCard()->cancelButton);
    ASSERT_TRUE (scene.waitForNoCard());
    EXPECT_EQ (file.loadFileAsString(), before);
    // Cancelling also leaves the slot where saveUserPreset left it, on Factory/Default.
    EXPECT_EQ (scene.currentName(), "Factory/Default");

    // OVERWRITE writes and loads it.
    card = openSaveDialog (scene);
    ASSERT_NE (card, nullptr);
    enterName (*card, "Mine");
    scene.clickButton (card->confirmButton);
    ASSERT_TRUE (pumpMessagesUntil ([&scene] { return scene.confirmCard() != nullptr; }));
    scene.clickButton (scene.confirmCard()->confirmButton);
    ASSERT_TRUE (scene.waitForNoCard());

    EXPECT_NE (file.loadFileAsString(), before);
    EXPECT_EQ (scene.currentName(), "User/Mine");
}

TEST (EditorPresetDialogs, WriteFailuresAreReportedInWords)
{
    // One failure setup: a label for messages and screenshot names, a prepare step that breaks the
    // user folder and returns the name to type, and the card text expected.
    struct Case
    {
        const char* name;
        std::function<juce::String (PresetScene&)> prepare;   // returns the name to type
        const char* expected;
    };

    const Case cases[] {
        { "code-2",
          [] (PresetScene& s)
          {
              // Replacing the user folder with a plain file makes creating the folder fail.
              s.store().userFolder.deleteRecursively();
              s.store().userFolder.replaceWithText ("not a folder");
              return juce::String ("Anything");
          },
          "Preset Folder Error / The preset folder could not be created. / OK" },
        { "code-4",
          [] (PresetScene& s)
          {
              // A file where the hidden folder for writes in progress should be.
              s.store().userFolder.getChildFile (PresetStore::temporaryFolderName).replaceWithText ("in the way");
              return juce::String ("Anything");
          },
          "Temporary File Error / A temporary preset file could not be created. / OK" },
        { "code-6",
          [] (PresetScene& s)
          {
              // File::create makes the missing parent, so "Taken.tarv" becomes a directory; the
              // save then cannot replace that target.
              s.store().userFolder.getChildFile ("Taken.tarv/inside.txt").create();
              return juce::String ("Taken");
          },
          "Commit Error / The preset file could not replace the target file. / OK" },
    };

    for (const auto& c : cases)
    {
        PresetScene scene;
        // prepare runs before the dialog opens, so the folder is already broken when Return
        // confirms the name.
        const auto typed = c.prepare (scene);

        auto* card = openSaveDialog (scene);
        ASSERT_NE (card, nullptr) << c.name;
        enterName (*card, typed);
        scene.press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpMessagesUntil ([&scene] { return scene.confirmCard() != nullptr; })) << c.name;

        EXPECT_EQ (cardTexts (scene.confirmCard()), c.expected) << c.name;
        // A failed write leaves the slot on its earlier preset.
        EXPECT_EQ (scene.currentName(), "Factory/Default") << c.name;
        scene.screenshot (juce::String ("dialog-save-failed-") + c.name);

        scene.clickButton (scene.confirmCard()->confirmButton);
        EXPECT_TRUE (scene.waitForNoCard()) << c.name;
    }
}

TEST (EditorPresetDialogs, DeletingIsRefusedWithoutAPresetAndForFactoryPresets)
{
    PresetScene scene;
    auto& editor = scene.editor();

    // Called directly, not through the pop-up; a fresh scene sits on Factory/Default, so this gets
    // the factory refusal.
    editor.deleteCurrentPreset();
    ASSERT_TRUE (scene.waitForCard());
    EXPECT_EQ (cardTexts (scene.confirmCard()), "Delete Preset / Factory presets cannot be deleted. / OK");
    scene.screenshot ("dialog-delete-factory");
    scene.press (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (scene.waitForNoCard());

    // Emptying slot 0's name leaves nothing selected, which is refused with a different message.
    editor.slotPresetNames[0] = {};
    editor.deleteCurrentPreset();
    ASSERT_TRUE (scene.waitForCard());
    EXPECT_EQ (cardTexts (scene.confirmCard()), "Delete Preset / No preset selected. Select a preset to delete. / OK");
    scene.screenshot ("dialog-delete-nothing");
    scene.clickButton (scene.confirmCard()->confirmButton);
    EXPECT_TRUE (scene.waitForNoCard());
}

TEST (EditorPresetDialogs, AConfirmedDeleteRemovesTheUserPresetAndFallsBackToTheDefault)
{
    PresetScene scene;
    scene.saveUserPreset ("Old Tone");
    // The list is refreshed so the new file is an entry before it is loaded.
    scene.editor().refreshPresetList();
    scene.editor().loadPresetEntry ("User/Old Tone");

    clickDeleteRow (scene);
    EXPECT_EQ (cardTexts (scene.confirmCard()),
               "Delete Preset / Are you sure you want to permanently delete\n\"Old Tone\"? / DELETE CANCEL");
    scene.screenshot ("dialog-delete-confirm");

    // Cancel keeps it.
    scene.press (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (scene.waitForNoCard());
    EXPECT_TRUE (scene.store().userFolder.getChildFile ("Old Tone.tarv").existsAsFile());

    clickDeleteRow (scene);
    scene.clickButton (scene.confirmCard()->confirmButton);
    ASSERT_TRUE (scene.waitForNoCard());

    // exists() is false only if neither a file nor a folder of that name is left.
    EXPECT_FALSE (scene.store().userFolder.getChildFile ("Old Tone.tarv").exists());
    EXPECT_EQ (scene.currentName(), "Factory/Default");
    // The top bar shows the fallback's name without its "Factory/" folder.
    EXPECT_EQ (shownPresetName (scene.editor()), "Default");
}

TEST (EditorPresetDialogs, TheDeleteConfirmationDeletesThePresetNamedWhenItOpened)
{
    PresetScene scene;
    scene.saveUserPreset ("Keep Me");
    scene.saveUserPreset ("Old Tone");
    scene.editor().refreshPresetList();
    scene.editor().loadPresetEntry ("User/Old Tone");

    clickDeleteRow (scene);
    ASSERT_NE (scene.confirmCard(), nullptr);

    // Shift+Left still reaches the editor's shortcuts and moves the slot on to "Keep Me".
    scene.press (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0));
    ASSERT_EQ (scene.currentName(), "User/Keep Me");
    ASSERT_NE (scene.confirmCard(), nullptr);

    scene.clickButton (scene.confirmCard()->confirmButton);
    ASSERT_TRUE (scene.waitForNoCard());

    EXPECT_FALSE (scene.store().userFolder.getChildFile ("Old Tone.tarv").exists());
    EXPECT_TRUE (scene.store().userFolder.getChildFile ("Keep Me.tarv").existsAsFile());
    // Deleting "Old Tone" leaves the slot on "Keep Me", the preset it moved to.
    EXPECT_EQ (scene.currentName(), "User/Keep Me");
}

