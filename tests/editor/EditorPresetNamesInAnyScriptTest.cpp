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

    /** A row of the open pop-up as it is painted on screen (transparent where it draws nothing). */
    juce::Image paintedRow (TarvDialog::PresetCalloutContent& popup, int row)
    {
        return popup.listBox.createComponentSnapshot (popup.listBox.getRowPosition (row, true), false, 1.0f);
    }

    /** The same row drawn by the embedded face alone, without fallback. */
    juce::Image plainRowLike (const juce::Image& shown, const juce::String& text)
    {
        return plainRow (text, shown.getWidth(), shown.getHeight());
    }

    /** Clicks the pop-up's action row that many rows from its end ("Save Preset" 2, "Delete
        Current Preset" 1) and waits for the dialog it opens to take the keyboard focus. */
    TarvDialog::TarvModalContent* clickActionRow (PresetScene& scene, int fromEnd)
    {
        auto* popup = scene.openPopup();

        if (popup == nullptr)
            return nullptr;

        scene.clickRow ((int) popup->visibleRows.size() - fromEnd);

        if (! scene.waitForCard())
            return nullptr;

        // Keys reach the dialog once the pop-up's modal call-out box has gone.
        auto* card = scene.currentCard();
        auto* nameCard = dynamic_cast<TarvDialog::PresetNameContent*> (card);

        pumpMessagesUntil ([&scene, nameCard]
        {
            return scene.popup() == nullptr && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0
                && (nameCard == nullptr || nameCard->textEditor.hasKeyboardFocus (false));
        });

        return card;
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

        for (const auto& name : names)
        {
            scene.editor().loadPresetEntry ("User/" + name);
            pumpMessagesFor (30);

            // "Save Preset" fills the field in with the current preset's name, all of it selected.
            auto* card = dynamic_cast<TarvDialog::PresetNameContent*> (clickActionRow (scene, 2));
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
            scene.screenshot ("names-overwrite-" + name);
            scene.clickButton (question->cancelButton);
            EXPECT_TRUE (scene.waitForNoCard());

            // "Delete Current Preset" quotes the name on a line of its own.
            question = dynamic_cast<TarvDialog::ConfirmContent*> (clickActionRow (scene, 1));
            EXPECT_NE (question, nullptr);

            if (question == nullptr)
                return {};

            EXPECT_TRUE (question->messageLabel.getText().endsWith ("\"" + name + "\"?"));
            shown["delete question"].push_back ({ opaque (paintToImage (question->messageLabel)), question->messageLabel.getFont() });
            scene.screenshot ("names-delete-" + name);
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

TEST (EditorPresetNames, ThePopUpShowsNamesInOtherScriptsAndLatinRowsAsWithoutFallback)
{
    const NameInAnotherScript shownNames[] { namesInOtherScripts[0], namesInOtherScripts[1], namesInOtherScripts[2] };

    if (const auto missing = scriptsWithoutAnInstalledFace (shownNames); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    juce::StringArray names;

    for (const auto& shown : shownNames)
        names.add (utf8 (shown.name));

    PresetScene scene;

    for (const auto& name : names)
        scene.saveUserPreset (name);

    scene.editor().refreshPresetList();

    // Opened by a click on the preset-name button, then scrolled to its end, where the user
    // presets stand between factory presets and the action rows.
    auto* popup = scene.openPopup();
    ASSERT_NE (popup, nullptr);
    popup->listBox.getViewport()->setViewPosition (0, 10000);
    pumpMessagesFor (50);
    scene.screenshot ("preset-popup-scripts");

    for (const auto& name : names)
    {
        const auto row = scene.rowIndexOf ("User/" + name);
        ASSERT_GE (row, 0) << name;

        const auto shown = paintedRow (*popup, row);
        ASSERT_TRUE (shown.isValid()) << name;
        EXPECT_FALSE (samePixels (shown, plainRowLike (shown, "       " + name))) << name;
    }

    // Rows the embedded face draws by itself look exactly as with the plain font.
    for (const auto& latin : { juce::String ("Spitty Pedal"), juce::String ("Slight Push") })
    {
        const auto row = scene.rowIndexOf ("Factory/" + latin);
        ASSERT_GE (row, 0) << latin;
        const auto shown = paintedRow (*popup, row);
        EXPECT_TRUE (samePixels (shown, plainRowLike (shown, "       " + latin))) << latin;
    }

    const auto saveRow = (int) popup->visibleRows.size() - 2;
    const auto save = paintedRow (*popup, saveRow);
    EXPECT_TRUE (samePixels (save, plainRowLike (save, "Save Preset")));

    // The row under the mouse gets its pill behind the glyphs.
    const auto japanese = scene.rowIndexOf (utf8 (u8"User/日本語のプリセット"));
    scene.h.mouseMove (scene.editor().getLocalPoint (&popup->listBox, popup->listBox.getRowPosition (japanese, true).getCentre()));
    EXPECT_EQ (popup->listBox.getHoverRow(), japanese);
    scene.screenshot ("preset-popup-scripts-hover");
}

//==============================================================================
namespace
{
    /** Two names of the same length in one script: drawn with missing-glyph boxes, which are
        all alike, they would look the same. */
    struct TwoNames
    {
        NameInAnotherScript first;
        const char* second;
    };

    const TwoNames twoNamesPerScript[] {
        { { u8"Ελληνικά", "Greek", "fonts-noto-core" },              u8"Καλημέρα" },
        { { u8"日本語のプリセット", "Japanese", "fonts-noto-cjk" },    u8"夜のドライブの音色" },
        { { u8"한국어프리셋", "Korean", "fonts-noto-cjk" },            u8"따뜻한기타톤" },
        { { u8"שלום עולם", "Hebrew", "fonts-noto-core" },            u8"צליל חזק!" },
        { { u8"مرحبا بكم", "Arabic", "fonts-noto-core" },            u8"صوت دافئ!" },
        { { u8"สวัสดีครับ", "Thai", "fonts-noto-core" },               u8"เสียงดีมาก" },
    };

    /** The font's drawing of a character alone, in a cell a little larger than the font. */
    juce::Image characterIn (const juce::Font& font, juce::juce_wchar c)
    {
        const auto size = juce::roundToInt (font.getHeight() * 2.0f);
        return renderText (size, size, font, [&] (juce::Graphics& g)
        {
            g.drawText (juce::String::charToString (c), juce::Rectangle<int> (size, size), juce::Justification::centred, false);
        });
    }

    /** The columns where the light text stands on the dark field, on the middle rows (which
        every glyph crosses) and inside the field's light outline. */
    juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        constexpr int outline = 4;
        const auto h = image.getHeight();
        juce::Rectangle<int> bounds;

        for (int y = h / 3; y < h - h / 3; ++y)
            for (int x = outline; x < image.getWidth() - outline; ++x)
                if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > 128 && pixel.getPerceivedBrightness() > 0.5f)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

        return bounds;
    }
}

TEST (EditorPresetNames, EveryPlaceShowsNamesInEveryScriptWithoutMissingGlyphBoxes)
{
    std::vector<NameInAnotherScript> scripts;

    for (const auto& pair : twoNamesPerScript)
        scripts.push_back (pair.first);

    if (const auto missing = scriptsWithoutAnInstalledFace (scripts); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    for (const auto& [first, secondName] : twoNamesPerScript)
    {
        SCOPED_TRACE (first.script);
        const auto names = juce::StringArray { utf8 (first.name), utf8 (secondName) };
        ASSERT_EQ (names[0].length(), names[1].length());

        const auto shown = showInEveryPlace (names);

        for (const auto* place : places)
        {
            SCOPED_TRACE (place);
            const auto found = shown.find (place);
            ASSERT_TRUE (found != shown.end() && found->second.size() == 2);
            const auto& [one, other] = std::tie (found->second[0], found->second[1]);

            // Boxes are all alike: names drawn as boxes would look the same.
            EXPECT_FALSE (samePixels (one.image, other.image));

            // Each character, in the font this place draws with, is a glyph of its own and not
            // the missing-glyph box (a private-use character no face has stands for the box).
            const auto box = characterIn (one.font, 0xe000);

            for (const auto& name : names)
            {
                for (auto c : name)
                {
                    if (! juce::CharacterFunctions::isWhitespace (c))
                    {
                        EXPECT_FALSE (samePixels (characterIn (one.font, c), box)) << "U+" << juce::String::toHexString ((int) c);
                    }
                }
            }
        }

        // While typing, the caret stands at the end of the name, on its line (left-to-right
        // scripts at its right; a framework that orders right-to-left text puts it at its left).
        PresetScene scene;
        ManualProcessorClock clock;
        scene.saveUserPreset (names[0]);
        scene.editor().loadPresetEntry ("User/" + names[0]);
        pumpMessagesFor (30);

        auto* card = dynamic_cast<TarvDialog::PresetNameContent*> (clickActionRow (scene, 2));
        ASSERT_NE (card, nullptr);
        scene.type (names[1]);
        ASSERT_EQ (card->textEditor.getText(), names[1]);

        card->textEditor.setCaretVisible (false);
        const auto ink = inkBounds (paintToImage (card->textEditor));
        card->textEditor.setCaretVisible (true);
        const auto caret = card->textEditor.getCaretRectangle();
        const auto tolerance = juce::roundToInt (card->textEditor.getFont().getHeight() * 0.25f);

        ASSERT_FALSE (ink.isEmpty());
        EXPECT_LE (juce::jmin (std::abs (caret.getX() - ink.getRight()), std::abs (caret.getX() - ink.getX())), tolerance)
            << "caret at " << caret.getX() << ", text from " << ink.getX() << " to " << ink.getRight();
        EXPECT_TRUE (caret.getVerticalRange().contains (card->textEditor.getHeight() / 2)) << caret.toString();
        scene.screenshot (juce::String ("names-save-dialog-typing-") + first.script);

        // Selecting all highlights the whole name.
        card->textEditor.selectAll();
        const auto highlight = card->textEditor.getTextBounds ({ 0, names[1].length() }).getBounds();
        EXPECT_LE (highlight.getX(), ink.getX() + tolerance);
        EXPECT_GE (highlight.getRight(), ink.getRight() - tolerance);
    }
}

TEST (EditorPresetNames, AJapaneseNameTypedInTheSaveDialogIsSavedAndListedUnderThatName)
{
    const NameInAnotherScript japanese[] { { u8"夜の音色", "Japanese", "fonts-noto-cjk" } };

    if (const auto missing = scriptsWithoutAnInstalledFace (japanese); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    const auto name = utf8 (japanese[0].name);
    PresetScene scene;

    auto* card = dynamic_cast<TarvDialog::PresetNameContent*> (clickActionRow (scene, 2));
    ASSERT_NE (card, nullptr);

    // Key by key, as an input method hands the characters over.
    scene.type (name);
    EXPECT_EQ (card->textEditor.getText(), name);
    scene.screenshot ("names-save-dialog-japanese");
    scene.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (scene.waitForNoCard());

    EXPECT_TRUE (scene.store().userFolder.getChildFile (name + ".tarv").existsAsFile());
    EXPECT_EQ (scene.currentName(), "User/" + name);
    EXPECT_EQ (shownPresetName (scene.editor()), name);

    auto* popup = scene.openPopup();
    ASSERT_NE (popup, nullptr);
    const auto row = scene.rowIndexOf ("User/" + name);
    ASSERT_GE (row, 0);
    EXPECT_EQ (popup->visibleRows[(size_t) row].label.trim(), name);
    EXPECT_TRUE (popup->visibleRows[(size_t) row].isCurrent);
    scene.screenshot ("names-popup-japanese");
}
