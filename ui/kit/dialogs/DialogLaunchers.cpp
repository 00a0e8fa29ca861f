/*
 * Wraps showEmbeddedDialog for the two dialog kinds. Each builds its card, a setup lambda that
 * wires the card's buttons to the completion and lends the card's look-and-feel to the host, and a
 * deliver lambda that adapts the result to the caller's callback.
 */
#include "ui/kit/dialogs/DialogLaunchers.h"

#include "ui/kit/dialogs/ConfirmContent.h"
#include "ui/kit/dialogs/EmbeddedDialogHost.h"
#include "ui/kit/dialogs/PresetNameContent.h"

namespace TarvDialog
{
namespace
{
    void lendLookAndFeel (TarvModalContent& card, juce::Component& host)
    {
        // The look-and-feel is set only when the host is not already using it.
        if (&host.getLookAndFeel() != &card.lookAndFeel)
            host.setLookAndFeel (&card.lookAndFeel);
    }
}

void showConfirmDialog (DialogHostOwner* editor,
                        const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText,
                        std::function<void (int)> onResult)
{
    auto card = std::make_unique<ConfirmContent> (title, message, confirmText, cancelText);

    auto setup = [] (TarvModalContent* content, juce::Component* host, std::function<void (int)> completion)
    {
        // For a card of another type the cast fails, and the setup leaves the buttons unwired.
        auto* confirmCard = dynamic_cast<ConfirmContent*> (content);

        if (confirmCard == nullptr || host == nullptr)
            return;

        // Each button gets its own copy of the completion; the copies share one record, so only
        // the first click among them counts.
        confirmCard->confirmButton.onClick = [completion] { completion (1); };
        confirmCard->cancelButton.onClick = [completion] { completion (0); };
        lendLookAndFeel (*confirmCard, *host);
    };

    // The caller's callback is moved into the lambda; a null one makes delivery do nothing.
    auto deliver = [callback = std::move (onResult)] (TarvModalContent*, int result)
    {
        if (callback != nullptr)
            callback (result);
    };

    showEmbeddedDialog (editor, std::move (card), std::move (setup), std::move (deliver));
}

void showPresetNameDialog (DialogHostOwner* editor,
                           const juce::String& title, const juce::String& message, const juce::String& initialText,
                           std::function<void (int, juce::String)> onResult)
{
    auto setup = [] (TarvModalContent* content, juce::Component* host, std::function<void (int)> completion)
    {
        auto* nameCard = dynamic_cast<PresetNameContent*> (content);

        if (nameCard == nullptr || host == nullptr)
            return;

        nameCard->confirmButton.onClick = [completion] { completion (1); };
        nameCard->cancelButton.onClick = [completion] { completion (0); };
        lendLookAndFeel (*nameCard, *host);

        // Focus first, then caret to the start, then select all, so that typing replaces the
        // initial text.
        nameCard->textEditor.grabKeyboardFocus();
        nameCard->textEditor.setCaretPosition (0);
        nameCard->textEditor.selectAll();
        // Return in the field confirms the same way the save button does.
        nameCard->onSubmit = [completion] { completion (1); };
    };

    auto deliver = [callback = std::move (onResult)] (TarvModalContent* content, int result)
    {
        if (callback == nullptr)
            return;

        const auto* nameCard = dynamic_cast<PresetNameContent*> (content);
        // The text is read from the field at delivery time, for both results, and is empty if the
        // card is not a name card.
        callback (result, nameCard != nullptr ? nameCard->textEditor.getText() : juce::String());
    };

    showEmbeddedDialog (editor, makePresetNameContent (title, message, initialText),
                        std::move (setup), std::move (deliver));
}
} // namespace TarvDialog
