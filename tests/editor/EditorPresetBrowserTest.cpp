/*
 * Tests the preset browser: what the pop-up list shows, folding and unfolding folders, the block
 * on reopening, loading a preset, stepping with "<" and ">", and scanning the user folder. Each
 * test builds a PresetScene and drives the editor through it, opening the pop-up and clicking rows
 * or buttons. The results are read from the editor's preset list, from the rows the pop-up shows,
 * and from the processor's slot state. labelsOf flattens the pop-up's rows into text, so that one
 * string comparison shows the whole list in its order.
 */
#include <gtest/gtest.h>

#include "DialogAcceptedPresetNames.h"
#include "PresetScenarioSupport.h"

#include <iterator>
#include <unistd.h>

using namespace kirva::test;
using namespace kirva::test::presets;

namespace
{
    // Folder headers come out bracketed and the current preset starred, for example "[USER]" and
    // "*Default". Separators and the two action rows get fixed text, and any other kind of row is
    // skipped.
    juce::StringArray labelsOf (const std::vector<PresetListEntry>& rows)
    {
        juce::StringArray labels;

        for (const auto& row : rows)
        {
            switch (row.kind)
            {
                case PresetListEntry::folder:       labels.add ("[" + row.label + "]"); break;
                case PresetListEntry::preset:       labels.add ((row.isCurrent ? "*" : "") + row.label); break;
                case PresetListEntry::separator:    labels.add ("---"); break;
                case PresetListEntry::saveAction:   labels.add ("Save Preset"); break;
                case PresetListEntry::deleteAction: labels.add ("Delete Current Preset"); break;
                default: break;
            }
        }

        return labels;
    }

    // Default leads; the rest follow in alphabetical order, with digits before letters.
    const juce::StringArray factoryInPopupOrder { "Default", "808 On Fire", "Bass Madness", "Classic Pedal Saturation",
                                                  "Crunchy Drum Rooms", "Grindy Pedal", "Kick Slammer", "Natural Crunch",
                                                  "Slight Push", "Spitty Pedal" };
}

//==============================================================================
TEST (EditorPresetBrowser, ThePopupListsBothFoldersWithTheCurrentPresetTicked)
{
    PresetScene scene;
    // The names are saved in reverse order, so the list's order cannot come from the order of
    // saving.
    scene.saveUserPreset ("Mine 10");
    scene.saveUserPreset ("Mine 2");
    scene.saveUserPreset ("Mine");
    scene.editor().refreshPresetList();

    auto* popup = scene.openPopup();
    ASSERT_NE (popup, nullptr);

    juce::StringArray expected { "[FACTORY]" };
    expected.addArray (factoryInPopupOrder);
    expected.set (1, "*Default");
    // "Mine 2" comes before "Mine 10", so the numbers in names are ordered by value and not
    // character by character.
    expected.addArray ({ "[USER]", "Mine", "Mine 2", "Mine 10", "---", "Save Preset", "Delete Current Preset" });
    EXPECT_EQ (labelsOf (popup->visibleRows).joinIntoString ("|"), expected.joinIntoString ("|"));

    // 18 rows: fourteen show, the rest scroll.
    EXPECT_EQ (popup->getHeight(), 400);
    // The 18 rows are one header and ten presets for FACTORY, one header and three presets for
    // USER, and the separator with the two action rows.
    EXPECT_TRUE (popup->listBox.getVerticalScrollBar().isVisible());

    // It hangs under the bar, from 80 pixels left of "<".
    auto* box = scene.editor().presetCallout.getComponent();
    EXPECT_EQ (box->getPosition(), juce::Point<int> (scene.editor().prevPresetButton.getX() - 80,
                                                     scene.editor().presetNameButton.getBottom() + 6));

    // The bar keeps its hover look while the pop-up is open.
    for (auto* button : { &scene.editor().prevPresetButton, &scene.editor().presetNameButton, &scene.editor().nextPresetButton })
        EXPECT_TRUE ((bool) button->getProperties()["menuHoverLock"]);

    scene.screenshot ("preset-popup");

    // The row under the mouse lights up.
    const auto row = scene.rowIndexOf ("Factory/Bass Madness");
    // The row's centre is converted from the list box's coordinates into the editor's, because the
    // harness moves the mouse in editor coordinates.
    scene.h.mouseMove (scene.editor().getLocalPoint (&popup->listBox, popup->listBox.getRowPosition (row, true).getCentre()));
    EXPECT_EQ (popup->listBox.getHoverRow(), row);
    scene.screenshot ("preset-popup-hover");
}

TEST (EditorPresetBrowser, FoldersFoldAndUnfoldAndStayFoldedAtTheNextOpening)
{
    PresetScene scene;
    scene.saveUserPreset ("Mine");
    scene.editor().refreshPresetList();

    auto* popup = scene.openPopup();
    ASSERT_NE (popup, nullptr);
    const auto top = scene.editor().presetCallout->getPosition();

    // A click on the header folds the folder, and its ten preset rows disappear from the list.
    scene.clickRow ("FACTORY");
    EXPECT_EQ (labelsOf (popup->visibleRows).joinIntoString ("|"),
               "[FACTORY]|[USER]|Mine|---|Save Preset|Delete Current Preset");
    pumpMessagesFor (40);
    // The height follows the row count after a short pump, shrinking to 6 * 28 + 8 = 176, while
    // the top of the call-out stays where it was.
    EXPECT_EQ (popup->getHeight(), 6 * 28 + 8);
    EXPECT_EQ (scene.editor().presetCallout->getPosition(), top);
    EXPECT_FALSE (scene.editor().folderExpanded.at ("Factory"));
    scene.screenshot ("preset-popup-folded");

    // Closed by a click on the name button; the folder is still folded next time.
    scene.h.click (scene.h.centreOf (scene.editor().presetNameButton));
    ASSERT_TRUE (pumpMessagesUntil ([&scene] { return scene.popup() == nullptr; }));
    // Opening again is refused while the reopen block lasts, so the test waits until it lifts.
    ASSERT_TRUE (pumpMessagesUntil ([&scene] { return ! scene.editor().isPresetCalloutReopenBlocked(); }));

    popup = scene.openPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->visibleRows.size(), 6u);

    scene.clickRow ("FACTORY");
    // Unfolding brings back the ten factory presets: 6 + 10 = 16 rows.
    EXPECT_EQ (popup->visibleRows.size(), 16u);
    EXPECT_TRUE (scene.editor().folderExpanded.at ("Factory"));
}

TEST (EditorPresetBrowser, AClickOnTheOpenPopupsButtonClosesItAndTheSameClickCannotReopenIt)
{
    PresetScene scene;
    ASSERT_NE (scene.openPopup(), nullptr);

    scene.h.click (scene.h.centreOf (scene.editor().presetNameButton));
    pumpMessagesFor (60);
    EXPECT_EQ (scene.popup(), nullptr);
    // The click that closed the pop-up also blocks reopening for a while, so that the same click
    // cannot open it again.
    EXPECT_TRUE (scene.editor().isPresetCalloutReopenBlocked());

    pumpMessagesFor (250);
    EXPECT_FALSE (scene.editor().isPresetCalloutReopenBlocked());
    EXPECT_NE (scene.openPopup(), nullptr);
}

TEST (EditorPresetBrowser, LoadingAPresetShowsItCleanAndFlashesTheNameButton)
{
    PresetScene scene;
    auto& editor = scene.editor();

    // Turning a knob marks the slot as modified.
    setPlain (scene.processor(), kirva::ids::kirvaDrive, 9.0f);
    // The dirty mark reaches the editor asynchronously, so the test pumps messages until it shows.
    ASSERT_TRUE (pumpMessagesUntil ([&editor] { return shownPresetDirty (editor); }));
    EXPECT_TRUE (editor.presetNameButton.getButtonText().endsWith ("*"));

    ASSERT_NE (scene.openPopup(), nullptr);
    scene.clickRow ("Factory/Grindy Pedal");

    EXPECT_EQ (scene.currentName(), "Factory/Grindy Pedal");
    juce::String nameA, nameB;
    scene.processor().getSlotPresetNames (nameA, nameB);
    EXPECT_EQ (nameA, "Factory/Grindy Pedal");
    EXPECT_EQ (shownPresetName (editor), "Grindy Pedal");
    EXPECT_FALSE (shownPresetDirty (editor));
    // After a load the name is padded with spaces and has no trailing asterisk.
    EXPECT_EQ (editor.presetNameButton.getButtonText(), " Grindy Pedal ");
    EXPECT_TRUE (editor.presetFlashOverlay.isVisible());
    EXPECT_EQ (editor.presetFlashOverlay.getBounds(), editor.presetNameButton.getBounds());

    pumpMessagesFor (100);
    EXPECT_EQ (scene.popup(), nullptr);
    EXPECT_FALSE (shownPresetDirty (editor));
    // The processor clears slot A's dirty flag as well, not just the editor's display.
    EXPECT_FALSE (scene.processor().slotDirty[0].load());
}

TEST (EditorPresetBrowser, LoadingKeepsTheBypass)
{
    PresetScene scene;
    setPlain (scene.processor(), kirva::ids::bypassOn, 1.0f);
    scene.editor().loadPresetEntry ("Factory/Slight Push");

    // The bypass parameter survives the load, so it stays above the half-way point.
    EXPECT_GT (plainValue (scene.processor(), kirva::ids::bypassOn), 0.5f);
}

TEST (EditorPresetBrowser, StepsFollowTheListAcrossFoldersAndWrap)
{
    PresetScene scene;
    scene.saveUserPreset ("Mine");
    scene.editor().refreshPresetList();
    auto& editor = scene.editor();

    struct Step { juce::Button* button; const char* expected; };

    // Stepping follows plain alphabetical order, where Default falls between Crunchy Drum Rooms
    // and Grindy Pedal, unlike the pop-up, where Default leads.
    for (const auto& step : { Step { &editor.nextPresetButton, "Factory/Grindy Pedal" },
                              Step { &editor.prevPresetButton, "Factory/Default" },
                              Step { &editor.prevPresetButton, "Factory/Crunchy Drum Rooms" } })
    {
        scene.clickButton (*step.button);
        EXPECT_EQ (scene.currentName(), step.expected);
    }

    // The last preset of the list is the user's; ">" then wraps round to the first.
    editor.loadPresetEntry ("Factory/Spitty Pedal");
    scene.clickButton (editor.nextPresetButton);
    EXPECT_EQ (scene.currentName(), "User/Mine");
    scene.clickButton (editor.nextPresetButton);
    EXPECT_EQ (scene.currentName(), "Factory/808 On Fire");
    scene.clickButton (editor.prevPresetButton);
    EXPECT_EQ (scene.currentName(), "User/Mine");
    EXPECT_EQ (shownPresetName (editor), "Mine");
}

TEST (EditorPresetBrowser, SteppingNeverSticksOnNamesThatDifferOnlyInCase)
{
    PresetScene scene;
    scene.saveUserPreset ("Mine");
    scene.saveUserPreset ("mine");
    auto& editor = scene.editor();
    editor.refreshPresetList();

    // Ten factory presets plus the two user presets give 12 entries, and the two names that differ
    // only in case take indices 10 and 11.
    ASSERT_EQ (editor.presetList.size(), 12u);
    const auto first = editor.presetList[10].id;
    const auto second = editor.presetList[11].id;
    ASSERT_TRUE (first.equalsIgnoreCase (second) && first != second);

    editor.loadPresetEntry (first);
    scene.clickButton (editor.nextPresetButton);
    EXPECT_EQ (scene.currentName(), second);
    scene.clickButton (editor.nextPresetButton);
    // The second of the pair is the last entry, so ">" wraps round to the first factory preset.
    EXPECT_EQ (scene.currentName(), "Factory/808 On Fire");
}

TEST (EditorPresetBrowser, TheDeleteRowIsDisabledOnAFactoryPreset)
{
    PresetScene scene;
    auto* popup = scene.openPopup();
    ASSERT_NE (popup, nullptr);
    // The scene starts on Factory/Default, so deleting is off.
    EXPECT_FALSE (popup->canDelete);

    // The last visible row is Delete Current Preset. Clicking it while disabled closes the pop-up
    // but opens no card and leaves the current preset as it was.
    scene.clickRow ((int) popup->visibleRows.size() - 1);
    pumpMessagesFor (60);

    EXPECT_EQ (scene.popup(), nullptr);
    EXPECT_EQ (scene.currentCard(), nullptr);
    EXPECT_EQ (scene.currentName(), "Factory/Default");
}

TEST (EditorPresetBrowser, EveryNameTheSaveDialogAcceptsIsListedShownAndSteppedTo)
{
    const auto names = kirva::test::presetNamesTheDialogAccepts();

    PresetScene scene;
    auto& editor = scene.editor();

    for (const auto& name : names)
    {
        // The sanitiser must leave each name unchanged, so the saved id is exactly "User/" plus
        // the name.
        ASSERT_EQ (PresetStore::sanitisePresetName (name), name);   // the dialog takes it as typed
        juce::String savedName;
        ASSERT_EQ (scene.store().saveUserPreset (name, savedName).code, 0) << name;
    }

    // The list model.
    editor.refreshPresetList();
    juce::StringArray userIds;

    for (const auto& record : editor.presetList)
        if (! record.isFactory)
            userIds.add (record.id);

    // This needs every name to be distinct and no other user presets to exist, so that there is
    // one user record for each name.
    EXPECT_EQ (userIds.size(), (int) std::size (names));

    for (const auto& name : names)
        EXPECT_TRUE (userIds.contains ("User/" + name)) << name;

    // The pop-up, opened by a click: a row under USER for each, showing the name.
    auto* popup = scene.openPopup();
    ASSERT_NE (popup, nullptr);
    const auto userHeader = scene.rowIndexOf ("USER");
    ASSERT_GE (userHeader, 0);

    for (const auto& name : names)
    {
        const auto row = scene.rowIndexOf ("User/" + name);
        ASSERT_GT (row, userHeader) << name;
        EXPECT_EQ (popup->visibleRows[(size_t) row].kind, PresetListEntry::preset) << name;
        EXPECT_EQ (popup->visibleRows[(size_t) row].label, name) << name;
    }

    // The list is scrolled to its end so that the screenshot shows the user rows.
    popup->listBox.scrollToEnsureRowIsOnscreen ((int) popup->visibleRows.size() - 1);
    scene.screenshot ("preset-popup-user-names");

    scene.clickRow ("User/Bass_temp1");
    EXPECT_EQ (scene.currentName(), "User/Bass_temp1");
    EXPECT_EQ (shownPresetName (editor), "Bass_temp1");

    // ">" from the first preset visits every one of them, each shown by its name, and wraps.
    editor.loadPresetEntry (editor.presetList.front().id);
    juce::StringArray visited;

    // Starting from index 0, presetList.size() steps of ">" visit every other entry once and wrap
    // back to index 0 on the last step.
    for (size_t i = 0; i < editor.presetList.size(); ++i)
    {
        scene.clickButton (editor.nextPresetButton);
        const auto current = scene.currentName();
        visited.add (current);

        if (current.startsWith ("User/"))
        {
            EXPECT_EQ (shownPresetName (editor), current.fromFirstOccurrenceOf ("/", false, false)) << current;
        }
    }

    EXPECT_EQ (visited[visited.size() - 1], editor.presetList.front().id);

    for (const auto& name : names)
        EXPECT_TRUE (visited.contains ("User/" + name)) << name;

    // "<" from the first wraps round to the last, a user preset.
    scene.clickButton (editor.prevPresetButton);
    EXPECT_EQ (scene.currentName(), editor.presetList.back().id);
    EXPECT_TRUE (userIds.contains (scene.currentName()));
}

TEST (EditorPresetList, ScanListsEveryPresetFileNoTemporaryFileAndFollowsNoLinkCycles)
{
    PresetScene scene;
    scene.saveUserPreset ("Mine");
    const auto user = scene.store().userFolder;
    const auto mine = user.getChildFile ("Mine.tarv");

    // A save of Mine interrupted half-way (another instance's, or one cut short by a crash),
    // and likewise an interrupted install and marker write.
    const juce::String halfWritten ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KIRVAParamsV1");
    // The temporary names come from the store itself, so the scan must skip exactly the files that
    // a save, an install or a marker write leaves half-written.
    const juce::File inProgress[] { PresetStore::makeTemporaryFileFor (mine),
                                    PresetStore::makeTemporaryFileFor (scene.store().factoryFolder.getChildFile ("Default.tarv")),
                                    PresetStore::makeTemporaryFileFor (scene.store().presetsRoot.getChildFile ("marker.txt")) };

    for (const auto& file : inProgress)
        ASSERT_TRUE (file.replaceWithText (halfWritten));

    // The leftover of an earlier build's save is a preset file like any other.
    user.getChildFile ("Mine_temp1a2b3c4d.tarv").replaceWithText ("<KIRVAParamsV1/>");
    user.getChildFile ("Sub/Deeper.tarv").create();
    // Sub/Loop points back at the user folder, so a scan that follows links would loop for ever or
    // list each preset again.
    ASSERT_EQ (::symlink (user.getFullPathName().toRawUTF8(), user.getChildFile ("Sub/Loop").getFullPathName().toRawUTF8()), 0);

    // Saving the same preset again while the other save's file is still there.
    scene.saveUserPreset ("Mine");

    auto& editor = scene.editor();
    editor.refreshPresetList();

    juce::StringArray userIds;

    for (const auto& record : editor.presetList)
        if (! record.isFactory)
            userIds.add (record.id);

    // Only the finished files are listed. The temporary files are skipped, the old-style leftover
    // counts as a preset, and the link is not followed.
    EXPECT_EQ (userIds.joinIntoString ("|"), "User/Mine|User/Mine_temp1a2b3c4d|User/Sub/Deeper");
    // Ten factory presets and three user presets give 13 entries, so the temporary file in the
    // factory folder is not listed either.
    EXPECT_EQ (editor.presetList.size(), 13u);

    for (const auto& file : inProgress)
        EXPECT_EQ (file.loadFileAsString(), halfWritten);
}
