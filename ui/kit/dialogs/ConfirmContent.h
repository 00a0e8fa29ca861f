#pragma once

#include "ui/kit/controls/BarButton.h"
#include "ui/kit/dialogs/TarvModalContent.h"

namespace TarvDialog
{
//==============================================================================
/**
    A message or a question with one or two buttons: brand and title in the header, the
    message centred below, the confirm button on the left and the cancel button to its right.
    With an empty cancel text only the confirm button shows, centred.
*/
class ConfirmContent : public TarvModalContent
{
public:
    ConfirmContent (const juce::String& title, const juce::String& message,
                    const juce::String& confirmText, const juce::String& cancelText);
    ~ConfirmContent() override;

    void resized() override;

    juce::Label brandLabel;
    juce::Label titleLabel;
    juce::Label messageLabel;
    BarButton confirmButton;
    BarButton cancelButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmContent)
};
} // namespace TarvDialog
