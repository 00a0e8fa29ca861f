/*
 * Turns the general text-input card into a fixed 480 by 192 preset-name card with a 15-point
 * message and a SAVE button. It replaces the base card's top-down layout with its own: header on
 * top, buttons along the bottom, and message and field centred in the space between.
 * makePresetNameContent returns the card as a TarvModalContent.
 */
#include "ui/kit/dialogs/PresetNameContent.h"

#include "ui/kit/dialogs/DialogParts.h"
#include "ui/kit/text/Fonts.h"

namespace TarvDialog
{
PresetNameContent::PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialText)
    : TextInputContent (title, message, initialText)
{
    // Replaces the base constructor's 480 by 384 size.
    setSize (480, 192);
    messageLabel.setFont (makeRegularFont (15.0f));
    confirmButton.setButtonText ("SAVE");
}

void PresetNameContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto headerHeight = juce::jmin (h, 48);
    layOutHeader (brandLabel, titleLabel, { 12, 6, juce::jmax (0, w - 24), juce::jmax (0, headerHeight - 12) });

    const auto x = (w - 276) / 2;
    const auto y = h - 54;
    confirmButton.setBounds (x, y, 128, 32);
    cancelButton.setBounds (x + 148, y, 128, 32);

    // Centres a block of about 60 px between the header and the buttons. Example h = 192: y = 138,
    // the gap is 90, the offset is (90 - 60) / 2 = 15, the message sits at 53 and the field spans
    // 75 to 107.
    const auto offset = juce::jmax (0, (juce::jmax (0, y - headerHeight) - 60) / 2);
    messageLabel.setBounds (12, headerHeight - 10 + offset, juce::jmax (0, w - 24), 16);
    textEditor.setBounds (24, headerHeight + 12 + offset, juce::jmax (0, w - 48), 32);
}

std::unique_ptr<TarvModalContent> makePresetNameContent (const juce::String& title, const juce::String& message,
                                                         const juce::String& initialText)
{
    return std::make_unique<PresetNameContent> (title, message, initialText);
}
} // namespace TarvDialog
