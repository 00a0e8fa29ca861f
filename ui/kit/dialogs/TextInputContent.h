#pragma once

#include "ui/kit/controls/BarButton.h"
#include "ui/kit/dialogs/TarvDialogTextEditor.h"
#include "ui/kit/dialogs/TarvModalContent.h"

namespace TarvDialog
{
//==============================================================================
/**
    A card that asks for one line of text: brand and title in the header, a message, a centred
    text field and a confirm and a cancel button. Return in the field calls onSubmit.
*/
class TextInputContent : public TarvModalContent
{
public:
    TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText);
    ~TextInputContent() override;

    bool shouldConfirmOnReturn (const juce::KeyPress&) override     { return true; }
    void resized() override;

    std::function<void()> onSubmit;

    juce::Label brandLabel;
    juce::Label titleLabel;
    juce::Label messageLabel;
    TarvDialogTextEditor textEditor;
    BarButton confirmButton;
    BarButton cancelButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextInputContent)
};
} // namespace TarvDialog
