/*
 * Paints the information panel as a default-style raised panel with 12 px corners over its whole
 * bounds.
 */
#include "ui/kit/panels/InfoPanel.h"
#include "ui/kit/panels/RaisedPanel.h"

void InfoPanel::paint (juce::Graphics& g)
{
    auto style = defaultPanelStyle();
    style.cornerRadius = 12.0f;
    drawRaisedPanel (g, getLocalBounds().toFloat(), style);
}
