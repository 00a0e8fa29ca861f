/*
 * Closes the information panel when a press lands in the editor outside both the panel and its
 * toggle hit-box.
 */
#include "TarvioPanelOutsideClickListener.h"

#include "VelkasKirvaAudioProcessorEditor.h"

TarvioPanelOutsideClickListener::TarvioPanelOutsideClickListener (VelkasKirvaAudioProcessorEditor& e)
    : editor (&e)
{
}

TarvioPanelOutsideClickListener::~TarvioPanelOutsideClickListener() = default;

bool TarvioPanelOutsideClickListener::keepsPanelOpen (juce::Point<int> position, juce::Rectangle<int> panelBounds,
                                                      juce::Rectangle<int> hitboxBounds) noexcept
{
    // Rectangle::contains is half-open: the right and bottom edges lie outside.
    return panelBounds.contains (position) || hitboxBounds.contains (position);
}

void TarvioPanelOutsideClickListener::mouseDown (const juce::MouseEvent& event)
{
    auto* owner = editor.getComponent();

    // Does nothing once the editor is gone or shutting down, or while the panel is hidden.
    if (owner == nullptr || owner->shuttingDown || ! owner->tarvioPanel.isVisible())
        return;

    // The press is converted into editor coordinates, since events also arrive from nested
    // children.
    const auto position = event.getEventRelativeTo (owner).getPosition();

    if (keepsPanelOpen (position, owner->tarvioPanel.getBounds(), owner->panelToggleHitbox.getBounds()))
        return;

    owner->closeTarvioPanelOnOutsideClick (event);
}
