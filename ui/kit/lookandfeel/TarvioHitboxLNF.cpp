/*
 * Paints only a rounded ink-coloured tint behind buttons. The panel hit-box fades it with its own
 * hoverAmount, and any other button shows it fully while hovered or pressed.
 */
#include "ui/kit/lookandfeel/TarvioHitboxLNF.h"
#include "ui/kit/Palette.h"
#include "ui/kit/controls/TarvioPanelToggleHitboxButton.h"

void TarvioHitboxLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    float amount = 0.0f;

    if (auto* hitbox = dynamic_cast<TarvioPanelToggleHitboxButton*> (&button))
    {
        amount = hitbox->hoverAmount;

        // A near-zero hover draws nothing.
        if (amount <= 0.001f)
            return;
    }
    else
    {
        if (! (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown))
            return;

        amount = 1.0f;
    }

    // The tint reaches at most 80% alpha, a byte of 204. Example: hover 0.5 gives alpha 0.4, byte
    // 102.
    const auto alpha = amount * 0.8f;
    const auto byte = alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f));

    g.setColour (Palette::ink.withAlpha ((juce::uint8) byte));
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 12.0f);
}
