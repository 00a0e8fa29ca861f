/*
 * Maps preset names to files under the presets folder, loads a preset file into the live parameter
 * state, and saves that state back through a temporary file. A load first reads the file with a
 * size cap and passes its bytes through the untrusted-XML reader and parameterStateFromOutside. It
 * then writes the current bypass into the result and replaces the live state while holding the
 * replacement lock, if one is set, and the loading flag. A save checks that the target lies inside
 * the presets folder and can be written, strips isStateA and presetName from a copy of the state,
 * writes that copy to a hidden temporary file and moves it over the target. The constructor makes
 * the folders, then installs the factory presets, syncs the shipped ones and loads the fallback
 * preset, in that order.
 */
#include "PresetStore.h"

#include "ApplicationDataFolder.h"
#include "processor/Parameters.h"
#include "ShippedPresets.h"
#include "processor/input/UntrustedXml.h"
#include "processor/state/ParameterStateFromOutside.h"

#include <algorithm>
#include <vector>

namespace
{
    // Buffer size of the output stream that writes the temporary file in savePreset.
    constexpr int fileBufferSize = 32768;

    // Properties the live state carries besides its parameter children; savePreset removes both
    // from its copy, so a preset file never holds them.
    const juce::Identifier isStateAProperty ("isStateA");
    const juce::Identifier presetNameProperty ("presetName");
    // Type and property names of the parameter children, taken from the stateNames constants;
    // keepBypass finds and writes the bypass child through these.
    const juce::Identifier parameterType (kirva::stateNames::parameterTag);
    const juce::Identifier idProperty (kirva::stateNames::idAttribute);
    const juce::Identifier valueProperty (kirva::stateNames::valueAttribute);

    // The root of all preset files: for a product named X it is the application-data folder
    // followed by Tarvio/X/Presets.
    juce::File makePresetsRoot (const juce::String& productName)
    {
        return kirva::getApplicationDataFolder().getChildFile ("Tarvio")
                                                .getChildFile (productName)
                                                .getChildFile ("Presets");
    }

    /** Sets the flag for the lifetime of the scope, and clears it even when the scope is left
        by an exception.
    */
    struct ScopedLoadingFlag
    {
        explicit ScopedLoadingFlag (std::atomic<bool>* flagToUse) : flag (flagToUse)
        {
            // A null flag makes the guard do nothing, so a store built without a loading flag
            // still loads.
            if (flag != nullptr)
                flag->store (true, std::memory_order_relaxed);
        }

        ~ScopedLoadingFlag()
        {
            if (flag != nullptr)
                flag->store (false, std::memory_order_relaxed);
        }

        // Not owned; the flag must outlive the guard, since the destructor stores to it.
        std::atomic<bool>* flag;

        JUCE_DECLARE_NON_COPYABLE (ScopedLoadingFlag)
    };

    /** Writes the current bypass into the state that replaces the live one, so that the same
        replacement keeps it: loading a preset never switches the effect in or out.
    */
    void keepBypass (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
    {
        auto* bypass = parameters.getParameter (kirva::ids::bypassOn);

        // Without a bypass parameter there is no current value to keep, and the preset's state
        // goes in unchanged.
        if (bypass == nullptr)
            return;

        // Converted from the normalised 0..1 value into the parameter's own range, the form that
        // the state's value attributes hold.
        const auto plainValue = (double) bypass->convertFrom0to1 (bypass->getValue());
        bool found = false;

        // Every child with the bypass id is overwritten, not only the first, so duplicates all
        // carry the current value.
        for (auto child : state)
        {
            if (child.hasType (parameterType) && child.getProperty (idProperty).toString() == kirva::ids::bypassOn)
            {
                child.setProperty (valueProperty, plainValue, nullptr);
                found = true;
            }
        }

        // A preset without a bypass child gets one, so the replacing state still holds the current
        // bypass.
        if (! found)
        {
            juce::ValueTree child (parameterType);
            child.setProperty (idProperty, kirva::ids::bypassOn, nullptr);
            child.setProperty (valueProperty, plainValue, nullptr);
            state.appendChild (child, nullptr);
        }
    }
}

//==============================================================================
PresetStore::PresetStore (juce::AudioProcessorValueTreeState& parametersToUse, const juce::String& productName,
                          std::atomic<bool>* loadingFlagToUse, std::function<void (int)> onBeforeLoadToUse,
                          std::function<void (const juce::String&)> onPresetLoadedToUse)
    : parameters (parametersToUse),
      loadingFlag (loadingFlagToUse),
      presetsRoot (makePresetsRoot (productName)),
      factoryFolder (presetsRoot.getChildFile (factoryFolderName)),
      userFolder (presetsRoot.getChildFile (userFolderName)),
      onBeforeLoad (std::move (onBeforeLoadToUse)),
      onPresetLoaded (std::move (onPresetLoadedToUse))
{
    // Results are not checked here; the factory install, the sync and each save check their
    // folders again before writing.
    presetsRoot.createDirectory();
    factoryFolder.createDirectory();
    userFolder.createDirectory();

    // The factory install runs first, because it may save the live state as Default. The sync then
    // compares the shipped files, and only after both is the fallback preset looked up.
    kirva::installFactoryDefaults (*this);
    kirva::syncShippedPresets (presetsRoot, kirva::makeFactoryPresetList());

    // getPresetFile gives an empty file for a name that leaves the presets folder, hence the check
    // before existsAsFile.
    const auto defaultPreset = getPresetFile (fallbackPresetName);

    if (defaultPreset != juce::File() && defaultPreset.existsAsFile())
        loadPreset (defaultPreset);
}

PresetStore::~PresetStore() = default;

//==============================================================================
bool PresetStore::isInsidePresetsFolder (const juce::File& file) const
{
    // An empty file is refused first. isAChildOf is true at any depth below the root but false for
    // the root itself.
    return file != juce::File() && file.isAChildOf (presetsRoot);
}

juce::File PresetStore::getPresetFile (const juce::String& name) const
{
    // Trimmed, with backslashes turned into slashes. A typed extension is dropped once,
    // case-insensitively, and added back in its own case: " my.TARV " becomes "my.tarv".
    auto text = name.trim().replaceCharacter ('\\', '/');

    if (text.endsWithIgnoreCase (presetExtension))
        text = text.dropLastCharacters ((int) std::strlen (presetExtension)).trim();

    const auto fileName = text + presetExtension;

    // A bare name is taken from the User folder only when that file exists: "Bright" gives
    // User/Bright.tarv if present, else Bright.tarv directly in the root.
    if (! text.containsChar ('/'))
    {
        const auto inUserFolder = userFolder.getChildFile (fileName);

        if (inUserFolder.isAChildOf (userFolder) && inUserFolder.existsAsFile())
            return inUserFolder;
    }

    // getChildFile resolves ".." parts, so "../x" lands above the root, and the check then turns
    // it into an empty file.
    const auto file = presetsRoot.getChildFile (fileName);
    return isInsidePresetsFolder (file) ? file : juce::File();
}

juce::String PresetStore::relativePresetName (const juce::File& file) const
{
    // The path relative to the root, with slashes and without the extension: root/User/My
    // Preset.tarv gives "User/My Preset".
    const auto relative = file.getRelativePathFrom (presetsRoot)
                              .replaceCharacter ('\\', '/')
                              .upToLastOccurrenceOf (presetExtension, false, false);

    // A relative path that climbs out of the root, or starts with a dot, falls back to the bare
    // file name, so a name never carries such a path.
    if (relative.startsWithChar ('.') || relative.contains (".."))
        return file.getFileNameWithoutExtension();

    return relative;
}

//==============================================================================
juce::ValueTree PresetStore::parsePresetData (const void* data, size_t sizeInBytes, const juce::Identifier& expectedType)
{
    // Null, empty and oversized input is refused before any decoding, under the same cap that
    // readPresetFile applies to files.
    if (data == nullptr || sizeInBytes == 0 || sizeInBytes > (size_t) maximumPresetFileSize)
        return {};

    // Bytes that are neither UTF-8 nor UTF-16 with a byte-order mark decode to an empty string
    // here.
    const auto xml = kirva::parseUntrustedXml (kirva::decodeUntrustedText (data, sizeInBytes));

    if (xml == nullptr)
        return {};

    // fromXml gives an invalid tree for XML it cannot convert. The root type must match too, so
    // only a document of the live state's kind is taken.
    auto state = juce::ValueTree::fromXml (*xml);

    if (! state.isValid() || ! state.hasType (expectedType))
        return {};

    // Only what the parameters read: isStateA and presetName are dropped with the rest, and a
    // value that is no finite number, so the parameter takes its default instead of passing NaN
    // or infinity on to the host.
    return kirva::parameterStateFromOutside (state);
}

juce::ValueTree PresetStore::readPresetFile (const juce::File& file, const juce::Identifier& expectedType)
{
    // The size is checked before the file is opened, so an oversized file is never read at all;
    // this is only a first filter.
    if (! file.existsAsFile() || file.getSize() > maximumPresetFileSize)
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    // The size is read again here: the file may have grown since it was looked at.
    juce::MemoryBlock content;
    // Asking for one byte more than the cap tells a file at the cap apart from one that grew past
    // it: 65536 bytes read is accepted, 65537 is refused, and nothing beyond that is read.
    const auto bytesRead = stream.readIntoMemoryBlock (content, (ssize_t) maximumPresetFileSize + 1);

    if (bytesRead > (size_t) maximumPresetFileSize)
        return {};

    return parsePresetData (content.getData(), content.getSize(), expectedType);
}

void PresetStore::loadPreset (const juce::File& file)
{
    if (! isInsidePresetsFolder (file) || ! file.existsAsFile())
        return;

    // With no lock set, a local one is taken so that there is a single code path; it excludes
    // nothing.
    juce::CriticalSection unsharedLock;
    const juce::ScopedLock replacing (stateReplacementLock != nullptr ? *stateReplacementLock : unsharedLock);

    // The hold-off is asked for before reading, so it is asked for even when the file then proves
    // unusable and nothing is replaced.
    if (onBeforeLoad)
        onBeforeLoad (loadHoldOffMilliseconds);

    // The expected type is the live state's own, so the root must match what replaceState will
    // receive.
    auto state = readPresetFile (file, parameters.state.getType());

    if (! state.isValid())
        return;

    // Done before replaceState, so the replacement itself never changes bypass rather than bypass
    // being restored afterwards.
    keepBypass (state, parameters);

    {
        // The flag is set only around replaceState and is cleared again before the loaded callback
        // runs.
        const ScopedLoadingFlag loading (loadingFlag);
        parameters.replaceState (state);
    }

    // Receives the preset name, such as "Factory/Default", while the lock is still held.
    if (onPresetLoaded)
        onPresetLoaded (relativePresetName (file));
}

//==============================================================================
SaveResult PresetStore::ensureWritableTarget (const juce::File& target) const
{
    // Code 2 when the parent folder neither exists nor can be made; createDirectory also makes any
    // missing ancestors.
    const auto parent = target.getParentDirectory();

    if (! parent.isDirectory() && ! parent.createDirectory().wasOk())
        return SaveResult::failure (SaveResult::folderFailed, "Failed to create preset parent directory.");

    // An existing file is tested for write access itself; otherwise its folder is tested, since
    // that is where a new file would be created.
    const auto& accessTested = (target != juce::File() && target.existsAsFile()) ? target : parent;

    if (! accessTested.hasWriteAccess())
        return SaveResult::failure (SaveResult::writeAccessDenied, "Write access denied for preset target.");

    return SaveResult::ok();
}

SaveResult PresetStore::savePreset (const juce::File& target)
{
    // Paths outside the presets folder are refused before anything else, so nothing outside it is
    // created, not even a parent folder.
    if (! isInsidePresetsFolder (target))
        return SaveResult::failure (SaveResult::invalidName, "Invalid user preset path.");

    if (auto writable = ensureWritableTarget (target); ! writable.wasSaved())
        return writable;

    // A copy, so removing isStateA and presetName leaves the live state untouched.
    auto state = parameters.copyState();
    state.removeProperty (isStateAProperty, nullptr);
    state.removeProperty (presetNameProperty, nullptr);

    const auto xml = state.createXml();

    if (xml == nullptr)
        return SaveResult::failure (SaveResult::serialiseFailed, "Could not serialise preset state.");

    // The temporary file is deleted when this goes, whatever happens below.
    const juce::TemporaryFile temporary (target, makeTemporaryFileFor (target));

    {
        juce::FileOutputStream stream (temporary.getFile(), fileBufferSize);

        if (! stream.openedOk())
            return SaveResult::failure (SaveResult::temporaryFileFailed, "Failed to open temporary preset file.");

        xml->writeTo (stream, {});
        // Flushed before the status is checked, so a write error still held in the buffer shows up
        // here.
        stream.flush();

        if (! stream.getStatus().wasOk())
            return SaveResult::failure (SaveResult::writeFailed, "Failed while writing temporary preset file.");
    }

    // A folder at the target is never replaced (the framework would remove an empty one).
    if (target.isDirectory() || ! temporary.overwriteTargetFileWithTemporary())
        return SaveResult::failure (SaveResult::commitFailed, "Failed to replace preset target with temporary file.");

    return SaveResult::ok();
}

SaveResult PresetStore::saveUserPreset (const juce::String& name, juce::String& savedName)
{
    // Cleared first, so every failing return leaves savedName empty.
    savedName = {};
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return SaveResult::failure (SaveResult::invalidName, "Preset name cannot be empty.");

    // Checked on the text before "User/" is put in front, so "Factory/x" is refused outright
    // rather than saved as "User/Factory/x".
    if (trimmed.startsWithIgnoreCase (juce::String (factoryFolderName) + "/"))
        return SaveResult::failure (SaveResult::invalidName, "Cannot save into Factory.");

    // Every user preset goes under User/: "My Preset" becomes "User/My Preset", whose file is
    // User/My Preset.tarv.
    const auto newName = juce::String (userFolderName) + "/" + trimmed;
    const auto file = getPresetFile (newName);

    // A name such as "../Factory/Default" resolves inside the root but outside User, so the file
    // must lie below the User folder itself.
    if (file == juce::File() || ! file.isAChildOf (userFolder))
        return SaveResult::failure (SaveResult::invalidName, "Invalid user preset path.");

    if (auto saved = savePreset (file); ! saved.wasSaved())
        return saved;

    // Checked again after the save, so a replacement that reported success but left no content
    // still fails.
    if (! (file.existsAsFile() && file.getSize() > 0))
        return SaveResult::failure (SaveResult::commitFailed, "Preset file missing after save.");

    savedName = newName;
    return SaveResult::ok();
}

//==============================================================================
juce::String PresetStore::sanitisePresetName (const juce::String& typedName)
{
    // A code point that is no character (pasted text) would make a file name of bytes that are
    // no UTF-8, and a preset name that no project could hold.
    auto text = kirva::withNonCharactersReplaced (typedName).trim();

    // The extension is dropped as in getPresetFile, so "Warm.tarv" and "Warm" give the same name.
    if (text.endsWithIgnoreCase (presetExtension))
        text = text.dropLastCharacters ((int) std::strlen (presetExtension)).trim();

    // Built in a buffer and trimmed there: a string appended to, or cut, one character at a time
    // is copied each time, which made a pasted name of many thousand characters take seconds.
    // Every blank in the buffer is a space.
    static const juce::String forbiddenCharacters ("/\\:*?\"<>|");
    // Code points are collected as UTF-32, and the string is built once, at the end, from the
    // null-terminated array.
    std::vector<juce::juce_wchar> characters;
    characters.reserve ((size_t) text.length() + 1);
    bool lastWasSpace = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        // Control characters and the characters forbidden in Windows file names become spaces and
        // join the blanks around them: "a<>b" becomes "a b".
        if (c < 32 || forbiddenCharacters.containsChar (c))
            c = ' ';

        // Each run of whitespace, tabs included, collapses into a single space.
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            if (! lastWasSpace)
                characters.push_back (' ');

            lastWasSpace = true;
            continue;
        }

        characters.push_back (c);
        lastWasSpace = false;
    }

    // Trailing dots and spaces are removed, since Windows does not keep them at the end of a file
    // name: "Mix. ." becomes "Mix".
    while (! characters.empty() && (characters.back() == '.' || characters.back() == ' '))
        characters.pop_back();

    // Only leading spaces are removed; a leading dot stays, so ".hidden" is kept as written.
    const auto firstKept = std::find_if (characters.begin(), characters.end(), [] (auto c) { return c != ' '; });
    characters.erase (characters.begin(), firstKept);
    // The terminating zero that CharPointer_UTF32 reads up to.
    characters.push_back (0);

    auto cleaned = juce::String (juce::CharPointer_UTF32 (characters.data()));

    // "." and ".." name the folder itself or its parent, never a file.
    auto isUnusable = [] (const juce::String& s) { return s.isEmpty() || s == "." || s == ".."; };

    if (isUnusable (cleaned))
        return {};

    // Cut to 64 code points, then trimmed again because the cut may end in a space; a cut that
    // leaves nothing or "." is refused below.
    if (cleaned.length() > maximumPresetNameLength)
        cleaned = cleaned.substring (0, maximumPresetNameLength).trimEnd();

    if (isUnusable (cleaned))
        return {};

    // Device names that Windows reserves, alone or with any extension.
    const auto stem = cleaned.toUpperCase().upToFirstOccurrenceOf (".", false, false);

    // Compared on the part before the first dot, so "nul.txt" and "Con" are both refused.
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return {};

    // COM1 to COM9 and LPT1 to LPT9 are refused; a zero suffix such as "COM0" is allowed.
    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
        && juce::CharacterFunctions::isDigit (stem[3]) && stem[3] != '0')
        return {};

    return cleaned;
}

juce::File PresetStore::makeTemporaryFileFor (const juce::File& target)
{
    // Each target folder gets its own hidden folder; a user preset's temporary file, for example,
    // lies in root/User/.Tarvio-saving.
    const auto folder = target.getParentDirectory().getChildFile (temporaryFolderName);

    // A failure shows when the file cannot be opened for writing.
    folder.createDirectory();

    // The name is a fresh UUID with ".tmp"; should that file already exist, a number is appended.
    return folder.getNonexistentChildFile (juce::Uuid().toString(), ".tmp", false);
}
