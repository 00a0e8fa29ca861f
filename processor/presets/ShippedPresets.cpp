/*
 * Installs the presets embedded in the binary into the presets folder and keeps them in step with
 * what the build ships. installFactoryDefaults runs once per process: it copies each embedded
 * .tarv file into Factory, overwriting only Default.tarv, and saves the live state as Default when
 * that copy does not succeed. syncShippedPresets rewrites each shipped file whose bytes differ and
 * deletes files that the previous sync's marker lists but that are no longer shipped. It writes a
 * new marker only when nothing failed. Every write goes to a temporary file in the store's hidden
 * folder, which is then moved over the target.
 */
#include "ShippedPresets.h"
#include "processor/input/UntrustedXml.h"

#include "PresetStore.h"

#include <BinaryData.h>

#include <string>

namespace kirva
{
// Process-wide, so the factory files are installed once per process however many stores are made;
// compare_exchange lets only the first caller through.
std::atomic<bool> factoryDefaultsInstalled { false };

namespace
{
    constexpr int fileBufferSize = 32768;
    constexpr const char* presetExtension = ".tarv";
    // The longest marker line that is considered for deletion; longer lines are skipped before any
    // path parsing.
    constexpr int maximumMarkerPathLength = 1024;

    // size is an int because getNamedResource reports sizes as int.
    struct EmbeddedBlock
    {
        const char* data = nullptr;
        int size = 0;

        bool isValid() const noexcept     { return data != nullptr && size > 0; }
    };

    /** The bytes of a shipped preset: looked up by name first, then by its original file name. */
    EmbeddedBlock findShippedBytes (const juce::String& resourceFileName)
    {
        EmbeddedBlock block;
        // The direct lookup uses the resource identifier, which may differ from the preset's
        // original file name, hence the second search by original name.
        block.data = BinaryData::getNamedResource (resourceFileName.toRawUTF8(), block.size);

        if (block.isValid())
            return block;

        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            // Compared case-insensitively; the first match ends the search whether or not its
            // block is usable.
            if (resourceFileName.equalsIgnoreCase (BinaryData::originalFilenames[i]))
            {
                block.data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], block.size);
                return block.isValid() ? block : EmbeddedBlock {};
            }
        }

        return {};
    }

    /** Creates the parent folder when needed, then writes through a temporary file in the
        store's hidden folder beside the target and moves it into place. The temporary file is
        gone afterwards in every case.
    */
    bool writeThroughTemporaryFile (const juce::File& target, const void* data, size_t size)
    {
        const auto parent = target.getParentDirectory();

        if (! parent.isDirectory() && ! parent.createDirectory())
            return false;

        // Write access is tested on the folder, because the file reaches it by a move from the
        // temporary file.
        if (! parent.hasWriteAccess())
            return false;

        // The temporary file is deleted when this object goes out of scope, on every return below.
        const juce::TemporaryFile temporary (target, PresetStore::makeTemporaryFileFor (target));

        {
            juce::FileOutputStream stream (temporary.getFile(), fileBufferSize);

            // A partial write fails here; the stream is closed at the end of this block, before
            // the move.
            if (! stream.openedOk() || ! stream.write (data, size))
                return false;

            stream.flush();

            if (! stream.getStatus().wasOk())
                return false;
        }

        // The framework would remove an empty folder at the target to put the file there.
        if (target.isDirectory())
            return false;

        // True only when the temporary file has replaced the target.
        return temporary.overwriteTargetFileWithTemporary();
    }

    bool fileHoldsExactly (const juce::File& file, const void* data, size_t size)
    {
        // The size is compared first, so a file of another length is never read; a matching one is
        // then compared byte for byte.
        if (! file.existsAsFile() || file.getSize() != (juce::int64) size)
            return false;

        juce::MemoryBlock content;

        if (! file.loadFileAsData (content))
            return false;

        return content.getSize() == size && std::memcmp (content.getData(), data, size) == 0;
    }

    /** The marker's lines, or nothing when there is no marker or it is larger than any marker
        this module writes.
    */
    juce::StringArray readMarkerLines (const juce::File& marker)
    {
        juce::StringArray lines;

        // maximumMarkerFileSize caps the read, and the extra byte requested below tells a file at
        // the cap from one that grew after the size check.
        if (! marker.existsAsFile() || marker.getSize() > maximumMarkerFileSize)
            return lines;

        juce::FileInputStream stream (marker);

        if (! stream.openedOk())
            return lines;

        juce::MemoryBlock content;

        if (stream.readIntoMemoryBlock (content, (ssize_t) maximumMarkerFileSize + 1) > (size_t) maximumMarkerFileSize)
            return lines;

        // Bytes that cannot be decoded give an empty text and so no lines.
        lines.addLines (kirva::decodeUntrustedText (content.getData(), content.getSize()));
        return lines;
    }

    /** The target of a path inside the root, or an empty file when the path would leave the
        root or reach into the User folder.
    */
    juce::File resolveShippedTarget (const juce::File& presetsRoot, const juce::String& normalisedPath)
    {
        // getChildFile resolves "..", so a path such as "../x" lands outside the root and is
        // refused.
        const auto target = presetsRoot.getChildFile (normalisedPath);

        if (! target.isAChildOf (presetsRoot))
            return {};

        const auto userFolder = presetsRoot.getChildFile (PresetStore::userFolderName);

        // The User folder and everything below it belong to the user and are never written or
        // deleted by shipping.
        if (target == userFolder || target.isAChildOf (userFolder))
            return {};

        return target;
    }
}

//==============================================================================
juce::Array<ShippedPreset> makeFactoryPresetList()
{
    // Each embedded file whose original name ends in .tarv ships to the Factory folder:
    // "Default.tarv" goes to "Factory/Default.tarv".
    juce::Array<ShippedPreset> presets;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String fileName (BinaryData::originalFilenames[i]);

        if (fileName.endsWithIgnoreCase (presetExtension))
            presets.add ({ fileName, juce::String (PresetStore::factoryFolderName) + "/" + fileName });
    }

    return presets;
}

juce::String normaliseRelativePath (const juce::String& path)
{
    // Trimmed, with backslashes turned into slashes, runs of slashes reduced to one and leading
    // slashes dropped: " /Factory//A.tarv" becomes "Factory/A.tarv".
    const auto text = path.trim().replaceCharacter ('\\', '/');

    // One pass over the UTF-8 bytes ("/" is never part of a longer sequence): removing the
    // separators one substring or replace at a time cost the square of their number.
    std::string result;
    result.reserve (text.getNumBytesAsUTF8());

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        if (*p != '/' || (! result.empty() && result.back() != '/'))
            result += *p;

    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

bool isValidShippedPath (const juce::String& normalisedPath)
{
    // The path needs a folder part and a file part, no "..", no colon, and must not lie in User:
    // "Factory/A.tarv" passes, while "A.tarv", "User/A.tarv" and "Factory/../A.tarv" do not.
    return normalisedPath.isNotEmpty()
        && normalisedPath.containsChar ('/')
        && ! normalisedPath.endsWithChar ('/')
        && ! normalisedPath.contains ("..")
        && ! normalisedPath.containsChar (':')
        && ! normalisedPath.startsWithIgnoreCase (juce::String (PresetStore::userFolderName) + "/");
}

bool writeFileAtomically (const juce::File& target, const void* data, size_t size)
{
    // Nothing is written for null or empty data or an empty target.
    if (data == nullptr || size == 0 || target == juce::File())
        return false;

    // Success also requires the file to exist afterwards at exactly the written size.
    return writeThroughTemporaryFile (target, data, size)
        && target.existsAsFile()
        && target.getSize() == (juce::int64) size;
}

//==============================================================================
void installFactoryDefaults (PresetStore& store)
{
    bool expected = false;

    // Only the first call in the process goes on; every later call returns here, even when that
    // first call failed below.
    if (! factoryDefaultsInstalled.compare_exchange_strong (expected, true))
        return;

    const auto& factoryFolder = store.factoryFolder;

    if (! factoryFolder.isDirectory() && ! factoryFolder.createDirectory())
        return;

    const juce::String defaultFileName ("Default.tarv");
    bool defaultInstalled = false;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* identifier = BinaryData::namedResourceList[i];
        const auto* originalName = BinaryData::originalFilenames[i];

        if (identifier == nullptr || originalName == nullptr || *originalName == 0)
            continue;

        // Only the last path part of the original name is used, so each file lands directly in
        // Factory.
        const auto fileName = juce::String::fromUTF8 (originalName).replaceCharacter ('\\', '/')
                                                                   .fromLastOccurrenceOf ("/", false, false);

        if (! fileName.endsWithIgnoreCase (presetExtension))
            continue;

        const auto target = factoryFolder.getChildFile (fileName);
        const auto isDefault = fileName.equalsIgnoreCase (defaultFileName);

        // An existing file other than Default is left as it is; Default.tarv is rewritten whenever
        // it can be.
        if (! isDefault && target.existsAsFile())
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (identifier, size);

        if (data == nullptr || size < 1)
            continue;

        // Write access is tested on the file when it exists, otherwise on the Factory folder.
        if (! (target.existsAsFile() ? target : factoryFolder).hasWriteAccess())
            continue;

        if (writeFileAtomically (target, data, (size_t) size) && isDefault)
            defaultInstalled = true;
    }

    const auto defaultFile = factoryFolder.getChildFile (defaultFileName);

    // When the embedded Default was not written, the live parameter state is saved as Default
    // instead, so the fallback preset exists for the constructor to load.
    if (! (defaultInstalled && defaultFile.existsAsFile() && defaultFile.getSize() > 0))
        store.savePreset (defaultFile);
}

SyncReport syncShippedPresets (const juce::File& presetsRoot, const juce::Array<ShippedPreset>& shipped)
{
    SyncReport report;

    // An empty root, or one that cannot be made or written, counts as a single write failure, and
    // nothing is compared, deleted or marked.
    if (presetsRoot == juce::File())
    {
        report.writeFailures = 1;
        return report;
    }

    if (! presetsRoot.isDirectory() && ! presetsRoot.createDirectory())
    {
        report.writeFailures = 1;
        return report;
    }

    if (! presetsRoot.hasWriteAccess())
    {
        report.writeFailures = 1;
        return report;
    }

    const auto marker = presetsRoot.getChildFile (shippedPresetsMarkerName);
    // Read before any write; it lists the paths that the previous successful sync shipped.
    const auto previouslyShipped = readMarkerLines (marker);
    juce::StringArray currentlyShipped;

    for (const auto& preset : shipped)
    {
        const auto path = normaliseRelativePath (preset.targetPath);

        if (! isValidShippedPath (path))
        {
            ++report.writeFailures;
            continue;
        }

        currentlyShipped.addIfNotAlreadyThere (path, false);

        const auto block = findShippedBytes (preset.resourceFileName);

        if (! block.isValid())
        {
            ++report.missingResources;
            continue;
        }

        const auto target = resolveShippedTarget (presetsRoot, path);

        if (target == juce::File())
        {
            ++report.writeFailures;
            continue;
        }

        // A file that already holds the shipped bytes is not rewritten, so a sync with nothing new
        // writes no preset.
        if (fileHoldsExactly (target, block.data, (size_t) block.size))
            continue;

        // The file is read back after the move, so a write that left other bytes still counts as a
        // failure.
        if (! writeThroughTemporaryFile (target, block.data, (size_t) block.size)
            || ! fileHoldsExactly (target, block.data, (size_t) block.size))
        {
            ++report.writeFailures;
        }
    }

    // A missing resource or a failed write stops the sync here: nothing is deleted and the old
    // marker stays for the next sync.
    if (report.missingResources > 0 || report.writeFailures > 0)
        return report;

    for (const auto& line : previouslyShipped)
    {
        const auto path = normaliseRelativePath (line);

        // A marker is outside input like any file in the user's folder: only lines that name a
        // shipped location can delete anything. None is near maximumMarkerPathLength long, and
        // the framework's path parsing costs the square of a path's "." parts.
        if (path.length() > maximumMarkerPathLength || ! isValidShippedPath (path)
            || path.startsWithChar ('.') || path.startsWithChar ('~'))
            continue;

        // Paths still shipped are kept; only those shipped before and dropped since are deleted.
        if (currentlyShipped.contains (path, false))
            continue;

        const auto target = resolveShippedTarget (presetsRoot, path);

        // A path that is already gone needs nothing and is not counted as a failure.
        if (target == juce::File() || ! target.existsAsFile())
            continue;

        if (! target.deleteFile())
            ++report.deleteFailures;
    }

    // A failed delete keeps the old marker, so the next sync tries that path again.
    if (report.deleteFailures > 0)
        return report;

    // Sorted, so the marker's text is the same whatever the order of the list; each path is
    // written on its own line, ending in a newline.
    currentlyShipped.sortNatural();

    juce::String text;

    for (const auto& path : currentlyShipped)
        text << path << "\n";

    // The marker goes through the same temporary-file write as the presets.
    report.markerWritten = writeFileAtomically (marker, text.toRawUTF8(), text.getNumBytesAsUTF8());

    // A marker that cannot be written reports exactly one write failure.
    if (! report.markerWritten)
        report.writeFailures = 1;

    return report;
}
} // namespace kirva
