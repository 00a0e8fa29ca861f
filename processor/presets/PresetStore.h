#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

#include "SaveResult.h"

//==============================================================================
/**
    The processor's gateway to preset files on disk.

    It owns the presets folder (the user's application-data folder, then "Tarvio", the product
    name and "Presets", with "Factory" and "User" inside), turns preset names into files and back,
    loads a preset file into the live parameter state and saves the live state into a preset file
    through a temporary file. Its constructor installs and synchronises the shipped presets and
    loads "Factory/Default".

    A preset name is the file's path relative to the presets folder, with "/" separators and
    without the ".tarv" extension ("Factory/Default", "User/My Preset"). A bare name names the
    User folder's file of that name when it exists, else the file directly in the presets folder.

    Preset files and names are outside input (shared presets, host projects): a name that
    resolves outside the presets folder gives an empty file and is never loaded, probed, written
    or deleted; files are read with a size cap and parsed through the untrusted-XML guard.

    All calls come from the message thread. The store is not copied.
*/
class PresetStore
{
public:
    //==============================================================================
    /** Makes the folders, installs the factory presets (once per process), synchronises the
        shipped presets and loads "Factory/Default". The callbacks may be empty; loadingFlag may
        be null.
    */
    PresetStore (juce::AudioProcessorValueTreeState& parametersToUse, const juce::String& productName,
                 std::atomic<bool>* loadingFlagToUse, std::function<void (int)> onBeforeLoadToUse,
                 std::function<void (const juce::String&)> onPresetLoadedToUse);

    ~PresetStore();

    //==============================================================================
    /** The file a preset name stands for (it need not exist); an empty file when the name
        resolves outside the presets folder.
    */
    juce::File getPresetFile (const juce::String& name) const;

    /** The preset name of a file; the file's name without extension when it lies outside. */
    juce::String relativePresetName (const juce::File& file) const;

    /** Replaces the live parameter state with a preset file's, keeping the current bypass. Does
        nothing for a missing file or one outside the presets folder; a file that is not a preset
        leaves the state unchanged. The outcome shows through the callbacks.
    */
    void loadPreset (const juce::File& file);

    /** A lock that every load holds while it replaces the live state and reports the result: the
        owner's lock for operations on its state, so that a load never interleaves with a host
        saving or restoring the state on another thread (and both take the locks in one order).
    */
    void setStateReplacementLock (juce::CriticalSection* lockToUse) noexcept     { stateReplacementLock = lockToUse; }

    /** Makes sure the target's folder exists and can be written: code 0, 2 or 3. */
    SaveResult ensureWritableTarget (const juce::File& target) const;

    /** Saves the live parameter state to the target (inside the presets folder) through a
        temporary file; the old file stays untouched unless the save succeeds.
    */
    SaveResult savePreset (const juce::File& target);

    /** Saves the live state as "User/" + name. The name should have been cleaned with
        sanitisePresetName. On success savedName receives the new preset's name, otherwise it is
        left empty. An existing preset of that name is overwritten.
    */
    SaveResult saveUserPreset (const juce::String& name, juce::String& savedName);

    /** A name that is safe as a file name on every system (code points that are no characters
        become U+FFFD), or an empty text when the typed name cannot be used.
    */
    static juce::String sanitisePresetName (const juce::String& typedName);

    /** True when the file lies inside the presets folder (at any depth). */
    bool isInsidePresetsFolder (const juce::File& file) const;

    /** A new, unused file for writing the target's next content before it replaces the target.

        It lies in a hidden folder beside the target (created here when needed), so that the
        replacement is a rename within one folder's file system; its name ends in ".tmp" and
        not in the preset extension, so neither a preset list nor a preset name can ever reach
        it, and an interrupted save leaves nothing that looks like a preset. The name is short
        whatever the target's, so any name that fits the file system can be saved.
    */
    static juce::File makeTemporaryFileFor (const juce::File& target);

    //==============================================================================
    /** Reads a preset file (at most maximumPresetFileSize bytes) and returns of its state tree
        only what the parameters read (kirva::parameterStateFromOutside: no isStateA, no
        presetName, nothing KIRVA does not know); an invalid tree when the file is missing, too
        large, unsafe or malformed, or its root is not of the expected type.
    */
    static juce::ValueTree readPresetFile (const juce::File& file, const juce::Identifier& expectedType);

    /** The same for the bytes of a preset file (the reader the fuzz target drives). */
    static juce::ValueTree parsePresetData (const void* data, size_t sizeInBytes, const juce::Identifier& expectedType);

    //==============================================================================
    static constexpr const char* factoryFolderName = "Factory";
    static constexpr const char* userFolderName = "User";
    static constexpr const char* presetExtension = ".tarv";
    static constexpr const char* fallbackPresetName = "Factory/Default";

    /** The hidden folder, beside each file written, that holds the writes in progress. */
    static constexpr const char* temporaryFolderName = ".Tarvio-saving";

    /** The largest preset file that is read; the shipped ones are under 1 KiB. */
    static constexpr juce::int64 maximumPresetFileSize = 64 * 1024;

    /** The longest preset name, in characters (code points). */
    static constexpr int maximumPresetNameLength = 64;

    /** The hold-off of the slot change tracking that a load asks for, in milliseconds. */
    static constexpr int loadHoldOffMilliseconds = 60;

private:
    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<bool>* loadingFlag;

public:
    /** The presets folder and its two sub-folders; fixed at construction. */
    const juce::File presetsRoot, factoryFolder, userFolder;

private:
    juce::CriticalSection* stateReplacementLock = nullptr;
    std::function<void (int)> onBeforeLoad;
    std::function<void (const juce::String&)> onPresetLoaded;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStore)
};
