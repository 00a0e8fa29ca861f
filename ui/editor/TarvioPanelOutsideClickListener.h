#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelkasKirvaAudioProcessorEditor;

//==============================================================================
/**
    Closes the information panel when a mouse press lands anywhere in the editor outside the
    panel and outside the hit-box that toggles it.

    The editor owns it and registers it for its own mouse events and those of all its nested
    children. It holds only a weak reference to the editor.
*/
class TarvioPanelOutsideClickListener  : public juce::MouseListener
{
public:
    explicit TarvioPanelOutsideClickListener (VelkasKirvaAudioProcessorEditor& editor);
    ~TarvioPanelOutsideClickListener() override;

    void mouseDown (const juce::MouseEvent&) override;

    /** True when a press at this editor position leaves the panel open (half-open bounds). */
    static bool keepsPanelOpen (juce::Point<int> positionInEditor, juce::Rectangle<int> panelBounds,
                                juce::Rectangle<int> hitboxBounds) noexcept;

private:
    juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvioPanelOutsideClickListener)
};
