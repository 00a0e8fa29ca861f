#include <gtest/gtest.h>

#include "PresetScenarioSupport.h"
#include "kit/KitTestHelpers.h"
#include "kit/text/NamesInOtherScripts.h"
#include "kit/text/RowTextImages.h"

using namespace kirva::test;
using namespace kirva::test::presets;

namespace
{
    /** A row of the open pop-up as it is painted on screen (transparent where it draws nothing). */
    juce::Image paintedRow (TarvDialog::PresetCalloutContent& popup, int row)
    {
        return popup.listBox.createComponentSnapshot (popup.listBox.getRowPosition (row, true), false, 1.0f);
    }

    /** The same row drawn with the plain font, which has no fallback. */
    juce::Image plainRowLike (const juce::Image& shown, const juce::String& text)
    {
        return plainRow (text, shown.getWidth(), shown.getHeight());
    }
}

//==============================================================================
TEST (EditorPresetBrowser, UserPresetsNamedInOtherScriptsShowRealGlyphsAndLatinRowsAreUnchanged)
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
