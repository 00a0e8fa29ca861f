/*
 * Shared helpers that give every dialog card the same header, message and button styling. They
 * also lay out brand and title in one row, sized from the brand text's measured width.
 */
#include "ui/kit/dialogs/DialogParts.h"

#include "ui/kit/text/Fonts.h"
#include "ui/kit/Palette.h"

namespace TarvDialog
{
namespace
{
    constexpr float labelFontHeight = 16.0f;
    constexpr int dialogButtonWidth = 128;
    constexpr int dialogButtonHeight = 32;
}

int textWidth (const juce::String& text, const juce::Font& font)
{
    // Empty text skips glyph layout and measures 0.
    if (text.isEmpty())
        return 0;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The width is rounded up so the label is never narrower than its text, e.g. 57.2 px becomes
    // 58.
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, false).getWidth());
}

void setUpBrandLabel (juce::Label& label)
{
    label.setText (brandText, juce::dontSendNotification);
    label.setFont (makeBoldFont (labelFontHeight));

    // The label is exactly as wide as its text: no side insets, or the text would be squeezed.
    label.setBorderSize ({ 1, 0, 1, 0 });
    label.setColour (juce::Label::textColourId, Palette::textLight);
    label.setJustificationType (juce::Justification::centredLeft);
}

void setUpTitleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeRegularFont (labelFontHeight));
    label.setColour (juce::Label::textColourId, Palette::textLight);
    label.setJustificationType (juce::Justification::centredLeft);

    // The title follows the brand's bar with the same gap as the two spaces before it.
    label.setBorderSize ({ 1, 9, 1, 5 });
}

void setUpMessageLabel (juce::Label& label, const juce::String& text, float fontHeight)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeRegularFont (fontHeight));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centred);
}

void setUpDialogButton (BarButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.font = makeRegularFont (labelFontHeight);
    button.lightText = true;
    button.colourFill = true;
    button.accentHover = true;
    // Fixed at 128 × 32; ConfirmContent::resized places its buttons at that same size.
    button.setSize (dialogButtonWidth, dialogButtonHeight);
}

void layOutHeader (juce::Label& brandLabel, juce::Label& titleLabel, juce::Rectangle<int> headerRow)
{
    // Measured with the same bold 16 font that setUpBrandLabel gives the label and clamped to the
    // row; the title gets the rest, e.g. a 456 px row with an 80 px brand leaves 376.
    const auto brandWidth = juce::jmin (headerRow.getWidth(), textWidth (brandLabel.getText(), makeBoldFont (labelFontHeight)));
    brandLabel.setBounds (headerRow.getX(), headerRow.getY(), brandWidth, headerRow.getHeight());
    titleLabel.setBounds (headerRow.getX() + brandWidth, headerRow.getY(), headerRow.getWidth() - brandWidth, headerRow.getHeight());
}
} // namespace TarvDialog
