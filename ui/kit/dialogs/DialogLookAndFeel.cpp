/*
 * Draws dialog text fields as rounded rectangles in their background colour, with a 2 px white
 * rounded outline only while the field or one of its children has the keyboard focus.
 */
#include "ui/kit/dialogs/DialogLookAndFeel.h"

namespace TarvDialog
{
namespace
{
    constexpr float textFieldCornerSize = 12.0f;
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor)
{
    g.setColour (textEditor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, textFieldCornerSize);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor)
{
    if (! textEditor.hasKeyboardFocus (true))
        return;

    juce::Path outline;
    // The half-pixel inset and one-pixel shrink centre the path on the component's edge pixels.
    outline.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, textFieldCornerSize);

    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace TarvDialog
