#include <gtest/gtest.h>

#include "PresetScenarioSupport.h"
#include "kit/KitTestHelpers.h"
#include "kit/text/NamesInOtherScripts.h"
#include "kit/text/RowTextImages.h"

#include <map>

using namespace kirva::test;
using namespace kirva::test::presets;

/*
    A preset's name is shown and edited in several places of the editor: the preset pop-up's
    rows, the top bar's name button (with its "*" when the slot is modified), the save dialog's
    name field (filled in, and while the user types), and the questions that quote a name before
    a preset is overwritten or deleted. These tests show every place a name in another script,
    and a Latin one, through the real editor.
*/

namespace
{
    /** The picture of one place, over opaque black so that it can be kept as a PNG exactly. */
    juce::Image opaque (const juce::Image& painted)
    {
        juce::Image image (juce::Image::RGB, painted.getWidth(), painted.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (painted, 0, 0);
        return image;
    }

    /** A place that shows a name: its picture, and the font it draws the name with. */
    struct Shown
    {
        juce::Image image;
        juce::Font font;
    };

    /** The name's field with its caret hidden, so that its blinking does not change the picture. */
    Shown fieldWithoutCaret (juce::TextEditor& field)
    {
        field.setCaretVisible (false);
        Shown shown { opaque (paintToImage (field)), field.getFont() };
        field.setCaretVisible (true);
        return shown;
    }

    /** Where a name is shown, in the order a user meets them. */
    inline const char* const places[] {
        "top bar", "top bar, modified", "save dialog, filled in", "save dialog, typed",
        "overwrite question", "delete question",
    };

    /**
        Shows each name in every place of a fresh editor (each name a user preset, made current)
        and keeps the pictures by place, then by name. Everything is driven as a user would:
        the dialogs open from the pop-up's rows, the name field is typed into with key events.
    */
    std::map<juce::String, std::vector<Shown>> showInEveryPlace (const juce::StringArray& names)
    {
        std::map<juce::String, std::vector<Shown>> shown;
        ManualProcessorClock clock;
        PresetScene scene;

        for (const auto& name : names)
            scene.saveUserPreset (name);

        scene.editor().refreshPresetList();
        auto& nameButton = scene.editor().presetNameButton;

        // The top bar, before any click: no hover fade on the button.
        for (const auto& name : names)
        {
            scene.editor().loadPresetEntry ("User/" + name);
            EXPECT_TRUE (pumpMessagesUntil ([&] { return shownPresetName (scene.editor()) == name && ! shownPresetDirty (scene.editor()); }))
                << shownPresetName (scene.editor()) << (shownPresetDirty (scene.editor()) ? " *" : "");
            shown["top bar"].push_back ({ opaque (paintToImage (nameButton)), nameButton.font });

            // Once the editor has taken the loaded preset's baseline, past the tracking's hold-off.
            pumpMessagesFor (100);
            clock.advanceMilliseconds (5000);
            setPlain (scene.processor(), kirva::ids::kirvaDrive, 9.5f);
            EXPECT_TRUE (pumpMessagesUntil ([&] { return shownPresetDirty (scene.editor()); }));
            shown["top bar, modified"].push_back ({ opaque (paintToImage (nameButton)), nameButton.font });
        }

        const auto clickActionRow = [&scene] (int fromEnd)
        {
            auto* popup = scene.openPopup();
            EXPECT_NE (popup, nullptr);

            if (popup != nullptr)
                scene.clickRow ((int) popup->visibleRows.size() - fromEnd);

            EXPECT_TRUE (scene.waitForCard());
            pumpMessagesFor (30);
        };

        for (const auto& name : names)
        {
            scene.editor().loadPresetEntry ("User/" + name);
            pumpMessagesFor (30);

            // "Save Preset" fills the field in with the current preset's name, all of it selected.
            clickActionRow (2);
            auto* card = scene.nameCard();
            EXPECT_NE (card, nullptr);

            if (card == nullptr)
                return {};

            EXPECT_EQ (card->textEditor.getText(), name);
            shown["save dialog, filled in"].push_back (fieldWithoutCaret (card->textEditor));

            // Typed over the selection, key by key.
            scene.type (name);
            EXPECT_EQ (card->textEditor.getText(), name);
            shown["save dialog, typed"].push_back (fieldWithoutCaret (card->textEditor));

            // Saving under the name of an existing preset asks first.
            scene.press (juce::KeyPress (juce::KeyPress::returnKey));
            EXPECT_TRUE (pumpMessagesUntil ([&scene] { return scene.confirmCard() != nullptr; }));
            auto* question = scene.confirmCard();
            EXPECT_NE (question, nullptr);

            if (question == nullptr)
                return {};

            EXPECT_EQ (question->messageLabel.getText(), "\"" + name + "\" already exists. Overwrite it?");
            shown["overwrite question"].push_back ({ opaque (paintToImage (question->messageLabel)), question->messageLabel.getFont() });
            scene.clickButton (question->cancelButton);
            EXPECT_TRUE (scene.waitForNoCard());

            // "Delete Current Preset" quotes the name on a line of its own.
            clickActionRow (1);
            question = scene.confirmCard();
            EXPECT_NE (question, nullptr);

            if (question == nullptr)
                return {};

            EXPECT_TRUE (question->messageLabel.getText().endsWith ("\"" + name + "\"?"));
            shown["delete question"].push_back ({ opaque (paintToImage (question->messageLabel)), question->messageLabel.getFont() });
            scene.clickButton (question->cancelButton);
            EXPECT_TRUE (scene.waitForNoCard());
        }

        return shown;
    }

    //==============================================================================
    /**
        Pictures of the places with a Latin name, as the editor drew them before names in other
        scripts were drawn everywhere: text the embedded faces draw must keep every pixel. One
        set for each framework version, whose renderers differ.
    */
    juce::File latinPictureOf (const juce::String& place)
    {
        return juce::File (KIRVA_SOURCE_DIR).getChildFile ("tests/editor/latin-names")
                   .getChildFile ("juce-" + juce::String (JUCE_MAJOR_VERSION))
                   .getChildFile (place.replaceCharacters (" ,", "--").removeCharacters ("-") + ".png");
    }

    juce::Image loadPicture (const juce::File& file)
    {
        auto image = juce::ImageFileFormat::loadFrom (file);
        return image.isValid() ? image.convertedToFormat (juce::Image::RGB) : image;
    }

    void writePicture (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

//==============================================================================
TEST (EditorPresetNames, ALatinNameDrawsExactlyThePixelsItAlwaysDrew)
{
    const auto latin = juce::String ("Crunchy Tone");
    const auto shown = showInEveryPlace ({ latin });

    // KIRVA_RECORD_LATIN_NAMES=1 writes the pictures instead (only ever from a tree whose
    // drawing of Latin text is known to be right).
    const auto record = juce::SystemStats::getEnvironmentVariable ("KIRVA_RECORD_LATIN_NAMES", {}) == "1";

    for (const auto* place : places)
    {
        const auto found = shown.find (place);
        ASSERT_TRUE (found != shown.end() && found->second.size() == 1) << place;
        const auto& image = found->second.front().image;
        const auto file = latinPictureOf (place);

        if (record)
        {
            writePicture (image, file);
            continue;
        }

        const auto before = loadPicture (file);
        ASSERT_TRUE (before.isValid()) << place << ": no picture at " << file.getFullPathName();
        EXPECT_TRUE (samePixels (image.convertedToFormat (juce::Image::RGB), before)) << place;

        if (! samePixels (image.convertedToFormat (juce::Image::RGB), before))
            saveScreenshotIfRequested (image, juce::String ("latin-name-") + place);
    }
}
