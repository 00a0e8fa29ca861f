#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class PresetStore;

//==============================================================================
/** One factory preset the module ships: its embedded file name and where it is installed,
    relative to the presets root ("Factory/" followed by the file name).
*/
struct ShippedPreset
{
    juce::String resourceFileName;
    juce::String targetPath;
};

/** What a synchronisation of the shipped presets did. A new report is all zero and false. */
struct SyncReport
{
    int missingResources = 0;   ///< shipped entries whose bytes were not found
    int writeFailures = 0;      ///< entries not written or verified, invalid ones included, plus a failed marker
    int deleteFailures = 0;     ///< presets no longer shipped whose deletion failed
    bool markerWritten = false;
};

namespace kirva
{
//==============================================================================
/** The file in the presets root that lists the shipped presets of the last complete sync. */
inline constexpr const char* shippedPresetsMarkerName = ".Tarvio-shipped-presets-v1.txt";

/** The largest marker file that is read; a larger one is treated as empty (nothing is deleted). */
inline constexpr juce::int64 maximumMarkerFileSize = 64 * 1024;

/** Set by the first installFactoryDefaults of the process; later stores skip the installation. */
extern std::atomic<bool> factoryDefaultsInstalled;

/** The ten factory presets in the order of the embedded resource table. */
juce::Array<ShippedPreset> makeFactoryPresetList();

/**
    Writes the embedded factory presets into the store's Factory folder, once per process.
    Presets already there are left alone, except Default.tarv, which is always written; when
    that fails, the live parameter state is saved there instead.
*/
void installFactoryDefaults (PresetStore& store);

/**
    Brings the installed shipped presets in line with the embedded bytes: rewrites files that
    differ, deletes presets that an earlier version shipped and this one does not (as listed in
    the marker file), and rewrites the marker. Nothing outside the presets root or inside its
    User folder is ever touched. When anything fails to write, nothing is deleted and the old
    marker stays.
*/
SyncReport syncShippedPresets (const juce::File& presetsRoot, const juce::Array<ShippedPreset>& shipped);

/**
    Writes the bytes to a temporary file beside the target (PresetStore::makeTemporaryFileFor)
    and then moves it over the target.
    True only when the target afterwards is a file of exactly size bytes. A failure leaves the
    old target as it was and no temporary file behind.
*/
bool writeFileAtomically (const juce::File& target, const void* data, size_t size);

/** Trims, turns "\" into "/", removes leading "/" and collapses "//". */
juce::String normaliseRelativePath (const juce::String& path);

/** True for a normalised path that synchronisation may write or delete: not empty, has a folder
    part, names no folder, contains neither ".." nor ":", and lies outside the User folder.
*/
bool isValidShippedPath (const juce::String& normalisedPath);
} // namespace kirva
