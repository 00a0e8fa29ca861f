/*
 * Builds the editor's preset list from the files under the presets root, and groups it for the
 * browser pop-up. Ids are paths relative to that root, with forward slashes and without the
 * extension. The list is sorted naturally and flagged as loaded, and other code checks that flag
 * before refreshing lazily. Grouping splits ids into buckets by first folder plus loose entries.
 * The comparators in kirva give natural, case-folded orders and can put the fallback preset first.
 */
#include "VelkasKirvaAudioProcessorEditor.h"

#include "PresetListOrder.h"

#include <algorithm>

//==============================================================================
namespace kirva
{
namespace
{
    bool comesBeforeNaturally (const juce::String& a, const juce::String& b)
    {
        // Compares naturally with case ignored, so "Preset 2" comes before "Preset 10".
        return a.compareNatural (b, false) < 0;
    }

    /** The last part of an id: the text after its last "/", or the whole id. */
    juce::String lastPartOf (const juce::String& id)
    {
        const auto slash = id.lastIndexOfChar ('/');
        // An id ending in a slash is returned whole; "Factory/Warm" gives "Warm".
        return (slash < 0 || slash == id.length() - 1) ? id : id.substring (slash + 1);
    }
} // namespace

bool lessByNaturalId (const PresetRecord& a, const PresetRecord& b)
{
    return comesBeforeNaturally (a.id, b.id);
}

bool lessByLowerCaseNaturalName (const PresetRecord& a, const PresetRecord& b)
{
    return comesBeforeNaturally (a.id.toLowerCase(), b.id.toLowerCase());
}

bool compareTextNatural (const juce::String& a, const juce::String& b)
{
    return comesBeforeNaturally (a.toLowerCase(), b.toLowerCase());
}

bool compareEntriesDefaultFirst (bool defaultFirst, const PresetRecord& a, const PresetRecord& b)
{
    if (defaultFirst)
    {
        // When defaultFirst is set, an id equal to the store's fallback name, ignoring case, sorts
        // first. Ties and all other cases go by lower-cased display name.
        const auto aIsDefault = a.id.equalsIgnoreCase (PresetStore::fallbackPresetName);
        const auto bIsDefault = b.id.equalsIgnoreCase (PresetStore::fallbackPresetName);

        if (aIsDefault != bIsDefault)
            return aIsDefault;
    }

    return comesBeforeNaturally (a.displayName.toLowerCase(), b.displayName.toLowerCase());
}
} // namespace kirva

//==============================================================================
void VelkasKirvaAudioProcessorEditor::refreshPresetList()
{
    if (presetStore == nullptr)
        return;

    // The list is rebuilt from disk on every call, and each record starts with its id as its
    // display name.
    presetList.clear();

    const auto root = findPresetsRoot (presetStore);
    std::vector<juce::String> ids;
    listPresetIds (root, root, ids);

    presetList.reserve (ids.size());

    for (const auto& id : ids)
        presetList.push_back ({ id, id, isFactoryPresetPath (id) });

    std::sort (presetList.begin(), presetList.end(), kirva::lessByNaturalId);
    // The list is flagged loaded even when no files were found, so the lazy refresh elsewhere does
    // not repeat.
    presetListLoaded = true;
}

void VelkasKirvaAudioProcessorEditor::listPresetIds (const juce::File& root, const juce::File& base,
                                                     std::vector<juce::String>& ids)
{
    if (root.getFullPathName().isEmpty() || ! root.isDirectory())
        return;

    // A link that leads back up the tree is not followed twice. Every preset file is listed,
    // whatever its name: the store's temporary files never end in the preset extension.
    const auto files = root.findChildFiles (juce::File::findFiles, true, juce::String ("*") + PresetStore::presetExtension,
                                            juce::File::FollowSymlinks::noCycles);

    ids.reserve (ids.size() + (size_t) files.size());

    for (const auto& file : files)
    {
        // Backslashes become slashes and the last occurrence of the extension is cut off; for
        // example, Factory\Warm plus the extension becomes "Factory/Warm".
        auto id = file.getRelativePathFrom (base).replaceCharacter ('\\', '/');
        const auto extension = id.lastIndexOf (PresetStore::presetExtension);

        if (extension >= 0)
            id = id.substring (0, extension);

        ids.push_back (id);
    }
}

juce::File VelkasKirvaAudioProcessorEditor::findPresetsRoot (PresetStore* store)
{
    if (store == nullptr)
        return {};

    if (store->presetsRoot.isDirectory())
        return store->presetsRoot;

    // Without a presetsRoot directory, the folder holding the "Default" preset file serves as the
    // root.
    return store->getPresetFile ("Default").getParentDirectory();
}

PresetMenuGroups VelkasKirvaAudioProcessorEditor::collectPresetMenuGroups() const
{
    PresetMenuGroups groups;

    for (const auto& record : presetList)
    {
        juce::String folder, name;

        // An id with a folder goes into the bucket of its first segment and keeps only its last
        // part as display name, so "Factory/Sub/Warm" becomes Factory and "Warm". Other ids stay
        // loose and unchanged.
        if (splitPresetPath (record.id, folder, name))
            groups.folders[folder].push_back ({ record.id, name, record.isFactory });
        else
            groups.looseEntries.push_back (record);
    }

    for (auto it = groups.folders.begin(); it != groups.folders.end();)
        it = it->second.empty() ? groups.folders.erase (it) : std::next (it);

    for (auto& [folder, entries] : groups.folders)
    {
        const auto defaultFirst = folder.equalsIgnoreCase (PresetStore::factoryFolderName);
        std::sort (entries.begin(), entries.end(), [defaultFirst] (const PresetRecord& a, const PresetRecord& b)
        {
            return kirva::compareEntriesDefaultFirst (defaultFirst, a, b);
        });
    }

    std::sort (groups.looseEntries.begin(), groups.looseEntries.end(), kirva::lessByNaturalId);

    // An empty list still yields one loose entry, so the menu always has a preset row. That entry
    // is the active slot's name, or the store's fallback name when the slot's name is blank.
    if (groups.folders.empty() && groups.looseEntries.empty())
    {
        const auto slot = juce::jlimit (0, 1, activeSlot.load());
        auto name = slotPresetNames[slot].trim();

        if (name.isEmpty())
            name = PresetStore::fallbackPresetName;

        juce::String folder, shown;

        if (! splitPresetPath (name, folder, shown))
            shown = name;

        groups.looseEntries.push_back ({ name, shown, isFactoryPresetPath (name) });
    }

    return groups;
}

juce::StringArray VelkasKirvaAudioProcessorEditor::orderFolderNames (const PresetMenuGroups& groups)
{
    std::vector<juce::String> names;

    for (const auto& folder : groups.folders)
        names.push_back (folder.first);

    std::sort (names.begin(), names.end(), kirva::compareTextNatural);

    const auto factory = std::find_if (names.begin(), names.end(), [] (const juce::String& name)
    {
        return name.equalsIgnoreCase (PresetStore::factoryFolderName);
    });

    // rotate moves the factory folder to the front and keeps the rest in natural order, so [Bass,
    // Factory, Pads] becomes [Factory, Bass, Pads].
    if (factory != names.end())
        std::rotate (names.begin(), factory, std::next (factory));

    juce::StringArray ordered;

    for (const auto& name : names)
        ordered.add (name);

    return ordered;
}

std::vector<PresetRecord> VelkasKirvaAudioProcessorEditor::filterLooseEntries (const PresetMenuGroups& groups)
{
    auto shown = groups.looseEntries;
    // A loose entry is hidden when its last part matches, ignoring case, the last part of an entry
    // in the factory bucket. For example, a loose "Warm" is dropped when "Factory/Warm" exists.
    const auto factory = groups.folders.find (PresetStore::factoryFolderName);

    if (factory != groups.folders.end())
    {
        juce::StringArray factoryNames;

        for (const auto& entry : factory->second)
            factoryNames.addIfNotAlreadyThere (kirva::lastPartOf (entry.id), true);

        shown.erase (std::remove_if (shown.begin(), shown.end(), [&factoryNames] (const PresetRecord& entry)
                     {
                         return factoryNames.contains (kirva::lastPartOf (entry.id), true);
                     }),
                     shown.end());
    }

    std::sort (shown.begin(), shown.end(), kirva::lessByLowerCaseNaturalName);
    return shown;
}

bool VelkasKirvaAudioProcessorEditor::isFactoryPresetPath (const juce::String& id)
{
    const auto path = id.trim().replaceCharacter ('\\', '/');
    // Any path with a slash counts as factory unless it starts with "User/". So "Factory/Warm" and
    // "Bass/Deep" are factory, while "User/Mine" and "Mine" are not.
    return path.containsChar ('/') && ! path.startsWithIgnoreCase ("User/");
}

bool VelkasKirvaAudioProcessorEditor::splitPresetPath (const juce::String& id, juce::String& folder, juce::String& name)
{
    const auto firstSlash = id.indexOfChar ('/');

    // An id with no slash, a leading slash or a trailing slash fails, as do "/Warm" and
    // "Factory/". "A/B/C" gives folder A and name C, while "A//" fails because its last part is
    // empty.
    if (firstSlash <= 0 || firstSlash == id.length() - 1)
        return false;

    folder = id.substring (0, firstSlash);
    name = id.substring (id.lastIndexOfChar ('/') + 1);
    return folder.isNotEmpty() && name.isNotEmpty();
}
