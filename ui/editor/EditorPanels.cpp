#include "VelkasKirvaAudioProcessorEditor.h"

namespace
{
    constexpr int panelFadeMs = 200;
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::fadePanelIn (juce::Component& panel)
{
    // A fade-out still running would hide the panel again when it ends.
    panelAnimator.cancelAnimation (&panel, false);

    panel.toFront (false);

    if (! panel.isVisible())
        panel.setAlpha (0.0f);

    panel.setVisible (true);
    panelAnimator.fadeIn (&panel, panelFadeMs);
}

void VelkasKirvaAudioProcessorEditor::fadePanelOut (juce::Component& panel)
{
    // The proxy image carries the fade; the panel itself is hidden at once.
    if (panel.isShowing())
        panelAnimator.animateComponent (&panel, panel.getBounds(), 0.0f, panelFadeMs, true, 1.0, 1.0);

    panel.setVisible (false);
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::toggleAdvancedPanel (bool show)
{
    advancedButton.setButtonText (show ? "-" : "+");

    if (show)
    {
        updateLimiterButton();
        updateFilterAndPolarityButtons();
        fadePanelIn (advancedPanel);
        updateZOrder();
    }
    else
    {
        fadePanelOut (advancedPanel);
    }
}

void VelkasKirvaAudioProcessorEditor::toggleTarvioPanel()
{
    if (tarvioPanel.isVisible())
        fadePanelOut (tarvioPanel);
    else
        fadePanelIn (tarvioPanel);

    updateZOrder();
}

void VelkasKirvaAudioProcessorEditor::closeTarvioPanelOnOutsideClick (const juce::MouseEvent& event)
{
    if (shuttingDown || ! tarvioPanel.isVisible())
        return;

    // Half-open bounds: a press on the right or bottom edge lies outside.
    const auto position = event.getEventRelativeTo (this).getPosition();

    if (tarvioPanel.getBounds().contains (position) || panelToggleHitbox.getBounds().contains (position))
        return;   // a press on the hit-box is left to the hit-box's own toggle

    fadePanelOut (tarvioPanel);
    updateZOrder();
}
