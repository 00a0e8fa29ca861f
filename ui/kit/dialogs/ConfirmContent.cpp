/*
 * Builds the confirm card: a brand and title header, a centred message, and buttons whose texts
 * fall back to OK and CANCEL when empty. The cancel button is hidden when no cancel text is given,
 * and resized centres the button row accordingly.
 */
#include "ui/kit/dialogs/ConfirmContent.h"

#include "ui/kit/dialogs/DialogParts.h"
#include "ui/kit/text/Fonts.h"

namespace TarvDialog
{
namespace
{
    constexpr int cardWidth = 480;
    constexpr int cardHeight = 180;
    constexpr float messageFontHeight = 16.0f;

    juce::String orDefault (const juce::String& text, const char* fallback)
    {
        // Empty input picks the fallback, e.g. an empty confirm text with "OK" gives "OK".
        return text.isEmpty() ? juce::String (fallback) : text;
    }
}

ConfirmContent::ConfirmContent (const juce::String& title, const juce::String& message,
                                const juce::String& confirmText, const juce::String& cancelText)
    : confirmButton (orDefault (confirmText, "OK"), makeRegularFont (messageFontHeight)),
      cancelButton (orDefault (cancelText, "CANCEL"), makeRegularFont (messageFontHeight))
{
    for (auto* label : { &brandLabel, &titleLabel, &messageLabel })
        addAndMakeVisible (label);

    setUpBrandLabel (brandLabel);
    setUpTitleLabel (titleLabel, title);
    setUpMessageLabel (messageLabel, message, messageFontHeight);

    addAndMakeVisible (confirmButton);
    setUpDialogButton (confirmButton, orDefault (confirmText, "OK").toUpperCase());

    addAndMakeVisible (cancelButton);
    setUpDialogButton (cancelButton, orDefault (cancelText, "CANCEL").toUpperCase());

    // Tested on the caller's raw argument, so the defaulted "CANCEL" button never shows when an
    // empty cancel text was passed.
    if (cancelText.isEmpty())
        cancelButton.setVisible (false);

    setSize (cardWidth, cardHeight);
}

ConfirmContent::~ConfirmContent() = default;

void ConfirmContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The header takes at most 40 px, and the message gets at most 80 px below it, minus 12.
    const auto headerHeight = juce::jmin (h, 40);
    layOutHeader (brandLabel, titleLabel, { 12, 6, juce::jmax (0, w - 24), juce::jmax (0, headerHeight - 12) });

    messageLabel.setBounds (14, headerHeight + 6, juce::jmax (0, w - 28), juce::jmax (0, juce::jmin (h - headerHeight, 80) - 12));

    // Two 128 px buttons with a 20 px gap make 276 px; a 480 px card gives x = 102, which puts
    // cancel at 250.
    const auto rowWidth = cancelButton.isVisible() ? 276 : 128;
    const auto x = (w - rowWidth) / 2;
    // The row sits 54 px above the bottom, so a 180 px card gives y = 126.
    const auto y = h - 54;
    confirmButton.setBounds (x, y, 128, 32);

    if (cancelButton.isVisible())
        cancelButton.setBounds (x + 148, y, 128, 32);
}
} // namespace TarvDialog
