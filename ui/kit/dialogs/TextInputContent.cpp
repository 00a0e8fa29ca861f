/*
 * Builds the general one-line text card. The constructor creates and styles the header labels,
 * message, field and two buttons, then sends Return in the field to onSubmit. resized stacks these
 * parts from the top, with the buttons along the bottom. Derived cards such as PresetNameContent
 * reuse the members and change size, fonts or layout.
 */
#include "ui/kit/dialogs/TextInputContent.h"

#include "ui/kit/dialogs/DialogParts.h"
#include "ui/kit/text/Fonts.h"
#include "ui/kit/Palette.h"

namespace TarvDialog
{
namespace
{
    constexpr float fontHeight = 16.0f;

    // The field is single-line and Return does not start a new line, so Return reaches the
    // editor's returnPressed. The function then sets colours and the starting text.
    void setUpTextField (juce::TextEditor& field, const juce::String& initialText)
    {
        field.setMultiLine (false, false);
        field.setReturnKeyStartsNewLine (false);
        field.setFont (makeRegularFont (fontHeight));
        field.setJustification (juce::Justification::centred);

        field.setColour (juce::TextEditor::backgroundColourId, Palette::surfaceDark);
        field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        // Both outline colours are transparent, so focus shows only through the caret and the
        // selection tint.
        field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        field.setColour (juce::TextEditor::highlightColourId, Palette::accent.withAlpha ((juce::uint8) 66));
        field.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
        field.setColour (juce::CaretComponent::caretColourId, Palette::accent);
        field.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80ffffff));
        field.setColour (juce::ScrollBar::trackColourId, Palette::surfaceMid);

        field.setText (initialText, juce::sendNotification);
    }
}

TextInputContent::TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText)
    : confirmButton ("OK", makeRegularFont (fontHeight)),
      cancelButton ("CANCEL", makeRegularFont (fontHeight))
{
    // The labels are added before they are set up. The buttons are added next, so they sit above
    // the labels and the field in z-order.
    for (auto* label : { &brandLabel, &titleLabel, &messageLabel })
        addAndMakeVisible (label);

    setUpBrandLabel (brandLabel);
    setUpTitleLabel (titleLabel, title);
    setUpMessageLabel (messageLabel, message, fontHeight);

    addAndMakeVisible (textEditor);
    setUpTextField (textEditor, initialText);

    addAndMakeVisible (confirmButton);
    setUpDialogButton (confirmButton, "OK");
    addAndMakeVisible (cancelButton);
    setUpDialogButton (cancelButton, "CANCEL");

    // Return calls onSubmit when it is set and does nothing otherwise. Because onReturnPressed is
    // now set, the editor's default returnPressed is no longer reached.
    textEditor.onReturnPressed = [this]
    {
        if (onSubmit != nullptr)
            onSubmit();
    };

    // Default size; PresetNameContent sets its own, 192 high.
    setSize (480, 384);
}

TextInputContent::~TextInputContent() = default;

void TextInputContent::resized()
{
    // The general text card: header, message, field and buttons from the top down, buttons at
    // the bottom. Cards of a fixed size (the preset-name card) place their parts themselves.
    const auto w = getWidth();
    const auto h = getHeight();

    // The header takes 48 px, or the whole height on shorter cards. The jmax calls keep widths and
    // heights from going negative on tiny cards.
    const auto headerHeight = juce::jmin (h, 48);
    layOutHeader (brandLabel, titleLabel, { 12, 6, juce::jmax (0, w - 24), juce::jmax (0, headerHeight - 12) });

    messageLabel.setBounds (12, headerHeight, juce::jmax (0, w - 24), 24);
    textEditor.setBounds (24, headerHeight + 36, juce::jmax (0, w - 48), 32);

    // The buttons span 128 + 20 + 128 = 276 px, centred. On a 480-wide card confirm starts at 102
    // and cancel at 250, and 22 px stay free below them.
    const auto x = (w - 276) / 2;
    const auto y = h - 54;
    confirmButton.setBounds (x, y, 128, 32);
    cancelButton.setBounds (x + 148, y, 128, 32);
}
} // namespace TarvDialog
