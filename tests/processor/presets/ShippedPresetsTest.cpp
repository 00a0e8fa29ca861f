/*
 * Tests how the ten factory presets embedded in the binary are written into a presets folder, kept
 * in step with a marker file that lists them, and installed by each new processor. A fixture gives
 * each test a fresh home and resets the process-wide "installed" flag first. Helpers read the
 * embedded bytes, read files back and gather leftover temporary files. The later tests cover
 * atomic file writes and the rules for the relative paths listed in the marker.
 */
#include <gtest/gtest.h>

#include "processor/presets/PresetStore.h"
#include "processor/presets/ShippedPresets.h"
#include "processor/VelkasKirvaAudioProcessor.h"
#include "TestHelpers.h"

#include <BinaryData.h>

using namespace kirva::test;

namespace
{
    // The expected names in the order the factory list must hold them; both the marker text and
    // the file checks are built from this table.
    const char* const shippedFileNames[] {
        "808 On Fire.tarv", "Bass Madness.tarv", "Classic Pedal Saturation.tarv", "Crunchy Drum Rooms.tarv",
        "Default.tarv", "Grindy Pedal.tarv", "Kick Slammer.tarv", "Natural Crunch.tarv", "Slight Push.tarv",
        "Spitty Pedal.tarv",
    };

    // Searches the embedded resources one by one for an exact file name match and copies that
    // resource's bytes. It returns an empty block when no resource matches.
    juce::MemoryBlock embeddedPreset (const juce::String& fileName)
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            if (fileName == BinaryData::originalFilenames[i])
            {
                int size = 0;
                const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
                return juce::MemoryBlock (data, (size_t) size);
            }
        }

        return {};
    }

    // Reads a file's bytes so that tests can compare them with an embedded resource using
    // MemoryBlock equality.
    juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    // Creates any missing parent folders before writing. The ASSERT_TRUE only leaves this helper,
    // so a caller that needs the file must not rely on the write having happened.
    void writeText (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
    }

    // Builds the marker text the sync is expected to write: one "Factory/<name>" line per shipped
    // file, each ending in "\n", in table order.
    juce::String expectedMarkerText()
    {
        juce::String text;

        for (auto* name : shippedFileNames)
            text << "Factory/" << name << "\n";

        return text;
    }

    /** Files an interrupted or failed write would leave: anything in the store's hidden
        folders for writes in progress, or the framework's own "<name>_temp<hex>" files.
    */
    juce::Array<juce::File> temporaryFilesBelow (const juce::File& folder)
    {
        juce::Array<juce::File> found;

        // Searches recursively for files only, so stray temporary files nested anywhere below the
        // root are found.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
            if (file.getParentDirectory().getFileName() == PresetStore::temporaryFolderName || file.getFileName().contains ("_temp"))
                found.add (file);

        return found;
    }

    /** A fresh home and presets folder; the process-wide installation starts as not done. */
    struct ShippedPresets  : ::testing::Test
    {
        TemporaryHome home;
        // The presets root comes from the temporary home, so no test touches a real user folder.
        juce::File root = home.getPresetsFolder();
        juce::File factory = root.getChildFile ("Factory");
        juce::File marker = root.getChildFile (".Tarvio-shipped-presets-v1.txt");

        void SetUp() override
        {
            // Resets the once-per-process install flag, so each test sees a first installation
            // whatever earlier tests did.
            kirva::factoryDefaultsInstalled = false;
            root.createDirectory();
        }

        // Runs a sync with the real factory list. Tests that need a changed list call
        // syncShippedPresets directly.
        SyncReport sync()     { return kirva::syncShippedPresets (root, kirva::makeFactoryPresetList()); }
    };

    // Checks all four report fields together, so an unexpected extra failure in any category fails
    // the test.
    void expectReport (const SyncReport& report, int missing, int writeFailures, int deleteFailures, bool markerWritten)
    {
        EXPECT_EQ (report.missingResources, missing);
        EXPECT_EQ (report.writeFailures, writeFailures);
        EXPECT_EQ (report.deleteFailures, deleteFailures);
        EXPECT_EQ (report.markerWritten, markerWritten);
    }
}

//==============================================================================
TEST_F (ShippedPresets, ListHoldsTheTenFactoryPresetsInTableOrder)
{
    const auto list = kirva::makeFactoryPresetList();
    ASSERT_EQ (list.size(), (int) std::size (shippedFileNames));

    for (int i = 0; i < list.size(); ++i)
    {
        // The list must keep table order, and each target must be the resource name under
        // Factory/.
        EXPECT_EQ (list[i].resourceFileName, shippedFileNames[i]);
        EXPECT_EQ (list[i].targetPath, juce::String ("Factory/") + shippedFileNames[i]);
    }
}

TEST_F (ShippedPresets, FreshHomeGetsTheTenPresetsTheMarkerAndTheDefaultLoaded)
{
    // Removes the root so that constructing the processor has to create the folders, the presets
    // and the marker from nothing.
    root.deleteRecursively();
    VelkasKirvaAudioProcessor processor;

    for (auto* name : shippedFileNames)
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (contentOf (factory.getChildFile (name)) == embeddedPreset (name));
    }

    // Exactly ten, so the sync must leave no extra files in Factory.
    EXPECT_EQ (factory.findChildFiles (juce::File::findFiles, false).size(), 10);
    EXPECT_TRUE (root.getChildFile ("User").isDirectory());
    // The size follows from the table: the names are 183 characters in total, and each of the ten
    // lines adds 8 for "Factory/" and 1 for "\n", which gives 183 + 90 = 273.
    EXPECT_EQ (marker.getSize(), 273);
    EXPECT_EQ (marker.loadFileAsString(), expectedMarkerText());
    EXPECT_TRUE (temporaryFilesBelow (root).isEmpty());

    // The store loaded Factory/Default: every parameter at its default.
    for (auto* parameter : processor.getParameters())
    {
        // Every parameter is expected to be ranged; a null cast stops the loop at once instead of
        // dereferencing.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6) << ranged->paramID;
    }
}

TEST_F (ShippedPresets, UserEditedFactoryPresetIsRestoredAndUsersOwnFileStays)
{
    ASSERT_TRUE (sync().markerWritten);

    const auto edited = factory.getChildFile ("Bass Madness.tarv");
    writeText (edited, "<KIRVAParamsV1/>");
    const auto shortened = factory.getChildFile ("Slight Push.tarv");
    // Keeps only the first 100 bytes of the real preset. The file still exists and starts
    // correctly, yet it must be restored in full.
    ASSERT_TRUE (shortened.replaceWithData (embeddedPreset ("Slight Push.tarv").getData(), 100));
    const auto usersOwn = factory.getChildFile ("My Own.tarv");
    // A file in Factory that the list does not name must survive the sync untouched.
    writeText (usersOwn, "mine");

    expectReport (sync(), 0, 0, 0, true);

    EXPECT_TRUE (contentOf (edited) == embeddedPreset ("Bass Madness.tarv"));
    EXPECT_TRUE (contentOf (shortened) == embeddedPreset ("Slight Push.tarv"));
    EXPECT_EQ (usersOwn.loadFileAsString(), "mine");
    EXPECT_TRUE (temporaryFilesBelow (root).isEmpty());
}

TEST_F (ShippedPresets, UnchangedPresetsAreNotRewritten)
{
    ASSERT_TRUE (sync().markerWritten);
    const auto preset = factory.getChildFile ("Grindy Pedal.tarv");
    // Sets an old modification time; any rewrite by the sync would replace it with the current
    // time.
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (preset.setLastModificationTime (longAgo));

    expectReport (sync(), 0, 0, 0, true);
    EXPECT_EQ (preset.getLastModificationTime(), longAgo);
}

TEST_F (ShippedPresets, StaleMarkerLineDeletesItsFileAndNothingElse)
{
    ASSERT_TRUE (sync().markerWritten);

    // One preset an earlier version shipped, and lines that must never delete anything.
    const auto stale = factory.getChildFile ("Retired Preset.tarv");
    writeText (stale, "old");

    // Each pair is a marker line and the file it might resolve to. None of these lines may delete
    // anything: user folders in any case, paths that climb out through "..", a colon, "~", hidden
    // folders, files at the root, and the Factory folder itself.
    const std::pair<juce::String, juce::File> protectedLines[] {
        { "User/Mine.tarv",               root.getChildFile ("User/Mine.tarv") },
        { "user/Mine.tarv",               root.getChildFile ("user/Mine.tarv") },
        { "Factory/../User/Mine.tarv",    root.getChildFile ("User/Mine.tarv") },
        { "./User/Mine.tarv",             root.getChildFile ("User/Mine.tarv") },
        { "Factory/./../User/Mine.tarv",  root.getChildFile ("User/Mine.tarv") },
        { "Factory/../../Elsewhere.tarv", root.getParentDirectory().getChildFile ("Elsewhere.tarv") },
        { "Factory/a:b.tarv",             factory.getChildFile ("a:b.tarv") },
        { "~/victim.tarv",                home.getFolder().getChildFile ("victim.tarv") },
        { "~/.config/Tarvio/KIRVA/Presets/Factory/Kept.tarv", factory.getChildFile ("Kept.tarv") },
        { ".hidden/Thing.tarv",           root.getChildFile (".hidden/Thing.tarv") },
        { "Loose.tarv",                   root.getChildFile ("Loose.tarv") },
        { "Factory/",                     factory },
        { "Factory",                      factory },
    };

    // The marker lists the current presets plus one the list no longer holds, and only that file
    // is expected to be deleted.
    juce::String markerText = expectedMarkerText() + "Factory/Retired Preset.tarv\n";

    for (const auto& [line, file] : protectedLines)
    {
        // The two Factory entries resolve to the folder, which already exists, so no file is
        // written for them.
        if (file != factory)
            writeText (file, "keep");

        markerText << line << "\r\n";
    }

    writeText (marker, markerText);

    expectReport (sync(), 0, 0, 0, true);

    EXPECT_FALSE (stale.exists());

    for (const auto& [line, file] : protectedLines)
        EXPECT_TRUE (file.exists()) << line;

    // After the sync, the marker holds only the current list, and every unknown line is dropped.
    EXPECT_EQ (marker.loadFileAsString(), expectedMarkerText());
}

TEST_F (ShippedPresets, UnwritablePresetCountsOneFailureDeletesNothingAndKeepsTheMarker)
{
    ASSERT_TRUE (sync().markerWritten);

    const auto stale = factory.getChildFile ("Retired Preset.tarv");
    writeText (stale, "old");
    writeText (marker, expectedMarkerText() + "Factory/Retired Preset.tarv\n");
    const auto markerBefore = contentOf (marker);

    // A folder where one shipped preset should be: it cannot be replaced by a file.
    const auto blocked = factory.getChildFile ("Natural Crunch.tarv");
    ASSERT_TRUE (blocked.deleteFile());
    ASSERT_TRUE (blocked.getChildFile ("inside").createDirectory().wasOk());
    const auto edited = factory.getChildFile ("Kick Slammer.tarv");
    writeText (edited, "edited");

    // One write failure means no marker is written and no stale file is deleted, yet the other
    // presets are still repaired.
    expectReport (sync(), 0, 1, 0, false);

    EXPECT_TRUE (stale.existsAsFile());
    EXPECT_TRUE (contentOf (marker) == markerBefore);
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_TRUE (contentOf (edited) == embeddedPreset ("Kick Slammer.tarv"));   // the others still got mended
    EXPECT_TRUE (temporaryFilesBelow (root).isEmpty());
}

TEST_F (ShippedPresets, MissingResourceOrInvalidEntryDeletesNothing)
{
    ASSERT_TRUE (sync().markerWritten);
    const auto stale = factory.getChildFile ("Retired Preset.tarv");
    writeText (stale, "old");
    writeText (marker, expectedMarkerText() + "Factory/Retired Preset.tarv\n");

    auto list = kirva::makeFactoryPresetList();
    // A listed resource that is not embedded counts as missing and stops the marker, so the stale
    // file stays.
    list.add ({ "Not Embedded.tarv", "Factory/Not Embedded.tarv" });
    expectReport (kirva::syncShippedPresets (root, list), 1, 0, 0, false);

    list = kirva::makeFactoryPresetList();
    // Targets under User and outside the root are expected to be refused, each as one write
    // failure, with nothing written there.
    list.add ({ "Default.tarv", "User/Default.tarv" });
    list.add ({ "Default.tarv", "../Default.tarv" });
    expectReport (kirva::syncShippedPresets (root, list), 0, 2, 0, false);

    EXPECT_TRUE (stale.existsAsFile());
    EXPECT_FALSE (root.getChildFile ("User/Default.tarv").exists());
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("Default.tarv").exists());
}

TEST_F (ShippedPresets, ResourceIsFoundByItsFileNameIgnoringCase)
{
    juce::Array<ShippedPreset> list;
    // The C++ escapes leave two backslashes, which normalise to "Factory/Bass Madness.tarv". The
    // resource name differs from the embedded one only in case.
    list.add ({ "bass madness.TARV", "Factory\\\\Bass Madness.tarv" });
    expectReport (kirva::syncShippedPresets (root, list), 0, 0, 0, true);
    EXPECT_TRUE (contentOf (factory.getChildFile ("Bass Madness.tarv")) == embeddedPreset ("Bass Madness.tarv"));
    EXPECT_EQ (marker.loadFileAsString(), "Factory/Bass Madness.tarv\n");
}

TEST_F (ShippedPresets, EmptyListWritesNoMarker)
{
    // An empty list counts as a write failure and writes no marker, so it cannot clear the old
    // marker's entries.
    expectReport (kirva::syncShippedPresets (root, {}), 0, 1, 0, false);
    EXPECT_FALSE (marker.exists());
}

TEST_F (ShippedPresets, OversizedMarkerDeletesNothing)
{
    ASSERT_TRUE (sync().markerWritten);
    const auto stale = factory.getChildFile ("Retired Preset.tarv");
    writeText (stale, "old");
    // A marker of more than 70 KB is expected to be ignored rather than parsed, so its stale line
    // deletes nothing, and it is then rewritten with the current list.
    writeText (marker, "Factory/Retired Preset.tarv\n" + juce::String::repeatedString ("#", 70 * 1024));

    expectReport (sync(), 0, 0, 0, true);
    EXPECT_TRUE (stale.existsAsFile());
    EXPECT_EQ (marker.loadFileAsString(), expectedMarkerText());
}

TEST_F (ShippedPresets, UnusableRootCountsOneWriteFailure)
{
    // A file where the presets folder should be.
    root.deleteRecursively();
    // The test expects the existing file to be left as it is while the sync reports one failure.
    writeText (root, "not a folder");
    expectReport (sync(), 0, 1, 0, false);
    EXPECT_TRUE (root.existsAsFile());
}

//==============================================================================
TEST_F (ShippedPresets, SecondStoreOfAProcessDoesNotRewriteTheDefault)
{
    // The first processor installs and syncs. The second runs after the flag is set, so the
    // Default file's old time must survive.
    VelkasKirvaAudioProcessor first;
    const auto defaultFile = factory.getChildFile ("Default.tarv");
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (defaultFile.setLastModificationTime (longAgo));

    VelkasKirvaAudioProcessor second;
    EXPECT_EQ (defaultFile.getLastModificationTime(), longAgo);

    // The first store of a process always writes it.
    kirva::factoryDefaultsInstalled = false;
    VelkasKirvaAudioProcessor firstOfAnotherProcess;
    EXPECT_NE (defaultFile.getLastModificationTime(), longAgo);
    EXPECT_TRUE (contentOf (defaultFile) == embeddedPreset ("Default.tarv"));
}

TEST_F (ShippedPresets, InstallationLeavesExistingPresetsButTheDefault)
{
    // Seen before the synchronisation that follows: install alone, through a store whose own
    // installation already ran.
    VelkasKirvaAudioProcessor processor;
    const auto other = factory.getChildFile ("Grindy Pedal.tarv");
    const auto defaultFile = factory.getChildFile ("Default.tarv");
    writeText (other, "edited");
    writeText (defaultFile, "edited");

    kirva::factoryDefaultsInstalled = false;
    // Called directly, the install rewrites only Default.tarv and leaves an edited Grindy
    // Pedal.tarv as it is.
    kirva::installFactoryDefaults (*processor.presetStore);

    EXPECT_EQ (other.loadFileAsString(), "edited");
    EXPECT_TRUE (contentOf (defaultFile) == embeddedPreset ("Default.tarv"));
    EXPECT_TRUE (kirva::factoryDefaultsInstalled);

    writeText (defaultFile, "edited again");
    // The flag is now set, so a second call changes nothing.
    kirva::installFactoryDefaults (*processor.presetStore);
    EXPECT_EQ (defaultFile.loadFileAsString(), "edited again");   // once per process
}

//==============================================================================
TEST_F (ShippedPresets, AtomicWriteReplacesOrLeavesTheTargetAsItWas)
{
    const auto target = root.getChildFile ("Sub/Folder/target.bin");
    const char bytes[] = "0123456789";

    // Null data and a zero size are both refused without creating the target.
    EXPECT_FALSE (kirva::writeFileAtomically (target, nullptr, 10));
    EXPECT_FALSE (kirva::writeFileAtomically (target, bytes, 0));
    EXPECT_FALSE (target.exists());

    // The missing "Sub/Folder" parents are created by the write itself.
    ASSERT_TRUE (kirva::writeFileAtomically (target, bytes, 10));   // parents are created
    EXPECT_TRUE (contentOf (target) == juce::MemoryBlock (bytes, 10));

    // A shorter write replaces the whole file, so the target ends up 4 bytes long rather than
    // keeping the old tail.
    ASSERT_TRUE (kirva::writeFileAtomically (target, bytes, 4));
    EXPECT_TRUE (contentOf (target) == juce::MemoryBlock (bytes, 4));

    // A file where the parent folder should be.
    const auto blockedParent = root.getChildFile ("Blocker");
    writeText (blockedParent, "file");
    EXPECT_FALSE (kirva::writeFileAtomically (blockedParent.getChildFile ("target.bin"), bytes, 10));

    // A folder at the target.
    const auto folderTarget = root.getChildFile ("Sub/AFolder");
    ASSERT_TRUE (folderTarget.createDirectory().wasOk());
    EXPECT_FALSE (kirva::writeFileAtomically (folderTarget, bytes, 10));
    EXPECT_TRUE (folderTarget.isDirectory());

    // A name too long for the file system: the temporary file is written, the target cannot be.
    const auto tooLong = root.getChildFile (juce::String::repeatedString ("x", 300) + ".bin");
    EXPECT_FALSE (kirva::writeFileAtomically (tooLong, bytes, 10));

    // Checked before the hidden folder beside the target makes way for the last case.
    EXPECT_TRUE (temporaryFilesBelow (root).isEmpty());

    // A file where the hidden folder for writes in progress should be: nothing can be written,
    // and the old target stays.
    const auto blockedTemporaries = target.getSiblingFile (PresetStore::temporaryFolderName);
    // Earlier writes left the hidden folder beside the target, so it is removed before a plain
    // file takes its place.
    ASSERT_TRUE (blockedTemporaries.deleteRecursively());
    writeText (blockedTemporaries, "in the way");
    EXPECT_FALSE (kirva::writeFileAtomically (target, bytes, 10));
    EXPECT_EQ (blockedTemporaries.loadFileAsString(), "in the way");

    // The target still holds the 4 bytes from the last successful write.
    EXPECT_TRUE (contentOf (target) == juce::MemoryBlock (bytes, 4));
}

TEST (ShippedPresetPaths, Normalisation)
{
    // Normalisation trims surrounding whitespace, turns backslashes into slashes, collapses
    // repeated separators, drops leading separators and keeps one trailing slash. An empty input
    // stays empty.
    const std::pair<const char*, const char*> cases[] {
        { "Factory/Default.tarv",          "Factory/Default.tarv" },
        { "  Factory/Default.tarv \t",     "Factory/Default.tarv" },
        { "Factory\\Default.tarv",         "Factory/Default.tarv" },
        { "//Factory//Default.tarv",       "Factory/Default.tarv" },
        { "\\\\Factory\\\\\\Default.tarv", "Factory/Default.tarv" },
        { "Factory///",                    "Factory/" },
        { "",                              "" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (kirva::normaliseRelativePath (input), expected) << input;
}

TEST (ShippedPresetPaths, Validity)
{
    // A valid path has at least one folder and a file name, contains no "..", even inside a name,
    // has no drive colon, and is not under User in any letter case.
    const std::pair<const char*, bool> cases[] {
        { "Factory/Default.tarv", true },  { "Other/Deeper/x.tarv", true },
        { "", false },                     { "Default.tarv", false },       { "Factory/", false },
        { "Factory/../x.tarv", false },    { "Factory/a..b.tarv", false },  { "C:/x.tarv", false },
        { "User/x.tarv", false },          { "uSeR/x.tarv", false },
    };

    for (const auto& [path, valid] : cases)
        EXPECT_EQ (kirva::isValidShippedPath (path), valid) << path;
}
