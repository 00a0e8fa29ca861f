/*
 * Base dialog card: it paints itself as a raised panel with 12 px corners and gives its
 * look-and-feel a light surface background. Return confirms by default, and the animation tick
 * does nothing until a subclass overrides it.
 */
#include "ui/kit/dialogs/TarvModalContent.h"

#include "ui/kit/Palette.h"
#include "ui/kit/panels/RaisedPanel.h"

namespace TarvDialog
{
TarvModalContent::TarvModalContent()
{
    // Not opaque, because the rounded corners leave pixels unpainted.
    setOpaque (false);
    lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, Palette::surfaceLight);
}

TarvModalContent::~TarvModalContent() = default;

void TarvModalContent::paint (juce::Graphics& g)
{
    auto style = defaultPanelStyle();
    style.cornerRadius = 12.0f;
    drawRaisedPanel (g, getLocalBounds().toFloat(), style);
}

bool TarvModalContent::shouldConfirmOnReturn (const juce::KeyPress&)
{
    return true;
}

// Empty by default; cards that animate override it.
void TarvModalContent::animationTick (juce::uint32) {}
} // namespace TarvDialog
