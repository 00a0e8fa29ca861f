/*
 * Drives the embedded dialog layer end to end through a fake owner window: each test shows a card
 * with TarvDialog::showEmbeddedDialog or a launcher, then sends keys, clicks or completions from
 * other threads, and pumps the message loop so queued results arrive. Results land in a ResultLog,
 * while the owner's dialogHosts, openDialogCount, keysReachingOwner and focus state show what the
 * host did. Most checks follow pumpMessagesFor, because a decision is delivered through a posted
 * message rather than inside the key or click that made it.
 */
#include <gtest/gtest.h>

#include "kit/dialogs/DialogTestSupport.h"
#include "ui/kit/dialogs/ConfirmContent.h"
#include "ui/kit/dialogs/DialogLaunchers.h"
#include "ui/kit/dialogs/EmbeddedDialogHost.h"

#include <thread>

using namespace kirva::test;
using namespace kirva::test::dialogs;
using TarvDialog::EmbeddedDialogHost;
using TarvDialog::TarvModalContent;

namespace
{
    /** A bare card of a chosen size that may refuse Return. */
    class TestCard : public TarvModalContent
    {
    public:
        // The card has a fixed size from the start, so the host's centring can be checked against
        // exact numbers; a size of 0 × 0 lets the host pick its default size instead.
        TestCard (int w, int h, bool confirmsOnReturn = true) : returnConfirms (confirmsOnReturn)
        {
            setSize (w, h);
        }

        // Answers the host's question whether a plain Return confirms; false lets the Ctrl+Return
        // test show that the host overrides it.
        bool shouldConfirmOnReturn (const juce::KeyPress&) override     { return returnConfirms; }
        void animationTick (juce::uint32) override                      { ++ticks; }

        bool returnConfirms;
        // Counts the animation ticks the host sends, read by the 16 millisecond timer test.
        int ticks = 0;
    };

    /** Shows a test card and records its results; returns the card. */
    TestCard* showTestCard (FakeDialogOwner& owner, ResultLog& log, int w = 300, int h = 120, bool returnConfirms = true)
    {
        auto card = std::make_unique<TestCard> (w, h, returnConfirms);
        // The raw pointer is taken before ownership of the card moves into the host, and stays
        // valid only while that host lives.
        auto* cardPointer = card.get();

        // The null third argument means no hook receives the completion function; the result
        // callback appends each delivered result to the log.
        TarvDialog::showEmbeddedDialog (&owner, std::move (card), nullptr,
                                        [&log] (TarvModalContent*, int result) { log.results.add (result); });
        return cardPointer;
    }

    void showConfirm (FakeDialogOwner& owner, ResultLog& log, const juce::String& cancelText = "Cancel")
    {
        TarvDialog::showConfirmDialog (&owner, "Delete Preset", "Are you sure?", "Delete", cancelText,
                                       [&log] (int result) { log.results.add (result); });
    }

    class DialogLayer : public ::testing::Test
    {
    protected:
        // Every test starts with the owner shown on the desktop, which the keyboard focus checks
        // rely on.
        void SetUp() override     { owner.showOnDesktop(); }

        FakeDialogOwner owner;
        ResultLog log;
    };
}

//==============================================================================
TEST_F (DialogLayer, ShowingACardMakesItTheCurrentFocusedDialogOverTheWholeWindow)
{
    auto* card = showTestCard (owner, log);

    ASSERT_EQ (owner.dialogHosts.size(), 1u);
    auto* host = owner.currentHost();
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (host, owner.dialogHosts.back().get());
    EXPECT_EQ (owner.openDialogCount.load(), 1);
    // Showing a dialog also closes the preset call-out once through the owner.
    EXPECT_EQ (owner.presetCalloutCloses, 1);
    EXPECT_EQ (host->getBounds(), owner.getLocalBounds());
    EXPECT_EQ (owner.getChildren().getLast(), host);
    EXPECT_TRUE (host->hasKeyboardFocus (false));
    // The owner is 512 × 528 here, so a 300 × 120 card is centred at (106, 204).
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> ((512 - 300) / 2, (528 - 120) / 2, 300, 120));
}

TEST_F (DialogLayer, EscapeCancelsAndReturnConfirmsAConfirmCard)
{
    showConfirm (owner, log);
    // True means the host consumed the key; the result itself only arrives once messages are
    // pumped.
    EXPECT_TRUE (owner.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    pumpMessagesFor (20);
    EXPECT_EQ (log.results, juce::Array<int> ({ 0 }));
    EXPECT_TRUE (owner.dialogHosts.empty());
    EXPECT_EQ (owner.openDialogCount.load(), 0);

    showConfirm (owner, log);
    EXPECT_TRUE (owner.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    pumpMessagesFor (20);
    EXPECT_EQ (log.results, juce::Array<int> ({ 0, 1 }));
    EXPECT_TRUE (owner.dialogHosts.empty());
    // Neither Escape nor Return was passed on to the owner while a card was up.
    EXPECT_TRUE (owner.keysReachingOwner.isEmpty());
}

TEST_F (DialogLayer, CtrlReturnConfirmsEvenACardThatRefusesReturn)
{
    showTestCard (owner, log, 300, 120, false);

    // Calling the host directly shows that a plain Return is refused when the card's
    // shouldConfirmOnReturn returns false, and that nothing gets queued.
    EXPECT_FALSE (owner.dialogHosts.back()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    pumpMessagesFor (20);
    EXPECT_TRUE (log.results.isEmpty());

    EXPECT_TRUE (owner.currentHost()->hasKeyboardFocus (false));
    // Ctrl+Return confirms with result 1 whatever the card answers.
    EXPECT_TRUE (owner.pressKey (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    pumpMessagesFor (20);
    EXPECT_EQ (log.results.size(), 1);
    EXPECT_EQ (log.results[0], 1);
    EXPECT_TRUE (owner.keysReachingOwner.isEmpty());
}

TEST_F (DialogLayer, OtherKeysGoOnToTheEditor)
{
    showConfirm (owner, log);
    // A letter is not a dialog key, so it goes on to the owner and the card stays open.
    owner.pressKey (juce::KeyPress ('a', {}, 'a'));
    pumpMessagesFor (20);

    EXPECT_EQ (owner.keysReachingOwner.size(), 1);
    EXPECT_TRUE (log.results.isEmpty());
    EXPECT_EQ (owner.dialogHosts.size(), 1u);
}

TEST_F (DialogLayer, ReturnPressedTwiceQuicklyDeliversOneResult)
{
    showConfirm (owner, log);
    owner.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // The second Return arrives while the first result is still queued; the host must deliver only
    // one.
    owner.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessagesFor (30);

    EXPECT_EQ (log.results, juce::Array<int> ({ 1 }));
    EXPECT_TRUE (owner.dialogHosts.empty());
}

TEST_F (DialogLayer, AButtonClickDeliversOnceThroughThePostedMessage)
{
    showConfirm (owner, log);
    // The cast checks that showConfirmDialog put a ConfirmContent into the host.
    auto* card = dynamic_cast<TarvDialog::ConfirmContent*> (owner.currentHost()->getContent());
    ASSERT_NE (card, nullptr);

    owner.click (owner.centreOf (card->cancelButton));

    // Delivered from the message queue, never while the button is still handling its click.
    EXPECT_TRUE (log.results.isEmpty());
    EXPECT_EQ (owner.dialogHosts.size(), 1u);

    pumpMessagesFor (20);
    EXPECT_EQ (log.results, juce::Array<int> ({ 0 }));
    EXPECT_TRUE (owner.dialogHosts.empty());
}

TEST_F (DialogLayer, ClickingTheVeilDoesNothingAndKeepsTheFocus)
{
    showConfirm (owner, log);
    auto* host = owner.currentHost();
    pumpMessagesFor (50);
    ASSERT_TRUE (host->hasKeyboardFocus (false));

    // Both points lie outside the card at (106, 204, 300, 120), on the veil the host spreads over
    // the whole window.
    owner.click ({ 10, 10 });
    owner.click ({ 500, 500 });
    pumpMessagesFor (20);

    EXPECT_TRUE (log.results.isEmpty());
    EXPECT_EQ (owner.currentHost(), host);
    EXPECT_TRUE (host->hasKeyboardFocus (false));
}

TEST_F (DialogLayer, ACardWithoutSizeIsShownAtTheDefaultSizeCentred)
{
    auto* card = showTestCard (owner, log, 0, 0);
    // A 0 × 0 card gets 480 × 384, centred in 512 × 528 at (16, 72).
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (16, 72, 480, 384));
}

TEST_F (DialogLayer, AResultCallbackThatOpensTheNextDialogLeavesOnlyThatOne)
{
    ResultLog second;

    // The first callback opens a second dialog from inside result delivery; afterwards the first
    // host must be gone, leaving only the new one, with focus.
    TarvDialog::showConfirmDialog (&owner, "Save Preset", "First", "OK", "Cancel",
                                   [this, &second] (int)
                                   {
                                       TarvDialog::showConfirmDialog (&owner, "Overwrite Preset", "Second", "Overwrite", "Cancel",
                                                                      [&second] (int r) { second.results.add (r); });
                                   });

    owner.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessagesFor (30);

    ASSERT_EQ (owner.dialogHosts.size(), 1u);
    EXPECT_EQ (owner.openDialogCount.load(), 1);
    auto* host = owner.currentHost();
    ASSERT_NE (host, nullptr);
    auto* card = dynamic_cast<TarvDialog::ConfirmContent*> (host->getContent());
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->titleLabel.getText(), "Overwrite Preset");
    EXPECT_TRUE (host->hasKeyboardFocus (false));

    owner.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessagesFor (30);
    EXPECT_EQ (second.results, juce::Array<int> ({ 0 }));
    EXPECT_TRUE (owner.dialogHosts.empty());
}

TEST_F (DialogLayer, StackedDialogsMakeThePreviousOneCurrentAgain)
{
    ResultLog first, second;
    // Both dialogs pass an empty cancel text; the second stacks over the first and takes the keys.
    TarvDialog::showConfirmDialog (&owner, "One", "", "OK", "", [&first] (int r) { first.results.add (r); });
    auto* firstHost = owner.currentHost();
    TarvDialog::showConfirmDialog (&owner, "Two", "", "OK", "", [&second] (int r) { second.results.add (r); });

    EXPECT_EQ (owner.openDialogCount.load(), 2);
    owner.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessagesFor (30);

    EXPECT_EQ (second.results, juce::Array<int> ({ 0 }));
    EXPECT_TRUE (first.results.isEmpty());
    EXPECT_EQ (owner.currentHost(), firstHost);
    EXPECT_TRUE (firstHost->hasKeyboardFocus (false));
}

TEST_F (DialogLayer, ADecisionAfterTheHostWasRemovedIsDropped)
{
    showConfirm (owner, log);
    auto* host = owner.currentHost();
    // The decision is queued, then the host is removed before the queue runs, so the pending
    // delivery finds no host.
    host->closeWithResult (1);
    owner.removeDialogHost (host);
    pumpMessagesFor (20);

    EXPECT_TRUE (log.results.isEmpty());
}

TEST_F (DialogLayer, ACompletionCalledFromAnotherThreadIsDeliveredOnceOnTheMessageThread)
{
    std::function<void (int)> completion;
    bool calledOnMessageThread = false;

    // The third argument receives the completion function the card would call, so the test can
    // call it from any thread.
    TarvDialog::showEmbeddedDialog (&owner, std::make_unique<TestCard> (200, 100),
                                    [&completion] (TarvModalContent*, juce::Component*, std::function<void (int)> c) { completion = c; },
                                    [this, &calledOnMessageThread] (TarvModalContent*, int result)
                                    {
                                        calledOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                        log.results.add (result);
                                    });
    ASSERT_TRUE (completion != nullptr);

    // Two threads race to complete; only one result may get through, and it must be delivered on
    // the message thread.
    std::thread first ([completion] { completion (1); });
    std::thread second ([completion] { completion (0); });
    first.join();
    second.join();
    // A third call, from the message thread after both threads have finished, must also be
    // ignored.
    completion (0);
    pumpMessagesFor (30);

    EXPECT_EQ (log.results.size(), 1);
    EXPECT_TRUE (calledOnMessageThread);
    EXPECT_TRUE (owner.dialogHosts.empty());
}

TEST_F (DialogLayer, RefusedCallsShowNothing)
{
    bool cardDestroyed = false;

    struct WatchedCard : public TestCard
    {
        explicit WatchedCard (bool& flag) : TestCard (100, 100), destroyed (flag) {}
        ~WatchedCard() override     { destroyed = true; }
        bool& destroyed;
    };

    // A null owner refuses the dialog and destroys the card at once, with no result.
    TarvDialog::showEmbeddedDialog (nullptr, std::make_unique<WatchedCard> (cardDestroyed), nullptr,
                                    [this] (TarvModalContent*, int r) { log.results.add (r); });
    EXPECT_TRUE (cardDestroyed);

    cardDestroyed = false;
    // Showing from a thread that is not the message thread is refused in the same way.
    std::thread other ([this, &cardDestroyed]
    {
        TarvDialog::showEmbeddedDialog (&owner, std::make_unique<WatchedCard> (cardDestroyed), nullptr, nullptr);
    });
    other.join();

    EXPECT_TRUE (cardDestroyed);
    EXPECT_TRUE (owner.dialogHosts.empty());
    EXPECT_EQ (owner.openDialogCount.load(), 0);
}

TEST_F (DialogLayer, TheHostTicksItsCardEvery16Milliseconds)
{
    auto* card = showTestCard (owner, log);
    // Waits until the host's timer has ticked the card at least four times.
    EXPECT_TRUE (pumpMessagesUntil ([card] { return card->ticks >= 4; }));
}

TEST (DialogLayerLifetime, ClosingTheEditorWithADialogOpenCallsNoResultCallback)
{
    ResultLog log;
    auto owner = std::make_unique<FakeDialogOwner>();
    owner->showOnDesktop();
    showConfirm (*owner, log);

    // A decision is already on its way when the editor goes.
    owner->pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // Deleting the owner drops the queued Return decision, so the result callback never runs.
    owner.reset();
    pumpMessagesFor (30);

    EXPECT_TRUE (log.results.isEmpty());
}
