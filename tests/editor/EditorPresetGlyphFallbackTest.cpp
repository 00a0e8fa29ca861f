#include <gtest/gtest.h>

#include "PresetScenarioSupport.h"
#include "kit/KitTestHelpers.h"
#include "ui/kit/text/Fonts.h"

using namespace kirva::test;
using namespace kirva::test::presets;

namespace
{
    juce::String utf8 (const char* text)       { return juce::String (juce::CharPointer_UTF8 (text)); }

    /** A row of the open pop-up as it is painted on screen (transparent where it draws nothing). */
    juce::Image paintedRow (TarvDialog::PresetCalloutContent& popup, int row)
    {
        return popup.listBox.createComponentSnapshot (popup.listBox.getRowPosition (row, true), false, 1.0f);
    }

    /** The same row as a preset row with the plain font, which has no fallback: the characters
        the embedded face lacks come out as its missing-glyph boxes. */
    juce::Image plainRow (const juce::Image& like, const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, like.getWidth(), like.getHeight(), true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (makeRegularFont (17.0f));
        g.drawText (text, 10, 0, juce::jmax (0, like.getWidth() - 20), like.getHeight(), juce::Justification::centredLeft, true);
        return image;
    }
}

//==============================================================================
TEST (EditorPresetBrowser, UserPresetsNamedInOtherScriptsShowRealGlyphsAndLatinRowsAreUnchanged)
{
    PresetScene scene;
    const juce::StringArray names { utf8 (u8"Ελληνικά"), utf8 (u8"日本語のプリセット"), utf8 (u8"Mixed Ünïcödé 한국어") };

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
        EXPECT_FALSE (samePixels (shown, plainRow (shown, "       " + name))) << name;
    }

    // Rows the embedded face draws by itself look exactly as with the plain font.
    for (const auto& latin : { juce::String ("Spitty Pedal"), juce::String ("Slight Push") })
    {
        const auto row = scene.rowIndexOf ("Factory/" + latin);
        ASSERT_GE (row, 0) << latin;
        const auto shown = paintedRow (*popup, row);
        EXPECT_TRUE (samePixels (shown, plainRow (shown, "       " + latin))) << latin;
    }

    const auto saveRow = (int) popup->visibleRows.size() - 2;
    const auto save = paintedRow (*popup, saveRow);
    EXPECT_TRUE (samePixels (save, plainRow (save, "Save Preset")));

    // The row under the mouse gets its pill behind the glyphs.
    const auto japanese = scene.rowIndexOf (utf8 (u8"User/日本語のプリセット"));
    scene.h.mouseMove (scene.editor().getLocalPoint (&popup->listBox, popup->listBox.getRowPosition (japanese, true).getCentre()));
    EXPECT_EQ (popup->listBox.getHoverRow(), japanese);
    scene.screenshot ("preset-popup-scripts-hover");
}
