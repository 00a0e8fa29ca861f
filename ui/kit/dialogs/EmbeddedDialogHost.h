#pragma once

#include "ui/kit/dialogs/DialogHostOwner.h"
#include "ui/kit/dialogs/TarvModalContent.h"

#include <functional>

namespace TarvDialog
{
//==============================================================================
/**
    The layer that shows one dialog card inside the editor: it covers the whole editor with a
    dimming veil that catches every click, centres the card on it, turns Escape and Return into
    a result and ticks the card's animation every 16 ms.

    The host owns its card. It is owned by the editor's list of dialog hosts (DialogHostOwner)
    from the moment showEmbeddedDialog puts it on screen until the editor removes it.
*/
class EmbeddedDialogHost : public juce::Component,
                           private juce::Timer
{
public:
    EmbeddedDialogHost (std::unique_ptr<TarvModalContent> contentToOwn, std::function<void (int)> resultFunction);
    ~EmbeddedDialogHost() override;

    /** Hands the result to onResult through the message queue (also when called on the message thread). */
    void closeWithResult (int result);

    TarvModalContent* getContent() const noexcept     { return content.get(); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    /** Where the dialog's result goes; showEmbeddedDialog sets it to the dialog's completion. */
    std::function<void (int)> onResult;

private:
    void timerCallback() override;

    std::unique_ptr<TarvModalContent> content;

    // The card's child that last held the keyboard focus (the preset-name field). When the
    // editor restores its stacking order it gives the host the focus; the host hands it back
    // here, so typing goes on into the field instead of reaching the editor's shortcuts.
    juce::Component::SafePointer<juce::Component> lastFocusedChild;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedDialogHost)
};

//==============================================================================
/** The record behind the completion of one dialog, shared by every copy of the completion. */
struct DialogCompletion
{
    std::shared_ptr<std::atomic<bool>> done;
    juce::WeakReference<juce::Component> editor;
    juce::WeakReference<juce::Component> host;
    TarvModalContent* content = nullptr;
    std::function<void (TarvModalContent*, int)> onResult;
};

/** Arguments: the card, its host and the dialog's completion. */
using DialogSetupCallback = std::function<void (TarvModalContent*, juce::Component*, std::function<void (int)>)>;

/** Arguments: the card and the result (1 confirm, 0 cancel). */
using DialogResultCallback = std::function<void (TarvModalContent*, int)>;

/**
    Shows a card in a new host over the whole editor and makes it the current dialog.

    The result callback is called at most once, on the message
    thread, while both the editor and the host still exist; the host is removed right after it.
    Called off the message thread, without an editor or without a card, nothing is shown and
    the card is destroyed.

    The setup callback receives the completion, which the card's buttons call with 1 or 0. The
    completion may be called any number of times from any thread; only its first call counts,
    and the result is always delivered through a posted message, so a button or text field that
    decides the dialog is never deleted while it is still handling its own event.
*/
void showEmbeddedDialog (DialogHostOwner* editor,
                         std::unique_ptr<TarvModalContent> content,
                         DialogSetupCallback setup,
                         DialogResultCallback onResult);

/** The last step of a completion: calls the caller's callback, then removes the host. */
void deliverDialogResult (const DialogCompletion& completion, int result);
} // namespace TarvDialog
