#pragma once

#include "ui/kit/dialogs/DialogLookAndFeel.h"

namespace TarvDialog
{
//==============================================================================
/**
    The base of every dialog card: a raised panel with rounded corners that an
    EmbeddedDialogHost centres over its veil.

    The card owns the look-and-feel that its host borrows while the card is shown.
*/
class TarvModalContent : public juce::Component
{
public:
    TarvModalContent();
    ~TarvModalContent() override;

    void paint (juce::Graphics&) override;

    /** Whether Return (pressed while the host has the keyboard focus) confirms the card. */
    virtual bool shouldConfirmOnReturn (const juce::KeyPress&);

    /** Called every 16 ms by the host with the system millisecond counter. */
    virtual void animationTick (juce::uint32 nowMilliseconds);

    LookAndFeel lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvModalContent)
};
} // namespace TarvDialog
