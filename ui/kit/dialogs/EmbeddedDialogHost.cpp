/*
 * Shows a dialog card over the editor and routes its result back at most once. showEmbeddedDialog
 * wraps the card in a host and records editor, host, card and callback in a shared
 * DialogCompletion. It then gives the host to the editor's list and passes a completion function
 * to the setup. The completion's first call posts deliverDialogResult, which runs the caller's
 * callback and then asks the editor to delete the host, checking through weak references that both
 * still exist. The host turns Escape and Return into completion calls, returns focus to the card's
 * last focused child and ticks the card's animation.
 */
#include "ui/kit/dialogs/EmbeddedDialogHost.h"

#include "ui/kit/KitClock.h"

namespace TarvDialog
{
namespace
{
    constexpr int fallbackCardWidth = 480;
    constexpr int fallbackCardHeight = 384;
    constexpr int animationIntervalMs = 16;

    // Returns false when no message manager exists, instead of creating one.
    bool isOnMessageThread()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager != nullptr && messageManager->isThisTheMessageThread();
    }

    /** Builds the function that decides a dialog: its first call counts, every later one is ignored. */
    std::function<void (int)> makeCompletion (std::shared_ptr<const DialogCompletion> record)
    {
        return [record] (int result)
        {
            // Keep our own reference: delivering the result may destroy the function object
            // that holds this lambda (a button's click handler, the host's onResult).
            auto keptRecord = record;

            // The exchange is atomic, so among repeated or concurrent calls exactly one sees false
            // and continues.
            if (keptRecord->done->exchange (true))
                return;

            // Without a message manager nothing can be posted; this call still uses up the
            // completion, and nothing is delivered.
            if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
                return;

            // Always posted, also on the message thread: the button or text field that decided
            // the dialog is inside its own event handler and must not be deleted under it.
            juce::MessageManager::callAsync ([keptRecord, result]
            {
                deliverDialogResult (*keptRecord, result);
            });
        };
    }
} // namespace

//==============================================================================
EmbeddedDialogHost::EmbeddedDialogHost (std::unique_ptr<TarvModalContent> contentToOwn,
                                        std::function<void (int)> resultFunction)
    : onResult (std::move (resultFunction)),
      content (std::move (contentToOwn))
{
    setOpaque (false);
    // Catches clicks for itself and its children, so nothing under the veil reacts while the
    // dialog is open.
    setInterceptsMouseClicks (true, true);
    setMouseClickGrabsKeyboardFocus (false);

    if (content != nullptr)
    {
        content->setVisible (true);
        // The card's position is set later, by resized.
        addChildComponent (content.get(), -1);
    }

    // Needs keyboard focus so that Escape and Return reach keyPressed.
    setWantsKeyboardFocus (true);
    startTimer (animationIntervalMs);
}

EmbeddedDialogHost::~EmbeddedDialogHost()
{
    stopTimer();

    // The borrowed look-and-feel belongs to the card, which goes next.
    setLookAndFeel (nullptr);
    // Drops this host's copy of the completion before the card it may refer to is destroyed.
    onResult = nullptr;
    content.reset();
}

void EmbeddedDialogHost::closeWithResult (int result)
{
    if (onResult == nullptr || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // Captures a copy of onResult, so the posted call does not depend on the host still existing;
    // the completion itself ignores every call after the first.
    juce::MessageManager::callAsync ([resultFunction = onResult, result]
    {
        resultFunction (result);
    });
}

//==============================================================================
void EmbeddedDialogHost::paint (juce::Graphics& g)
{
    // A half-transparent black veil dims the editor behind the card.
    g.fillAll (juce::Colour (0x80000000));
}

bool EmbeddedDialogHost::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        closeWithResult (0);
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // Return confirms when the card accepts that key, or whenever Ctrl is held.
        const auto confirms = (content != nullptr && content->shouldConfirmOnReturn (key))
                              || key.getModifiers().isCtrlDown();

        if (confirms)
        {
            closeWithResult (1);
            return true;
        }
    }

    // Other keys, and a Return that does not confirm, go on to the parent.
    return false;
}

void EmbeddedDialogHost::resized()
{
    if (content == nullptr)
        return;

    // A card without a size falls back to 480 × 384; a 480 × 180 card in an 800 × 600 host lands
    // at (160, 210).
    const auto w = content->getWidth() > 0 ? content->getWidth() : fallbackCardWidth;
    const auto h = content->getHeight() > 0 ? content->getHeight() : fallbackCardHeight;
    content->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

void EmbeddedDialogHost::focusGained (FocusChangeType)
{
    // Focus goes back only to a child that is still inside this host, showing and able to take
    // focus.
    if (auto* child = lastFocusedChild.getComponent())
        if (isParentOf (child) && child->isShowing() && child->getWantsKeyboardFocus())
            child->grabKeyboardFocus();
}

void EmbeddedDialogHost::focusLost (FocusChangeType)
{
    // The framework names the new focus owner before telling the old one.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused != nullptr && isParentOf (focused))
        lastFocusedChild = focused;
}

void EmbeddedDialogHost::timerCallback()
{
    if (content != nullptr)
        content->animationTick (kirva::KitClock::millisecondCounter());
}

//==============================================================================
void showEmbeddedDialog (DialogHostOwner* editor,
                         std::unique_ptr<TarvModalContent> content,
                         DialogSetupCallback setup,
                         DialogResultCallback onResult)
{
    // Returning here destroys the card together with its unique_ptr.
    if (editor == nullptr || content == nullptr || ! isOnMessageThread())
        return;

    auto& editorComponent = editor->getDialogParentComponent();
    // Raw pointer taken before ownership of the card moves into the host.
    auto* card = content.get();

    // Created without a result function, because the completion built below does not exist yet.
    auto host = std::make_unique<EmbeddedDialogHost> (std::move (content), nullptr);
    auto* hostPointer = host.get();

    auto record = std::make_shared<DialogCompletion>();
    record->done = std::make_shared<std::atomic<bool>> (false);
    record->editor = &editorComponent;
    record->host = hostPointer;
    record->content = card;
    record->onResult = std::move (onResult);

    auto completion = makeCompletion (record);
    hostPointer->onResult = completion;

    // Order: close the call-out, let the editor's list own the host, add it as a child covering
    // the whole editor, make it current, count it, restore the stacking order, then take the
    // focus.
    editor->closePresetCallout();
    editor->getDialogHosts().push_back (std::move (host));
    hostPointer->setVisible (true);
    editorComponent.addChildComponent (*hostPointer, -1);
    hostPointer->setBounds (0, 0, editorComponent.getWidth(), editorComponent.getHeight());
    editor->setCurrentDialogHost (hostPointer);
    editor->getOpenDialogCount().fetch_add (1);
    editor->updateZOrder();
    hostPointer->grabKeyboardFocus();

    // Setup runs last, once the card is on screen, so its focus grab can succeed.
    if (setup != nullptr)
        setup (card, hostPointer, completion);
}

void deliverDialogResult (const DialogCompletion& completion, int result)
{
    // Weak references detect an editor or host deleted while the message was queued.
    const juce::WeakReference<juce::Component> editorReference (completion.editor);
    const juce::WeakReference<juce::Component> hostReference (completion.host);
    auto* content = completion.content;
    auto onResult = completion.onResult;

    auto* owner = dynamic_cast<DialogHostOwner*> (editorReference.get());

    // If either is gone, nothing is delivered and no host is removed.
    if (owner == nullptr || hostReference.get() == nullptr)
        return;

    if (onResult != nullptr)
        onResult (content, result);

    // The callback may have closed the editor; only a live editor can take its host back.
    if (auto* ownerAfterCallback = dynamic_cast<DialogHostOwner*> (editorReference.get()))
        ownerAfterCallback->removeDialogHost (hostReference.get());
}
} // namespace TarvDialog
