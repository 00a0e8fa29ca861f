#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace TarvDialog
{
/** A dialog's one-line text field: Return calls onReturnPressed when that is set. */
class TarvDialogTextEditor : public juce::TextEditor
{
public:
    TarvDialogTextEditor() = default;

    void returnPressed() override
    {
        if (onReturnPressed != nullptr)
            onReturnPressed();
        else
            juce::TextEditor::returnPressed();
    }

    std::function<void()> onReturnPressed;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvDialogTextEditor)
};
} // namespace TarvDialog
