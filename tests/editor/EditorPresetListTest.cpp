/*
 * These tests check the editor's static preset-path helpers and the ordering functions from
 * PresetListOrder.h. They then check how the editor groups presetList into folders and loose
 * entries for the pop-up, and what it shows once preset files are gone. record() builds an entry
 * whose id doubles as its display name and whose factory flag comes from isFactoryPresetPath.
 */
#include <gtest/gtest.h>

#include "PresetScenarioSupport.h"
#include "ui/editor/PresetListOrder.h"

using namespace kirva::test;
using namespace kirva::test::presets;
using Editor = VelkasKirvaAudioProcessorEditor;

namespace
{
    PresetRecord record (const juce::String& id)
    {
        return { id, id, Editor::isFactoryPresetPath (id) };
    }

    // Joining ids with "|" lets one string comparison check both the members and their order.
    juce::String idsOf (const std::vector<PresetRecord>& records)
    {
        juce::StringArray ids;

        for (const auto& r : records)
            ids.add (r.id);

        return ids.joinIntoString ("|");
    }
}

TEST (EditorPresetList, FactoryPaths)
{
    // Any path whose folder is not "User" counts as factory, even "Other/Thing" and a padded,
    // backslashed "factory" path. "User" is matched in any case, and names without a folder, or
    // empty ones, are not factory.
    const std::pair<const char*, bool> cases[] {
        { "Factory/Default", true }, { "Other/Thing", true }, { " factory\\Sub\\Deep ", true },
        { "User/Mine", false }, { "user/Mine", false }, { "USER/Mine", false },
        { "Mine", false }, { "", false },
    };

    for (const auto& [id, factory] : cases)
        EXPECT_EQ (Editor::isFactoryPresetPath (id), factory) << id;
}

TEST (EditorPresetList, SplittingNames)
{
    struct Case { const char* id; bool splits; const char* folder; const char* name; };

    // Only the first component becomes the folder and only the last the name. An id with an empty
    // folder or name does not split and leaves both outputs at "-".
    for (const auto& c : { Case { "Factory/Default", true, "Factory", "Default" },
                           Case { "Factory/Sub/Deep", true, "Factory", "Deep" },
                           Case { "Loose", false, "-", "-" },
                           Case { "/Lead", false, "-", "-" },
                           Case { "User/", false, "-", "-" } })
    {
        juce::String folder ("-"), name ("-");
        EXPECT_EQ (Editor::splitPresetPath (c.id, folder, name), c.splits) << c.id;
        EXPECT_EQ (folder, c.folder) << c.id;
        EXPECT_EQ (name, c.name) << c.id;
    }
}

TEST (EditorPresetList, NaturalOrders)
{
    std::vector<PresetRecord> list { record ("User/mine 10"), record ("User/Mine 2"), record ("Factory/b"), record ("Factory/A") };
    // Letters compare without regard to case and digit runs by value, so "A" < "b" and "Mine 2" <
    // "mine 10".
    std::sort (list.begin(), list.end(), kirva::lessByNaturalId);
    EXPECT_EQ (idsOf (list), "Factory/A|Factory/b|User/Mine 2|User/mine 10");

    PresetRecord other { "Factory/Zed", "Aaa", true }, defaultPreset { "factory/default", "Zzz", true };
    // With the flag set, "factory/default" sorts first despite its display name "Zzz"; without it,
    // it gets no such priority.
    EXPECT_TRUE (kirva::compareEntriesDefaultFirst (true, defaultPreset, other));
    EXPECT_FALSE (kirva::compareEntriesDefaultFirst (false, defaultPreset, other));
}

TEST (EditorPresetList, GroupsFoldersAndLooseEntriesForThePopup)
{
    PresetScene scene;
    auto& editor = scene.editor();
    editor.presetList = { record ("Crunchy"), record ("Factory/Crunchy"), record ("Factory/Default"), record ("Lead 2"),
                          record ("lead 10"), record ("Other/Thing"), record ("User/Mine") };

    const auto groups = editor.collectPresetMenuGroups();
    EXPECT_EQ (Editor::orderFolderNames (groups).joinIntoString ("|"), "Factory|Other|User");
    // Within the Factory group, Default comes first, before Crunchy.
    EXPECT_EQ (idsOf (groups.folders.at ("Factory")), "Factory/Default|Factory/Crunchy");
    EXPECT_EQ (groups.folders.at ("Factory")[1].displayName, "Crunchy");

    // A loose file named like a factory preset is not shown; the others are, in natural order.
    EXPECT_EQ (idsOf (Editor::filterLooseEntries (groups)), "Lead 2|lead 10");
}

TEST (EditorPresetList, WithoutAnyPresetFileThePopupOffersTheSlotsName)
{
    PresetScene scene;
    auto& editor = scene.editor();
    // Deleting the whole presets root leaves refresh nothing to list; presetListLoaded still tells
    // an empty list from one never loaded.
    scene.store().presetsRoot.deleteRecursively();

    editor.refreshPresetList();
    EXPECT_TRUE (editor.presetList.empty());
    EXPECT_TRUE (editor.presetListLoaded);

    // A slot name with no file behind it is still offered as a loose entry, shown without its
    // folder.
    editor.slotPresetNames[0] = "User/Gone";
    const auto groups = editor.collectPresetMenuGroups();
    ASSERT_EQ (groups.looseEntries.size(), 1u);
    EXPECT_EQ (groups.looseEntries[0].id, "User/Gone");
    EXPECT_EQ (groups.looseEntries[0].displayName, "Gone");

    editor.updatePresetDisplay();
    // Display falls back to the default, padded with a space on each side.
    EXPECT_EQ (editor.presetNameButton.getButtonText(), " Default ");
}

TEST (EditorPresetList, ANameWhoseFileWentFallsBackToTheDefault)
{
    PresetScene scene;
    scene.saveUserPreset ("Short Lived");
    auto& editor = scene.editor();
    editor.refreshPresetList();
    editor.loadPresetEntry ("User/Short Lived");

    // Deleting the current file and refreshing moves the slot back to Factory/Default.
    scene.store().userFolder.getChildFile ("Short Lived.tarv").deleteFile();
    editor.refreshPresetList();
    editor.updatePresetDisplay();

    EXPECT_EQ (scene.currentName(), "Factory/Default");
    EXPECT_EQ (shownPresetName (editor), "Default");
}
