/*
 * Tests the editor's advanced and information panels: opening, closing, a re-open during a fade,
 * and closing by a press outside the panel. Each test runs against an editor that is on the
 * desktop and has settled, and it drives the editor with clicks through the harness. After each
 * click the test waits for the panel fades to finish before it checks alpha values. The screenshot
 * test compares snapshots with the closed editor, pixel by pixel, to show that each panel and the
 * state menu actually drew something.
 */
#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "EditorTestSupport.h"

using kirva::test::EditorHarness;
using kirva::test::pumpMessagesFor;
using kirva::test::pumpMessagesUntil;
using namespace kirva::test::editor;

namespace
{
    class EditorPanels  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The editor needs a desktop window, because mouse events reach it only through its
            // peer.
            h.openEditor();
            settle();
        }

        void TearDown() override
        {
            h.closeEditor();
        }

        VelkasKirvaAudioProcessorEditor& editor()   { return *h.editor; }

        void openInformationPanel()
        {
            h.click (h.centreOf (editor().panelToggleHitbox));
            ASSERT_TRUE (waitForPanelFades (editor()));
            ASSERT_TRUE (editor().tarvioPanel.isVisible());
        }

        EditorHarness h;
    };

    /** How many pixels differ clearly between two images of the same size inside an area. */
    int countChangedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Both images must cover the whole area, because each pixel inside it is read from both of
        // them.
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
        int changed = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto ca = pa.getPixelColour (x, y);
                const auto cb = pb.getPixelColour (x, y);

                // A pixel counts as changed when the summed red, green and blue differences exceed
                // 24, and alpha is ignored. For example, (100,100,100) against (110,110,110) sums
                // to 30 and counts, while (108,108,108) sums to 24 and does not.
                if (std::abs ((int) ca.getRed() - (int) cb.getRed()) + std::abs ((int) ca.getGreen() - (int) cb.getGreen())
                      + std::abs ((int) ca.getBlue() - (int) cb.getBlue()) > 24)
                    ++changed;
            }
        }

        return changed;
    }
}

//==============================================================================
TEST_F (EditorPanels, PlusOpensAndClosesTheAdvancedPanel)
{
    ASSERT_FALSE (editor().advancedPanel.isVisible());

    h.click (h.centreOf (editor().advancedButton));
    // Visibility flips at the click itself, before the fade has run, and the button's text follows
    // it at once.
    EXPECT_TRUE (editor().advancedPanel.isVisible());
    EXPECT_EQ (editor().advancedButton.getButtonText(), "-");
    ASSERT_TRUE (waitForPanelFades (editor()));
    EXPECT_FLOAT_EQ (editor().advancedPanel.getAlpha(), 1.0f);

    h.click (h.centreOf (editor().advancedButton));
    // The panel already reports hidden while the fade-out is still running.
    EXPECT_FALSE (editor().advancedPanel.isVisible());
    EXPECT_EQ (editor().advancedButton.getButtonText(), "+");
    ASSERT_TRUE (waitForPanelFades (editor()));
    EXPECT_FALSE (editor().advancedPanel.isVisible());
}

TEST_F (EditorPanels, APanelShownAgainDuringItsFadeOutStaysVisible)
{
    // "+" three times in quick succession: open, close, open while the close still fades.
    h.click (h.centreOf (editor().advancedButton));
    ASSERT_TRUE (waitForPanelFades (editor()));
    h.click (h.centreOf (editor().advancedButton));
    // This holds only if the third click lands while the close is still fading, which is the case
    // being tested.
    ASSERT_TRUE (editor().panelAnimator.isAnimating());
    h.click (h.centreOf (editor().advancedButton));

    ASSERT_TRUE (waitForPanelFades (editor()));
    EXPECT_TRUE (editor().advancedPanel.isVisible());
    EXPECT_FLOAT_EQ (editor().advancedPanel.getAlpha(), 1.0f);
    EXPECT_EQ (editor().advancedButton.getButtonText(), "-");

    // I pressed twice quickly on the information panel's hit-box does the same.
    openInformationPanel();
    h.click (h.centreOf (editor().panelToggleHitbox));
    ASSERT_TRUE (editor().panelAnimator.isAnimating());
    h.click (h.centreOf (editor().panelToggleHitbox));

    ASSERT_TRUE (waitForPanelFades (editor()));
    EXPECT_TRUE (editor().tarvioPanel.isVisible());
    EXPECT_FLOAT_EQ (editor().tarvioPanel.getAlpha(), 1.0f);
}

TEST_F (EditorPanels, APressOutsideClosesTheInformationPanel)
{
    openInformationPanel();

    // The panel is (8, 72, 240, 288): x 247 is its last column, 248 lies outside.
    h.click ({ 247, 100 });
    // A press on the panel's last column still counts as inside the panel.
    EXPECT_TRUE (editor().tarvioPanel.isVisible());

    // This point lies well inside the panel, whose area runs from 8 to 248 across and from 72 to
    // 360 down.
    h.click ({ 130, 200 });
    EXPECT_TRUE (editor().tarvioPanel.isVisible());

    h.click ({ 248, 100 });
    EXPECT_FALSE (editor().tarvioPanel.isVisible());
    ASSERT_TRUE (waitForPanelFades (editor()));

    // A press on a control elsewhere closes it too.
    openInformationPanel();
    // The right click opens the state menu as well as closing the panel, so the menu is dismissed
    // and waited out before the fixture closes the editor.
    h.click (h.centreOf (editor().slotBButton), {}, true);
    EXPECT_FALSE (editor().tarvioPanel.isVisible());
    editor().dismissStateMenu();
    EXPECT_TRUE (waitUntilStateMenuIsGone (editor()));
}

TEST_F (EditorPanels, APressOnTheHitBoxIsLeftToTheHitBox)
{
    openInformationPanel();
    const auto hitBox = h.centreOf (editor().panelToggleHitbox);

    h.mousePress (hitBox);
    // The press alone does not close the panel: the outside-press rule leaves the hit-box alone,
    // and the hit-box acts on the release.
    EXPECT_TRUE (editor().tarvioPanel.isVisible());

    h.mouseRelease (hitBox);
    EXPECT_FALSE (editor().tarvioPanel.isVisible());
    ASSERT_TRUE (waitForPanelFades (editor()));
    EXPECT_FALSE (editor().tarvioPanel.isVisible());
}

//==============================================================================
TEST_F (EditorPanels, ScreenshotsShowThePanelsAndTheStateMenu)
{
    // The mouse rests where it covers nothing, so no hover tints the pictures.
    h.mouseMove ({ 250, 500 });
    settle();
    // The closed editor is the baseline that every later snapshot is compared against.
    const auto closed = editor().createComponentSnapshot (editor().getLocalBounds(), true, 1.0f);
    saveScreenshotIfRequested (closed, "editor-closed");

    h.click (h.centreOf (editor().advancedButton));
    h.mouseMove ({ 250, 500 });
    ASSERT_TRUE (waitForPanelFades (editor()));
    settle();
    const auto advanced = editor().createComponentSnapshot (editor().getLocalBounds(), true, 1.0f);
    saveScreenshotIfRequested (advanced, "editor-advanced-panel");
    // More than half the pixels under the advanced panel must differ from the closed snapshot,
    // which shows that the panel was drawn and not just made visible.
    EXPECT_GT (countChangedPixels (closed, advanced, editor().advancedPanel.getBounds()), 240 * 344 / 2);

    h.click (h.centreOf (editor().advancedButton));
    ASSERT_TRUE (waitForPanelFades (editor()));
    openInformationPanel();
    h.mouseMove ({ 250, 500 });
    settle();
    const auto information = editor().createComponentSnapshot (editor().getLocalBounds(), true, 1.0f);
    saveScreenshotIfRequested (information, "editor-information-panel");
    // The panel's 240 by 288 area, halved, is the least number of pixels that must change.
    EXPECT_GT (countChangedPixels (closed, information, editor().tarvioPanel.getBounds()), 240 * 288 / 2);

    // This point is outside the information panel, so the click closes it before the state menu
    // opens.
    h.click ({ 300, 480 });
    ASSERT_TRUE (waitForPanelFades (editor()));
    // Nothing is pumped while the menu is open: the harness's window is a temporary one, and the
    // framework closes a modal call-out in such a window on some window-system events. The
    // fade-in is run to its end and the hovered row shown at full hover instead.
    h.click (h.centreOf (editor().slotAButton), {}, true);
    auto* menu = openStateMenu (editor());
    ASSERT_NE (menu, nullptr);
    // Cancelling with the move-to-end flag jumps the call-out's fade-in to full alpha without
    // pumping any messages.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (editor().stateCallout.getComponent(), true);
    EXPECT_FLOAT_EQ (editor().stateCallout->getAlpha(), 1.0f);

    auto& hoveredRow = menu->getRow (1);
    h.mouseMove (h.centreOf (hoveredRow));
    // The hover level is set by hand, because its animation would need pumped messages to reach
    // full strength.
    hoveredRow.hoverAmount = 1.0f;

    const auto stateMenu = editor().createComponentSnapshot (editor().getLocalBounds(), true, 1.0f);
    saveScreenshotIfRequested (stateMenu, "editor-state-menu");
    // The menu's bounds are converted into editor coordinates so that they match the snapshot's
    // pixels.
    EXPECT_GT (countChangedPixels (closed, stateMenu, editor().getLocalArea (menu, menu->getLocalBounds())), 160 * 128 / 2);
}
