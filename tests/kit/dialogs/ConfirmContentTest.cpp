/*
 * Checks ConfirmContent's fixed 480 by 180 layout, its button texts and header row, the textWidth
 * helper, and the results a shown dialog delivers. The last two tests open the card through
 * showConfirmDialog on a FakeDialogOwner placed on the desktop and drive it with real peer clicks
 * and key presses, reading the results from a ResultLog.
 */
#include <gtest/gtest.h>

#include "kit/dialogs/DialogTestSupport.h"
#include "ui/kit/dialogs/ConfirmContent.h"
#include "ui/kit/dialogs/DialogLaunchers.h"
#include "ui/kit/dialogs/DialogParts.h"
#include "ui/kit/text/Fonts.h"

using namespace kirva::test;
using namespace kirva::test::dialogs;
using TarvDialog::ConfirmContent;

TEST (ConfirmContent, TwoButtonCardLayout)
{
    // Both button texts are shown uppercased, whatever case they are given in.
    ConfirmContent card ("Overwrite Preset", "\"Mine\" already exists. Overwrite it?", "Overwrite", "cancel");

    EXPECT_EQ (card.getWidth(), 480);
    EXPECT_EQ (card.getHeight(), 180);
    EXPECT_EQ (card.messageLabel.getBounds(), juce::Rectangle<int> (14, 46, 452, 68));
    EXPECT_EQ (card.confirmButton.getBounds(), juce::Rectangle<int> (102, 126, 128, 32));
    // Two 128-pixel buttons with a 20-pixel gap take 276 pixels, centred in 480: (480 - 276) / 2 =
    // 102, and the second starts at 102 + 128 + 20 = 250.
    EXPECT_EQ (card.cancelButton.getBounds(), juce::Rectangle<int> (250, 126, 128, 32));
    EXPECT_EQ (card.confirmButton.getButtonText(), "OVERWRITE");
    EXPECT_EQ (card.cancelButton.getButtonText(), "CANCEL");
    EXPECT_TRUE (card.cancelButton.isVisible());

    // Brand and title share the header row: brand first, never wider than the row.
    const auto brand = card.brandLabel.getBounds();
    const auto title = card.titleLabel.getBounds();
    EXPECT_EQ (card.brandLabel.getText(), "Tarvio  |");
    EXPECT_EQ (brand.getPosition(), juce::Point<int> (12, 6));
    EXPECT_EQ (brand.getHeight(), 28);
    EXPECT_EQ (brand.getWidth(), TarvDialog::textWidth ("Tarvio  |", makeBoldFont (16.0f)));
    EXPECT_EQ (title.getX(), brand.getRight());
    // The title fills the rest of the header, up to 12 pixels from the right edge (480 - 12 =
    // 468).
    EXPECT_EQ (title.getRight(), 468);
}

TEST (ConfirmContent, AnEmptyCancelTextLeavesOneCentredButton)
{
    struct Case { const char* confirmText; const char* expected; };

    for (const auto& c : { Case { "OK", "OK" }, Case { "", "OK" }, Case { "Delete", "DELETE" } })
    {
        ConfirmContent card ("Delete Preset", "Factory presets cannot be deleted.", c.confirmText, "");

        EXPECT_FALSE (card.cancelButton.isVisible());
        // One centred button: (480 - 128) / 2 = 176; an empty confirm text falls back to OK.
        EXPECT_EQ (card.confirmButton.getBounds(), juce::Rectangle<int> (176, 126, 128, 32));
        EXPECT_EQ (card.confirmButton.getButtonText(), c.expected);
    }
}

TEST (ConfirmContent, TheBrandNeverOverflowsANarrowHeader)
{
    ConfirmContent card ("Title", "Message", "OK", "");
    card.setSize (60, 180);

    // The header row runs from 12 to 48, so the brand is cut to 36 and leaves the title no width.
    EXPECT_EQ (card.brandLabel.getWidth(), 36);
    EXPECT_EQ (card.titleLabel.getWidth(), 0);
}

TEST (ConfirmContent, TextWidthIgnoresLeadingAndTrailingSpaces)
{
    const auto font = makeRegularFont (16.0f);
    EXPECT_EQ (TarvDialog::textWidth ({}, font), 0);
    EXPECT_EQ (TarvDialog::textWidth ("  Save  ", font), TarvDialog::textWidth ("Save", font));
    EXPECT_GT (TarvDialog::textWidth ("Save Preset", font), TarvDialog::textWidth ("Save", font));
}

TEST (ConfirmContent, ButtonsDeliverTheirResults)
{
    struct Case { bool confirm; int expected; };

    for (const auto& c : { Case { true, 1 }, Case { false, 0 } })
    {
        FakeDialogOwner owner;
        owner.showOnDesktop();
        ResultLog log;

        TarvDialog::showConfirmDialog (&owner, "Delete Preset", "Sure?", "Delete", "Cancel",
                                       [&log] (int r) { log.results.add (r); });
        auto* card = dynamic_cast<ConfirmContent*> (owner.currentHost()->getContent());
        ASSERT_NE (card, nullptr);

        // The host wears the card's look while it is shown.
        EXPECT_EQ (&owner.currentHost()->getLookAndFeel(), &card->lookAndFeel);

        owner.click (owner.centreOf (c.confirm ? card->confirmButton : card->cancelButton));
        // Pumps the message loop so whatever the click set in motion finishes before the checks.
        pumpMessagesFor (20);

        EXPECT_EQ (log.results, juce::Array<int> ({ c.expected }));
        // Either button closes the dialog, and the owner drops its host.
        EXPECT_TRUE (owner.dialogHosts.empty());
    }
}

TEST (ConfirmContent, ReturnOnAFocusedButtonConfirmsAndNeverClicksIt)
{
    FakeDialogOwner owner;
    owner.showOnDesktop();
    ResultLog log;

    TarvDialog::showConfirmDialog (&owner, "Delete Preset", "Sure?", "Delete", "Cancel",
                                   [&log] (int r) { log.results.add (r); });
    auto* card = dynamic_cast<ConfirmContent*> (owner.currentHost()->getContent());
    card->cancelButton.grabKeyboardFocus();
    ASSERT_TRUE (card->cancelButton.hasKeyboardFocus (false));

    // The key goes through the peer, as the window system would deliver it, while Cancel has
    // focus; the result is still 1.
    owner.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessagesFor (20);

    EXPECT_EQ (log.results, juce::Array<int> ({ 1 }));
}
