#pragma once

#include "ui/kit/dialogs/DialogHostOwner.h"

#include <functional>

namespace TarvDialog
{
/**
    Shows a message or a question in the editor. Button texts appear upper-cased; an empty
    cancel text shows the confirm button alone. The callback gets 1 (confirm: button or Return)
    or 0 (cancel: button or Escape), once, on the message thread, while the editor exists.
*/
void showConfirmDialog (DialogHostOwner* editor,
                        const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText,
                        std::function<void (int)> onResult);

/**
    Asks for a preset name in the editor, with the initial text selected in the field. The
    callback gets the result (1 "SAVE" or Return in the field, 0 "CANCEL") and the field's text
    with either result.
*/
void showPresetNameDialog (DialogHostOwner* editor,
                           const juce::String& title, const juce::String& message, const juce::String& initialText,
                           std::function<void (int, juce::String)> onResult);
} // namespace TarvDialog
