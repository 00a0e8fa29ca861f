/*
 * Tests PresetStore, which maps preset names to .tarv files under the presets folder of a
 * temporary home, loads those files into a processor's parameter tree, and saves the tree as user
 * presets. The fixture gives the store a loading flag and two callbacks, and records their calls:
 * one hold-off in milliseconds for each file the store goes on to read, even one it then refuses,
 * and the relative name of each preset that loads. Building the store already loads
 * Factory/Default, so tests call clearRecords before checking those records. The tests cover name
 * resolution and confinement to the folder, what a load keeps or drops, refused files, the saved
 * byte format, name sanitising, and the codes and temporary files of a save.
 */
#include <gtest/gtest.h>

#include "DialogAcceptedPresetNames.h"
#include "processor/presets/PresetStore.h"
#include "processor/presets/ShippedPresets.h"
#include "processor/VelkasKirvaAudioProcessor.h"
#include "TestHelpers.h"

#include <BinaryData.h>

#include <cmath>
#include <vector>

using namespace kirva::test;

namespace
{
    // The two false arguments mean no Unicode conversion and no byte-order mark, and "\n" sets LF
    // line ends. The bytes on disk are therefore exactly the given text.
    void writeText (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
    }

    // Builds a minimal preset with three PARAMs. The root attributes and the drive value are
    // pasted in without escaping, which lets tests write things like "nan" or extra attributes. An
    // empty rootAttributes leaves a space before the closing ">".
    juce::String presetText (const juce::String& rootAttributes, const juce::String& driveValue)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<KIRVAParamsV1 " + rootAttributes + ">\n"
               "  <PARAM id=\"bypassOn\" value=\"0.0\"/>\n"
               "  <PARAM id=\"kirvaDrive\" value=\"" + driveValue + "\"/>\n"
               "  <PARAM id=\"kirvaLevel\" value=\"-3.0\"/>\n"
               "</KIRVAParamsV1>\n";
    }

    /** Records the parameter's value and the loading flag whenever the parameter changes. */
    struct ChangeRecorder  : juce::AudioProcessorValueTreeState::Listener
    {
        // Holds a reference, so the watched atomic must outlive the recorder. Here it is the
        // fixture's loading member.
        explicit ChangeRecorder (const std::atomic<bool>& flagToWatch) : flag (flagToWatch) {}

        // Reading the flag at each change shows whether the store had set it while that value was
        // applied.
        void parameterChanged (const juce::String&, float newValue) override
        {
            values.push_back (newValue);
            flagDuringChange.push_back (flag.load());
        }

        const std::atomic<bool>& flag;
        std::vector<float> values;
        std::vector<bool> flagDuringChange;
    };

    /** A processor in a fresh home, and a second store on its parameters whose callbacks are
        recorded.
    */
    struct PresetStoreFixture  : ::testing::Test
    {
        // Members are built in declaration order. makeStore uses processor, loading, holdOffs and
        // loadedNames, so these must come before store. The constructor's load of Default is then
        // recorded in the two records.
        TemporaryHome home;
        VelkasKirvaAudioProcessor processor;
        std::atomic<bool> loading { false };
        std::vector<int> holdOffs;
        juce::StringArray loadedNames;
        std::unique_ptr<PresetStore> store = makeStore();

        // Declared after store, which needs none of these; root comes from home alone.
        juce::File root = home.getPresetsFolder();
        juce::File user = root.getChildFile ("User");

        std::unique_ptr<PresetStore> makeStore()
        {
            return std::make_unique<PresetStore> (processor.parameters, "KIRVA", &loading,
                                                  [this] (int ms) { holdOffs.push_back (ms); },
                                                  [this] (const juce::String& name) { loadedNames.add (name); });
        }

        void clearRecords()
        {
            holdOffs.clear();
            loadedNames.clear();
        }

        // The raw parameter value is the plain value in the parameter's own range, not the 0..1
        // form.
        float plainValue (const char* id)     { return processor.parameters.getRawParameterValue (id)->load(); }

        void setPlainValue (const char* id, float value)
        {
            auto* parameter = processor.parameters.getParameter (id);
            // setValueNotifyingHost takes a 0..1 value, so the plain value is first converted
            // through the parameter's range.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        /** Files a write in progress leaves: anything in the store's hidden folders for them. */
        juce::Array<juce::File> temporaryFiles() const
        {
            juce::Array<juce::File> found;

            // The search is recursive, so a file inside a temporary folder at any depth below root
            // is found.
            for (const auto& file : root.findChildFiles (juce::File::findFiles, true))
                if (file.getParentDirectory().getFileName() == PresetStore::temporaryFolderName)
                    found.add (file);

            return found;
        }
    };
}

//==============================================================================
TEST_F (PresetStoreFixture, FoldersAndTheDefaultLoadedAtConstruction)
{
    EXPECT_EQ (store->presetsRoot, root);
    EXPECT_EQ (store->factoryFolder, root.getChildFile ("Factory"));
    EXPECT_EQ (store->userFolder, user);
    EXPECT_TRUE (user.isDirectory());

    // Exactly one hold-off of 60 ms, coming from the constructor's load.
    EXPECT_EQ (holdOffs, std::vector<int> { 60 });
    EXPECT_EQ (loadedNames, juce::StringArray ("Factory/Default"));
    EXPECT_FALSE (loading.load());
}

TEST_F (PresetStoreFixture, PresetNamesResolveInsideThePresetsFolderOnly)
{
    const auto defaultFile = root.getChildFile ("Factory/Default.tarv");

    // All of these name the same file. Surrounding spaces are trimmed, the extension is matched in
    // any case, a backslash acts as a separator, and a ".." that stays inside root is resolved.
    for (const char* name : { "Factory/Default", " Factory/Default.TARV ", "Factory\\Default", "Factory/Default.tarv",
                              "Factory/../Factory/Default" })
        EXPECT_EQ (store->getPresetFile (name), defaultFile) << name;

    // Bare names: the User folder's file when it exists, else the file in the root.
    EXPECT_EQ (store->getPresetFile ("Mine"), root.getChildFile ("Mine.tarv"));
    // Once User/Mine.tarv exists, the bare name resolves to it. "Default" has no file in User, so
    // it falls to root and not to Factory.
    writeText (user.getChildFile ("Mine.tarv"), "x");
    EXPECT_EQ (store->getPresetFile ("Mine"), user.getChildFile ("Mine.tarv"));
    EXPECT_EQ (store->getPresetFile ("Default"), root.getChildFile ("Default.tarv"));

    // Names that leave the presets folder give no file at all.
    writeText (home.getFolder().getChildFile ("Outside.tarv"), presetText ("", "9.0"));

    // Absolute paths, home-relative names, and any ".." that climbs above root, including into a
    // sibling folder of root, all give an empty File.
    for (const char* name : { "/etc/passwd", "~/Outside", "~", "../Outside", "Factory/../../Outside",
                              "User/../../../../Outside", "..\\..\\Outside", "User/../../Presets2/x" })
        EXPECT_EQ (store->getPresetFile (name), juce::File()) << name;
}

TEST_F (PresetStoreFixture, RelativePresetNames)
{
    // Gives the path below root with '/' separators and without the extension. A file outside root
    // gives only its base name, as the last case shows.
    EXPECT_EQ (store->relativePresetName (root.getChildFile ("Factory/Default.tarv")), "Factory/Default");
    EXPECT_EQ (store->relativePresetName (user.getChildFile ("Deep/Er/Name.tarv")), "User/Deep/Er/Name");
    EXPECT_EQ (store->relativePresetName (root.getChildFile ("Loose.tarv")), "Loose");
    EXPECT_EQ (store->relativePresetName (home.getFolder().getChildFile ("Elsewhere/Outside.tarv")), "Outside");
}

TEST_F (PresetStoreFixture, LoadAppliesThePresetUnderTheLoadingFlagAndKeepsBypass)
{
    // Bypass is switched on before the load, to show that the load keeps it even though the file
    // holds 0.
    setPlainValue (kirva::ids::bypassOn, 1.0f);
    clearRecords();

    // Both recorders sample the same loading flag the store was given.
    ChangeRecorder driveChanges (loading), bypassChanges (loading);
    processor.parameters.addParameterListener (kirva::ids::kirvaDrive, &driveChanges);
    processor.parameters.addParameterListener (kirva::ids::bypassOn, &bypassChanges);

    store->loadPreset (store->getPresetFile ("Factory/Bass Madness"));

    // Removed while the recorders still exist, since the fixture's processor outlives these
    // locals.
    processor.parameters.removeParameterListener (kirva::ids::kirvaDrive, &driveChanges);
    processor.parameters.removeParameterListener (kirva::ids::bypassOn, &bypassChanges);

    EXPECT_EQ (holdOffs, std::vector<int> { 60 });
    EXPECT_EQ (loadedNames, juce::StringArray ("Factory/Bass Madness"));
    EXPECT_NEAR (plainValue (kirva::ids::kirvaDrive), 9.67f, 1.0e-5f);
    // The file holds 51.95…; the range snaps it to 52, and the 0.5 tolerance allows for that.
    EXPECT_NEAR (plainValue (kirva::ids::hpfHz), 52.0f, 0.5f);   // the range snaps to whole hertz
    EXPECT_EQ (plainValue (kirva::ids::filterButton), 1.0f);

    // The file says bypass 0; the effect stays bypassed, without a moment of processed sound.
    EXPECT_EQ (plainValue (kirva::ids::bypassOn), 1.0f);
    // No callback at all means bypass never left 1, not even for a moment.
    EXPECT_TRUE (bypassChanges.values.empty());

    ASSERT_FALSE (driveChanges.flagDuringChange.empty());
    // Every drive change arrived while the loading flag was true, and the flag is false again
    // afterwards.
    EXPECT_EQ (driveChanges.flagDuringChange, std::vector<bool> (driveChanges.flagDuringChange.size(), true));
    EXPECT_FALSE (loading.load());
}

TEST_F (PresetStoreFixture, SavedPresetHasTheShippedFormat)
{
    // Presets whose values lie on their parameters' grids save back to the shipped bytes
    // (Default is shipped with LF line ends, the store writes CR LF).
    for (const char* name : { "Default", "Grindy Pedal", "Slight Push", "Spitty Pedal" })
    {
        SCOPED_TRACE (name);
        store->loadPreset (store->getPresetFile (juce::String ("Factory/") + name));

        juce::String savedName;
        ASSERT_EQ (store->saveUserPreset (name, savedName).code, 0);
        EXPECT_EQ (savedName, juce::String ("User/") + name);

        const auto shipped = root.getChildFile (juce::String ("Factory/") + name + ".tarv").loadFileAsString();
        const auto saved = user.getChildFile (juce::String (name) + ".tarv").loadFileAsString();
        // Shipped text is first brought to LF and then to CR LF, so that LF-only and CR LF files
        // both match the store's CR LF output. For example, "\r\n" becomes "\n" and then "\r\n",
        // and a lone "\n" becomes "\r\n".
        EXPECT_EQ (saved, shipped.replace ("\r\n", "\n").replace ("\n", "\r\n"));
    }
}

TEST_F (PresetStoreFixture, PresetOfAnotherTypeChangesNothing)
{
    const auto before = plainValue (kirva::ids::kirvaDrive);
    const auto file = user.getChildFile ("Other.tarv");
    // A root other than KIRVAParamsV1. The store reads the file but must apply none of its values.
    writeText (file, "<SomethingElse><PARAM id=\"kirvaDrive\" value=\"9.0\"/></SomethingElse>");
    clearRecords();

    store->loadPreset (file);

    // The hold-off is still requested because the file was read, but no load is reported and the
    // drive value stays as it was.
    EXPECT_EQ (holdOffs, std::vector<int> { 60 });
    EXPECT_TRUE (loadedNames.isEmpty());
    EXPECT_EQ (plainValue (kirva::ids::kirvaDrive), before);
}

TEST_F (PresetStoreFixture, UnsafeOrOversizedOrOutsideFilesAreNotLoaded)
{
    const auto before = plainValue (kirva::ids::kirvaDrive);

    // Five files to refuse: a DOCTYPE declaring an external entity, 10000 nested elements, over 70
    // KiB padded by a comment, bytes that are not XML, and an empty file.
    const std::pair<const char*, juce::String> refused[] {
        { "Doctype.tarv",  "<?xml version=\"1.0\"?>\n<!DOCTYPE KIRVAParamsV1 [<!ENTITY e SYSTEM \"/etc/passwd\">]>\n"
                           "<KIRVAParamsV1><PARAM id=\"kirvaDrive\" value=\"9.0\"/></KIRVAParamsV1>" },
        { "Deep.tarv",     "<KIRVAParamsV1><PARAM id=\"kirvaDrive\" value=\"9.0\"/>"
                           + juce::String::repeatedString ("<a>", 10000) + juce::String::repeatedString ("</a>", 10000)
                           + "</KIRVAParamsV1>" },
        { "Oversize.tarv", presetText ("", "9.0") + "<!--" + juce::String::repeatedString (" ", 70 * 1024) + "-->" },
        { "Garbage.tarv",  "\x01\x02 not xml at all <<<" },
        { "Empty.tarv",    "" },
    };

    for (const auto& [name, text] : refused)
    {
        SCOPED_TRACE (name);
        clearRecords();
        const auto file = user.getChildFile (name);
        writeText (file, text);

        store->loadPreset (file);

        // Each refused file still requests one hold-off, as it lies inside the folder and exists.
        EXPECT_EQ (holdOffs, std::vector<int> { 60 });
        EXPECT_TRUE (loadedNames.isEmpty());
        EXPECT_EQ (plainValue (kirva::ids::kirvaDrive), before);
    }

    // Files outside the presets folder, and missing files, are not even looked at.
    const auto outside = home.getFolder().getChildFile ("Outside.tarv");
    writeText (outside, presetText ("", "9.0"));
    clearRecords();

    // A file outside root, a missing file, a default File, and a name that resolves to nothing.
    store->loadPreset (outside);
    store->loadPreset (user.getChildFile ("Missing.tarv"));
    store->loadPreset (juce::File());
    store->loadPreset (store->getPresetFile ("../../../../../Outside"));

    // No hold-off at all, so none of these got as far as reading.
    EXPECT_TRUE (holdOffs.empty());
    EXPECT_TRUE (loadedNames.isEmpty());
    EXPECT_EQ (plainValue (kirva::ids::kirvaDrive), before);
}

TEST_F (PresetStoreFixture, LoadDropsSlotPropertiesAndNonFiniteValues)
{
    const auto file = user.getChildFile ("Odd.tarv");
    // The root carries the version, both slot properties and a base64 attribute, and the drive
    // value is "nan".
    writeText (file, presetText ("filterOffSentinelsVersion=\"1\" isStateA=\"0\" presetName=\"User/Elsewhere\" base64:blob=\"AAAA\"", "nan"));

    // Drive is set to 8 first, so a load that kept the old value would show 8 instead of the
    // default.
    setPlainValue (kirva::ids::kirvaDrive, 8.0f);
    store->loadPreset (file);

    // Reads the last entry, because the constructor's Factory/Default record was not cleared.
    EXPECT_EQ (loadedNames[loadedNames.size() - 1], "User/Odd");
    EXPECT_FALSE (processor.parameters.state.hasProperty ("isStateA"));
    EXPECT_FALSE (processor.parameters.state.hasProperty ("presetName"));
    // The base64:blob attribute leaves no property under its bare name either.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("blob"));
    EXPECT_NEAR (plainValue (kirva::ids::kirvaLevel), -3.0f, 1.0e-6f);

    // A value that is no finite number gives the parameter's default.
    auto* drive = processor.parameters.getParameter (kirva::ids::kirvaDrive);
    // getValue is the 0..1 value and is compared with the parameter's 0..1 default.
    EXPECT_TRUE (std::isfinite (drive->getValue()));
    EXPECT_NEAR (drive->getValue(), drive->getDefaultValue(), 1.0e-6f);

    // "1e999" is too large for a float and so is infinite too. Each of these must also give the
    // default.
    for (const char* text : { "inf", "-inf", "1e999" })
    {
        writeText (file, presetText ("", text));
        setPlainValue (kirva::ids::kirvaDrive, 8.0f);
        store->loadPreset (file);
        EXPECT_NEAR (drive->getValue(), drive->getDefaultValue(), 1.0e-6f) << text;
    }
}

TEST_F (PresetStoreFixture, SavedPresetNeverHoldsSlotProperties)
{
    // The live state carries both slot properties before the save.
    processor.parameters.state.setProperty ("isStateA", true, nullptr);
    processor.parameters.state.setProperty ("presetName", "User/Somewhere", nullptr);

    juce::String savedName;
    ASSERT_EQ (store->saveUserPreset ("Clean", savedName).code, 0);

    const auto text = user.getChildFile ("Clean.tarv").loadFileAsString();
    EXPECT_FALSE (text.contains ("isStateA"));
    EXPECT_FALSE (text.contains ("presetName"));
    // The saved file starts with the XML declaration, a blank line and a root holding only
    // filterOffSentinelsVersion, all with CR LF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KIRVAParamsV1 filterOffSentinelsVersion=\"1\">\r\n"));
    EXPECT_TRUE (processor.parameters.state.hasProperty ("presetName"));   // the live state keeps them
}

//==============================================================================
TEST_F (PresetStoreFixture, SaveUserPresetRefusesInvalidNames)
{
    // Each case is a typed name, the expected code, and the expected message.
    const std::tuple<const char*, int, const char*> cases[] {
        { "",                    1, "Preset name cannot be empty." },
        { "   \t ",              1, "Preset name cannot be empty." },
        { "Factory/Mine",        1, "Cannot save into Factory." },
        { "  fAcToRy/Mine",      1, "Cannot save into Factory." },
        { "../Factory/Mine",     1, "Invalid user preset path." },
        { "../../../Escape",     1, "Invalid user preset path." },
        { "Sub/../../Escape",    1, "Invalid user preset path." },
    };

    for (const auto& [name, code, message] : cases)
    {
        // Starts non-empty, so the check below proves that a failed save clears it.
        juce::String savedName = "unchanged";
        const auto result = store->saveUserPreset (name, savedName);
        EXPECT_EQ (result.code, code) << name;
        EXPECT_EQ (result.message, message) << name;
        EXPECT_TRUE (savedName.isEmpty()) << name;
    }

    EXPECT_FALSE (root.getChildFile ("Factory/Mine.tarv").exists());
    EXPECT_FALSE (root.getChildFile ("Escape.tarv").exists());
    // The folder above root is checked too, for the deepest escape.
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("Escape.tarv").exists());
}

TEST_F (PresetStoreFixture, SaveUserPresetWritesAndOverwrites)
{
    juce::String savedName;
    // Success means code 0 with an empty message, and savedName gets the "User/" prefix.
    auto result = store->saveUserPreset ("My Preset", savedName);
    EXPECT_EQ (result.code, 0);
    EXPECT_TRUE (result.message.isEmpty());
    EXPECT_EQ (savedName, "User/My Preset");

    const auto file = user.getChildFile ("My Preset.tarv");
    ASSERT_TRUE (file.existsAsFile());

    setPlainValue (kirva::ids::kirvaDrive, 7.5f);
    // A second save under the same name replaces the file, which the reload below confirms through
    // the 7.5 drive value.
    ASSERT_EQ (store->saveUserPreset ("My Preset", savedName).code, 0);
    setPlainValue (kirva::ids::kirvaDrive, 1.0f);
    clearRecords();

    store->loadPreset (store->getPresetFile (savedName));
    EXPECT_NEAR (plainValue (kirva::ids::kirvaDrive), 7.5f, 1.0e-5f);
    EXPECT_EQ (loadedNames, juce::StringArray ("User/My Preset"));
    // After the overwrite, no files remain in any temporary folder.
    EXPECT_TRUE (temporaryFiles().isEmpty());
}

TEST_F (PresetStoreFixture, EveryNameTheDialogAcceptsIsSavedAndLoadedUnderThatName)
{
    const auto names = kirva::test::presetNamesTheDialogAccepts();

    juce::StringArray expectedFiles;

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // Each accepted name must come back unchanged from sanitisePresetName, or the saved name
        // would differ from what was typed.
        ASSERT_EQ (PresetStore::sanitisePresetName (name), name);   // the dialog takes it as typed

        juce::String savedName;
        ASSERT_EQ (store->saveUserPreset (name, savedName).code, 0);
        EXPECT_EQ (savedName, "User/" + name);

        const auto file = user.getChildFile (name + ".tarv");
        EXPECT_TRUE (file.existsAsFile());
        // Name to file and file back to name must agree both ways for every accepted name.
        EXPECT_EQ (store->getPresetFile (savedName), file);
        EXPECT_EQ (store->relativePresetName (file), savedName);
        expectedFiles.add (file.getFileName());

        clearRecords();
        store->loadPreset (store->getPresetFile (savedName));
        EXPECT_EQ (loadedNames, juce::StringArray (savedName));
    }

    // The User folder holds the presets and nothing else that could pass for one.
    juce::StringArray presetFiles;

    // Only .tarv files are matched. Temporary files end in .tmp and are checked separately below.
    for (const auto& file : user.findChildFiles (juce::File::findFiles, true, "*.tarv"))
        presetFiles.add (file.getFileName());

    presetFiles.sort (false);
    expectedFiles.sort (false);
    EXPECT_EQ (presetFiles, expectedFiles);
    EXPECT_TRUE (temporaryFiles().isEmpty());
}

TEST_F (PresetStoreFixture, LeftoversOfInterruptedSavesNeverBreakASave)
{
    const auto target = user.getChildFile ("Mine.tarv");

    // The temporary file of a save lies in the hidden folder beside its target, is new, and
    // cannot pass for a preset.
    const auto inProgress = PresetStore::makeTemporaryFileFor (target);
    // makeTemporaryFileFor creates the hidden folder but not the file, and puts it beside the
    // target's folder, not in root.
    EXPECT_EQ (inProgress.getParentDirectory(), user.getChildFile (PresetStore::temporaryFolderName));
    EXPECT_TRUE (inProgress.getParentDirectory().isDirectory());
    EXPECT_FALSE (inProgress.exists());
    EXPECT_TRUE (inProgress.hasFileExtension (".tmp"));

    // One save interrupted half-way, and the leftover of an earlier build's save beside the target.
    const juce::String halfWritten ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><KIRVAParamsV1 filterOff");
    writeText (inProgress, halfWritten);
    const auto olderLeftover = user.getChildFile ("Mine_temp1a2b3c4d.tarv");
    writeText (olderLeftover, presetText ("", "2.0"));

    // With a file already at inProgress, a new call returns a different path, so an existing
    // leftover is never reused.
    EXPECT_NE (PresetStore::makeTemporaryFileFor (target), inProgress);

    setPlainValue (kirva::ids::kirvaDrive, 6.5f);
    juce::String savedName;
    ASSERT_EQ (store->saveUserPreset ("Mine", savedName).code, 0);
    // Saving twice shows that a leftover does not break a save that replaces an existing target
    // either.
    ASSERT_EQ (store->saveUserPreset ("Mine", savedName).code, 0);

    // Files the store did not write in this save are left as they are.
    EXPECT_EQ (inProgress.loadFileAsString(), halfWritten);
    EXPECT_EQ (olderLeftover.loadFileAsString(), presetText ("", "2.0"));

    setPlainValue (kirva::ids::kirvaDrive, 1.0f);
    store->loadPreset (target);
    EXPECT_NEAR (plainValue (kirva::ids::kirvaDrive), 6.5f, 1.0e-5f);

    // An earlier build's leftover is a preset file like any other.
    clearRecords();
    // A "_temp" name with the .tarv extension is loaded like any preset, under its own relative
    // name.
    store->loadPreset (olderLeftover);
    EXPECT_EQ (loadedNames, juce::StringArray ("User/Mine_temp1a2b3c4d"));
    EXPECT_NEAR (plainValue (kirva::ids::kirvaDrive), 2.0f, 1.0e-5f);
}

TEST_F (PresetStoreFixture, SaveFailuresLeaveTheOldFileAndNoTemporaryFile)
{
    juce::String savedName;

    // 4: a file where the hidden folder for writes in progress should be.
    const auto oldTarget = user.getChildFile ("Old.tarv");
    writeText (oldTarget, "old bytes");
    const auto blockedTemporaries = user.getChildFile (PresetStore::temporaryFolderName);
    // A plain file with the temporary folder's name keeps the folder from being made, so the save
    // fails with code 4 before it touches the target.
    writeText (blockedTemporaries, "in the way");

    auto result = store->saveUserPreset ("Old", savedName);
    EXPECT_EQ (result.code, 4);
    EXPECT_EQ (result.message, "Failed to open temporary preset file.");
    EXPECT_TRUE (savedName.isEmpty());
    EXPECT_EQ (oldTarget.loadFileAsString(), "old bytes");
    EXPECT_EQ (blockedTemporaries.loadFileAsString(), "in the way");
    // Removed so the later cases can make the temporary folder again.
    ASSERT_TRUE (blockedTemporaries.deleteFile());

    // 6: a folder at the target cannot be replaced by the file.
    const auto folderTarget = user.getChildFile ("Taken.tarv");
    // A folder that holds a file sits where the preset file would go. It and its content must
    // survive the failed replace.
    writeText (folderTarget.getChildFile ("inside.txt"), "keep");

    result = store->saveUserPreset ("Taken", savedName);
    EXPECT_EQ (result.code, 6);
    EXPECT_EQ (result.message, "Failed to replace preset target with temporary file.");
    EXPECT_TRUE (savedName.isEmpty());
    EXPECT_EQ (folderTarget.getChildFile ("inside.txt").loadFileAsString(), "keep");

    const auto emptyFolderTarget = user.getChildFile ("Empty.tarv");
    ASSERT_TRUE (emptyFolderTarget.createDirectory().wasOk());
    // Even an empty folder at the target is not replaced, and it stays a folder.
    EXPECT_EQ (store->saveUserPreset ("Empty", savedName).code, 6);
    EXPECT_TRUE (emptyFolderTarget.isDirectory());

    // Checked while the User folder, and the hidden folder inside it, still exist.
    EXPECT_TRUE (temporaryFiles().isEmpty());

    // 2: a file where the User folder should be.
    ASSERT_TRUE (user.deleteRecursively());
    // A plain file where User should be makes the parent folder step fail with code 2 and is left
    // as it was.
    writeText (user, "not a folder");

    result = store->saveUserPreset ("Anything", savedName);
    EXPECT_EQ (result.code, 2);
    EXPECT_EQ (result.message, "Failed to create preset parent directory.");
    EXPECT_TRUE (savedName.isEmpty());
    EXPECT_EQ (user.loadFileAsString(), "not a folder");
}

TEST_F (PresetStoreFixture, SavePresetWritesNothingOutsideThePresetsFolder)
{
    const auto outside = home.getFolder().getChildFile ("Outside.tarv");
    // savePreset refuses any file outside root with code 1 and writes nothing, and a default File
    // gives code 1 too.
    const auto result = store->savePreset (outside);
    EXPECT_EQ (result.code, 1);
    EXPECT_FALSE (outside.exists());

    EXPECT_EQ (store->savePreset (juce::File()).code, 1);
    // ensureWritableTarget creates missing folders below User, here two levels, and returns code
    // 0.
    EXPECT_EQ (store->ensureWritableTarget (user.getChildFile ("New/Sub/x.tarv")).code, 0);
    EXPECT_TRUE (user.getChildFile ("New/Sub").isDirectory());
}

//==============================================================================
TEST (PresetNames, Sanitise)
{
    // Forbidden and control characters become spaces, runs of spaces become one, and the ending in
    // any case, trailing dots and trailing spaces are removed. Some device names give empty
    // whatever follows a dot, while near names such as COM0, COM10 and CONSOLE are kept. Over 64
    // characters the name is cut, then trimmed again: 63 a's + " b" is 65 characters, the first 64
    // end in a space, and the result is 63 a's.
    const std::pair<juce::String, juce::String> cases[] {
        { "My Preset",                  "My Preset" },
        { "  My Preset.tarv  ",         "My Preset" },
        { "My Preset.TARV",             "My Preset" },
        { "Tab\there",                  "Tab here" },
        { "What?",                      "What" },
        { "a/b\\c:d*e?f\"g<h>i|j",      "a b c d e f g h i j" },
        { "Many     spaces",            "Many spaces" },
        { "Line\r\nbreak",              "Line break" },
        { "Trailing dots...",           "Trailing dots" },
        { "Dots and spaces . . .",      "Dots and spaces" },
        { ". . .",                      "" },
        { "...",                        "" },
        { "",                           "" },
        { "   ",                        "" },
        { ".tarv",                      "" },
        { ".hidden",                    ".hidden" },
        { "CON",                        "" },
        { "con",                        "" },
        { "Prn.txt",                    "" },
        { "aux.tarv",                   "" },
        { "NUL.something.else",         "" },
        { "COM1",                       "" },
        { "lpt9",                       "" },
        { "COM0",                       "COM0" },
        { "COM10",                      "COM10" },
        { "COMA",                       "COMA" },
        { "CONSOLE",                    "CONSOLE" },
        { "Console.x",                  "Console.x" },
        { juce::String::repeatedString ("a", 70),         juce::String::repeatedString ("a", 64) },
        { juce::String::repeatedString ("a", 63) + " b",  juce::String::repeatedString ("a", 63) },
        { juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb8")), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb8")) },
    };

    for (const auto& [typed, expected] : cases)
        EXPECT_EQ (PresetStore::sanitisePresetName (typed), expected) << typed;

    // The limit counts characters, not bytes.
    juce::String emoji;

    // Each repeat is four bytes of UTF-8, so 70 repeats are 280 bytes, and the result must still
    // be 64 characters long.
    for (int i = 0; i < 70; ++i)
        emoji << juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80"));

    EXPECT_EQ (PresetStore::sanitisePresetName (emoji).length(), 64);
}
