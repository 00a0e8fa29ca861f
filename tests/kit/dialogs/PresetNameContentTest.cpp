/*
 * Tests the preset name dialog: its fixed layout, and how showPresetNameDialog reports a result
 * together with the field's text. The fixture opens the dialog with "Crunchy" as the starting
 * name, keeps a pointer to the PresetNameContent inside the host, and types characters through the
 * fake owner so that keys take the same route as on screen. Results and texts go to a ResultLog
 * and, as with the other dialogs, only arrive once the message queue is pumped.
 */
#include <gtest/gtest.h>

#include "kit/dialogs/DialogTestSupport.h"
#include "ui/kit/dialogs/DialogLaunchers.h"
#include "ui/kit/dialogs/PresetNameContent.h"

using namespace kirva::test;
using namespace kirva::test::dialogs;
using TarvDialog::PresetNameContent;

namespace
{
    class PresetNameDialog : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            owner.showOnDesktop();
            // The callback records the result code and the field's text as a pair, so results[i]
            // and texts[i] belong together.
            TarvDialog::showPresetNameDialog (&owner, "Save Preset", "Enter a name for the new preset", "Crunchy",
                                              [this] (int result, juce::String text)
                                              {
                                                  log.results.add (result);
                                                  log.texts.add (text);
                                              });
            // The pointer stays valid only while the dialog host exists.
            card = dynamic_cast<PresetNameContent*> (owner.currentHost()->getContent());
            ASSERT_NE (card, nullptr);

            // As on screen, the dialog's first messages (the field's text notification among
            // them) are delivered before the first key arrives.
            pumpMessagesFor (20);
        }

        void type (const juce::String& text)
        {
            // Each character becomes a key press whose key code and text character are both that
            // character.
            for (auto c : text)
                owner.pressKey (juce::KeyPress ((int) c, {}, c));
        }

        FakeDialogOwner owner;
        ResultLog log;
        PresetNameContent* card = nullptr;
    };
}

TEST (PresetNameContent, Layout)
{
    // Built directly without a host, so the size and the child bounds come from the card's own
    // layout.
    PresetNameContent card ("Save Preset", "Enter a name for the new preset", "My Preset");

    EXPECT_EQ (card.getWidth(), 480);
    EXPECT_EQ (card.getHeight(), 192);
    EXPECT_EQ (card.messageLabel.getBounds(), juce::Rectangle<int> (12, 53, 456, 16));
    EXPECT_EQ (card.textEditor.getBounds(), juce::Rectangle<int> (24, 75, 432, 32));
    // The two 128-pixel buttons with a 20-pixel gap are centred in 480: 102 + 128 + 20 + 128 + 102
    // = 480.
    EXPECT_EQ (card.confirmButton.getBounds(), juce::Rectangle<int> (102, 138, 128, 32));
    EXPECT_EQ (card.cancelButton.getBounds(), juce::Rectangle<int> (250, 138, 128, 32));
    EXPECT_EQ (card.brandLabel.getY(), 6);
    EXPECT_EQ (card.brandLabel.getHeight(), 36);
    EXPECT_EQ (card.confirmButton.getButtonText(), "SAVE");
    EXPECT_EQ (card.cancelButton.getButtonText(), "CANCEL");
    EXPECT_EQ (card.messageLabel.getFont().getHeight(), 15.0f);
    EXPECT_FALSE (card.textEditor.isMultiLine());
    EXPECT_EQ (card.textEditor.getText(), "My Preset");
}

TEST_F (PresetNameDialog, OpensWithTheWholeNameSelectedInTheFocusedField)
{
    EXPECT_TRUE (card->textEditor.hasKeyboardFocus (false));
    // The selection covers all 7 characters of "Crunchy", so the first typed letter replaces the
    // whole name.
    EXPECT_EQ (card->textEditor.getHighlightedRegion(), juce::Range<int> (0, 7));

    type ("Lead");
    EXPECT_EQ (card->textEditor.getText(), "Lead");
}

TEST_F (PresetNameDialog, ReturnInTheFieldConfirmsWithItsText)
{
    type ("Lead 2");
    // Return is handled by the field itself here, and the confirmation waits for the queue.
    owner.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (card->textEditor.getText(), "Lead 2");

    // The field is still inside its own key handling: nothing is delivered or deleted yet.
    EXPECT_TRUE (log.results.isEmpty());
    EXPECT_EQ (owner.dialogHosts.size(), 1u);

    pumpMessagesFor (30);
    EXPECT_EQ (log.results, juce::Array<int> ({ 1 }));
    EXPECT_EQ (log.texts.joinIntoString ("|"), "Lead 2");
    EXPECT_TRUE (owner.dialogHosts.empty());
}

TEST_F (PresetNameDialog, EscapeInTheFieldDoesNotCloseTheCard)
{
    // Escape inside the field does not cancel; the Cancel button is used to close instead.
    owner.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessagesFor (30);

    EXPECT_TRUE (log.results.isEmpty());
    EXPECT_EQ (owner.dialogHosts.size(), 1u);

    owner.click (owner.centreOf (card->cancelButton));
    pumpMessagesFor (30);
    EXPECT_EQ (log.results, juce::Array<int> ({ 0 }));
    // Cancelling still reports the field's text, here the unchanged starting name.
    EXPECT_EQ (log.texts.joinIntoString ("|"), "Crunchy");
}

TEST_F (PresetNameDialog, SaveButtonConfirmsWithTheText)
{
    type ("Mine");
    owner.click (owner.centreOf (card->confirmButton));
    pumpMessagesFor (30);

    EXPECT_EQ (log.results, juce::Array<int> ({ 1 }));
    EXPECT_EQ (log.texts.joinIntoString ("|"), "Mine");
}

TEST_F (PresetNameDialog, LettersAlwaysGoIntoTheFieldAlsoAfterTheStackingOrderIsRestored)
{
    // The editor restores its stacking order on many occasions, each time giving the current
    // dialog host the keyboard focus: the field must get it back, or "a" and "b" would reach
    // the editor's shortcuts.
    type ("x");
    // updateZOrder gives the current host the focus; the keys that follow check that the field has
    // it again.
    owner.updateZOrder();
    type ("ab");
    owner.updateZOrder();
    // Focusing the host explicitly must also pass the focus on to the field.
    owner.currentHost()->grabKeyboardFocus();
    type ("ba");

    EXPECT_EQ (card->textEditor.getText(), "xabba");
    EXPECT_TRUE (owner.keysReachingOwner.isEmpty());
    EXPECT_TRUE (card->textEditor.hasKeyboardFocus (false));
}
